/*
 * Computes a UI rectangle from its parent's rectangle on each request, and maps screen points onto
 * it. Nothing but the last reported size is cached, so a change to a parent or to a public field
 * shows in the next GetRect. Positions build on that rect through the anchors' reference point.
 * The setters for offsets and size finish by reporting a changed size to the object's receivers.
 */
#include "engine/ui/RectTransform.h"

#include "engine/math/Plane.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Layout.h"
#include "engine/render/Camera.h"

namespace engine {

Rect RectTransform::GetRect() const {
  Vector2 span;
  // Recurses up through the rect parents. With a parent 400 wide, anchors at 0.25 and 0.75 and a
  // sizeDelta of -20, the width is 200 - 20 = 180, and pivot 0.5 puts the left edge at -90.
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
  // The pivot picks the point between the two anchors: anchors 0 and 0.5 with pivot 0.5 give 0.25.
  // In a parent 200 wide whose rect starts at -100, that is x = -50.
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
  // Of what the base stores, LocalPosition reads back only z; x and y are derived again from the
  // anchors.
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
  // A rect scaled to nothing along x or y (a parked list item) holds no point:
  // its world-to-local matrix has no inverse.
  const Vector3 scale = rect.LossyScale();
  // Must come before InverseTransformPoint, which needs the inverse.
  if (scale.x == 0 || scale.y == 0) return false;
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

void RectTransform::SetOffsetMin(const Vector2& v) {
  const Vector2 d = v - OffsetMin();
  sizeDelta -= d;
  // Keeps the opposite corner still. With pivot 0.25, moving the left edge right by 10 takes 10
  // off the width and moves the pivot by 7.5.
  anchoredPosition += Vector2(d.x * (1 - pivot.x), d.y * (1 - pivot.y));
  SendDimensionsChangeIfChanged();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
  const Vector2 d = v - OffsetMax();
  sizeDelta += d;
  // Here the pivot follows by its own share: 10 more width at pivot 0.25 moves it by 2.5, and the
  // left edge stays.
  anchoredPosition += Vector2(d.x * pivot.x, d.y * pivot.y);
  SendDimensionsChangeIfChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  // Stays 0 without a rect parent, so sizeDelta then becomes the requested size itself.
  float parentSize = 0;
  if (const auto* parent = dynamic_cast<const RectTransform*>(Parent()))
    parentSize = axis == Axis::Horizontal ? parent->GetRect().width : parent->GetRect().height;
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - parentSize * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - parentSize * (anchorMax.y - anchorMin.y);
  SendDimensionsChangeIfChanged();
}

void RectTransform::SendDimensionsChangeIfChanged() {
  const Vector2 size = GetRect().Size();
  // The stored size starts at -1 by -1, so an ordinary rect is reported on the first call even if
  // nothing resized it.
  if (size.x == lastSize_.x && size.y == lastSize_.y) return;
  // Stored before the receivers run, so one that calls back in with the size unchanged returns at
  // the check above instead of recursing.
  lastSize_ = size;
  SceneObject* o = GetSceneObject();
  if (!o) return;
  // Gathered first: a receiver may change the components.
  std::vector<Ref<Behaviour>> receivers;
  for (const auto& c : o->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && dynamic_cast<IRectDimensionsReceiver*>(b)) receivers.emplace_back(b);
  for (const auto& r : receivers) {
    Behaviour* b = r.Get();
    // A receiver called earlier in this loop may have destroyed or disabled this one.
    if (!b || !b->IsActiveAndEnabled()) continue;
    try {
      dynamic_cast<IRectDimensionsReceiver*>(b)->OnRectTransformDimensionsChange();
    } catch (const std::exception& e) {
      LogCaughtException(e, "a rect's dimension change");
    }
  }
}

}  // namespace engine
