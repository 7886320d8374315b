// Controls through scripted pointer input: selectable and toggle hooks,
// toggle groups, slider drags and the scroll rect's velocity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiTesting.h"

namespace engine {
namespace {

std::vector<std::string> gLog;

std::string Joined() {
  std::string out;
  for (const auto& s : gLog) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// Records each hook, then lets the selectable do its part.
struct LoggingSelectable : Selectable {
  void OnPointerDown(PointerEventData& d) override {
    gLog.push_back("down");
    Selectable::OnPointerDown(d);
  }
  void OnPointerUp(PointerEventData& d) override {
    gLog.push_back("up");
    Selectable::OnPointerUp(d);
  }
  void OnPointerEnter(PointerEventData& d) override {
    gLog.push_back("enter");
    Selectable::OnPointerEnter(d);
  }
  void OnPointerExit(PointerEventData& d) override {
    gLog.push_back("exit");
    Selectable::OnPointerExit(d);
  }
  void OnSelect(BaseEventData& d) override {
    gLog.push_back("select");
    Selectable::OnSelect(d);
  }
  void OnDeselect(BaseEventData& d) override {
    gLog.push_back("deselect");
    Selectable::OnDeselect(d);
  }
};

// A toggle whose click asks first; refused clicks change nothing.
struct AskingToggle : Toggle {
  bool allow = true;
  void OnPointerClick(PointerEventData& d) override {
    gLog.push_back(GetSceneObject()->Name() + ":click");
    if (allow) Toggle::OnPointerClick(d);
  }
};

class PointerControlsTest : public testing::CanvasTest<> {
 protected:
  PointerControlsTest() {
    system->GetSceneObject()->AddComponent<PointerInputModule>();
    gLog.clear();
  }
  // An image of w x h centred at the screen point (x, y), under the canvas.
  SceneObject* Element(const std::string& name, float x, float y, float w, float h) {
    SceneObject* o = SceneObject::Create(name);
    auto* rt = o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent(canvas->GetTransform(), false);
    rt->sizeDelta = {w, h};
    rt->anchoredPosition = {x - 640, y - 360};
    o->AddComponent<Image>();
    return o;
  }
  // A rect under parent spanning it (anchors 0..1) with no size of its own.
  static RectTransform* Stretched(const std::string& name, SceneObject* parent) {
    SceneObject* o = SceneObject::Create(name);
    auto* rt = o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {};
    return rt;
  }
  void Frame() { player.Step(1.0 / 30); }
  void Down(float x, float y) {
    Input::SetMousePosition({x, y});
    Input::SetMouseButton(0, true);
    Frame();
  }
  void To(float x, float y) {
    Input::SetMousePosition({x, y});
    Frame();
  }
  void Up(float x, float y) {
    Input::SetMousePosition({x, y});
    Input::SetMouseButton(0, false);
    Frame();
  }
  void Tap(float x, float y) {
    Down(x, y);
    Up(x, y);
  }
};

TEST_F(PointerControlsTest, SelectableHooksCanBeOverriddenAndSeeThePointer) {
  auto* s = Element("S", 300, 300, 100, 100)->AddComponent<LoggingSelectable>();
  Element("Other", 900, 300, 100, 100);
  To(300, 300);
  Down(300, 300);
  EXPECT_TRUE(s->IsPressed());
  Up(300, 300);
  EXPECT_EQ(Joined(), "enter down select up");
  EXPECT_EQ(system->currentSelectedGameObject(), s->GetSceneObject());
  gLog.clear();
  Down(900, 300);
  EXPECT_EQ(Joined(), "deselect exit");
  EXPECT_FALSE(s->IsHighlighted());
  Up(900, 300);
  // Not interactable: pressed still, but not selected.
  s->SetInteractable(false);
  To(300, 300);
  gLog.clear();
  Tap(300, 300);
  EXPECT_EQ(Joined(), "down up");
  EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(PointerControlsTest, ToggleGroupsTurnTheOthersOffInOrderWithTheirEvents) {
  SceneObject* g = SceneObject::Create("Group");
  auto* group = g->AddComponent<ToggleGroup>();
  std::vector<AskingToggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    auto* t = Element("T" + std::to_string(i), 200.0f + 300 * i, 300, 100, 100)->AddComponent<AskingToggle>();
    t->onValueChanged.Add([t](bool on) { gLog.push_back(t->GetSceneObject()->Name() + (on ? ":on" : ":off")); });
    t->SetGroup(group);
    toggles.push_back(t);
  }
  struct Step {
    const char* name;
    int tap;          // toggle tapped
    bool allowOff;    // the group's switch
    const char* log;  // hooks and events, in order
  };
  const Step steps[] = {
      {"first on", 0, false, "T0:click T0:on"},
      {"another: the one on goes off first", 2, false, "T2:click T0:off T2:on"},
      {"the one on stays on", 2, false, "T2:click"},
      {"switching off allowed", 2, true, "T2:click T2:off"},
      {"on again", 1, true, "T1:click T1:on"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    gLog.clear();
    group->allowSwitchOff = s.allowOff;
    Tap(200.0f + 300 * s.tap, 300);
    EXPECT_EQ(Joined(), s.log);
  }
  EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[1]});
  // A refused click changes nothing.
  toggles[0]->allow = false;
  gLog.clear();
  Tap(200, 300);
  EXPECT_EQ(Joined(), "T0:click");
  // Unregistered, a toggle is no longer turned off by the group, nor counted.
  group->UnregisterToggle(toggles[1]);
  gLog.clear();
  toggles[2]->SetIsOn(true);
  EXPECT_EQ(Joined(), "T2:on");
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[2]});
}

TEST_F(PointerControlsTest, SliderDragsFollowThePointerAndClampWithFillAndHandle) {
  SceneObject* o = Element("Slider", 640, 360, 200, 20);
  auto* slider = o->AddComponent<Slider>();
  RectTransform* fillArea = Stretched("Fill Area", o);
  RectTransform* fill = Stretched("Fill", fillArea->GetSceneObject());
  RectTransform* handleArea = Stretched("Handle Area", o);
  RectTransform* handle = Stretched("Handle", handleArea->GetSceneObject());
  handle->sizeDelta = {20, 0};
  handle->GetSceneObject()->AddComponent<Image>();
  slider->SetFillRect(fill);
  slider->SetHandleRect(handle);
  slider->SetMaxValue(10);
  std::vector<float> values;
  slider->onValueChanged.Add([&](float v) { values.push_back(v); });

  Down(590, 360);  // a press off the handle jumps there: a quarter of the way
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
  EXPECT_FLOAT_EQ(handle->anchorMax.x, 0.25f);
  To(690, 360);
  To(900, 360);  // past the end: clamped
  Up(900, 360);
  EXPECT_EQ(values, (std::vector<float>{2.5f, 7.5f, 10}));
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);

  // A press on the handle keeps its offset: no jump, then it moves with the pointer.
  values.clear();
  slider->SetValue(5);
  Down(645, 360);
  EXPECT_FLOAT_EQ(slider->value(), 5);
  To(665, 360);
  Up(665, 360);
  EXPECT_FLOAT_EQ(slider->value(), 6);

  // Right to left and whole numbers.
  slider->SetDirection(Slider::Direction::RightToLeft);
  slider->SetWholeNumbers(true);
  EXPECT_FLOAT_EQ(fill->anchorMin.x, 0.4f);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
  Down(560, 360);  // 10% from the left: 90% of the way from the right
  Up(560, 360);
  EXPECT_FLOAT_EQ(slider->value(), 9);
  // Not interactable: presses move nothing.
  slider->SetInteractable(false);
  Down(700, 360);
  Up(700, 360);
  EXPECT_FLOAT_EQ(slider->value(), 9);
}

TEST_F(PointerControlsTest, ScrollRectDragsAreClampedAndReportVelocityUntilStopped) {
  SceneObject* view = Element("View", 640, 360, 200, 200);
  auto* scroll = view->AddComponent<ScrollRect>();
  RectTransform* content = Stretched("Content", view);
  content->anchorMin = content->anchorMax = {0.5f, 1};
  content->pivot = {0.5f, 1};
  content->sizeDelta = {200, 600};
  content->anchoredPosition = {};
  scroll->content = Ref<RectTransform>(content);
  scroll->horizontal = false;
  Down(640, 360);
  To(640, 380);   // past the drag threshold: the drag begins
  To(640, 430);   // 50 px this frame
  EXPECT_EQ(content->anchoredPosition, Vector2(0, 50));
  EXPECT_NEAR(scroll->velocity().y, 50 * 30, 1);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 50.0f / 400, 1e-5);
  scroll->StopMovement();
  EXPECT_EQ(scroll->velocity(), Vector2());
  To(640, 2000);  // far past the end: the content stops at its bottom edge
  EXPECT_EQ(content->anchoredPosition, Vector2(0, 400));
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-5);
  To(640, -2000);
  EXPECT_EQ(content->anchoredPosition, Vector2(0, 0));
  Up(640, -2000);
  EXPECT_EQ(scroll->velocity(), Vector2());  // no inertia once released
}

}  // namespace
}  // namespace engine
