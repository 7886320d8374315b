#include "engine/gui/Gui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Draws whatever the test hands it, once per GUI event.
class Drawer : public Behaviour {
 public:
  std::function<void()> draw;
  void OnGUI() override {
    if (draw) draw();
  }
};

class GuiTest : public testing::EngineTest {
 protected:
  Drawer* MakeDrawer(std::function<void()> draw) {
    Drawer* d = SceneObject::Create("drawer")->AddComponent<Drawer>();
    d->draw = std::move(draw);
    return d;
  }
};

TEST_F(GuiTest, ControlsAreLaidOutOnePerLineAndRecordedWithTheirStyleAndColour) {
  GUIStyle big;
  big.fontSize = 30;
  GUIStyle tall = big;
  tall.fixedHeight = 50;
  tall.paddingLeft = 80;
  MakeDrawer([&] {
    GUILayout::Label("one", big);
    GUI::color = Color(1, 1, 0, 0.5f);
    GUILayout::Button("two", tall);
    GUI::Label(Rect(10, 95, 400, 50), "fixed", GUIStyle{});
    GUILayout::Label("three", GUIStyle{});
  });
  player.Step(0.1);
  const auto& drawn = GUI::Drawn();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].kind, GUIRecord::Kind::Label);
  EXPECT_EQ(drawn[0].text, "one");
  EXPECT_EQ(drawn[0].rect.y, 0);
  EXPECT_FLOAT_EQ(drawn[0].rect.height, 37.5f);
  EXPECT_EQ(drawn[0].color, Color::White());
  EXPECT_EQ(drawn[1].kind, GUIRecord::Kind::Button);
  EXPECT_FLOAT_EQ(drawn[1].rect.y, 37.5f);
  EXPECT_EQ(drawn[1].rect.height, 50);
  EXPECT_EQ(drawn[1].style, tall);
  EXPECT_EQ(drawn[1].color, Color(1, 1, 0, 0.5f));
  EXPECT_FALSE(drawn[1].pressed);
  // A rectangle label keeps its place and leaves the layout where it was.
  EXPECT_EQ(drawn[2].rect, Rect(10, 95, 400, 50));
  EXPECT_FLOAT_EQ(drawn[3].rect.y, 87.5f);
  // The colour starts white again in the next event.
  player.Step(0.1);
  EXPECT_EQ(GUI::Drawn()[0].color, Color::White());
}

TEST_F(GuiTest, AScriptedPressReachesOneButtonOfTheNextEventAndActsInIt) {
  int presses = 0;
  bool open = false;
  MakeDrawer([&] {
    if (GUILayout::Button("toggle", GUIStyle{})) {
      ++presses;
      open = !open;
    }
    if (open) GUILayout::Label("open", GUIStyle{});
    GUILayout::Button("toggle", GUIStyle{});
    GUILayout::Button("other", GUIStyle{});
  });
  player.Step(0.1);
  EXPECT_EQ(GUI::Drawn().size(), 3u);

  GUI::PressButton("toggle");
  player.Step(0.1);
  EXPECT_EQ(presses, 1);
  ASSERT_EQ(GUI::Drawn().size(), 4u);  // the press shows in the same event
  EXPECT_TRUE(GUI::Drawn()[0].pressed);
  EXPECT_FALSE(GUI::Drawn()[2].pressed);  // only the first button of that label

  GUI::PressButtonAt(3);  // "other", by its place
  GUI::PressButton("missing");
  player.Step(0.1);
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(GUI::Drawn()[3].pressed);

  player.Step(0.1);  // unmatched presses ended with their event
  for (const GUIRecord& r : GUI::Drawn()) EXPECT_FALSE(r.pressed);
}

TEST_F(GuiTest, DisabledBehavioursDrawNothing) {
  Drawer* d = MakeDrawer([] { GUILayout::Label("x", GUIStyle{}); });
  player.Step(0.1);
  EXPECT_EQ(GUI::Drawn().size(), 1u);
  d->SetEnabled(false);
  player.Step(0.1);
  EXPECT_TRUE(GUI::Drawn().empty());
}

}  // namespace
}  // namespace engine
