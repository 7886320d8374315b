#pragma once
// Building blocks of screens: a drop-down that reports each option row it
// makes, an accordion of sections with one open at a time, a button that
// shows and hides a list, containers that adopt objects, expand and shrink
// buttons for a group of buttons, a button that flips an arrow, and two
// marker components that only carry values.
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace KXW::UI {

class KXWDropdown : public engine::Dropdown {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWDropdown";
  using OnCreateItem = engine::Event<engine::SceneObject*, int>;

  OnCreateItem onCreateItem;
  int mIndex = 0;

  KXWDropdown() = default;
  KXWDropdown(const KXWDropdown& o) : Dropdown(o) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWDropdown>(); }

 protected:
  // Rows are numbered from 0 each time the list opens.
  engine::SceneObject* CreateDropdownList(engine::SceneObject* templateObject) override;
  engine::SceneObject* CreateItem(engine::SceneObject* itemTemplate) override;
};

}  // namespace KXW::UI

// Sections, each with an open button, a close button and its content; one is
// open at a time. Arrays of different lengths, or a default outside them,
// leave it inert (logged once).
class DropDownList : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DropDownList";
  using SceneObjects = std::vector<engine::Ref<engine::SceneObject>>;
  SceneObjects btnDropDowns;
  SceneObjects btnHideUps;
  SceneObjects listViews;
  int defaultListViewIndex = 0;
  int currentActiveIndex = 0;

  void ShowListView(int index);
  void HideListView(int index);
  void Start() override;

  DropDownList() = default;
  DropDownList(const DropDownList& o)
      : Behaviour(o), btnDropDowns(o.btnDropDowns), btnHideUps(o.btnHideUps), listViews(o.listViews),
        defaultListViewIndex(o.defaultListViewIndex) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DropDownList>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  bool Valid(int index) const;
  bool inert_ = false;
};

class BtnDropDown : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "BtnDropDown";
  engine::Ref<engine::SceneObject> ListView;
  bool mIsHiden = true;

  void OnBtnDropDownClicked();
  void ListShowControl(bool showOrHide);
  void Start() override;

  BtnDropDown() = default;
  BtnDropDown(const BtnDropDown& o) : Behaviour(o), ListView(o.ListView), mIsHiden(o.mIsHiden) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BtnDropDown>(); }
  void RemapReferences(const engine::CloneMap& map) override { ListView = map.Map(ListView); }
};

class ListBox : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ListBox";
  // A child of the list box, where it was on screen.
  void AddItem(engine::SceneObject* obj);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ListBox>(); }
};

class ListView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ListView";
  engine::Ref<engine::RectTransform> content;

  void AddItem(engine::SceneObject* obj);
  // Under the content's layout, on the content's layer.
  void DoAddItem(engine::SceneObject* obj);
  // Destroys the content's children at the end of the frame.
  void Clear();

  ListView() = default;
  ListView(const ListView& o) : Behaviour(o), content(o.content) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ListView>(); }
  void RemapReferences(const engine::CloneMap& map) override { content = map.Map(content); }
};

class HudController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "HudController";
  using SceneObjects = std::vector<engine::Ref<engine::SceneObject>>;
  SceneObjects ExpansionButtons;
  engine::Ref<engine::Button> BtnExpand, BtnShrink;
  SceneObjects TidyButtons;

  void OnBtnExpandClick();
  void OnBtnShrinkClick();
  void Start() override;

  HudController() = default;
  HudController(const HudController& o)
      : Behaviour(o), ExpansionButtons(o.ExpansionButtons), BtnExpand(o.BtnExpand), BtnShrink(o.BtnShrink),
        TidyButtons(o.TidyButtons) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<HudController>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};

// Flips the active "IconArrow" of the loaded scenes at every click; without
// one its clicks do nothing (logged once).
class BtnGiftController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "BtnGiftController";
  static constexpr const char* kArrowName = "IconArrow";
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::Transform> _arrowTransform;

  void OnClick();
  void Start() override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<BtnGiftController>(); }
};

class KXWMapBlock : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXWMapBlock";
  bool BlockMapClick = true;
  bool BlockMapDrag = true;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWMapBlock>(); }
};

class ImageIndex : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ImageIndex";
  std::string LocalizationIndex;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ImageIndex>(); }
};
