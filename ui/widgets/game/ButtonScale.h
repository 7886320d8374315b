#pragma once
// Press-scale buttons: the button shrinks while pressed and springs back when
// released or when the finger slides off, built from the UI framework's timed
// actions run on the button's own object. `ButtonSelectEffect` is the same
// behaviour under a second name; `ButtonScaleEx` adds an overshoot and a grey
// tint of all its graphics while pressed.
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace UI {

// What the three buttons share: the wake step, the state machine and the selectable's handlers.
class PressScaleButton : public engine::Selectable {
 public:
  enum class ButtonState { NORMAL = 0, PRESSED = 1, RELEASE = 2, CANCEL = 3 };

  engine::Vector3 normal{1, 1, 1};
  engine::Vector3 pressed{0.95f, 0.95f, 0.95f};
  engine::Vector3 released{1.1f, 1.1f, 1.1f};
  bool enableSelectEffect = false;
  float durationPress = 0.1f;
  bool unscaleTime = false;
  ButtonState _mCurState = ButtonState::NORMAL;

  virtual void PlayAction() = 0;
  virtual void ResetScale() = 0;

  // Adds a pointer-event listener when the object has neither kind.
  void Awake() override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnPointerExit(engine::PointerEventData& data) override;

 protected:
  PressScaleButton() = default;
  PressScaleButton(const PressScaleButton&) = default;
  // A scale move on the button's object with its time setting.
  void RunScale(const engine::Vector3& to, float seconds) const;
  engine::Vector3 ReleaseEnd() const { return enableSelectEffect ? released : normal; }
};

class ButtonScale : public PressScaleButton {
 public:
  static constexpr const char* kTypeName = "UI.ButtonScale";
  using ButtonState = PressScaleButton::ButtonState;

  float boundValue = -0.15f;
  float durationBound = 0.15f;
  bool enableBound = false;

  void PlayAction() override;
  void ResetScale() override;

  ButtonScale() = default;
  ButtonScale(const ButtonScale&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ButtonScale>(); }
};

class ButtonSelectEffect : public ButtonScale {
 public:
  static constexpr const char* kTypeName = "UI.ButtonSelectEffect";
  using ButtonState = ButtonScale::ButtonState;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ButtonSelectEffect>(); }
};

class ButtonScaleEx : public PressScaleButton {
 public:
  static constexpr const char* kTypeName = "UI.ButtonScaleEx";
  using ButtonState = PressScaleButton::ButtonState;

  float durationBoundUp = 0.1f;
  float durationBoundDown = 0.1f;
  float durationBoundNomal = 0.1f;
  engine::Color pressedColor{0.54509807f, 0.54509807f, 0.54509807f, 1};
  engine::Vector3 secondPressedUp{1.05f, 1.05f, 1.05f};
  engine::Vector3 secondPressedDown{0.95f, 0.95f, 0.95f};

  // Every graphic of the object and its active children, the object's own image once more at the end.
  std::vector<engine::Graphic*> GetImages() const;
  void PlayAction() override;
  void ResetScale() override;
  void OnEnable() override;

  ButtonScaleEx() = default;
  ButtonScaleEx(const ButtonScaleEx&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ButtonScaleEx>(); }

 private:
  void TintAll(const engine::Color& c) const;
};

}  // namespace UI
