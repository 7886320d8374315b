// The press-scale buttons' tests sit apart from the other game widgets': the
// framework's test set-up includes OpenSSL, whose global `UI` type clashes with
// the buttons' namespace.
#include "ui/widgets/game/ButtonScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/input/Input.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/framework/UIActionMgr.h"
#include "ui/widgets/game/GuideExports.h"

namespace {

using engine::SceneObject;

// Fixture with what a simulated mouse press needs to reach a button: a loaded scene, an event
// system with a pointer module, and a canvas with a raycaster. Tests set the mouse through
// engine::Input and advance time by hand.
class ButtonTest : public engine::testing::EngineTest {
 protected:
  ButtonTest() {
    // Types are registered before any object is built, because a test adds its buttons by type
    // name, as in AddComponent("UI.ButtonScale").
    engine::RegisterUiTypes();
    KXW::RegisterUiFrameworkTypes();
    KXW::UI::RegisterGuideTypes();
    KXW::UIActionMgr::Init();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    SceneObject* es = SceneObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
    es->AddComponent<engine::PointerInputModule>();
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
  }
  // The time scale is global and the pause test sets it to 0. Restoring it here works even when
  // that test stops early, so the next one doesn't start paused.
  ~ButtonTest() override { engine::Time::SetTimeScale(1); }
  static SceneObject* MakeImage(const std::string& name, SceneObject* parent, float x, float y, float size = 100) {
    SceneObject* o = SceneObject::Create(name);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {size, size};
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    // Set after the parent is attached, so x and y hold as world coordinates wherever the parent
    // stands.
    rt->SetPosition({x, y, 0});
    o->AddComponent<engine::Image>();
    return o;
  }
  // A frame, then the UI actions' step as the scripts run it.
  void Step(double seconds = 1.0 / 16) {
    player.Step(seconds);
    KXW::UIActionMgr::Update();
  }
  // The three mouse helpers step the player but not UIActionMgr, so the UI actions advance only
  // with the next Step.
  void MouseTo(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    player.Step(1.0 / 16);
  }
  void MouseDown(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    engine::Input::SetMouseButton(0, true);
    player.Step(1.0 / 16);
  }
  void MouseUp(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    engine::Input::SetMouseButton(0, false);
    player.Step(1.0 / 16);
  }
  SceneObject* canvas = nullptr;
};

// ---- press-scale buttons ----

template <class B>
B* MakeButton(SceneObject* o) {
  // The object is inactive while the component is added, so it is activated with the button
  // already in place.
  o->SetActive(false);
  B* b = o->AddComponent<B>();
  o->SetActive(true);
  return b;
}

// The extremes of the scale over `seconds` after a release, in small steps, and where it ends.
struct ScalePath {
  // The starting values lie outside the scales tested (0.85 to 1.1), so the first sample replaces
  // both extremes.
  float max = 0, min = 10, last = 0;
};

TEST_F(ButtonTest, PressScaleButtonsShrinkAndSpringBack) {
  // A plain release climbs from 0.95 straight to 1. With the bounce it swings between 0.85 and
  // 1.075 or 1.1 before settling, and with the select effect on as well it stays at 1.1. Sliding
  // off before the release ends at 1 although the select effect is on.
  struct Case {
    const char* name;
    bool bound, select, slideOff;
    float min, max, last;  // after the release
  } cases[] = {{"plain", false, false, false, 0.95f, 1, 1},
               {"bound", true, false, false, 0.85f, 1.075f, 1},
               {"bound and select", true, true, false, 0.85f, 1.1f, 1.1f},
               {"slide off", false, true, true, 0.95f, 1, 1}};
  for (const char* type : {"UI.ButtonScale", "UI.ButtonSelectEffect"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + " " + c.name);
      SceneObject* o = MakeImage("Btn", canvas, 300, 300);
      o->SetActive(false);
      // One cast serves both type names, so it relies on UI.ButtonSelectEffect being a
      // ButtonScale.
      auto* b = static_cast<UI::ButtonScale*>(o->AddComponent(type));
      b->enableBound = c.bound;
      b->enableSelectEffect = c.select;
      o->SetActive(true);
      MouseDown(300, 300);
      Step(0.2);
      EXPECT_NEAR(o->GetTransform()->LocalScale().x, 0.95f, 1e-4);
      if (c.slideOff) MouseTo(700, 700);
      MouseUp(c.slideOff ? 700 : 300, c.slideOff ? 700 : 300);
      ScalePath p;
      // Sampled before the first step so that the pressed scale counts: in the plain case the
      // minimum of 0.95 is this starting value.
      p.min = o->GetTransform()->LocalScale().x;
      // Sixty steps of 5 ms cover 0.3 s, fine enough to catch the short turning points of the
      // bounce.
      for (int i = 0; i < 60; ++i) {
        Step(0.005);
        const float x = o->GetTransform()->LocalScale().x;
        p.max = std::max(p.max, x);
        p.min = std::min(p.min, x);
        p.last = x;
      }
      EXPECT_NEAR(p.min, c.min, 1e-4);
      EXPECT_NEAR(p.max, c.max, 1e-4);
      EXPECT_NEAR(p.last, c.last, 1e-4);
      EXPECT_EQ(b->_mCurState, UI::ButtonScale::ButtonState::NORMAL);
      engine::Object::Destroy(o);
      Step();
    }
  }
}

TEST_F(ButtonTest, ButtonScaleExGreysWhilePressedAndOvershoots) {
  SceneObject* o = MakeImage("Ex", canvas, 300, 300);
  SceneObject* icon = MakeImage("Icon", o, 300, 300, 40);
  // The icon lies over the middle of the button, where the test presses, so it must not take the
  // pointer itself.
  icon->GetComponent<engine::Image>()->raycastTarget = false;
  auto* b = MakeButton<UI::ButtonScaleEx>(o);
  EXPECT_EQ(b->GetImages().size(), 3u);  // its image, the icon, its image again
  MouseDown(300, 300);
  Step(0.2);
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 0.95f, 1e-4);
  const float grey = 139.0f / 255;
  // The blends tint what the graphics draw with (their canvas renderers).
  EXPECT_NEAR(icon->GetComponent<engine::Image>()->DrawnColor().r, grey, 1e-3);
  EXPECT_NEAR(o->GetComponent<engine::Image>()->DrawnColor().g, grey, 1e-3);
  MouseUp(300, 300);
  ScalePath p;  // up to 1.05, down to 0.95, then 1
  bool peaked = false;
  for (int i = 0; i < 80; ++i) {
    Step(0.005);
    const float x = o->GetTransform()->LocalScale().x;
    p.max = std::max(p.max, x);
    // The release starts from the pressed scale, which is 0.95 as well. The minimum is therefore
    // tracked only once the scale has passed 1.049, so that 0.95 can come only from the dip after
    // the peak.
    peaked = peaked || x > 1.049f;
    if (peaked) p.min = std::min(p.min, x);
    p.last = x;
  }
  EXPECT_NEAR(p.max, 1.05f, 1e-4);
  EXPECT_NEAR(p.min, 0.95f, 1e-4);
  EXPECT_NEAR(p.last, 1, 1e-4);
  EXPECT_NEAR(icon->GetComponent<engine::Image>()->DrawnColor().r, 1, 1e-3);
  b->ResetScale();  // select effect off: nothing
  EXPECT_EQ(KXW::UIActionMgr::ReadyCount(), 0u);
}

TEST_F(ButtonTest, UnscaledMovesRunWhileTheGameIsPausedAndSequencesWait) {
  SceneObject* o = MakeImage("Btn", canvas, 300, 300);
  o->SetActive(false);
  auto* b = o->AddComponent<UI::ButtonScale>();
  b->unscaleTime = true;
  o->SetActive(true);
  engine::Time::SetTimeScale(0);
  MouseDown(300, 300);
  Step(0.2);
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 0.95f, 1e-4);
  MouseUp(300, 300);
  Step(0.2);
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1, 1e-4);
  // With the bounce on, the release plays a sequence instead of a single move. The press still
  // runs on unscaled time and reaches 0.95, but the sequence leaves the scale there while the time
  // scale is 0.
  b->enableBound = true;
  MouseDown(300, 300);
  Step(0.2);
  MouseUp(300, 300);
  Step(0.5);
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 0.95f, 1e-4);  // the bounce waits for game time
  engine::Time::SetTimeScale(1);
  for (int i = 0; i < 4; ++i) Step(0.3);  // a sequence starts each next move at its child's end
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1, 2e-2);

  // A non-interactable button ignores the press and so plays nothing on release.
  b->SetInteractable(false);
  MouseDown(300, 300);
  Step(0.2);
  // A press that was taken would give 0.95, which is outside the tolerance of 0.02.
  EXPECT_NEAR(o->GetTransform()->LocalScale().x, 1, 2e-2);
  MouseUp(300, 300);

  // The wake adds a listener only to an object that has neither kind.
  SceneObject* plain = MakeImage("Plain", canvas, 100, 100);
  MakeButton<UI::ButtonScale>(plain);
  // All listeners are counted, so a second one added by the wake would show.
  EXPECT_EQ(plain->GetComponents<KXW::EventTriggerListener>().size(), 1u);
  SceneObject* light = MakeImage("Light", canvas, 100, 100);
  light->AddComponent<KXW::EventTriggerListenerWithoutDrag>();
  MakeButton<UI::ButtonScale>(light);
  // The null result shows two things: the wake added no full listener, and the one without drag
  // isn't found as an EventTriggerListener.
  EXPECT_EQ(light->GetComponent<KXW::EventTriggerListener>(), nullptr);
}

}  // namespace
