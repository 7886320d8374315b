/*
 * Slides scrolling content to a wanted place and snaps paged content to whole pages. In
 * KXWScrollRect, Focus and Move2TargetPos each work out an offset for StartMove, and Update then
 * moves the content until StopMoving runs the callback; a drag cancels the move. KXWPageView
 * steers the KXWScrollRect on its own object through the normalized position, using page positions
 * worked out in Start. The two small classes at the end extend a drag: one holds a knob within a
 * radius, the other raises an event.
 */
#include "ui/widgets/controls/KXWScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

RectTransform* RectTransformOf(const SceneObject* o) { return o ? dynamic_cast<RectTransform*>(o->GetTransform()) : nullptr; }

// A rect's world-space centre and half extent on both axes.
struct WorldBox {
  Vector2 centre, half;
  float Top() const { return centre.y + half.y; }
  float Bottom() const { return centre.y - half.y; }
  float Right() const { return centre.x + half.x; }
  float Left() const { return centre.x - half.x; }
};

WorldBox BoxOf(const RectTransform& rt) {
  const Vector2 size = rt.GetRect().Size();
  const Vector3 pos = rt.Position(), scale = rt.LossyScale();
  WorldBox b;
  b.half = {size.x * scale.x / 2, size.y * scale.y / 2};
  // The position is the pivot's, so the centre lies off it by the pivot's distance from the
  // middle: width 200 at scale 1 with pivot.x 0 and x 50 gives centre 150 and edges 50 and 250.
  b.centre = {pos.x + size.x * scale.x * (0.5f - rt.pivot.x), pos.y + size.y * scale.y * (0.5f - rt.pivot.y)};
  return b;
}

}  // namespace

// ---- KXWScrollRect ----

void KXWScrollRect::StartMove(const Vector3& offset, std::function<void()> callback) {
  RectTransform* c = content.Get();
  if (!c) return;
  curTime = 0;
  dDistance = offset.Magnitude();
  moveEndPos = c->LocalPosition() + offset;
  isMoving = true;
  moveCallback = std::move(callback);
}

void KXWScrollRect::StopMoving() {
  isMoving = false;
  // Taken out before the call, so a callback that starts another move does not have its new
  // callback wiped.
  auto callback = std::exchange(moveCallback, nullptr);
  if (callback) callback();
}

void KXWScrollRect::Update() {
  if (!isMoving) return;
  RectTransform* c = content.Get();
  if (!c) return;
  curTime += engine::Time::DeltaTime();
  const float travelled = curTime * slideSpeed;
  // The lerp starts from the current position, so the slide eases out: with distance 100 and 25
  // travelled per frame, t is 0.25, 0.5, 0.75, 1 and the content has covered 25, 62.5, 90.6 and
  // 100. A zero distance takes t = 1 and avoids dividing by 0.
  const float t = dDistance > 0 ? std::min(1.0f, travelled / dDistance) : 1.0f;
  c->SetLocalPosition(Vector3::Lerp(c->LocalPosition(), moveEndPos, t));
  if (travelled >= dDistance) StopMoving();
}

void KXWScrollRect::OnBeginDrag(engine::PointerEventData& data) {
  ScrollRect::OnBeginDrag(data);
  onBeginDragEvent.Invoke();
  // Clears the state directly rather than through StopMoving, so an interrupted move does not run
  // its callback.
  isMoving = false;
  moveCallback = nullptr;
}

void KXWScrollRect::Move2TargetPos(SceneObject* tarObj, SceneObject* srcObj, std::function<void()> callback) {
  RectTransform* c = content.Get();
  if (!tarObj || !srcObj || !c) return;
  const Vector3 tar = tarObj->GetTransform()->Position(), src = srcObj->GetTransform()->Position();
  const Vector3 w = tar - src, scale = c->LossyScale();
  Vector3 v;
  if (vertical) {
    v.y = w.y / scale.y;
    float a = c->anchoredPosition.y;
    // Limits the move to the room left: at y 120, a move of -300 becomes -120 and ends at 0.
    // Upward, with sizeDelta.y 1000, a is 120 - 1000 = -880, so a move of 900 becomes 880.
    if (!(src.y > tar.y)) a -= c->sizeDelta.y;
    if (std::fabs(a) < std::fabs(v.y)) v.y = -a;
  }
  if (horizontal) {
    v.x = w.x / scale.x;
    float b = c->anchoredPosition.x;
    if (!(src.x < tar.x)) b += c->sizeDelta.x;
    if (std::fabs(b) < std::fabs(v.x)) v.x = -b;
  }
  StartMove(v, std::move(callback));
}

void KXWScrollRect::Focus(SceneObject* target, std::function<void()> callback) {
  StartCoroutine(FocusToTarget(engine::Ref<SceneObject>(target), std::move(callback)));
}

engine::Routine KXWScrollRect::FocusToTarget(engine::Ref<SceneObject> target, std::function<void()> callback) {
  co_yield nullptr;
  const RectTransform* view = RectTransformOf(GetSceneObject());
  const RectTransform* item = RectTransformOf(target.Get());
  if (!view || !item) co_return;
  const WorldBox v = BoxOf(*view), t = BoxOf(*item);
  const Vector3 scale = view->LossyScale();
  Vector3 offset;
  if (vertical) {
    // Tops are compared first, so an item reaching past both edges is lined up by its top. At
    // scale 1, view top 100 and item top 160 give -60. An item already in view gives 0, and that
    // empty move still ends in the callback.
    if (v.Top() < t.Top()) offset.y = (v.Top() - t.Top()) / scale.y;
    else if (v.Bottom() > t.Bottom()) offset.y = (v.Bottom() - t.Bottom()) / scale.y;
  }
  if (horizontal) {
    if (v.Right() < t.Right()) offset.x = (v.Right() - t.Right()) / scale.x;
    else if (v.Left() > t.Left()) offset.x = (v.Left() - t.Left()) / scale.x;
  }
  StartMove(offset, std::move(callback));
}

bool KXWScrollRect::IsInScrollRect(SceneObject* obj, bool isFullObj) const {
  const RectTransform* view = RectTransformOf(GetSceneObject());
  const RectTransform* item = RectTransformOf(obj);
  if (!view || !item) return false;
  const WorldBox v = BoxOf(*view), o = BoxOf(*item);
  if (vertical) {
    // With a view from -100 to 100, an item from 80 to 120 fails as a full object but passes as a
    // partial one. Edges that just touch pass.
    if (isFullObj ? (v.Top() < o.Top() || v.Bottom() > o.Bottom()) : (v.Top() < o.Bottom() || v.Bottom() > o.Top()))
      return false;
  }
  if (horizontal) {
    if (isFullObj ? (v.Right() < o.Right() || v.Left() > o.Left()) : (v.Right() < o.Left() || v.Left() > o.Right()))
      return false;
  }
  return true;
}

// ---- KXWPageView ----

float KXWPageView::Horizontal() const { return m_rect ? m_rect->horizontalNormalizedPosition() : 0.0f; }

void KXWPageView::SetHorizontal(float value) {
  if (m_rect) m_rect->SetNormalizedPosition({value, m_rect->verticalNormalizedPosition()});
}

void KXWPageView::Start() {
  m_rect = engine::Ref<KXWScrollRect>(GetSceneObject()->GetComponent<KXWScrollRect>());
  RectTransform* self = RectTransformOf(GetSceneObject());
  RectTransform* pages = content.Get();
  if (!m_rect || !self || !pages) {
    engine::Log::Error("KXWPageView: " + GetSceneObject()->Name() +
                       " needs a KXWScrollRect and a content beside it; it stays inert");
    m_rect = {};
    return;
  }
  const Vector2 size = self->GetRect().Size();
  pages->sizeDelta = {size.x * static_cast<float>(pages->ChildCount()), size.y};
  RectTransform* strip = m_rect->content.Get();
  if (!strip) return;
  const float hidden = strip->GetRect().width - size.x;
  for (size_t i = 0; i < strip->ChildCount(); ++i) {
    // Normalized positions run over the hidden width: 4 pages of 500 hide 1500, giving 0, 1/3, 2/3
    // and 1. A single page hides nothing and gets 0.
    m_posList.push_back(hidden != 0 ? size.x * static_cast<float>(i) / hidden : 0.0f);
    if (toggleList && toggleList->ChildCount() <= i) AddToggele();
  }
}

void KXWPageView::AddToggele() {
  engine::Transform* list = toggleList.Get();
  if (!list || list->ChildCount() == 0) return;
  SceneObject* copy = SceneObject::Instantiate(list->GetChild(0)->GetSceneObject(), list);
  // The template may be on, and its copy must not show a second page as selected.
  if (auto* toggle = copy->GetComponent<engine::Toggle>()) toggle->SetIsOn(false);
}

void KXWPageView::OnBeginDrag(engine::PointerEventData&) {
  if (!m_rect) return;
  m_isDrag = true;
  m_startDragHorizontal = Horizontal();
}

void KXWPageView::OnEndDrag(engine::PointerEventData&) {
  if (!m_rect || m_posList.empty()) return;
  const float p = Horizontal();
  // Carries the drag on past the release: from 0.3 to 0.4 with a sensitivity of 2 aims at 0.6,
  // which among pages at 0, 1/3, 2/3 and 1 picks 2/3, though 1/3 was nearer at release.
  const float target = engine::Mathf::Clamp01(p + (p - m_startDragHorizontal) * sensitivity);
  size_t page = 0;
  for (size_t i = 1; i < m_posList.size(); ++i)
    if (std::fabs(m_posList[i] - target) < std::fabs(m_posList[page] - target)) page = i;
  SetPageIndex(static_cast<int>(page));
  GetIndex(static_cast<int>(page));
  m_targethorizontal = m_posList[page];
  m_isDrag = false;
  m_startTime = 0;
  m_stopMove = false;
}

void KXWPageView::Update() {
  if (m_isDrag || m_stopMove || !m_rect) return;
  m_startTime += engine::Time::DeltaTime();
  const float t = std::min(1.0f, m_startTime * smooting);
  SetHorizontal(engine::Mathf::Lerp(Horizontal(), m_targethorizontal, t));
  if (m_startTime * smooting >= 1) m_stopMove = true;
}

void KXWPageView::pageTo(int index) {
  if (index < 0 || index >= static_cast<int>(m_posList.size())) return;
  SetHorizontal(m_posList[static_cast<size_t>(index)]);
  SetPageIndex(index);
  GetIndex(index);
}

void KXWPageView::SetPageIndex(int index) {
  if (index == m_currentPageIndex) return;
  m_currentPageIndex = index;
  OnPageChanged.Invoke(index);
}

void KXWPageView::GetIndex(int index) {
  engine::Transform* list = toggleList.Get();
  if (!list || index < 0 || static_cast<size_t>(index) >= list->ChildCount()) return;
  if (auto* toggle = list->GetChild(static_cast<size_t>(index))->GetSceneObject()->GetComponent<engine::Toggle>())
    toggle->SetIsOn(true);
}

// Points a clone at its own copies of these objects; m_rect is not mapped because Start looks it
// up again.
void KXWPageView::RemapReferences(const engine::CloneMap& map) {
  content = map.Map(content);
  toggleList = map.Map(toggleList);
}

// ---- ScrollCircle ----

void ScrollCircle::Start() {
  if (RectTransform* self = RectTransformOf(GetSceneObject())) mRadius = self->sizeDelta.x;
}

void ScrollCircle::OnDrag(engine::PointerEventData& data) {
  ScrollRect::OnDrag(data);
  RectTransform* knob = content.Get();
  // A knob dragged to (30, 40) with radius 25 is 50 away and comes back to (15, 20), keeping its
  // direction.
  if (knob && knob->anchoredPosition.Magnitude() > mRadius)
    knob->anchoredPosition = knob->anchoredPosition.Normalized() * mRadius;
}

void ScrollCircle::OnEndDrag(engine::PointerEventData& data) {
  ScrollRect::OnEndDrag(data);
  if (RectTransform* knob = content.Get()) knob->anchoredPosition = {0, 0};
}

// ---- KXWSilder ----

namespace KXW::UI {

void KXWSilder::OnDrag(engine::PointerEventData& data) {
  // The slider handles the drag first, so listeners run after its own response to the movement.
  Slider::OnDrag(data);
  onDrag.Invoke();
}

}  // namespace KXW::UI
