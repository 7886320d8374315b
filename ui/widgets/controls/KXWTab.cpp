/*
 * Ties toggles to the pages and decorations they show, and lets a group remember which of them was
 * clicked. An enabled tab listens to its own toggle and enters its group's list; disabling undoes
 * both. A click goes through the toggle, then the group's mCurTab, then onTabClick, where a
 * recorder added by the group stores the tag in mCurTabTag. The group turns that tag on again one
 * frame after it is enabled.
 */
#include "ui/widgets/controls/KXWTab.h"

#include <algorithm>

#include "core/audio/SDKWwiseMgr.h"
#include "engine/patch/PatchRegistry.h"

namespace KXW::UI {

using engine::Ref;
using engine::SceneObject;

// ---- KXWTab ----

void KXWTab::AddTabClickEvent(const PointerTabFunc& func) {
  if (func) onTabClick.Add(func.key, func.fn);
}

// Only the key is passed on, so a caller needs the key it added with, not the same function
// object.
void KXWTab::RemoveTabClickEvent(const PointerTabFunc& func) { onTabClick.Remove(func.key); }

// KXWTabGroup::Start calls this for the default tab too, so the press sound also plays without a
// click.
void KXWTab::TriggerTabClick() {
  SDKWwiseMgr::PlayEvent(kPressSound, {}, {}, 1, false);
  if (!onTabClick.Empty()) onTabClick.Invoke(this, TabTag);
}

void KXWTab::ForceSetSub(bool isActive) { SetSubChild(isActive); }

void KXWTab::Awake() {
  Toggle::Awake();
  InitDefaultDisplay();
}

// Sets the off state at once, without the one-frame wait of SetSubChild.
void KXWTab::InitDefaultDisplay() {
  for (const auto& o : Activate)
    if (o) o->SetActive(false);
  for (const auto& o : DeActivate)
    if (o) o->SetActive(true);
}

void KXWTab::OnEnable() {
  Toggle::OnEnable();
  if (TabTag.empty()) TabTag = GetSceneObject()->Name();
  // The Ref covers a call after the tab is gone. Value changes raised inside Toggle::OnEnable come
  // before this Add and do not reach OnValueChanged.
  valueChangedToken_ = onValueChanged.Add([self = Ref<KXWTab>(this)](bool isOn) {
    if (self) self->OnValueChanged(isOn);
  });
  // A Group set beforehand wins; otherwise the toggle's own group is used if it is a KXWTabGroup.
  if (!Group)
    if (auto* g = dynamic_cast<KXWTabGroup*>(group())) Group = Ref<KXWTabGroup>(g);
  if (KXWTabGroup* g = Group.Get()) g->RegisterTab(this, true);
}

void KXWTab::OnDisable() {
  Toggle::OnDisable();
  onValueChanged.Remove(std::exchange(valueChangedToken_, 0));
  if (KXWTabGroup* g = Group.Get()) g->UnregisterTab(this, true);
}

void KXWTab::OnPointerClick(engine::PointerEventData& eventData) {
  Toggle::OnPointerClick(eventData);
  // Set before the tab click is raised, so that a listener asking the group for CurTab gets this
  // tab.
  if (KXWTabGroup* g = Group.Get()) g->SetCurTab(this);
  TriggerTabClick();
}

void KXWTab::OnValueChanged(bool isOn) {
  for (const auto& page : TabPage)
    if (page) Set(page.Get(), isOn);
  SetSubChild(isOn);
}

void KXWTab::SetSubChild(bool active) {
  for (const auto& o : Activate) Set(o.Get(), active);
  for (const auto& o : DeActivate) Set(o.Get(), !active);
}

void KXWTab::Set(SceneObject* go, bool state) {
  if (go) StartCoroutine(Change(Ref<SceneObject>(go), state));
}

// The state is fixed when the change is requested. The Ref is tested after the wait because the
// object may be destroyed in that frame.
engine::Routine KXWTab::Change(Ref<SceneObject> go, bool state) {
  co_yield nullptr;
  if (go) go->SetActive(state);
}

void KXWTab::RemapReferences(const engine::CloneMap& map) {
  Toggle::RemapReferences(map);
  // A copied tab still holds the Refs of its source; map swaps them for their counterparts in the
  // clone.
  for (auto& o : TabPage) o = map.Map(o);
  for (auto& o : Activate) o = map.Map(o);
  for (auto& o : DeActivate) o = map.Map(o);
  Group = map.Map(Group);
}

// ---- KXWTabGroup ----

KXWTabGroup::PointerTabFunc KXWTabGroup::TagRecorder() {
  // The key is the same for each recorder of this group. The callback sits in the tab's event and
  // can outlive the group, hence the Ref.
  return {[self = Ref<KXWTabGroup>(this)](KXWTab*, const std::string& tabTag) {
            if (self) self->mCurTabTag = tabTag;
          },
          engine::EventKey{this, 0}};
}

void KXWTabGroup::RegisterTab(KXWTab* tab, bool registerToggle) {
  if (!tab) return;
  // The toggle is registered even when the tab is already listed; the check below keeps out a
  // second list entry and a second recorder.
  if (registerToggle) RegisterToggle(tab);
  if (std::find(TabList.begin(), TabList.end(), Ref<KXWTab>(tab)) != TabList.end()) return;
  TabList.emplace_back(tab);
  AddSingleTabClickEvent(tab, TagRecorder());
}

void KXWTabGroup::UnregisterTab(KXWTab* tab, bool unregisterToggle) {
  if (!tab) return;
  if (unregisterToggle) UnregisterToggle(tab);
  auto it = std::find(TabList.begin(), TabList.end(), Ref<KXWTab>(tab));
  if (it != TabList.end()) TabList.erase(it);
}

void KXWTabGroup::AddSingleTabClickEvent(KXWTab* tab, const PointerTabFunc& onTabClick) {
  if (tab) tab->AddTabClickEvent(onTabClick);
}

void KXWTabGroup::RemoveSingleTabClickEvent(KXWTab* tab, const PointerTabFunc& onTabClick) {
  if (tab) tab->RemoveTabClickEvent(onTabClick);
}

void KXWTabGroup::AddTabsClickEvent(const PointerTabFunc& onTabClick) {
  const auto tabs = TabList;
  for (const auto& tab : tabs) AddSingleTabClickEvent(tab.Get(), onTabClick);
}

void KXWTabGroup::RemoveTabsClickEvent(const PointerTabFunc& onTabClick) {
  const auto tabs = TabList;
  for (const auto& tab : tabs) RemoveSingleTabClickEvent(tab.Get(), onTabClick);
}

KXWTab* KXWTabGroup::FindTab(const std::string& tabTag) const {
  for (const auto& tab : TabList)
    if (tab && tab->TabTag == tabTag) return tab.Get();
  return nullptr;
}

void KXWTabGroup::TurnTabOn(const std::string& tabTag, std::function<void()> onTurnOn) {
  TurnTabOn(FindTab(tabTag), std::move(onTurnOn));
}

// A null tab, as from an unknown tag, clears mCurTab and switches nothing, yet onTurnOn still runs
// a frame later. mCurTabTag is left alone, so the next enable recovers the tag stored there, not
// this tab.
void KXWTabGroup::TurnTabOn(KXWTab* tab, std::function<void()> onTurnOn) {
  mCurTab = Ref<KXWTab>(tab);
  if (tab) {
    tab->SetIsOn(true);
    NotifyToggleOn(tab);
  }
  if (onTurnOn) StartCoroutine(TabTurnOnCallBack(std::move(onTurnOn)));
}

void KXWTabGroup::SetDefaultTabOn(const std::string& tabTag) {
  // Only stores the tag, for Start and RecoverTab to use. The tab has to be listed already, or
  // nothing changes.
  if (KXWTab* tab = FindTab(tabTag)) mDefaultTab = mCurTabTag = tab->TabTag;
}

void KXWTabGroup::ForceSetTabActive(const std::string& tabTag, bool isActive) {
  if (KXWTab* tab = FindTab(tabTag)) tab->ForceSetSub(isActive);
}

void KXWTabGroup::SubTab(int index) { engine::patch::PatchRegistry::Run("KXW.UI.KXWTabGroup.SubTab", index); }

void KXWTabGroup::Awake() {
  ToggleGroup::Awake();
  TabList.clear();
}

void KXWTabGroup::OnEnable() {
  ToggleGroup::OnEnable();
  StartCoroutine(RecoverTab(mCurTabTag));
}

void KXWTabGroup::Start() {
  ToggleGroup::Start();
  // Recorders go in before the click below, so that it stores the default tag in mCurTabTag.
  AddTabsClickEvent(TagRecorder());
  if (mDefaultTab.empty()) return;
  TurnTabOn(mDefaultTab, nullptr);
  // The copy keeps the loop valid when a click listener enables or disables tabs and so changes
  // TabList.
  const auto tabs = TabList;
  for (const auto& tab : tabs)
    if (tab && tab->TabTag == mDefaultTab) tab->TriggerTabClick();
}

// The tag is copied on enable, so a click during the wait does not alter it. The frame gives tabs
// that left the list when disabled time to register again.
engine::Routine KXWTabGroup::RecoverTab(std::string tabTag) {
  co_yield nullptr;
  const auto tabs = TabList;
  for (const auto& tab : tabs)
    if (tab && tab->TabTag == tabTag) TurnTabOn(tab.Get(), nullptr);
}

engine::Routine KXWTabGroup::TabTurnOnCallBack(std::function<void()> callBack) {
  co_yield nullptr;
  if (callBack) callBack();
}

void KXWTabGroup::RemapReferences(const engine::CloneMap& map) {
  Tabs = map.Map(Tabs);
  Pages = map.Map(Pages);
  mCurTab = map.Map(mCurTab);
}

}  // namespace KXW::UI
