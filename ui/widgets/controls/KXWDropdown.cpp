/*
 * Connects button clicks to showing, hiding and turning scene objects, and places new objects
 * under containers. The click callbacks are added in Start and hold a Ref that they test before
 * use, so a click after the component is gone does nothing. DropDownList records its open section
 * in currentActiveIndex, and opening another section closes the recorded one first. Where a
 * component has RemapReferences, that call swaps the references it copied for those the clone map
 * gives.
 */
#include "ui/widgets/controls/KXWDropdown.h"

#include "engine/runtime/Log.h"
#include "engine/ui/Layout.h"

using engine::Ref;
using engine::SceneObject;

namespace {

void Show(const Ref<SceneObject>& o, bool active) {
  if (o) o->SetActive(active);
}

// Adds a button where the object has none, so plain objects can serve as open and close buttons.
// An empty slot gives null, and the caller then hooks nothing for it.
engine::Button* ButtonOf(SceneObject* o) {
  if (!o) return nullptr;
  if (auto* b = o->GetComponent<engine::Button>()) return b;
  return o->AddComponent<engine::Button>();
}

}  // namespace

// ---- KXWDropdown ----

namespace KXW::UI {

SceneObject* KXWDropdown::CreateDropdownList(SceneObject* templateObject) {
  // Reset before the base call, so numbering restarts even if rows are made during it.
  mIndex = 0;
  return Dropdown::CreateDropdownList(templateObject);
}

SceneObject* KXWDropdown::CreateItem(SceneObject* itemTemplate) {
  SceneObject* item = Dropdown::CreateItem(itemTemplate);
  // The count goes up only after the listeners have run, so the third row is reported as 2 and
  // mIndex still reads 2 inside them.
  onCreateItem.Invoke(item, mIndex);
  ++mIndex;
  return item;
}

}  // namespace KXW::UI

// ---- DropDownList ----

bool DropDownList::Valid(int index) const { return !inert_ && index >= 0 && static_cast<size_t>(index) < listViews.size(); }

void DropDownList::Start() {
  const size_t n = listViews.size();
  // Empty arrays fail here too: with n = 0 the default index 0 is already out of range. Equal
  // lengths are what let Valid check listViews alone and still cover the two button arrays.
  if (btnDropDowns.size() != n || btnHideUps.size() != n || defaultListViewIndex < 0 ||
      static_cast<size_t>(defaultListViewIndex) >= n) {
    engine::Log::Error("DropDownList: " + GetSceneObject()->Name() +
                       " needs arrays of one length and a default index within them; it stays inert");
    // From here on Valid refuses every index, so direct calls to ShowListView and HideListView do
    // nothing as well.
    inert_ = true;
    return;
  }
  currentActiveIndex = defaultListViewIndex;
  for (size_t i = 0; i < n; ++i) {
    // Each callback captures its own copy of the index, so a click keeps addressing the section it
    // was hooked for.
    const int index = static_cast<int>(i);
    Ref<DropDownList> self(this);
    if (engine::Button* open = ButtonOf(btnDropDowns[i].Get()))
      open->onClick.Add([self, index] {
        if (self) self->ShowListView(index);
      });
    if (engine::Button* close = ButtonOf(btnHideUps[i].Get()))
      close->onClick.Add([self, index] {
        if (self) self->HideListView(index);
      });
    Show(btnDropDowns[i], true);
    Show(btnHideUps[i], false);
    Show(listViews[i], false);
  }
  const auto d = static_cast<size_t>(defaultListViewIndex);
  Show(btnDropDowns[d], false);
  Show(btnHideUps[d], true);
  // The loop has left every section closed; this call opens the default one and records it as
  // current.
  ShowListView(defaultListViewIndex);
}

void DropDownList::ShowListView(int index) {
  if (!Valid(index)) return;
  // Closing comes before opening so that showing the section that is already open leaves it open.
  // In the reverse order it would end up closed.
  if (Valid(currentActiveIndex)) {
    const auto c = static_cast<size_t>(currentActiveIndex);
    Show(listViews[c], false);
    Show(btnDropDowns[c], true);
    Show(btnHideUps[c], false);
  }
  const auto i = static_cast<size_t>(index);
  Show(listViews[i], true);
  Show(btnDropDowns[i], false);
  Show(btnHideUps[i], true);
  currentActiveIndex = index;
}

void DropDownList::HideListView(int index) {
  if (!Valid(index)) return;
  const auto i = static_cast<size_t>(index);
  Show(listViews[i], false);
  Show(btnDropDowns[i], true);
  Show(btnHideUps[i], false);
  // No section is open now. Valid rejects -1, so the next ShowListView skips its closing step.
  currentActiveIndex = -1;
}

void DropDownList::RemapReferences(const engine::CloneMap& map) {
  for (auto& o : btnDropDowns) o = map.Map(o);
  for (auto& o : btnHideUps) o = map.Map(o);
  for (auto& o : listViews) o = map.Map(o);
}

// ---- BtnDropDown ----

void BtnDropDown::Start() {
  if (auto* button = GetSceneObject()->GetComponent<engine::Button>())
    button->onClick.Add([self = Ref<BtnDropDown>(this)] {
      if (self) self->OnBtnDropDownClicked();
    });
}

void BtnDropDown::OnBtnDropDownClicked() {
  // The old flag value doubles as the argument: while hidden it is true, which means show. From
  // the default, the first click shows the list and stores false, and the second hides it and
  // stores true.
  ListShowControl(mIsHiden);
  mIsHiden = !mIsHiden;
}

void BtnDropDown::ListShowControl(bool showOrHide) { Show(ListView, showOrHide); }

// ---- ListBox, ListView ----

void ListBox::AddItem(SceneObject* obj) {
  if (obj) obj->GetTransform()->SetParent(GetTransform(), true);
}

void ListView::AddItem(SceneObject* obj) { DoAddItem(obj); }

void ListView::DoAddItem(SceneObject* obj) {
  engine::RectTransform* parent = content.Get();
  if (!obj || !parent) return;
  // An element already on the object is kept, along with its settings.
  if (!obj->GetComponent<engine::LayoutElement>()) obj->AddComponent<engine::LayoutElement>();
  // Passing false keeps the object's local placement relative to the new parent, whereas ListBox
  // passes true to keep its place on screen.
  obj->GetTransform()->SetParent(parent, false);
  obj->SetLayer(parent->GetSceneObject()->Layer());
}

void ListView::Clear() {
  engine::RectTransform* parent = content.Get();
  if (!parent) return;
  // Counting upwards works because destruction waits for the end of the frame, so the child count
  // and indices hold still during the loop. Until then the old children are still under the
  // content.
  for (size_t i = 0; i < parent->ChildCount(); ++i) engine::Object::Destroy(parent->GetChild(i)->GetSceneObject());
}

// ---- HudController ----

void HudController::Start() {
  Ref<HudController> self(this);
  if (BtnExpand)
    BtnExpand->onClick.Add([self] {
      if (self) self->OnBtnExpandClick();
    });
  if (BtnShrink)
    BtnShrink->onClick.Add([self] {
      if (self) self->OnBtnShrinkClick();
    });
}

void HudController::OnBtnExpandClick() {
  for (const auto& b : ExpansionButtons) Show(b, true);
  // The two buttons trade places, so the one left visible offers the opposite action. Start does
  // not set this state, so what the scene has active stands until the first click.
  if (BtnExpand) BtnExpand->GetSceneObject()->SetActive(false);
  if (BtnShrink) BtnShrink->GetSceneObject()->SetActive(true);
}

void HudController::OnBtnShrinkClick() {
  for (const auto& b : ExpansionButtons) Show(b, false);
  if (BtnExpand) BtnExpand->GetSceneObject()->SetActive(true);
  if (BtnShrink) BtnShrink->GetSceneObject()->SetActive(false);
}

void HudController::RemapReferences(const engine::CloneMap& map) {
  for (auto& o : ExpansionButtons) o = map.Map(o);
  for (auto& o : TidyButtons) o = map.Map(o);
  BtnExpand = map.Map(BtnExpand);
  BtnShrink = map.Map(BtnShrink);
}

// ---- BtnGiftController ----

void BtnGiftController::Start() {
  _button = Ref<engine::Button>(GetSceneObject()->GetComponent<engine::Button>());
  // The search runs once, by name, so an arrow that becomes active later is not picked up.
  if (SceneObject* arrow = SceneObject::Find(kArrowName)) _arrowTransform = Ref<engine::Transform>(arrow->GetTransform());
  if (!_arrowTransform) {
    std::string message = "BtnGiftController: no active ";
    message += kArrowName;
    message += " for " + GetSceneObject()->Name() + "; its clicks do nothing";
    engine::Log::Error(message);
  }
  if (_button)
    _button->onClick.Add([self = Ref<BtnGiftController>(this)] {
      if (self) self->OnClick();
    });
}

void BtnGiftController::OnClick() {
  // Half a turn about z is added to the current rotation, so a second click brings the arrow back
  // to where it began.
  if (engine::Transform* arrow = _arrowTransform.Get()) arrow->Rotate({0, 0, 180});
}
