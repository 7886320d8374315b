/*
 * Animates a button's scale from pointer events. The base class keeps the state in its down, exit
 * and up handlers and calls the virtual PlayAction, where the subclasses read _mCurState to choose
 * the motion; the state therefore has to be set before the call. Motions are timed actions handed
 * to UIActionMgr for the button's object.
 */
#include "ui/widgets/game/ButtonScale.h"

#include "ui/framework/CompositeActions.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/IntervalActions.h"
#include "ui/framework/UIActionMgr.h"

namespace UI {

using engine::Vector3;

namespace {

std::shared_ptr<KXW::ScaleTo> Scale(const Vector3& to, float seconds, bool unscaled) {
  auto a = std::make_shared<KXW::ScaleTo>(to, seconds);
  a->SetUnScaleTime(unscaled);
  return a;
}

Vector3 Uniform(float v) { return Vector3(v, v, v); }

}  // namespace

// ---- PressScaleButton ----

void PressScaleButton::Awake() {
  engine::SceneObject* o = GetSceneObject();
  if (!o->GetComponent<KXW::EventTriggerListener>() && !o->GetComponent<KXW::EventTriggerListenerWithoutDrag>())
    o->AddComponent<KXW::EventTriggerListener>();
}

void PressScaleButton::RunScale(const Vector3& to, float seconds) const {
  KXW::UIActionMgr::RunAction(GetSceneObject(), Scale(to, seconds, unscaleTime));
}

void PressScaleButton::OnPointerDown(engine::PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (!Enabled() || !IsInteractable()) return;
  _mCurState = ButtonState::PRESSED;
  PlayAction();
}

void PressScaleButton::OnPointerExit(engine::PointerEventData& data) {
  Selectable::OnPointerExit(data);
  // Sliding off only marks the press as cancelled. The way back is played by OnPointerUp, and
  // re-entering does not restore the press.
  if (Enabled() && _mCurState == ButtonState::PRESSED) _mCurState = ButtonState::CANCEL;
}

void PressScaleButton::OnPointerUp(engine::PointerEventData& data) {
  Selectable::OnPointerUp(data);
  if (!Enabled()) return;
  // A cancelled press goes back to the normal scale, while a completed one may end at the released
  // scale when enableSelectEffect is set.
  if (_mCurState == ButtonState::CANCEL) {
    PlayAction();
  } else if (_mCurState == ButtonState::PRESSED) {
    _mCurState = ButtonState::RELEASE;
    PlayAction();
  }
  _mCurState = ButtonState::NORMAL;
}

// ---- ButtonScale ----

void ButtonScale::PlayAction() {
  if (_mCurState == ButtonState::NORMAL) return;
  if (_mCurState == ButtonState::PRESSED) return RunScale(pressed, durationPress);
  const Vector3 end = _mCurState == ButtonState::RELEASE ? ReleaseEnd() : normal;
  if (!enableBound) return RunScale(end, durationPress);
  auto bounce = std::make_shared<KXW::Sequence>();
  // With the defaults the bounce goes to 0.85 in 0.15 seconds, to 1.075 in 0.09, and to its end in
  // 0.006. A positive boundValue would swing outwards first.
  bounce->AddAction(Scale(Uniform(1 + boundValue), durationBound, unscaleTime));
  bounce->AddAction(Scale(Uniform(1 - 0.5f * boundValue), durationBound * 0.6f, unscaleTime));
  bounce->AddAction(Scale(end, durationBound * 0.04f, unscaleTime));
  KXW::UIActionMgr::RunAction(GetSceneObject(), bounce);
}

void ButtonScale::ResetScale() {
  if (enableSelectEffect) RunScale(normal, durationPress);
}

// ---- ButtonScaleEx ----

std::vector<engine::Graphic*> ButtonScaleEx::GetImages() const {
  std::vector<engine::Graphic*> all = GetSceneObject()->GetComponentsInChildren<engine::Graphic>();
  if (auto* own = GetComponent<engine::Image>()) all.push_back(own);
  return all;
}

void ButtonScaleEx::TintAll(const engine::Color& c) const {
  for (engine::Graphic* g : GetImages())
    KXW::UIActionMgr::RunAction(g->GetSceneObject(), std::make_shared<KXW::ColorTo>(c, durationPress));
}

void ButtonScaleEx::PlayAction() {
  if (_mCurState == ButtonState::PRESSED) {
    RunScale(pressed, durationPress);
    TintAll(pressedColor);
    return;
  }
  const Vector3 end = _mCurState == ButtonState::RELEASE ? ReleaseEnd() : normal;
  auto steps = std::make_shared<KXW::Sequence>();
  // By default up to 1.05, down to 0.95 and then to the end scale, 0.1 seconds each, while the
  // tint fades back to white.
  steps->AddAction(Scale(secondPressedUp, durationBoundUp, unscaleTime));
  steps->AddAction(Scale(secondPressedDown, durationBoundDown, unscaleTime));
  steps->AddAction(Scale(end, durationBoundNomal, unscaleTime));
  KXW::UIActionMgr::RunAction(GetSceneObject(), steps);
  TintAll(engine::Color(1, 1, 1, 1));
}

void ButtonScaleEx::ResetScale() {
  if (enableSelectEffect) RunScale(normal, 0.1f);
}

void ButtonScaleEx::OnEnable() {
  Selectable::OnEnable();
  // A button disabled during a press can miss its pointer up, so a leftover state is dropped here.
  _mCurState = ButtonState::NORMAL;
}

}  // namespace UI
