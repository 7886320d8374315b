// The component types and script exports of the scroll views, drop-downs,
// lists, tabs and blur.
#include <functional>
#include <string>

#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/ui/ControlFields.h"
#include "ui/widgets/UICapture.h"
#include "ui/widgets/controls/ControlExports.h"
#include "ui/widgets/controls/KXWDropdown.h"
#include "ui/widgets/controls/KXWScrollRect.h"
#include "ui/widgets/controls/KXWTab.h"
#include "ui/widgets/controls/UIBlur.h"

namespace KXW::UI {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::lua::Class;
using engine::prefab::ComponentType;

using ScriptTabFunc = engine::lua::Handler<void(Ref<KXWTab>, std::string)>;

// Script handlers take a Ref to the tab, while the tab code passes a raw pointer and a tag, so
// this wraps one in the other. An empty handler gives an empty function. The wrapper is new on
// each call and cannot be compared by its code, so the handler's key goes with it: that is the
// part an add and a later remove of the same script function have in common.
KXWTab::PointerTabFunc FromScript(const ScriptTabFunc& h) {
  if (!h) return {};
  // The script function is captured by copy, because h is only a reference and the wrapper can
  // outlive the call that made it.
  return {[fn = h.fn](KXWTab* tab, const std::string& tag) { fn(Ref<KXWTab>(tab), tag); }, h.key};
}

// The fields that scene descriptions set and scripts read and write: one list for both registries.
template <class R>
auto& PageViewFields(R&& r) {
  // The strings are the names that scene descriptions and scripts use. Keep their spelling, even
  // where it is odd, or existing data and scripts no longer find the field.
  return r.Field("sensitivity", &KXWPageView::sensitivity).Field("smooting", &KXWPageView::smooting);
}
// R is a forwarding reference, so a temporary builder can be passed straight in. What comes back
// is a reference, so go on chaining within the same expression and do not store it.
template <class R>
auto& CaptureFields(R&& r) {
  return r.Field("DownSampleNum", &UICapture::DownSampleNum)
      .Field("BlurSpreadSize", &UICapture::BlurSpreadSize)
      .Field("BlurIterations", &UICapture::BlurIterations);
}

}  // namespace

// Makes each control known by its kTypeName and lists the fields a scene description may set.
// Controls that extend an engine widget first pass through the engine's Describe function for the
// inherited fields and then add their own. These take a named builder, which is why some types
// have a local variable and others are a single expression. Events and methods are absent here, as
// they belong to the script exports below.
void RegisterControlTypes() {
  ComponentType<KXWScrollRect> scroll(KXWScrollRect::kTypeName);
  engine::DescribeScrollRectFields(scroll).Field("slideSpeed", &KXWScrollRect::slideSpeed);
  ComponentType<ScrollCircle> circle(ScrollCircle::kTypeName);
  engine::DescribeScrollRectFields(circle);
  // content and toggleList are given to scene descriptions only. The shared list adds the two
  // fields that scripts see as well.
  PageViewFields(ComponentType<KXWPageView>(KXWPageView::kTypeName)
                     .Field("content", &KXWPageView::content)
                     .Field("toggleList", &KXWPageView::toggleList));
  ComponentType<KXWScrollBar> bar(KXWScrollBar::kTypeName);
  engine::DescribeScrollbarFields(bar);
  ComponentType<KXWSilder> slider(KXWSilder::kTypeName);
  engine::DescribeSliderFields(slider);

  ComponentType<KXWDropdown> dropdown(KXWDropdown::kTypeName);
  engine::DescribeDropdownFields(dropdown);
  ComponentType<DropDownList>(DropDownList::kTypeName)
      .Field("btnDropDowns", &DropDownList::btnDropDowns)
      .Field("btnHideUps", &DropDownList::btnHideUps)
      .Field("listViews", &DropDownList::listViews)
      .Field("defaultListViewIndex", &DropDownList::defaultListViewIndex);
  ComponentType<BtnDropDown>(BtnDropDown::kTypeName).Field("ListView", &BtnDropDown::ListView);
  // The braces matter for a type without fields: with parentheses and nothing chained after them,
  // C++ would read the statement as a declaration of kTypeName and reject it.
  ComponentType<ListBox>{ListBox::kTypeName};
  ComponentType<ListView>(ListView::kTypeName).Field("content", &ListView::content);
  ComponentType<HudController>(HudController::kTypeName)
      .Field("ExpansionButtons", &HudController::ExpansionButtons)
      .Field("BtnExpand", &HudController::BtnExpand)
      .Field("BtnShrink", &HudController::BtnShrink)
      .Field("TidyButtons", &HudController::TidyButtons);
  ComponentType<BtnGiftController>{BtnGiftController::kTypeName};
  ComponentType<KXWMapBlock>(KXWMapBlock::kTypeName)
      .Field("BlockMapClick", &KXWMapBlock::BlockMapClick)
      .Field("BlockMapDrag", &KXWMapBlock::BlockMapDrag);
  ComponentType<ImageIndex>(ImageIndex::kTypeName).Field("LocalizationIndex", &ImageIndex::LocalizationIndex);

  ComponentType<KXWTab> tab(KXWTab::kTypeName);
  // TabPage, Activate and DeActivate can be set only from a scene description. Scripts may write
  // TabTag but can only read Group.
  engine::DescribeToggleFields(tab)
      .Field("TabPage", &KXWTab::TabPage)
      .Field("TabTag", &KXWTab::TabTag)
      .Field("Group", &KXWTab::Group)
      .Field("Activate", &KXWTab::Activate)
      .Field("DeActivate", &KXWTab::DeActivate);
  // allowSwitchOff and mDefaultTab are not exported as script fields.
  ComponentType<KXWTabGroup>(KXWTabGroup::kTypeName)
      .Field("allowSwitchOff", &KXWTabGroup::allowSwitchOff)
      .Field("isVertical", &KXWTabGroup::isVertical)
      .Field("Tabs", &KXWTabGroup::Tabs)
      .Field("Pages", &KXWTabGroup::Pages)
      .Field("mDefaultTab", &KXWTabGroup::mDefaultTab);

  ComponentType<UIBlur>(UIBlur::kTypeName)
      .Field("blurShader", &UIBlur::blurShader)
      .Field("textureSize", &UIBlur::textureSize)
      .Field("downSample", &UIBlur::downSample)
      .Field("topShowObjs", &UIBlur::topShowObjs);
  CaptureFields(ComponentType<UICapture>(UICapture::kTypeName));
  ComponentType<SCNImage>{SCNImage::kTypeName};
}

namespace {

void ExportScrollViews() {
  Class<KXWScrollRect>("KXWScrollRect")
      .Base<engine::ScrollRect>()
      .ReadOnlyField("isMoving", &KXWScrollRect::isMoving)
      .Field("slideSpeed", &KXWScrollRect::slideSpeed)
      .Method("Move2TargetPos", &KXWScrollRect::Move2TargetPos)
      .Method("Focus", &KXWScrollRect::Focus)
      .Method("IsInScrollRect", &KXWScrollRect::IsInScrollRect)
      .Method("StopMoving", &KXWScrollRect::StopMoving)
      .Event("onBeginDragEvent", &KXWScrollRect::onBeginDragEvent);
  // Base is applied first and the shared fields next, so the page view's own script members can be
  // chained onto the result.
  PageViewFields(Class<KXWPageView>("KXWPageView").Base<engine::Behaviour>())
      .ReadOnlyField("m_currentPageIndex", &KXWPageView::m_currentPageIndex)
      .Method("pageTo", &KXWPageView::pageTo)
      .Method("SetPageIndex", &KXWPageView::SetPageIndex)
      .Method("GetIndex", &KXWPageView::GetIndex)
      .Method("AddToggele", &KXWPageView::AddToggele)
      .Event("OnPageChanged", &KXWPageView::OnPageChanged);
  Class<KXWSilder>("KXW.UI.KXWSilder").Base<engine::Slider>().Event("onDrag", &KXWSilder::onDrag);
}

void ExportListsAndTabs() {
  Class<KXWDropdown>("KXW.UI.KXWDropdown").Base<engine::Dropdown>().Event("onCreateItem", &KXWDropdown::onCreateItem);
  Class<ListBox>("ListBox").Base<engine::Behaviour>().Method("AddItem", &ListBox::AddItem);
  Class<ListView>("ListView")
      .Base<engine::Behaviour>()
      .Field("content", &ListView::content)
      .Method("AddItem", &ListView::AddItem)
      .Method("DoAddItem", &ListView::DoAddItem)
      .Method("Clear", &ListView::Clear);

  // Group has a getter and no setter, so a script cannot move a tab by assigning it. The click
  // events go through FromScript both when added and when removed.
  Class<KXWTab>("KXW.UI.KXWTab")
      .Base<engine::Toggle>()
      .Field("TabTag", &KXWTab::TabTag)
      .Property("Group", [](const KXWTab& t) { return t.Group; })
      .Method("AddTabClickEvent", [](KXWTab& t, const ScriptTabFunc& f) { t.AddTabClickEvent(FromScript(f)); })
      .Method("RemoveTabClickEvent", [](KXWTab& t, const ScriptTabFunc& f) { t.RemoveTabClickEvent(FromScript(f)); })
      .Method("TriggerTabClick", &KXWTab::TriggerTabClick)
      .Method("ForceSetSub", &KXWTab::ForceSetSub);
  using Group = KXWTabGroup;
  // The group's C++ methods take raw tab pointers, so the lambdas unwrap each Ref with Get.
  // Assigning CurTab calls SetCurTab instead of writing mCurTab, so a script assignment takes the
  // same path as C++ code. TurnTabOn is registered twice under one name, once for a tag string and
  // once for a tab.
  Class<Group>("KXW.UI.KXWTabGroup")
      .Base<engine::ToggleGroup>()
      .Property(
          "CurTab", [](const Group& g) { return g.mCurTab; }, [](Group& g, const Ref<KXWTab>& t) { g.SetCurTab(t.Get()); })
      .ReadOnlyField("TabList", &Group::TabList)
      .Field("isVertical", &Group::isVertical)
      .Field("Tabs", &Group::Tabs)
      .Field("Pages", &Group::Pages)
      .Method("RegisterTab", [](Group& g, const Ref<KXWTab>& t, bool toggle) { g.RegisterTab(t.Get(), toggle); })
      .Method("UnregisterTab", [](Group& g, const Ref<KXWTab>& t, bool toggle) { g.UnregisterTab(t.Get(), toggle); })
      .Method("AddSingleTabClickEvent",
              [](Group& g, const Ref<KXWTab>& t, const ScriptTabFunc& f) { g.AddSingleTabClickEvent(t.Get(), FromScript(f)); })
      .Method("RemoveSingleTabClickEvent",
              [](Group& g, const Ref<KXWTab>& t, const ScriptTabFunc& f) {
                // FromScript builds a second wrapper here, so the removal has to rely on the key
                // it carries.
                g.RemoveSingleTabClickEvent(t.Get(), FromScript(f));
              })
      .Method("AddTabsClickEvent", [](Group& g, const ScriptTabFunc& f) { g.AddTabsClickEvent(FromScript(f)); })
      .Method("RemoveTabsClickEvent", [](Group& g, const ScriptTabFunc& f) { g.RemoveTabsClickEvent(FromScript(f)); })
      .Method("TurnTabOn", [](Group& g, const std::string& tag,
                              std::function<void()> cb) { g.TurnTabOn(tag, std::move(cb)); })
      .Method("TurnTabOn", [](Group& g, const Ref<KXWTab>& t, std::function<void()> cb) { g.TurnTabOn(t.Get(), std::move(cb)); })
      .Method("SetDefaultTabOn", &Group::SetDefaultTabOn)
      .Method("ForceSetTabActive", &Group::ForceSetTabActive)
      .Method("SubTab", &Group::SubTab);

  // The capture calls are static: scripts use them on the class without an instance. ScreenTexture
  // is read through a getter and cannot be assigned.
  CaptureFields(Class<UICapture>("KXW.UI.UICapture").Base<engine::Behaviour>())
      .Static("Init", &UICapture::Init)
      .Static("Capture", &UICapture::Capture)
      .Static("Blur", &UICapture::Blur)
      .StaticProperty("ScreenTexture", [] { return UICapture::ScreenTexture(); })
      .StaticField("Enabled", &UICapture::Enabled);
}

// Constructing this object only files the hook. The types are registered later, in the phase
// before the first scene, so that scene descriptions can already name them.
const engine::StartupHook kControlExportsTypesHook(engine::StartupPhase::BeforeFirstScene, "UI control widget types",
                                     [] { RegisterControlTypes(); });

void ExportControls() {
  ExportScrollViews();
  ExportListsAndTabs();
}
// Script exports are filed separately from the component types, so a new control that scripts also
// need must be added in both places.
const engine::lua::Exports kControlExports(&ExportControls);
}  // namespace

}  // namespace KXW::UI
