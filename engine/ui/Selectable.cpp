/*
 * Implements the pointer-driven controls and registers the fields by which UI components are
 * described. Selectable keeps the pressed, hovered and selected flags from events, and the
 * controls built on it ask IsInteractable before acting on a click or drag. Toggle and ToggleGroup
 * call each other: a toggle turning on has its group turn the others off, and the group's list of
 * registered toggles decides whether the last one may go off. Slider funnels each value change
 * through SetValue, which clamps, redraws and then notifies.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ControlFields.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

bool Selectable::IsInteractable() const {
  // The member pointer tells the group walk which of the groups' switches to read.
  return interactable_ && CanvasGroup::GroupsAllow(GetSceneObject(), &CanvasGroup::interactable);
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != PointerEventData::InputButton::Left) return;
  // Only the selection depends on being interactable; pressed_ follows the left button either way.
  if (IsInteractable() && data.eventSystem) data.eventSystem->SetSelectedGameObject(GetSceneObject(), &data);
  pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }
void Selectable::OnSelect(BaseEventData&) { selected_ = true; }
void Selectable::OnDeselect(BaseEventData&) { selected_ = false; }
// Neither flag may carry over into the next enabling; selected_ is left to OnDeselect.
void Selectable::OnDisable() { pressed_ = hovered_ = false; }

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerEventData::InputButton::Left) Press();
}

void Button::Press() {
  // The checks sit here rather than in OnPointerClick so that a press made from code obeys them
  // too.
  if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

// ---- toggles ----

void ToggleGroup::RegisterToggle(Toggle* t) {
  const Ref<Selectable> r(t);
  // Registering twice is harmless, which matters because both SetGroup and OnEnable register.
  if (std::find(toggles_.begin(), toggles_.end(), r) == toggles_.end()) toggles_.push_back(r);
}
void ToggleGroup::UnregisterToggle(Toggle* t) { std::erase(toggles_, Ref<Selectable>(t)); }

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
  // Works on a copy because SetIsOn can run listeners, and one that disables or regroups a toggle
  // changes toggles_ during the loop. A reference may also have become null by its turn.
  auto toggles = toggles_;
  for (const auto& other : toggles)
    if (other && other.Get() != t) static_cast<Toggle*>(other.Get())->SetIsOn(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  // Looks at registered toggles only; a disabled toggle has left the list, so it doesn't count as
  // the one that is on.
  for (const auto& t : toggles_)
    if (auto* toggle = static_cast<Toggle*>(t.Get()); toggle && toggle->isOn()) out.push_back(toggle);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = allowSwitchOff;
  // Lifted for the loop, since otherwise the last toggle still on would refuse to go off in
  // SetIsOn. The old setting is put back afterwards.
  allowSwitchOff = true;
  auto toggles = toggles_;
  for (const auto& t : toggles)
    if (t) static_cast<Toggle*>(t.Get())->SetIsOn(false, sendCallback);
  allowSwitchOff = old;
}

void Toggle::SetIsOn(bool on, bool sendCallback) {
  if (on == isOn_) return;
  ToggleGroup* g = group_.Get();
  // Refuses to turn off the only toggle that is on in an active group that demands one. When
  // another toggle has just been turned on, two count as on and this one may go off.
  if (!on && g && g->IsActiveAndEnabled() && !g->allowSwitchOff && IsActiveAndEnabled() &&
      g->ActiveToggles().size() == 1 && isOn_)
    return;  // the group keeps one on
  // Must be set before the group is told. If A is on and B turns on, A's SetIsOn(false) has to
  // find two active toggles; were B still off, A would be the only one and would refuse.
  isOn_ = on;
  if (on && g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) g->NotifyToggleOn(this, sendCallback);
  ShowState();
  // Comes last, so listeners find the group and the graphic already settled. The others' events
  // for going off fire before this one.
  if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(ToggleGroup* g) {
  // Leaves the old group before joining the new one. An inactive toggle only stores the reference
  // and is registered by OnEnable.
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
    // Registration comes before the notice, because the toggle already on goes off only if the
    // group counts this one as on too.
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
  ShowState();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Leaves the list but keeps group_, so that OnEnable can join the same group again.
  if (auto* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::OnDestroy() {
  // Repeating what OnDisable did is harmless, as removing an unregistered toggle does nothing.
  if (auto* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  graphic = map.Map(graphic);
  group_ = map.Map(group_);
}

void Toggle::ShowState() {
  // Hides the graphic through its renderer's alpha, leaving its colour field and its active state
  // alone.
  if (Graphic* g = graphic.Get()) g->GetCanvasRenderer()->SetAlpha(isOn_ ? 1.0f : 0.0f);
}

// ---- sliders ----

float Slider::Clamped(float v) const {
  v = Mathf::Clamp(v, min_, max_);
  // Halves round away from zero: 1.5 becomes 2 and -1.5 becomes -2.
  return whole_ ? std::round(v) : v;
}

void Slider::SetValue(float v, bool sendCallback) {
  v = Clamped(v);
  // Compared after clamping, so pushing past an end that is already reached fires nothing: at 1 in
  // a range of 0 to 1, setting 5 changes nothing.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Slider::SetDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* r) {
  fill_ = Ref<RectTransform>(r);
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
  handle_ = Ref<RectTransform>(r);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int axis = Axis();
  const float n = normalizedValue();
  if (RectTransform* fill = fill_.Get()) {
    // The anchors span the whole parent across the axis and carry the value along it. At 0.25 the
    // fill covers 0 to 0.25, or 0.75 to 1 when reversed; the handle's two anchors meet at 0.25 or
    // 0.75.
    Vector2 lo{0, 0}, hi{1, 1};
    if (Reversed()) lo[axis] = 1 - n;
    else hi[axis] = n;
    fill->anchorMin = lo;
    fill->anchorMax = hi;
  }
  if (RectTransform* handle = handle_.Get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    lo[axis] = hi[axis] = Reversed() ? 1 - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

bool Slider::MayDrag(const PointerEventData& data) const {
  return IsActiveAndEnabled() && IsInteractable() && data.button == PointerEventData::InputButton::Left;
}

void Slider::OnPointerDown(PointerEventData& data) {
  if (!MayDrag(data)) return;
  Selectable::OnPointerDown(data);
  // Cleared first, or the grip of an earlier press on the handle would shift a jump made from the
  // track.
  offset_ = {};
  Vector2 local;
  RectTransform* handle = handle_.Get();
  if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, data.position, data.enterEventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, data.position, data.pressEventCamera(), local)) {
    offset_ = local;  // pressed on the handle: it keeps its place under the pointer
    return;
  }
  UpdateDrag(data, data.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) { data.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& data) {
  if (MayDrag(data)) UpdateDrag(data, data.pressEventCamera());
}

void Slider::UpdateDrag(const PointerEventData& data, const Camera* cam) {
  // The parent rect is the track, because the anchors set in UpdateVisuals are fractions of it.
  RectTransform* target = handle_ ? handle_.Get() : fill_.Get();
  auto* area = target ? dynamic_cast<RectTransform*>(target->Parent()) : nullptr;
  if (!area) return;
  const Rect r = area->GetRect();
  const int axis = Axis();
  // Written as a negation so that NaN is turned away along with zero and negative sizes before the
  // division.
  if (!(r.Size()[axis] > 0)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, data.position, cam, local)) return;
  // With a track starting at -100 and 200 long, a pointer at 50 gives 0.75, and a grip offset of
  // 10 lowers it to 0.7. A reversed slider then takes 1 - n, here 0.3.
  const float along = (local[axis] - r.Position()[axis] - offset_[axis]) / r.Size()[axis];
  const float n = Mathf::Clamp01(along);
  SetNormalizedValue(Reversed() ? 1 - n : n);
}

void Slider::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  fill_ = map.Map(fill_);
  handle_ = map.Map(handle_);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  SetValue(value_);
  // Needed besides SetValue, which returns early when the value stays the same even though its
  // place in the range has moved: 5 in 0 to 10 sits at 0.5, but in 0 to 20 at 0.25.
  UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  SetValue(value_);
  UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  // Switching rounding on can change the value and fire the event, as when 2.6 becomes 3.
  SetValue(value_);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero, so it reports the start.
  if (Mathf::Approximately(min_, max_)) return 0;
  return Mathf::InverseLerp(min_, max_, value_);
}

// In a range of 10 to 20, 0.25 asks for 12.5, which SetValue then rounds if whole numbers are on.
void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(min_, max_, v)); }

// ---- description fields of the event system and controls ----

namespace {

template <class Group>
void DescribeLayoutGroup(prefab::ComponentType<Group>&& type) {
  // Shared by the horizontal and vertical groups, whose described fields are the same. The rvalue
  // parameter lets the caller pass a temporary.
  type.Field("childAlignment", &Group::childAlignment)
      .Field("spacing", &Group::spacing)
      .Field("childForceExpandWidth", &Group::childForceExpandWidth)
      .Field("childForceExpandHeight", &Group::childForceExpandHeight)
      .Field("childControlWidth", &Group::childControlWidth)
      .Field("childControlHeight", &Group::childControlHeight);
}

}  // namespace

void RegisterUiControlTypes() {
  using prefab::ComponentType;
  // The strings are the names fields are described by, so renaming one breaks descriptions that
  // use it, while a C++ member can be renamed freely. Field binds a member directly; Property goes
  // through a getter and setter.
  ComponentType<EventSystem>(EventSystem::kTypeName).Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
  ComponentType<PointerInputModule>{PointerInputModule::kTypeName};
  ComponentType<GraphicRaycaster>(GraphicRaycaster::kTypeName)
      .Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics)
      .Field("blockingObjects", &GraphicRaycaster::blockingObjects)
      .Field("blockingMask", &GraphicRaycaster::blockingMask);
  ComponentType<Button>(Button::kTypeName)
      .Property("interactable", &Button::interactable, &Button::SetInteractable)
      .Field("targetGraphic", &Button::targetGraphic);
  // Named variables here and below, since the helper that adds the fields takes the description as
  // an argument.
  ComponentType<Toggle> toggle(Toggle::kTypeName);
  DescribeToggleFields(toggle);
  ComponentType<ToggleGroup>(ToggleGroup::kTypeName).Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  ComponentType<Slider> slider(Slider::kTypeName);
  DescribeSliderFields(slider);
  ComponentType<Scrollbar> scrollbar(Scrollbar::kTypeName);
  DescribeScrollbarFields(scrollbar);
  ComponentType<Dropdown> dropdown(Dropdown::kTypeName);
  DescribeDropdownFields(dropdown);
  ComponentType<InputField>(InputField::kTypeName)
      .Property("interactable", &InputField::interactable, &InputField::SetInteractable)
      .Field("lineType", &InputField::lineType)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Property("text", [](const InputField& f) { return f.text(); }, [](InputField& f, const std::string& t) { f.SetText(t); });
  ComponentType<Mask>(Mask::kTypeName).Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
  ComponentType<Shadow>(Shadow::kTypeName)
      .Field("effectColor", &Shadow::effectColor)
      .Field("effectDistance", &Shadow::effectDistance)
      .Field("useGraphicAlpha", &Shadow::useGraphicAlpha);
  // The described names differ from the members: "minWidth" writes m_MinWidth directly, past any
  // setter.
  ComponentType<LayoutElement>(LayoutElement::kTypeName)
      .Field("ignoreLayout", &LayoutElement::ignoreLayout)
      .Field("minWidth", &LayoutElement::m_MinWidth)
      .Field("minHeight", &LayoutElement::m_MinHeight)
      .Field("preferredWidth", &LayoutElement::m_PreferredWidth)
      .Field("preferredHeight", &LayoutElement::m_PreferredHeight)
      .Field("flexibleWidth", &LayoutElement::m_FlexibleWidth)
      .Field("flexibleHeight", &LayoutElement::m_FlexibleHeight)
      .Field("layoutPriority", &LayoutElement::m_LayoutPriority);
  DescribeLayoutGroup(ComponentType<HorizontalLayoutGroup>(HorizontalLayoutGroup::kTypeName));
  DescribeLayoutGroup(ComponentType<VerticalLayoutGroup>(VerticalLayoutGroup::kTypeName));
  ComponentType<GridLayoutGroup>(GridLayoutGroup::kTypeName)
      .Field("childAlignment", &GridLayoutGroup::childAlignment)
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::spacing)
      .Field("startCorner", &GridLayoutGroup::startCorner)
      .Field("startAxis", &GridLayoutGroup::startAxis)
      .Field("constraint", &GridLayoutGroup::constraint)
      .Field("constraintCount", &GridLayoutGroup::constraintCount);
  ComponentType<ContentSizeFitter>(ContentSizeFitter::kTypeName)
      .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .Field("verticalFit", &ContentSizeFitter::verticalFit);
  ComponentType<ScrollRect> scroll(ScrollRect::kTypeName);
  DescribeScrollRectFields(scroll);
}

}  // namespace engine
