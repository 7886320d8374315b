#pragma once
// Tabs and their group. A tab is a toggle that shows its pages and on-state
// decorations while on (one frame after the change), plays the side-bar
// press sound and raises its tab-click event on every click. The group keeps
// its tabs, turns one on by tag, the default one at start, and the tab last
// clicked again one frame after each re-enable.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Selectable.h"

namespace KXW::UI {

class KXWTabGroup;

class KXWTab : public engine::Toggle {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWTab";
  static constexpr const char* kPressSound = "Play_sfx_ui_side_bar_press";

  // The tab-click callback, with the identity that removes it again.
  struct PointerTabFunc {
    std::function<void(KXWTab* target, const std::string& tabTag)> fn;
    engine::EventKey key;
    explicit operator bool() const { return static_cast<bool>(fn); }
  };
  using TabClickEvent = engine::Event<KXWTab*, const std::string&>;

  std::vector<engine::Ref<engine::SceneObject>> TabPage;
  std::string TabTag;
  engine::Ref<KXWTabGroup> Group;
  TabClickEvent onTabClick;
  std::vector<engine::Ref<engine::SceneObject>> Activate;
  std::vector<engine::Ref<engine::SceneObject>> DeActivate;

  void AddTabClickEvent(const PointerTabFunc& func);
  void RemoveTabClickEvent(const PointerTabFunc& func);
  // The press sound, then onTabClick(this, TabTag).
  void TriggerTabClick();
  // The decorations of the on (or off) state, without the toggle or the pages.
  void ForceSetSub(bool isActive);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // The toggle's click, then the group's current tab, then the tab click.
  void OnPointerClick(engine::PointerEventData& eventData) override;

  KXWTab() = default;
  KXWTab(const KXWTab& o)
      : Toggle(o), TabPage(o.TabPage), TabTag(o.TabTag), Group(o.Group), Activate(o.Activate), DeActivate(o.DeActivate) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWTab>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void InitDefaultDisplay();
  void SetSubChild(bool active);
  void Set(engine::SceneObject* go, bool state);
  engine::Routine Change(engine::Ref<engine::SceneObject> go, bool state);
  void OnValueChanged(bool isOn);

  engine::EventToken valueChangedToken_ = 0;
};

class KXWTabGroup : public engine::ToggleGroup {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWTabGroup";
  using PointerTabFunc = KXWTab::PointerTabFunc;

  std::vector<engine::Ref<KXWTab>> TabList;
  bool isVertical = true;
  engine::Ref<engine::SceneObject> Tabs;
  engine::Ref<engine::SceneObject> Pages;
  engine::Ref<KXWTab> mCurTab;
  std::string mDefaultTab;
  std::string mCurTabTag;

  KXWTab* CurTab() const { return mCurTab.Get(); }
  void SetCurTab(KXWTab* tab) { mCurTab = engine::Ref<KXWTab>(tab); }

  void RegisterTab(KXWTab* tab, bool registerToggle);
  void UnregisterTab(KXWTab* tab, bool unregisterToggle);
  void AddSingleTabClickEvent(KXWTab* tab, const PointerTabFunc& onTabClick);
  void RemoveSingleTabClickEvent(KXWTab* tab, const PointerTabFunc& onTabClick);
  void AddTabsClickEvent(const PointerTabFunc& onTabClick);
  void RemoveTabsClickEvent(const PointerTabFunc& onTabClick);
  void TurnTabOn(const std::string& tabTag, std::function<void()> onTurnOn);
  void TurnTabOn(KXWTab* tab, std::function<void()> onTurnOn);
  void SetDefaultTabOn(const std::string& tabTag);
  void ForceSetTabActive(const std::string& tabTag, bool isActive);
  // Does nothing: it exists so that a patch can replace it.
  void SubTab(int index);

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  KXWTabGroup() = default;
  KXWTabGroup(const KXWTabGroup& o)
      : ToggleGroup(o), isVertical(o.isVertical), Tabs(o.Tabs), Pages(o.Pages), mDefaultTab(o.mDefaultTab),
        mCurTabTag(o.mCurTabTag) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWTabGroup>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  KXWTab* FindTab(const std::string& tabTag) const;
  // Stores the clicked tab's tag.
  PointerTabFunc TagRecorder();
  engine::Routine RecoverTab(std::string tabTag);
  engine::Routine TabTurnOnCallBack(std::function<void()> callBack);
};

}  // namespace KXW::UI
