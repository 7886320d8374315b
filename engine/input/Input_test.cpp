/*
 * Checks the input snapshot by feeding raw changes, stepping the player one frame and reading what
 * that frame shows. The first tests feed Input directly, later ones go through a ScriptedInput set
 * as the source, and the last reads a touch from Lua. Order matters throughout: a change must be
 * fed before the step that is meant to show it, and scripted frame numbers count the steps taken
 * since the test began.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include "engine/input/ScriptedInput.h"
#include "engine/input/TouchStack.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Errors.h"

namespace engine {
namespace {

class InputTest : public testing::EngineTest {
 protected:
  // A sixteenth of a second is exact in binary, so time differences come out without rounding
  // error.
  void Frame() { player.Step(1.0 / 16); }
};

TEST_F(InputTest, TouchPhasesFollowTheFeedFrameByFrame) {
  Input::BeginTouch(3, {10, 10});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  Frame();  // held still
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  // The touch was last shown one step earlier, hence exactly one step of time.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, 1.0f / 16);
  Input::MoveTouch(3, {14, 7});
  Input::BeginTouch(5, {100, 100});
  Frame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The change since the last shown position: (14, 7) minus (10, 10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(4, -3));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Input::EndTouch(3, {14, 7});
  Input::CancelTouch(5);
  Frame();
  // Touches in their last phase still count in the frame that shows it; they are gone one frame
  // later.
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_THROW(Input::GetTouch(0), ArgumentError);

  // Down and up between two frames: began, then ended; a quick second tap counts two.
  Input::BeginTouch(0, {50, 50});
  Input::EndTouch(0, {50, 50});
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The squared distance to the last tap is 4 + 1 = 5, within the limit of 900, so the count rises
  // to 2. The tap at (50, 50) started at 1 itself, since finger 3 had ended at (14, 7), a squared
  // distance of 3145.
  Input::BeginTouch(0, {52, 49});
  Frame();
  EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
}

TEST_F(InputTest, MouseButtonsKeysAndWheelHaveFrameEdges) {
  Input::SetMousePosition({100, 50});
  Input::SetMouseButton(0, true);
  Input::AddMouseScroll({0, 1});
  Input::AddMouseScroll({0, 2});
  // The upper-case name gives the same code as 'w', which the checks below use.
  Input::SetKey(KeyCode::FromName("W"), true);
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  // Scroll amounts fed between two frames add up: 1 + 2.
  EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 3));
  // The pointer starts at (0, 0), so the first move is 100 pixels, times 0.1.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 10.0f);
  EXPECT_TRUE(Input::GetKeyDown('w'));
  EXPECT_TRUE(Input::AnyKey());
  Input::SetMousePosition({90, 50});
  Frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  // Nothing was scrolled since the last frame, so the sum has started again from zero.
  EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 0));
  // From 100 to 90 is -10 pixels, times 0.1.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), -1.0f);
  EXPECT_TRUE(Input::GetKey('w'));
  EXPECT_FALSE(Input::GetKeyDown('w'));
  // A click between two frames is both pressed and released, and not held.
  Input::SetMouseButton(1, true);
  Input::SetMouseButton(1, false);
  Input::SetKey('w', false);
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetKeyUp('w'));
  EXPECT_FALSE(Input::GetKey('w'));
  // A button outside 0 to 2 reads as not held instead of throwing.
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_EQ(KeyCode::FromName("LeftAlt"), 308);
  EXPECT_EQ(KeyCode::FromName("nothing"), -1);
}

// The frame 3 event listed first must still arrive after those of frame 2, so this also covers the
// sorting. The events leave out "button" and "dx" in places to exercise their defaults of 0.
TEST_F(InputTest, ScriptedEventsArriveInTheirFrames) {
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::Parse(R"({"events": [
      {"frame": 3, "type": "touchEnded", "finger": 1, "x": 20, "y": 20},
      {"frame": 2, "type": "touchBegan", "finger": 1, "x": 10, "y": 10},
      {"frame": 2, "type": "touchMoved", "finger": 1, "x": 12, "y": 10},
      {"frame": 2, "type": "mouseDown", "x": 5, "y": 6},
      {"frame": 3, "type": "mouseUp", "button": 0},
      {"frame": 3, "type": "wheel", "dy": -1},
      {"frame": 3, "type": "keyDown", "key": "space"}]})"));
  Input::SetSource(script);
  Frame();
  // No event belongs to frame 1, so the source must hold everything back.
  EXPECT_EQ(Input::TouchCount(), 0);
  Frame();
  ASSERT_EQ(Input::TouchCount(), 1);
  // The begin and the move share frame 2, so they show as one Began touch that is already at the
  // moved position.
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(12, 10));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The mouseDown event carries a position, which moves the pointer along with the press.
  EXPECT_EQ(Input::MousePosition(), Vector3(5, 6, 0));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, -1));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(script->Finished());
}

TEST_F(InputTest, SwipesAndPinchesExpandIntoTouchEvents) {
  auto script = std::make_shared<ScriptedInput>(ScriptedInput::Parse(R"([
      {"frame": 1, "type": "swipe", "x": 100, "y": 50, "toX": 160, "toY": 20, "frames": 3},
      {"frame": 10, "type": "pinch", "finger": 4, "x": 500, "y": 300, "from": 100, "to": 300, "frames": 2}])"));
  // The swipe gives one begin, three moves and one end; the pinch gives the same with two moves
  // for each of its two fingers, so 5 + 8 = 13.
  ASSERT_EQ(script->Events().size(), 5u + 2 * 4u);
  Input::SetSource(script);
  // Each step is a third of (60, -30), so (20, -10). The end comes a frame after the last move, at
  // the same place.
  const std::pair<TouchPhase, Vector2> swipe[] = {{TouchPhase::Began, {100, 50}}, {TouchPhase::Moved, {120, 40}},
                                                  {TouchPhase::Moved, {140, 30}}, {TouchPhase::Moved, {160, 20}},
                                                  {TouchPhase::Ended, {160, 20}}};
  for (const auto& [phase, at] : swipe) {
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, phase);
    EXPECT_EQ(Input::GetTouch(0).position, at);
  }
  // The swipe took frames 1 to 5. These steps pass the idle frames 6 to 9, and the next one is
  // frame 10, where the pinch begins.
  for (int f = 6; f < 10; ++f) Frame();
  Frame();
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  // A distance of 100 puts the fingers 50 to either side of the centre x = 500.
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(450, 300));
  EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(550, 300));
  Frame();
  // Halfway through two steps, the half distance has grown from 50 to 100.
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(600, 300));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(350, 300));
  EXPECT_EQ(Input::GetTouch(1).position, Vector2(650, 300));
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  EXPECT_TRUE(script->Finished());
}

TEST_F(InputTest, BadScriptsNameTheEvent) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each message is only a part of the expected text. The case for event 1 has no frame in its
  // prefix, because the frame itself could not be read; the pinch with finger 1023 fails because
  // its second finger would need id 1024.
  const Case cases[] = {
      {"nope", "not JSON"},
      {R"({"evts": []})", "no \"events\""},
      {R"({"events": 3})", "not an array"},
      {R"([{"frame": 1, "type": "touchBegan", "finger": 0, "x": 1}])", "event 0 (frame 1): has no \"y\""},
      {R"([{"frame": 1, "type": "mouseMove", "x": 1, "y": 1}, {"frame": 0, "type": "mouseMove"}])",
       "event 1: \"frame\" is out of range"},
      {R"([{"frame": 4, "type": "jump"}])", "event 0 (frame 4): has the unknown type \"jump\""},
      {R"([{"frame": 4, "type": "keyDown", "key": "hyper"}])", "names no key"},
      {R"([{"frame": 4, "type": "mouseDown", "button": 9}])", "\"button\" is out of range"},
      {R"([{"frame": 4, "type": "touchBegan", "finger": 1.5, "x": 0, "y": 0}])", "\"finger\" is not an integer"},
      {R"([{"frame": 4, "type": "touchBegan", "finger": 1, "x": 1e300, "y": 0}])", "not a screen coordinate"},
      {R"([7])", "event 0: is not an object"},
      {R"([{"frame": 1, "type": "swipe", "x": 0, "y": 0, "toX": 1, "toY": 1}])", "has no \"frames\""},
      {R"([{"frame": 1, "type": "swipe", "x": 0, "y": 0, "toX": 1, "toY": 1, "frames": 0}])", "out of range"},
      {R"([{"frame": 99999999, "type": "swipe", "x": 0, "y": 0, "toX": 1, "toY": 1, "frames": 5}])",
       "ends past the last frame"},
      {R"([{"frame": 1, "type": "pinch", "finger": 1023, "x": 0, "y": 0, "from": 1, "to": 2, "frames": 2}])",
       "\"finger\" is out of range"},
  };
  for (const Case& c : cases) {
    try {
      ScriptedInput::Parse(c.json);
      // Reached only when a bad script parses without an error; the script text shows which case
      // it was.
      ADD_FAILURE() << c.json;
    } catch (const InputScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ScriptedInput::LoadFile("/nonexistent/input.json"), InputScriptError);
}

TEST_F(InputTest, ScriptsReadTouchesAsRecords) {
  Input::BeginTouch(2, {30, 40});
  Frame();
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local t = engine.Input.GetTouch(0)
    local all = engine.Input.GetTouches()
    return engine.Input.touchCount, t.fingerId, t.x, t.y, t.phase == engine.TouchPhase.Began, #all
  )");
  // Lua returned six values; the count is asserted first because the checks below index into them.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsNumber(), 1);
  EXPECT_EQ(r[1].AsNumber(), 2);
  EXPECT_EQ(r[2].AsNumber(), 30);
  EXPECT_EQ(r[3].AsNumber(), 40);
  EXPECT_EQ(r[4], lua::LuaValue(true));
  EXPECT_EQ(r[5].AsNumber(), 1);
}

}  // namespace
}  // namespace engine
