/*
 * Moves a content rect under a viewport in answer to drags, wheel scrolls and calls that set a
 * normalised position. These paths end in MoveContentTo, which holds disabled axes still and
 * reports a change; drags and scrolls pass through Clamped first. Rects are compared in the view's
 * local space, so the content's scale and rotation are taken in. OnBeginDrag must have accepted a
 * drag before OnDrag does anything, and LateUpdate derives the velocity from how far the content
 * moved since the frame before.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The content's rect in the view's local coordinates.
Rect ContentInView(const RectTransform& content, const RectTransform& view) {
  // Taking the extremes of all corners gives an upright bounding box even when the content is
  // rotated against the view.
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

// May return null when no viewport is set and the object's own transform is not a RectTransform,
// so callers test the result.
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
    // With a view from 0 to 100 and content from -50 to 250, hidden is 200 and offset is 50, which
    // gives 0.25. Content that fits has nothing to divide by and reports an end, 0 or 1.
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
    // The reverse of normalizedPosition: for 0.25 with 200 hidden, the content's low edge belongs
    // 50 below the view's, and the anchored position shifts by the difference from where that edge
    // is now.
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
  // No event without a real move, which also ends the recursion when a listener sets the same
  // position again.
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
  // Both starts are kept because OnDrag works from the whole movement since here, not from steps.
  // The pointer is taken in the view's space, since the content's own space moves with the drag.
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
  MoveContentTo(Clamped(contentStart + (local - pointerStart)));
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
  velocity_ = {};
}

Vector2 ScrollRect::Clamped(Vector2 anchored) const {
  RectTransform* c = content.Get();
  RectTransform* v = View();
  if (!c || !v || movementType == MovementType::Unrestricted) return anchored;
  const Rect cr = ContentInView(*c, *v), vr = v->GetRect();
  for (int axis = 0; axis < 2; ++axis) {
    // Tests the content's present rect shifted by the requested move. With a view from 0 to 100
    // and content from -200 to 100, a move of 250 would put the low edge at 50, so 50 is taken off
    // again.
    const float move = anchored[axis] - c->anchoredPosition[axis];
    const float lo = cr.Min()[axis] + move, hi = cr.Max()[axis] + move;
    if (cr.Size()[axis] <= vr.Size()[axis]) anchored[axis] = c->anchoredPosition[axis];
    else if (lo > vr.Min()[axis]) anchored[axis] -= lo - vr.Min()[axis];
    else if (hi < vr.Max()[axis]) anchored[axis] += vr.Max()[axis] - hi;
  }
  return anchored;
}

void ScrollRect::LateUpdate() {
  const RectTransform* c = content.Get();
  if (!c) return;
  const float dt = Time::UnscaledDeltaTime();
  if (dragging_ && dt > 0) velocity_ = (c->anchoredPosition - lastPosition_) / dt;
  else if (!dragging_) velocity_ = {};
  // Recorded on frames without a drag too, so the first dragged frame measures only its own
  // movement.
  lastPosition_ = c->anchoredPosition;
}

void ScrollRect::OnScroll(PointerEventData& data) {
  if (!IsActiveAndEnabled() || !content) return;
  Vector2 delta = data.scrollDelta;
  delta.y = -delta.y;  // the wheel turned up moves the content down
  if (vertical && !horizontal) {
    // With a single axis enabled, the stronger of the two wheel components drives it: (3, -1) on a
    // vertical view scrolls by 3.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  } else if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  MoveContentTo(Clamped(content->anchoredPosition + delta * scrollSensitivity));
}

void ScrollRect::RemapReferences(const CloneMap& map) {
  content = map.Map(content);
  viewport = map.Map(viewport);
}

}  // namespace engine
