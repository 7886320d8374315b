#include "engine/ui/RectTransform.h"

#include "engine/math/Plane.h"
#include "engine/render/Camera.h"

namespace engine {

Rect RectTransform::GetRect() const {
  Vector2 span;
  if (const auto* parent = dynamic_cast<const RectTransform*>(Parent())) {
    const Rect p = parent->GetRect();
    span = {p.width * (anchorMax.x - anchorMin.x), p.height * (anchorMax.y - anchorMin.y)};
  }
  const Vector2 size = span + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
  const auto* parent = dynamic_cast<const RectTransform*>(Parent());
  if (!parent) return {};
  const Rect p = parent->GetRect();
  const Vector2 anchor{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                       anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
  return {p.x + p.width * anchor.x, p.y + p.height * anchor.y};
}

Vector3 RectTransform::LocalPosition() const {
  const Vector2 xy = AnchorReference() + anchoredPosition;
  return {xy.x, xy.y, Transform::LocalPosition().z};
}

void RectTransform::SetLocalPosition(const Vector3& p) {
  anchoredPosition = Vector2(p.x, p.y) - AnchorReference();
  Transform::SetLocalPosition(p);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = GetRect();
  return {Vector3(r.XMin(), r.YMin(), 0), Vector3(r.XMin(), r.YMax(), 0), Vector3(r.XMax(), r.YMax(), 0),
          Vector3(r.XMax(), r.YMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto corners = GetLocalCorners();
  const Matrix4x4 m = LocalToWorldMatrix();
  for (auto& c : corners) c = m.MultiplyPoint3x4(c);
  return corners;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* cam, Vector3& world) {
  // An overlay's ray starts behind the screen and runs into it.
  const Ray ray = cam ? cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0})
                      : Ray({screenPoint.x, screenPoint.y, -100.0f}, Vector3::Forward());
  const Plane plane(rect.Rotation() * Vector3::Back(), rect.Position());
  float enter = 0;
  if (!plane.Raycast(ray, enter)) return false;
  world = ray.GetPoint(enter);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                              const Camera* cam, Vector2& local) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
  const Vector3 p = rect.InverseTransformPoint(world);
  local = {p.x, p.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint,
                                                        const Camera* cam) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local) && rect.GetRect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vector3& world) {
  if (!cam) return {world.x, world.y};
  const Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

}  // namespace engine
