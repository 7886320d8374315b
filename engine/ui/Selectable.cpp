#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable_ && CanvasGroup::GroupsAllow(GetSceneObject(), &CanvasGroup::interactable);
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable() && data.eventSystem) data.eventSystem->SetSelectedGameObject(GetSceneObject(), &data);
  pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnSelect(BaseEventData&) { selected_ = true; }
void Selectable::OnDeselect(BaseEventData&) { selected_ = false; }
void Selectable::OnDisable() { pressed_ = hovered_ = false; }

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerEventData::InputButton::Left) Press();
}

void Button::Press() {
  if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

// ---- toggles ----

void ToggleGroup::RegisterToggle(Toggle* t) {
  const Ref<Selectable> r(t);
  if (std::find(toggles_.begin(), toggles_.end(), r) == toggles_.end()) toggles_.push_back(r);
}
void ToggleGroup::UnregisterToggle(Toggle* t) { std::erase(toggles_, Ref<Selectable>(t)); }

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
  auto toggles = toggles_;
  for (const auto& other : toggles)
    if (other && other.Get() != t) static_cast<Toggle*>(other.Get())->SetIsOn(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& t : toggles_)
    if (auto* toggle = static_cast<Toggle*>(t.Get()); toggle && toggle->isOn()) out.push_back(toggle);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = allowSwitchOff;
  allowSwitchOff = true;
  auto toggles = toggles_;
  for (const auto& t : toggles)
    if (t) static_cast<Toggle*>(t.Get())->SetIsOn(false, sendCallback);
  allowSwitchOff = old;
}

void Toggle::SetIsOn(bool on, bool sendCallback) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.Get();
  if (!on && g && g->IsActiveAndEnabled() && !g->allowSwitchOff && IsActiveAndEnabled() &&
      g->ActiveToggles().size() == 1 && isOn_)
    return;  // the group keeps one on
  isOn_ = on;
  if (on && g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) g->NotifyToggleOn(this, sendCallback);
  ShowState();
  if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (auto* old = group_.Get()) old->UnregisterToggle(this);
  group_ = Ref<ToggleGroup>(g);
  if (g && IsActiveAndEnabled()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  if (auto* g = group_.Get()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
  ShowState();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  if (auto* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::OnDestroy() {
  if (auto* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  graphic = map.Map(graphic);
  group_ = map.Map(group_);
}

void Toggle::ShowState() {
  if (Graphic* g = graphic.Get()) g->GetCanvasRenderer()->SetAlpha(isOn_ ? 1.0f : 0.0f);
}

// ---- sliders ----

float Slider::Clamped(float v) const {
  v = Mathf::Clamp(v, min_, max_);
  return whole_ ? std::round(v) : v;
}

void Slider::SetValue(float v, bool sendCallback) {
  v = Clamped(v);
  if (v == value_) return;
  value_ = v;
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  SetValue(value_);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  SetValue(value_);
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  SetValue(value_);
}

float Slider::normalizedValue() const {
  if (Mathf::Approximately(min_, max_)) return 0;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(min_, max_, v)); }

// ---- description fields of the event system and controls ----

void RegisterUiControlTypes() {
  using prefab::ComponentType;
  ComponentType<EventSystem>(EventSystem::kTypeName).Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
  ComponentType<PointerInputModule>{PointerInputModule::kTypeName};
  ComponentType<GraphicRaycaster>(GraphicRaycaster::kTypeName)
      .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics)
      .Field("blockingObjects", &GraphicRaycaster::blockingObjects)
      .Field("blockingMask", &GraphicRaycaster::blockingMask);
  ComponentType<Button>(Button::kTypeName)
      .Property("interactable", &Button::interactable, &Button::SetInteractable)
      .Field("targetGraphic", &Button::targetGraphic);
  ComponentType<Toggle>(Toggle::kTypeName)
      .Property("interactable", &Toggle::interactable, &Toggle::SetInteractable)
      .Field("targetGraphic", &Toggle::targetGraphic)
      .Field("graphic", &Toggle::graphic)
      .Property("isOn", &Toggle::isOn, [](Toggle& t, bool on) { t.SetIsOn(on, false); })
      .Property(
          "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
          [](Toggle& t, const Ref<ToggleGroup>& g) { t.SetGroup(g.Get()); });
  ComponentType<ToggleGroup>(ToggleGroup::kTypeName).Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  ComponentType<Slider>(Slider::kTypeName)
      .Property("interactable", &Slider::interactable, &Slider::SetInteractable)
      .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
      .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
      .Property("value", &Slider::value, [](Slider& s, float v) { s.SetValue(v, false); });
  ComponentType<ScrollRect>(ScrollRect::kTypeName)
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

}  // namespace engine
