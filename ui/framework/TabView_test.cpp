/*
 * Drives three paged UI components, TabView, SwitchView and RollPlate, through a small scene built
 * in code or from a JSON template, and checks what a user or a script would see. Objects hang
 * below the fixture's canvas; a component is usually kept disabled while its lists are filled,
 * then enabled, and Frame() lets its start work run. After that the tests press buttons, set
 * toggles, send drag events or call methods, and read back active flags, sizes, sibling order,
 * colours, logged messages and recorded indexes. RollTest builds on ViewTest, so the plates are
 * made of the same 100 by 40 objects as the tabs.
 */
#include "ui/framework/TabView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/lua/LuaEnv.h"
#include "engine/prefab/AssetEvent.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/framework/RollPlate.h"
#include "ui/framework/SwitchView.h"

namespace viewtest {

// A component whose method a template's switch event names.
class Counter : public engine::Behaviour {
 public:
  // The template below names the component by this same string, so the two must change together.
  static constexpr const char* kTypeName = "Test.Counter";
  // Keeps the indexes in the order they arrive, repeats included, so a test can tell one call from
  // two.
  std::vector<int32_t> seen;
  void OnSwitched(int32_t index) { seen.push_back(index); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Counter>(); }
};

}  // namespace viewtest

namespace KXW {
namespace {

using engine::Ref;
using engine::SceneObject;

// Builds and inspects the objects of both the tab tests and, through RollTest, the roll plate
// tests.
class ViewTest : public testing::FrameworkTest {
 protected:
  // Makes a 100 by 40 child of the parent. The widths and heights expected later derive from this
  // size, so changing it changes those numbers too.
  SceneObject* Object(const std::string& name, SceneObject* parent) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<engine::RectTransform>()->sizeDelta = {100, 40};
    // The transform is fetched after the RectTransform is added, because later casts expect the
    // object's transform to be that one.
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
  // Reads each object's own active flag, so an inactive parent would not show up in the result.
  static std::vector<bool> Active(const std::vector<Ref<SceneObject>>& list) {
    std::vector<bool> out;
    for (const auto& o : list) out.push_back(o->ActiveSelf());
    return out;
  }
};

TEST_F(ViewTest, TabViewShowsTheDefaultAndWidensTheChosenTab) {
  SceneObject* panel = Object("Panel", canvas);
  // Takes sibling 0, so the lowest tab index of 1 expected below can't be mistaken for a plain
  // zero.
  Object("Other", panel);  // tabs start at sibling 1
  auto* tv = static_cast<TabView*>(panel->AddComponent(TabView::kTypeName));
  // Off until the lists and options are set, so that the default view is chosen from complete data
  // in the Frame() below.
  tv->SetEnabled(false);
  for (int i = 0; i < 3; ++i) {
    // Tabs and views alternate under the panel: Tab0 gets sibling 1, View0 2, Tab1 3, and so on up
    // to View2 at 6.
    SceneObject* tab = Object("Tab" + std::to_string(i), panel);
    tab->AddComponent<engine::Button>();
    Object("Text", tab)->AddComponent<engine::Text>();
    tv->tabs.emplace_back(tab);
    tv->views.emplace_back(Object("View" + std::to_string(i), panel));
  }
  tv->defaultViewIndex = 2;
  tv->isTabZoom = true;
  tv->changeTextColor = true;
  tv->onSelectColor = engine::Color::Red();
  tv->deSelectColor = engine::Color::White();
  std::vector<int32_t> switched;
  // Set before the component is enabled, so the switch to the default view is recorded as well.
  tv->OnSwitchView = [&](int32_t i) { switched.push_back(i); };
  tv->SetEnabled(true);
  Frame();
  EXPECT_EQ(Active(tv->views), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(switched, std::vector<int32_t>{2});
  EXPECT_EQ(tv->m_MinTabSiblingIndex, 1);
  // Looks the width up on each call, so the same helper serves before and after the press.
  auto width = [&](int i) { return dynamic_cast<engine::RectTransform*>(tv->tabs[i]->GetTransform())->sizeDelta.x; };
  // The default zoom factor of 1.2 applied to a width of 100.
  EXPECT_FLOAT_EQ(width(2), 120);
  // The chosen tab takes the last place of the run of tabs: lowest index 1 plus 3 tabs minus 1
  // gives 3, so it draws over its neighbours.
  EXPECT_EQ(tv->tabs[2]->GetTransform()->GetSiblingIndex(), 3);
  EXPECT_EQ(system->currentSelectedGameObject(), tv->tabs[2].Get());
  auto colour = [&](int i) { return tv->tabs[i]->GetTransform()->Find("Text")->GetSceneObject()->GetComponent<engine::Text>()->color; };
  EXPECT_EQ(colour(2), engine::Color::Red());
  EXPECT_EQ(colour(0), engine::Color::White());

  tv->tabs[0]->GetComponent<engine::Button>()->Press();  // tab 0 after tab 2
  // The tab that loses the choice returns to its original 100, so widening must not build up over
  // repeated switches.
  EXPECT_FLOAT_EQ(width(2), 100);
  EXPECT_FLOAT_EQ(width(0), 120);
  EXPECT_EQ(tv->tabs[2]->GetTransform()->GetSiblingIndex(), 1);
  EXPECT_EQ(tv->tabs[0]->GetTransform()->GetSiblingIndex(), 3);
  EXPECT_EQ(Active(tv->views), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(colour(0), engine::Color::Red());
  EXPECT_EQ(colour(2), engine::Color::White());
  EXPECT_EQ(switched, (std::vector<int32_t>{2, 0}));

  // Three views make 0 to 2 the valid range; 3 is the first index past it and -1 below is the last
  // one before it.
  EXPECT_EQ(tv->GetView(3), nullptr);
  EXPECT_TRUE(DLogged("Invalid index"));
  EXPECT_EQ(tv->GetTab(-1), nullptr);
  EXPECT_EQ(tv->GetView(1), tv->views[1].Get());
}

TEST_F(ViewTest, TabViewWithoutTabsOrButtonsWarnsAndRecoloursOnlyExistingTexts) {
  SceneObject* empty = Object("Empty", canvas);
  empty->AddComponent(TabView::kTypeName);
  Frame();
  EXPECT_TRUE(DLogged("No any tab and view exist."));

  SceneObject* panel = Object("Panel", canvas);
  auto* tv = static_cast<TabView*>(panel->AddComponent(TabView::kTypeName));
  tv->SetEnabled(false);
  SceneObject* bare = Object("Bare", panel);  // no button: a gap in the texts
  SceneObject* tab = Object("Tab", panel);
  tab->AddComponent<engine::Button>();
  auto* text = Object("Text", tab)->AddComponent<engine::Text>();
  // The default index stays 0, so the tab without a button is the one chosen at start and its
  // empty text entry is met at once.
  tv->tabs = {Ref<SceneObject>(bare), Ref<SceneObject>(tab)};
  tv->views = {Ref<SceneObject>(Object("V0", panel)), Ref<SceneObject>(Object("V1", panel))};
  tv->changeTextColor = true;
  tv->onSelectColor = engine::Color::Red();
  tv->SetEnabled(true);
  Frame();
  EXPECT_TRUE(DLogged("Tab button Bare hasn't Button component"));
  EXPECT_TRUE(DLogged("理论上每个button都该对应一个Text"));  // view 0 has no text
  // Moving from tab 0 to tab 1 has to pass over the empty entry and still colour the text that
  // exists.
  tab->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(text->color, engine::Color::Red());
}

TEST_F(ViewTest, SwitchViewShowsTheToggledViewAndRaisesItsEventOnce) {
  // The component type and its event method are registered before the template is parsed and
  // built, since the template refers to both by name.
  engine::prefab::ComponentType<viewtest::Counter>{viewtest::Counter::kTypeName};
  engine::prefab::AssetEventMethods<int32_t>::Register("OnSwitched", &viewtest::Counter::OnSwitched);
  // The references are paths into the same template, and the event's target is the panel that
  // carries the SwitchView itself.
  auto d = engine::prefab::SceneDescription::Parse(R"({"objects": [{"name": "Panel",
      "components": [{"type": "engine.RectTransform"}, {"type": "Test.Counter"},
        {"type": "SwitchView", "fields": {
          "tabs": [{"ref": "Panel/T0"}, {"ref": "Panel/T1"}, {"ref": "Panel/T2"}],
          "views": [{"ref": "Panel/V0"}, {"ref": "Panel/V1"}, {"ref": "Panel/V2"}],
          "onViewSwitched": [{"target": {"ref": "Panel"}, "component": "Test.Counter", "method": "OnSwitched"}]}}],
      "children": [
        {"name": "T0", "components": [{"type": "engine.RectTransform"}, {"type": "engine.Image"}, {"type": "engine.Toggle"}]},
        {"name": "T1", "components": [{"type": "engine.RectTransform"}, {"type": "engine.Image"}, {"type": "engine.Toggle"}]},
        {"name": "T2", "components": [{"type": "engine.RectTransform"}, {"type": "engine.Image"}, {"type": "engine.Toggle"}]},
        {"name": "V0"}, {"name": "V1"}, {"name": "V2"}]}]})");
  SceneObject* panel = engine::prefab::Builder::Build(d, nullptr, canvas->GetTransform()).front();
  auto* sv = panel->GetComponent<SwitchView>();
  auto* counter = panel->GetComponent<viewtest::Counter>();
  ASSERT_NE(sv, nullptr);
  ASSERT_TRUE(sv->onViewSwitched);
  std::vector<int32_t> code;
  // A second listener, added in code beside the one from the template; both must hear the same
  // switch.
  sv->onViewSwitched->AddListener([&](int32_t i) { code.push_back(i); });
  Frame();
  EXPECT_EQ(Active(sv->views), (std::vector<bool>{true, true, true}));  // nothing shown at start
  sv->isHideImage = true;
  // Turns tab 0 on first so that the next toggle has something to turn off; what this step records
  // is cleared before the real check.
  sv->tabs[0]->GetComponent<engine::Toggle>()->SetIsOn(true);
  counter->seen.clear();
  code.clear();
  // Tab 0 goes off as tab 1 comes on, yet each listener gets the single value 1: the toggle going
  // off must not raise the event.
  sv->tabs[1]->GetComponent<engine::Toggle>()->SetIsOn(true);
  EXPECT_EQ(Active(sv->views), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(sv->tabs[0]->GetComponent<engine::Toggle>()->isOn());
  EXPECT_EQ(counter->seen, std::vector<int32_t>{1});
  EXPECT_EQ(code, std::vector<int32_t>{1});
  // With isHideImage set, the chosen tab's image is disabled while the unchosen tab's image is
  // enabled.
  EXPECT_FALSE(sv->tabs[1]->GetComponent<engine::Image>()->Enabled());
  EXPECT_TRUE(sv->tabs[0]->GetComponent<engine::Image>()->Enabled());
  EXPECT_EQ(sv->currentViewIndex, 1);

  // Index 3 lies outside 0 to 2 and falls back to view 0.
  sv->ShowView(3, true);  // at the number of views
  EXPECT_EQ(Active(sv->views), (std::vector<bool>{true, false, false}));
  sv->ShowView(-2, true);
  EXPECT_EQ(sv->currentViewIndex, 0);
  // With false as second argument the valid index 2 is not taken up, and view 0 stays current.
  sv->ShowView(2, false);
  EXPECT_EQ(sv->currentViewIndex, 0);
  code.clear();
  sv->ShowDefaultView(2);
  EXPECT_EQ(Active(sv->views), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(code, (std::vector<int32_t>{2, 2}));  // through the toggle, then directly
}

TEST_F(ViewTest, ScriptsDriveTabAndSwitchViewsApart) {
  SceneObject* panel = Object("Tabs", canvas);
  auto* tv = static_cast<TabView*>(panel->AddComponent(TabView::kTypeName));
  auto* sv = static_cast<SwitchView*>(Object("Switch", canvas)->AddComponent(SwitchView::kTypeName));
  for (int i = 0; i < 2; ++i) {
    SceneObject* tab = Object("T" + std::to_string(i), panel);
    tab->AddComponent<engine::Button>();
    tv->tabs.emplace_back(tab);
    tv->views.emplace_back(Object("V" + std::to_string(i), panel));
    sv->tabs.emplace_back(tab);
    // Both components share the same tabs and views, so the recorded strings show that each raises
    // just its own event.
    sv->views.emplace_back(tv->views.back());
  }
  engine::lua::LuaEnv env;
  // onSelectColor is called like a method: four numbers set the colour, no arguments read it back.
  // The local r keeps the first returned value, the red part, hence the 1 expected below.
  auto r = env.DoString(R"(
    local tv = engine.SceneObject.Find("Tabs"):GetComponent("TabView")
    local sv = engine.SceneObject.Find("Switch"):GetComponent("SwitchView")
    local got = {}
    tv.OnSwitchView = function(i) got[#got + 1] = "tab " .. i end
    tv:SwitchView(1)
    tv:onSelectColor(1, 0, 0, 1)
    local r = tv:onSelectColor()
    sv.onViewSwitched:Add(function(i) got[#got + 1] = "switch " .. i end)
    sv:ShowView(0, true)
    return table.concat(got, ","), tv:GetView(1).Name, tv:GetView(5) == nil, r, sv.currentViewIndex, type(SwitchView)
  )");
  // Stops the test here on a wrong count, because the lines below index into the result.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsString(), "tab 1,switch 0");
  EXPECT_EQ(r[1].AsString(), "V1");
  EXPECT_EQ(r[2], engine::lua::LuaValue(true));
  EXPECT_EQ(r[3].AsNumber(), 1);
  EXPECT_EQ(r[4].AsNumber(), 0);
  EXPECT_EQ(r[5].AsString(), "table");
}

class RollTest : public ViewTest {
 protected:
  // Slices, views and buttons are counted separately so that tests can build plates whose slices
  // outnumber their views, or that have no views at all.
  RollPlate* MakePlate(int slices, int views, int buttons) {
    SceneObject* o = Object("Roll", canvas);
    auto* rt = dynamic_cast<engine::RectTransform*>(o->GetTransform());
    // Drag() circles this same point; moving one without the other would change the angles.
    rt->SetPosition({640, 360, 0});
    auto* plate = static_cast<RollPlate*>(o->AddComponent(RollPlate::kTypeName));
    plate->SetEnabled(false);
    plate->slices = slices;
    // Halves a 100 by 40 view to 50 by 20, the size checked while the plate is open.
    plate->sizeScale = {0.5f, 0.5f};
    plate->rollPlate = Ref<SceneObject>(Object("Plate", o));
    for (int i = 0; i < buttons; ++i) {
      SceneObject* b = Object("B" + std::to_string(i), o);
      b->AddComponent<engine::Button>();
      Object("Text", b);
      Object("Icon", b);
      plate->Buttons.emplace_back(b);
    }
    for (int i = 0; i < views; ++i) plate->views.emplace_back(Object("V" + std::to_string(i), o));
    plate->SetEnabled(true);
    Frame();
    return plate;
  }
  // A drag around the centre from one angle to another (degrees, clockwise from up).
  void Drag(RollPlate* plate, float fromDeg, float toDeg) {
    // Sine for x and cosine for y put 0 degrees straight up, at (640, 460), and 90 degrees to the
    // right, at (740, 360).
    auto at = [](float deg) {
      const float r = deg * 3.1415927f / 180;
      return engine::Vector2(640 + 100 * std::sin(r), 360 + 100 * std::cos(r));
    };
    engine::PointerEventData d(system);
    d.position = at(fromDeg);
    plate->OnBeginDrag(d);
    // The turn is fed in two equal moves; from 10 to -50 degrees it passes -20, so each move is 30
    // degrees.
    d.position = at((fromDeg + toDeg) / 2);
    plate->OnDrag(d);
    d.position = at(toDeg);
    plate->OnDrag(d);
    plate->OnEndDrag(d);
  }
  static float PlateAngle(RollPlate* p) { return p->rollPlate->GetTransform()->EulerAngles().z; }
};

TEST_F(RollTest, ASixthOfATurnAnticlockwiseMovesTheRestIndexByOne) {
  RollPlate* plate = MakePlate(6, 6, 6);
  EXPECT_EQ(plate->mCurrentRollIndex, 1);
  EXPECT_EQ(plate->lastIndex, 1);
  EXPECT_EQ(plate->views[1]->ActiveSelf(), true);
  EXPECT_EQ(dynamic_cast<engine::RectTransform*>(plate->views[0]->GetTransform())->sizeDelta, engine::Vector2(50, 20));
  // From 10 to -50 is 60 degrees anticlockwise, one slice of 360 / 6, so the rest index goes from
  // 1 to 2 and the plate stands at 60.
  Drag(plate, 10, -50);
  EXPECT_EQ(plate->mCurrentRollIndex, 2);
  EXPECT_NEAR(PlateAngle(plate), 60, 1e-3);
  EXPECT_EQ(plate->lastIndex, 2);
  EXPECT_FALSE(plate->views[1]->ActiveSelf());
  EXPECT_TRUE(plate->views[2]->ActiveSelf());
  EXPECT_TRUE(plate->Buttons[2]->GetTransform()->Find("Text")->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(plate->Buttons[1]->GetTransform()->Find("Text")->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(system->currentSelectedGameObject(), plate->Buttons[2].Get());

  plate->Buttons[4]->GetComponent<engine::Button>()->Press();  // a click leaves the rest index
  EXPECT_EQ(plate->lastIndex, 4);
  EXPECT_EQ(plate->mCurrentRollIndex, 2);
  // Hiding also gives the views their full size back.
  plate->HideRollPlate();
  EXPECT_FALSE(plate->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(dynamic_cast<engine::RectTransform*>(plate->views[0]->GetTransform())->sizeDelta, engine::Vector2(100, 40));
}

TEST_F(RollTest, ASliceWithoutAViewLeavesThePlateWhereTheDragStopped) {
  RollPlate* plate = MakePlate(8, 3, 3);
  // A slice is 360 / 8 = 45 degrees, so 135 degrees moves the index from 1 to 4, past the last
  // view at 2; lastIndex keeps the view shown before.
  Drag(plate, 0, -135);  // three slices round: rest index 4, no view there
  EXPECT_EQ(plate->mCurrentRollIndex, 4);
  EXPECT_NEAR(PlateAngle(plate), 135, 1e-2);
  EXPECT_EQ(plate->lastIndex, 1);
}

TEST_F(RollTest, HalfSlicesRoundToEven) {
  // An end on the diagonal, an eighth of a turn anticlockwise: 4.5 slices of
  // 90 degrees round to 4 (rest index 1), not to 5 (index 2).
  struct Case {
    engine::Vector2 end;
    int index;
  } cases[] = {{{540, 460}, 1}};
  for (const Case& c : cases) {
    RollPlate* plate = MakePlate(4, 4, 4);
    engine::PointerEventData d(system);
    d.position = {640, 460};
    plate->OnBeginDrag(d);
    d.position = c.end;
    // No OnDrag comes between, so the end position alone must carry the turn from straight up to
    // the diagonal.
    plate->OnEndDrag(d);
    EXPECT_EQ(plate->mCurrentRollIndex, c.index) << c.end.y;
    engine::Object::DestroyImmediate(plate->GetSceneObject());
  }
}

TEST_F(RollTest, APlateWithoutViewsAssertsAndStaysInert) {
  RollPlate* plate = MakePlate(6, 0, 1);
  EXPECT_TRUE(DLogged("谁忘记拖控件了？"));
  // The calls from here on must have no effect: the plate keeps its angle and, even after
  // HideRollPlate, stays active.
  Drag(plate, 0, -60);
  plate->ShowView(1);
  plate->HideRollPlate();
  EXPECT_TRUE(plate->GetSceneObject()->ActiveSelf());
  EXPECT_NEAR(PlateAngle(plate), 0, 1e-4);
}

TEST_F(RollTest, NoSlicesIsRefusedAndThePlateStaysInert) {
  // Zero and a negative count are both tried, as neither gives a usable slice angle from 360 /
  // slices.
  for (int slices : {0, -3}) {
    SCOPED_TRACE(slices);
    RollPlate* plate = MakePlate(slices, 3, 3);
    EXPECT_TRUE(DLogged("RollPlate: slices is " + std::to_string(slices) + ", it must be 1 or more"));
    Drag(plate, 0, -120);
    plate->ShowView(2);
    EXPECT_NEAR(PlateAngle(plate), 0, 1e-4);
    EXPECT_NE(plate->lastIndex, 2);
    // Removes this plate before the next pass builds its own under the same canvas.
    engine::Object::DestroyImmediate(plate->GetSceneObject());
  }
}

}  // namespace
}  // namespace KXW
