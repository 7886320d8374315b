#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The content's rect in the view's local coordinates.
Rect ContentInView(const RectTransform& content, const RectTransform& view) {
  const auto corners = content.GetWorldCorners();
  Vector3 lo = view.InverseTransformPoint(corners[0]), hi = lo;
  for (const Vector3& c : corners) {
    const Vector3 p = view.InverseTransformPoint(c);
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), 0};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), 0};
  }
  return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

}  // namespace

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.Get()) return v;
  return dynamic_cast<RectTransform*>(GetTransform());
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return {};
  const Rect cr = ContentInView(*c, *v), vr = v->GetRect();
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = cr.Size()[axis] - vr.Size()[axis];
    const float offset = vr.Min()[axis] - cr.Min()[axis];
    out[axis] = hidden <= 0 ? (offset > 0 ? 1.0f : 0.0f) : offset / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(const Vector2& p) {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v) return;
  const Rect cr = ContentInView(*c, *v), vr = v->GetRect();
  Vector2 anchored = c->anchoredPosition;
  for (int axis = 0; axis < 2; ++axis) {
    if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
    const float hidden = cr.Size()[axis] - vr.Size()[axis];
    const float wantedMin = vr.Min()[axis] - p[axis] * hidden;
    anchored[axis] += wantedMin - cr.Min()[axis];
  }
  MoveContentTo(anchored);
}

void ScrollRect::MoveContentTo(Vector2 anchored) {
  RectTransform* c = content.Get();
  if (!c) return;
  if (!horizontal) anchored.x = c->anchoredPosition.x;
  if (!vertical) anchored.y = c->anchoredPosition.y;
  if (anchored == c->anchoredPosition) return;
  c->anchoredPosition = anchored;
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !content) return;
  RectTransform* v = View();
  Vector2 local;
  if (!v || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, data.position, data.pressEventCamera(), local))
    return;
  pointerStart = local;
  contentStart = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !IsActiveAndEnabled() || !content) return;
  RectTransform* v = View();
  Vector2 local;
  if (!v || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, data.position, data.pressEventCamera(), local))
    return;
  MoveContentTo(contentStart + (local - pointerStart));
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!IsActiveAndEnabled() || !content) return;
  Vector2 delta = data.scrollDelta;
  delta.y = -delta.y;  // the wheel turned up moves the content down
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  } else if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  MoveContentTo(content->anchoredPosition + delta * scrollSensitivity);
}

void ScrollRect::RemapReferences(const CloneMap& map) {
  content = map.Map(content);
  viewport = map.Map(viewport);
}

}  // namespace engine
