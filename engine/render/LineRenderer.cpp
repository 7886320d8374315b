/*
 * Stores the points of lines and trails and computes the boxes around them. A line's points are
 * set by its caller, while a trail gathers its own in LateUpdate, oldest first, and drops them by
 * age. Without points, both fall back to the base renderer's bounds.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Needs at least one point, as it reads front(). Starting from that point rather than the origin
// keeps the origin out of the box.
template <class Points, class At>
Bounds AroundPoints(const Points& points, At at) {
  Bounds b(at(points.front()), Vector3::Zero());
  for (const auto& p : points) b.Encapsulate(at(p));
  return b;
}
}  // namespace

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<size_t>(std::max(count, 0))); }

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < PositionCount() ? positions_[static_cast<size_t>(index)] : Vector3::Zero();
}

void LineRenderer::SetPosition(int index, const Vector3& p) {
  if (index >= 0 && index < PositionCount()) positions_[static_cast<size_t>(index)] = p;
}

Bounds LineRenderer::WorldBounds() const {
  const Transform* t = GetTransform();
  if (positions_.empty()) return Renderer::WorldBounds();
  if (useWorldSpace || !t) return AroundPoints(positions_, [](const Vector3& p) { return p; });
  // Each point is transformed before it is enclosed, which fits a rotated line more tightly than
  // transforming a finished local box.
  const Matrix4x4 m = t->LocalToWorldMatrix();
  return AroundPoints(positions_, [&](const Vector3& p) { return m.MultiplyPoint3x4(p); });
}

Vector3 TrailRenderer::GetPosition(int index) const {
  return index >= 0 && index < PositionCount() ? points_[static_cast<size_t>(index)].position : Vector3::Zero();
}

void TrailRenderer::LateUpdate() {
  const float now = Time::GameTime();
  // Ageing comes before the emitting check, so a trail that stopped emitting still shrinks. A
  // point exactly `time` seconds old stays.
  std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
  const Transform* t = GetTransform();
  if (!emitting || !t) return;
  const Vector3 here = t->Position();
  // An object at rest adds nothing until its last point expires; then the list is empty and its
  // position is added again.
  if (points_.empty() || points_.back().position != here) points_.push_back({here, now});
}

Bounds TrailRenderer::WorldBounds() const {
  if (points_.empty()) return Renderer::WorldBounds();
  return AroundPoints(points_, [](const Point& p) { return p.position; });
}

}  // namespace engine
