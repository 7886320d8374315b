/*
 * Registers the controls' settings with a prefab component type, one function template per
 * control. Each takes the type, chains its entries onto it and returns the result, so a caller can
 * go on adding entries of its own. State guarded by a setter goes in as a getter and setter pair,
 * and plain public members go in directly. Entries that depend on others come after them, which
 * matters wherever they are applied in the listed order.
 */
#pragma once
// The described fields of the controls, for them and the types derived from them.
#include <string>
#include <vector>

#include "engine/prefab/ComponentType.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {

// T must be Toggle or derive from it. The group getter and setter convert between the toggle's raw
// pointer and a Ref, and an empty Ref reaches SetGroup as null.
template <class T>
prefab::ComponentType<T>& DescribeToggleFields(prefab::ComponentType<T>& type) {
  return type.Property("interactable", &Toggle::interactable, &Toggle::SetInteractable)
      .Field("targetGraphic", &Toggle::targetGraphic)
      .Field("graphic", &Toggle::graphic)
      .Property("isOn", &Toggle::isOn, [](T& t, bool on) { t.SetIsOn(on, false); })
      .Property(
          "group", [](const T& t) { return Ref<ToggleGroup>(t.group()); },
          [](T& t, const Ref<ToggleGroup>& g) { t.SetGroup(g.Get()); });
}

// The value follows the range and wholeNumbers, so that in this order it is set against the final
// limits: 7.5 needs a maximum of 10 in place first.
template <class T>
prefab::ComponentType<T>& DescribeSliderFields(prefab::ComponentType<T>& type) {
  return type.Property("interactable", &Slider::interactable, &Slider::SetInteractable)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, [](T& s, float v) { s.SetValue(v, false); })
      .Property("direction", &Slider::direction, &Slider::SetDirection)
      .Property(
          "fillRect", [](const T& s) { return Ref<RectTransform>(s.fillRect()); },
          [](T& s, const Ref<RectTransform>& r) { s.SetFillRect(r.Get()); })
      .Property(
          "handleRect", [](const T& s) { return Ref<RectTransform>(s.handleRect()); },
          [](T& s, const Ref<RectTransform>& r) { s.SetHandleRect(r.Get()); });
}

// Direction and handleRect are plain members that move nothing when assigned; SetSize, next in
// order, places the handle by them. The steps precede the value so that it snaps to them, and
// re-snapping a new bar's value of 0 changes nothing and fires no event.
template <class T>
prefab::ComponentType<T>& DescribeScrollbarFields(prefab::ComponentType<T>& type) {
  return type.Property("interactable", &Scrollbar::interactable, &Scrollbar::SetInteractable)
      .Field("direction", &Scrollbar::direction)
      .Field("handleRect", &Scrollbar::handleRect)
      .Property("size", &Scrollbar::size, &Scrollbar::SetSize)
      .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps)
      .Property("value", &Scrollbar::value, [](T& s, float v) { s.SetValue(v, false); });
}

// Options must be set before the value: SetValue clamps to the options present, so 2 would become
// 0 on an empty list, and ClearOptions resets the value as well.
template <class T>
prefab::ComponentType<T>& DescribeDropdownFields(prefab::ComponentType<T>& type) {
  return type.Property("interactable", &Dropdown::interactable, &Dropdown::SetInteractable)
      .Field("template", &Dropdown::template_)
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Property(
          "options",
          [](const T& d) {
            // Options travel as their texts alone; AddOptions gives each a null image.
            std::vector<std::string> texts;
            for (const auto& o : d.options) texts.push_back(o.text);
            return texts;
          },
          [](T& d, const std::vector<std::string>& texts) {
            d.ClearOptions();
            d.AddOptions(texts);
          })
      .Property("value", &Dropdown::value, [](T& d, int v) { d.SetValue(v, false); });
}

// These are all direct members, so assigning them runs no ScrollRect code.
template <class T>
prefab::ComponentType<T>& DescribeScrollRectFields(prefab::ComponentType<T>& type) {
  return type.Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("movementType", &ScrollRect::movementType);
}

}  // namespace engine
