/*
 * Turns a drag around the plate's centre into a rotation and, on release, into a slice index.
 * Start measures the centre and the view sizes and gives the buttons listeners that call ShowView,
 * which sets the plate's resting angle and swaps the visible view. The drag handlers need the
 * centre and PI from Start, and OnBeginDrag must come first because the others measure from its
 * angle. When Start finds the setup unusable it sets inert_, and the later entry points then do
 * nothing.
 */
#include "ui/framework/RollPlate.h"

#include <cmath>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/UIMgr.h"

using engine::Ref;
using engine::SceneObject;

namespace {

engine::RectTransform* RectOf(SceneObject* o) {
  return o ? dynamic_cast<engine::RectTransform*>(o->GetTransform()) : nullptr;
}

SceneObject* At(const std::vector<Ref<SceneObject>>& list, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].Get() : nullptr;
}

void SetChildActive(SceneObject* o, const std::string& child, bool active) {
  engine::Transform* t = o ? o->GetTransform()->Find(child) : nullptr;
  if (t) t->GetSceneObject()->SetActive(active);
}

}  // namespace

void RollPlate::RemapReferences(const engine::CloneMap& map) {
  for (auto& b : Buttons) b = map.Map(b);
  for (auto& v : views) v = map.Map(v);
  rollPlate = map.Map(rollPlate);
  BtnHide = map.Map(BtnHide);
}

// Swapping the usual atan2 arguments puts zero at the top: a point straight to the right gives
// pi/2. The result jumps between pi and -pi straight below the centre.
float RollPlate::Angle(const engine::Vector2& p) const {
  return std::atan2(p.x - mRollPlateScreenPos.x, p.y - mRollPlateScreenPos.y);
}

void RollPlate::SizeViews(const engine::Vector2& size) {
  for (int32_t i = 0; i < mViewCount; ++i) {
    SceneObject* view = At(views, i);
    engine::RectTransform* rt = RectOf(view);
    D::Assert(view != nullptr, "");
    D::Assert(rt != nullptr, "");
    if (rt) rt->sizeDelta = size;
  }
}

void RollPlate::Start() {
  PI = 3.1415927f;
  if (slices < 1) {
    // A turn cut into no slices has no place to snap to.
    D::Error("RollPlate: slices is " + std::to_string(slices) + ", it must be 1 or more; the plate does not turn");
    inert_ = true;
    mViewCount = 0;
    return;
  }
  slicesReverse = 1.0f / static_cast<float>(slices);
  engine::Log::Info(std::to_string(slicesReverse));
  const engine::Vector3 world = GetTransform()->Position();
  if (engine::Camera* cam = KXW::UIMgr::UICamera()) {
    const engine::Vector3 s = cam->WorldToScreenPoint(world);
    mRollPlateScreenPos = {s.x, s.y};
  } else {
    mRollPlateScreenPos = {world.x, world.y};
  }
  mCurrentRollIndex = 1;
  mViewCount = static_cast<int32_t>(views.size());
  D::Assert(mViewCount > 0, "谁忘记拖控件了？");
  SceneObject* first = At(views, 0);
  D::Assert(first != nullptr, "");
  D::Assert(RectOf(first) != nullptr, "");
  // Start shows index 1: without views or a second button there is nothing to turn.
  if (mViewCount == 0 || !RectOf(first) || Buttons.size() < 2) {
    D::Assert(Buttons.size() >= 2, "");
    inert_ = true;
    mViewCount = 0;
    return;
  }
  // Read before the loop below resizes the views; the size of view 0 stands for all of them.
  mBigViewSize = RectOf(first)->sizeDelta;
  mSmallViewSize = {mBigViewSize.x * sizeScale.x, mBigViewSize.y * sizeScale.y};
  for (int32_t i = 0; i < mViewCount; ++i) {
    SceneObject* button = At(Buttons, i);
    D::Assert(button != nullptr, "");
    D::Assert(RectOf(button) != nullptr, "");
    if (auto* b = button ? button->GetComponent<engine::Button>() : nullptr) {
      Ref<RollPlate> self(this);
      b->onClick.Add([self, i] {
        if (RollPlate* r = self.Get()) r->ShowView(i);
      });
    }
    if (auto* rt = RectOf(At(views, i))) rt->sizeDelta = mSmallViewSize;
  }
  // Comes after the loop because the click reaches ShowView(1) through the listener added there.
  if (auto* b = At(Buttons, mCurrentRollIndex) ? At(Buttons, mCurrentRollIndex)->GetComponent<engine::Button>() : nullptr)
    b->onClick.Invoke();
  if (engine::Button* hide = BtnHide.Get()) {
    Ref<RollPlate> self(this);
    hide->onClick.Add([self] {
      if (RollPlate* r = self.Get()) r->HideRollPlate();
    });
  }
}

// Does nothing until Start has counted the views. Later it undoes the resizing by HideRollPlate
// when the object is shown again.
void RollPlate::OnEnable() {
  if (!inert_ && mViewCount > 0) SizeViews(mSmallViewSize);
}

void RollPlate::HideRollPlate() {
  if (inert_) return;
  SizeViews(mBigViewSize);
  if (SceneObject* o = GetSceneObject()) o->SetActive(false);
}

void RollPlate::ShowView(int32_t index) {
  if (inert_ || index < 0 || index >= mViewCount) return;
  // Index 1 rests at angle zero: with 6 slices, index 3 turns the plate to 120 degrees and index 0
  // to -60.
  if (SceneObject* plate = rollPlate.Get())
    plate->GetTransform()->SetRotation(engine::Quaternion::Euler({0, 0, slicesReverse * 360.0f * static_cast<float>(index - 1)}));
  // The old view is hidden before the new one is shown, so choosing the current index again leaves
  // it visible.
  SceneObject* lastButton = At(Buttons, lastIndex);
  SceneObject* lastView = At(views, lastIndex);
  D::Assert(lastButton != nullptr, "");
  D::Assert(lastView != nullptr, "");
  SetChildActive(lastButton, mButtonName, false);
  if (lastView) lastView->SetActive(false);
  SceneObject* button = At(Buttons, index);
  SceneObject* view = At(views, index);
  D::Assert(button != nullptr, "");
  D::Assert(view != nullptr, "");
  if (button) {
    if (auto* system = engine::EventSystem::current()) system->SetSelectedGameObject(button);
    SetChildActive(button, mButtonName, true);
    if (engine::Transform* icon = button->GetTransform()->Find(mButtonIcon)) icon->SetRotation(engine::Quaternion::Identity());
  }
  if (view) view->SetActive(true);
  lastIndex = index;
}

void RollPlate::OnBeginDrag(engine::PointerEventData& data) {
  if (inert_) return;
  mBeginDegree = mLastDegree = Angle(data.position);
}

void RollPlate::OnDrag(engine::PointerEventData& data) {
  if (inert_) return;
  const float a = Angle(data.position);
  // Angle grows clockwise, so a clockwise drag gives a negative z turn; 57.29578 converts radians
  // to degrees. The jump of 2 pi below the centre adds one full turn, which does not show.
  if (SceneObject* plate = rollPlate.Get()) plate->GetTransform()->Rotate({0, 0, (mLastDegree - a) * 57.29578f});
  mLastDegree = a;
}

void RollPlate::OnEndDrag(engine::PointerEventData& data) {
  if (inert_) return;
  const float a = Angle(data.position);
  // Adding a full turn keeps k from going negative. With 6 slices and current index 1, a clockwise
  // drag of 60 degrees gives (-pi/3 + 2 pi) / (pi/3) = 5, and (5 + 1) % 6 = 0, whose angle in
  // ShowView is -60.
  const int32_t k = engine::Mathf::RoundToInt((mBeginDegree - a + 2 * PI) / (2 * PI * slicesReverse));
  const int32_t index = (k + mCurrentRollIndex) % slices;
  mCurrentRollIndex = index;
  if (index < mViewCount) ShowView(index);
}
