/*
 * Builds, grows and tests axis-aligned boxes. Growing to take in a point or box works on the
 * corners, which SetMinMax turns back into centre and extents.
 */
#include "engine/math/Bounds.h"

namespace engine {

Bounds Bounds::FromMinMax(const Vector3& min, const Vector3& max) {
  Bounds b;
  b.SetMinMax(min, max);
  return b;
}

Bounds Bounds::FromPoints(std::initializer_list<Vector3> points) {
  if (points.size() == 0) return {};
  // Starts at the first point, because a default box would pull in the origin: x values 2 and 4
  // must give 2 to 4, not 0 to 4.
  Bounds b(*points.begin(), Vector3::Zero());
  for (const Vector3& p : points) b.Encapsulate(p);
  return b;
}

void Bounds::SetMinMax(const Vector3& min, const Vector3& max) {
  // Extents come first, as the centre is derived from them: 2 and 6 give extents 2 and centre 4.
  extents = (max - min) * 0.5f;
  center = min + extents;
}

void Bounds::Encapsulate(const Vector3& point) {
  SetMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  SetMinMax(Vector3::Min(Min(), other.Min()), Vector3::Max(Max(), other.Max()));
}

// Half goes to each side: an amount of 2 moves every face out by 1.
void Bounds::Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }

bool Bounds::Contains(const Vector3& p) const {
  Vector3 lo = Min(), hi = Max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  Vector3 lo = Min(), hi = Max(), olo = o.Min(), ohi = o.Max();
  return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

}  // namespace engine
