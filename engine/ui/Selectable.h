#pragma once
// Controls: the selectable base (interactable, with the canvas groups'
// switches above it), buttons, toggles and their groups, and sliders.
#include <memory>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  // Its own switch and every enabled canvas group's above it, up to one that ignores its parents.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }
  bool IsHighlighted() const { return hovered_; }

  // A press selects the control when it is interactable.
  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect(BaseEventData& data) override;
  void OnDeselect(BaseEventData& data) override;
  void OnDisable() override;

  void RemapReferences(const CloneMap& map) override { targetGraphic = map.Map(targetGraphic); }

 protected:
  Selectable() = default;
  Selectable(const Selectable&) = default;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  bool selected_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "engine.Button";
  Event<> onClick;

  // A left click on an active, interactable button fires onClick.
  void OnPointerClick(PointerEventData& data) override;
  // Fires onClick as a click would.
  void Press();

  Button() = default;
  Button(const Button& o) : Selectable(o) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Button>(); }
};

class Toggle;

// Keeps at most one of its toggles on; with allowSwitchOff false, one stays on.
class ToggleGroup : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.ToggleGroup";
  bool allowSwitchOff = false;

  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Turns the others off.
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);

  ToggleGroup() = default;
  ToggleGroup(const ToggleGroup& o) : Behaviour(o), allowSwitchOff(o.allowSwitchOff) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<ToggleGroup>(); }

 private:
  std::vector<Ref<Selectable>> toggles_;  // toggles only; Toggle is not complete here
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "engine.Toggle";
  Event<bool> onValueChanged;
  Ref<Graphic> graphic;  // shown while on

  bool isOn() const { return isOn_; }
  // Sets the state (fires onValueChanged on a change); a group turns the others off.
  void SetIsOn(bool on, bool sendCallback = true);
  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* g);

  // A click on an active, interactable toggle flips it; in a group that
  // allows no switching off, a click on the toggle that is on does nothing.
  void OnPointerClick(PointerEventData& data) override;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Toggle() = default;
  Toggle(const Toggle& o) : Selectable(o), graphic(o.graphic), isOn_(o.isOn_), group_(o.group_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Toggle>(); }
  void RemapReferences(const CloneMap& map) override;

 private:
  void ShowState();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

// A value in a range, shown by a fill rect (stretched from the start to the
// value) and a handle rect (placed at the value) along its direction. A press
// off the handle jumps there; drags move the value with the pointer across
// the handle's (else the fill's) parent rect, clamped to the range.
class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  static constexpr const char* kTypeName = "engine.Slider";
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  Event<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  float value() const { return value_; }
  // Clamped to the range and rounded when whole numbers; fires onValueChanged on a change.
  void SetValue(float v, bool sendCallback = true);
  float normalizedValue() const;
  void SetNormalizedValue(float v);
  Direction direction() const { return direction_; }
  void SetDirection(Direction d);
  RectTransform* fillRect() const { return fill_.Get(); }
  RectTransform* handleRect() const { return handle_.Get(); }
  void SetFillRect(RectTransform* r);
  void SetHandleRect(RectTransform* r);
  // Places the fill and the handle for the value.
  void UpdateVisuals();

  void OnPointerDown(PointerEventData& data) override;
  // Drags start at once, without the threshold.
  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

  Slider() = default;
  Slider(const Slider& o)
      : Selectable(o), min_(o.min_), max_(o.max_), whole_(o.whole_), value_(o.value_), direction_(o.direction_),
        fill_(o.fill_), handle_(o.handle_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Slider>(); }
  void RemapReferences(const CloneMap& map) override;

 protected:
  // Sets the value from the pointer's place in the handle's (else the fill's) parent rect.
  virtual void UpdateDrag(const PointerEventData& data, const Camera* cam);

 private:
  float Clamped(float v) const;
  bool Reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
  int Axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool MayDrag(const PointerEventData& data) const;
  float min_ = 0, max_ = 1;
  bool whole_ = false;
  float value_ = 0;
  Direction direction_ = Direction::LeftToRight;
  Ref<RectTransform> fill_, handle_;
  Vector2 offset_;  // where on the handle the press took it
};

}  // namespace engine
