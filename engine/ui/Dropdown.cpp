/*
 * Keeps a scroll bar's value and handle in step, and runs a drop-down from click to pick. Show
 * copies the template, makes a row per option and listens to each row's toggle; a row switching on
 * goes through OnSelectItem, which sets the value and then hides the list. Both SetValue methods
 * bring the input into range, stop if nothing changed, update what is shown and only then fire the
 * event, so listeners see the new state.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"

namespace engine {

// ---- scroll bar ----

void Scrollbar::SetValue(float v, bool sendCallback) {
  // NaN would pass through the clamp and never compare equal to the old value, so it has to be
  // stopped here.
  if (!std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  // With 5 steps, 0.3 * 4 = 1.2 rounds to 1, giving 1 / 4 = 0.25. The guard also keeps the divisor
  // above zero.
  if (steps_ > 1) v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
  if (v == value_) return;
  value_ = v;
  PlaceHandle();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
  if (!std::isfinite(s)) return;
  size_ = std::clamp(s, 0.0f, 1.0f);
  PlaceHandle();
}

void Scrollbar::SetNumberOfSteps(int n) {
  steps_ = std::max(n, 0);
  // Snaps the current value to the new steps, which fires the event if it moves.
  SetValue(value_);
}

// The handle spans `size` of the bar, its start at value × (1 − size) from the direction's origin.
void Scrollbar::PlaceHandle() {
  RectTransform* h = handleRect.Get();
  if (!h) return;
  const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  // Value 0.25 with size 0.25 starts at 0.25 * 0.75 = 0.1875 and ends at 0.4375. Scaling by 1 -
  // size keeps the end within the bar at value 1.
  const float start = (reversed ? 1 - value_ : value_) * (1 - size_);
  const int axis = vertical ? 1 : 0;
  // Only the anchors along the bar change; those across it are written back as they were.
  Vector2 min = h->anchorMin, max = h->anchorMax;
  (axis == 0 ? min.x : min.y) = start;
  (axis == 0 ? max.x : max.y) = start + size_;
  h->anchorMin = min;
  h->anchorMax = max;
}

void Scrollbar::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  handleRect = map.Map(handleRect);
}

// ---- drop-down ----

void Dropdown::SetValue(int v, bool sendCallback) {
  // An empty list is handled apart because std::clamp needs its upper bound, here -1, not to be
  // below the lower.
  v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (sendCallback) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Set directly, so clearing fires no event.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The options vector is public and can shrink behind value_, so the index is checked; out of
  // range shows an empty caption and disables the image.
  const OptionData* shown = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
  if (Text* t = captionText.Get()) t->SetText(shown ? shown->text : std::string());
  if (Image* i = captionImage.Get()) {
    i->sprite = shown ? shown->image : nullptr;
    i->SetEnabled(i->sprite != nullptr);
  }
}

void Dropdown::OnPointerClick(PointerEventData& data) {
  if (data.button == PointerEventData::InputButton::Left && IsActiveAndEnabled() && IsInteractable()) Show();
}

SceneObject* Dropdown::CreateDropdownList(SceneObject* templateObject) {
  SceneObject* list = SceneObject::Instantiate(templateObject, templateObject->GetTransform()->Parent());
  list->SetName("Dropdown List");
  return list;
}

void Dropdown::DestroyDropdownList(SceneObject* list) { Object::Destroy(list); }

SceneObject* Dropdown::CreateItem(SceneObject* itemTemplate) {
  return SceneObject::Instantiate(itemTemplate, itemTemplate->GetTransform()->Parent());
}

void Dropdown::Show() {
  RectTransform* t = template_.Get();
  if (IsExpanded() || !t || !IsActiveAndEnabled() || !IsInteractable()) return;
  SceneObject* list = CreateDropdownList(t->GetSceneObject());
  if (!list) return;
  list->SetActive(true);
  // Stored before the rows are made, so Hide can remove the list even if no toggle is found below.
  list_ = Ref<SceneObject>(list);
  Toggle* itemToggle = list->GetComponentInChildren<Toggle>(true);
  if (!itemToggle) return;
  SceneObject* itemTemplate = itemToggle->GetSceneObject();
  // The copied item stays in the list as the inactive source of the rows, which is why each row is
  // activated after copying.
  itemTemplate->SetActive(false);
  items_.clear();
  for (size_t i = 0; i < options.size(); ++i) {
    SceneObject* item = CreateItem(itemTemplate);
    // An override may return null; later rows still keep their own option's index.
    if (!item) continue;
    item->SetActive(true);
    item->SetName("Item " + std::to_string(i) + ": " + options[i].text);
    if (Text* text = item->GetComponentInChildren<Text>(true)) text->SetText(options[i].text);
    if (Image* image = item->GetComponentInChildren<Image>(true); image && options[i].image) image->sprite = options[i].image;
    if (Toggle* toggle = item->GetComponentInChildren<Toggle>(true)) {
      // Set before the listener is added, so marking the current option doesn't count as a pick.
      toggle->SetIsOn(static_cast<int>(i) == value_, false);
      const int index = static_cast<int>(i);
      // The Ref is tested before this is used, so a toggle that outlives the drop-down does
      // nothing. Rows switching off are ignored.
      toggle->onValueChanged.Add([this, ref = Ref<Dropdown>(this), index](bool on) {
        if (on && ref) OnSelectItem(index);
      });
    }
    items_.emplace_back(item);
  }
}

void Dropdown::OnSelectItem(int index) {
  SetValue(index);
  Hide();
}

void Dropdown::Hide() {
  if (SceneObject* list = list_.Get()) DestroyDropdownList(list);
  list_ = Ref<SceneObject>();
  items_.clear();
}

std::vector<SceneObject*> Dropdown::Items() const {
  std::vector<SceneObject*> out;
  for (const auto& i : items_)
    if (SceneObject* o = i.Get()) out.push_back(o);
  return out;
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

// The open list and its rows need no mapping: the copy constructor leaves them out, so a copy
// starts closed.
void Dropdown::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  template_ = map.Map(template_);
  captionText = map.Map(captionText);
  captionImage = map.Map(captionImage);
}

}  // namespace engine
