// The map's touches: the history's minimum move, the device source's phases,
// the safe-area cut and the UI flags over a real canvas.
#include "map/camera/input/Touch.h"

#include <gtest/gtest.h>

#include "map/camera/input/TouchTesting.h"

#include "engine/render/Screen.h"
#include "map/camera/input/TouchManager.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/controls/KXWImage.h"

namespace {

using engine::TouchPhase;
using engine::Vector2;

using map_testing::T;

TEST(TouchHistoryTest, MovesBeyondTwoPixelsCountAndZeroIsUnset) {
  TouchHistory h(2);
  EXPECT_TRUE(h.AddPoint({0, 0}));
  EXPECT_EQ(h.startPosition(), Vector2(0, 0));
  EXPECT_TRUE(h.AddPoint({10, 10})) << "previous unset: the first real point";
  EXPECT_EQ(h.startPosition(), Vector2(10, 10)) << "a start at (0, 0) takes the next point";
  EXPECT_FALSE(h.isMoved());

  // A step is measured from the last point, not from the start: 10 to 12 to 14 covers 4 pixels,
  // yet neither step exceeds the minimum of 2.
  EXPECT_FALSE(h.AddPoint({12, 10}));
  EXPECT_FALSE(h.AddPoint({14, 10}));
  EXPECT_FALSE(h.isMoved()) << "2-pixel steps never move";
  EXPECT_EQ(h.previous(), Vector2(14, 10)) << "the reference follows the finger";

  // From (14, 10) the step is (3, 4), 5 pixels long, so it counts and the previous point stays
  // behind as the reference for the delta.
  EXPECT_TRUE(h.AddPoint({17, 14}));
  EXPECT_TRUE(h.isMoved());
  EXPECT_EQ(h.previous(), Vector2(14, 10));
  EXPECT_EQ(h.GetDelta({0, 0}), Vector2(3, 4));
  EXPECT_EQ(h.GetDelta({1, 0}), Vector2(3, 0));
  // The direction's length does not matter: (0, 5) still gives the 4 pixels of vertical movement,
  // not a multiple of them.
  EXPECT_EQ(h.GetDelta({0, 5}), Vector2(0, 4));
  h.Clear();
  EXPECT_EQ(h.current(), Vector2(0, 0));
}

// One source serves three cases; the first two drain its list to zero so that the next one starts
// with no touches.
TEST(DeviceTouchInputTest, PhasesReleasesAndSilentFingers) {
  DeviceTouchInput in;
  EXPECT_FALSE(in.ActionTouchState({T(3, TouchPhase::Began, 100, 100)}));
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0)->state(), TouchState::Touch);
  EXPECT_EQ(in.GetTouch(0)->fingerId(), 3);
  // Finger 8 never began, so it adds nothing, while finger 3 moves 10 pixels, past the minimum of
  // 2.
  in.ActionTouchState({T(3, TouchPhase::Moved, 110, 100), T(8, TouchPhase::Moved, 5, 5)});
  ASSERT_EQ(in.touchCount(), 1) << "a move of an unlisted finger is ignored";
  EXPECT_EQ(in.GetTouch(0)->state(), TouchState::Touching);
  EXPECT_TRUE(in.GetTouch(0)->isMoved());
  in.ActionTouchState({T(3, TouchPhase::Ended, 110, 100)});
  ASSERT_EQ(in.touchCount(), 1) << "a release stays listed for its own call";
  EXPECT_EQ(in.GetTouch(0)->state(), TouchState::Release);
  EXPECT_FALSE(in.GetTouch(0)->alive());
  in.ActionTouchState({});
  EXPECT_EQ(in.touchCount(), 0);

  // A finger the input stops reporting keeps its last state for one more call.
  in.ActionTouchState({T(1, TouchPhase::Began, 50, 50)});
  in.ActionTouchState({});
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0)->state(), TouchState::Touch);
  in.ActionTouchState({});
  EXPECT_EQ(in.touchCount(), 0);

  // A second began of a listed id adds a touch; the older one goes next call and the new one carries on.
  in.ActionTouchState({T(2, TouchPhase::Began, 10, 10)});
  in.ActionTouchState({T(2, TouchPhase::Began, 300, 300)});
  ASSERT_EQ(in.touchCount(), 2);
  in.ActionTouchState({T(2, TouchPhase::Moved, 320, 300)});
  ASSERT_EQ(in.touchCount(), 1);
  // The first touch began at (10, 10), so a start of (300, 300) proves that the newer one took the
  // move.
  EXPECT_EQ(in.GetTouch(0)->touchPosition(), Vector2(300, 300));
  EXPECT_EQ(in.GetTouch(0)->position(), Vector2(320, 300));
}

TEST(InputSimulatorTest, ButtonsAreFingersAndTheWheelRidesOnTheMiddleOne) {
  InputSimulator sim;
  // Sends the three calls of one frame with finger 0 first, as the simulator requires; s0 and s2
  // are the left and middle button states, and the right button stays idle.
  auto frame = [&](int s0, int s2, float wheel) {
    sim.ActionTouchState({100, 100, 0}, {0, 0}, 0, s0);
    sim.ActionTouchState({100, 100, 0}, {0, 0}, 1, 0);
    sim.ActionTouchState({100, 100, 0}, {0, wheel}, 2, s2);
  };
  frame(1, 0, 0);
  ASSERT_EQ(sim.touchCount(), 1);
  EXPECT_EQ(sim.GetTouch(0)->state(), TouchState::Touch);
  frame(3, 0, 0);
  ASSERT_EQ(sim.touchCount(), 1);
  EXPECT_EQ(sim.GetTouch(0)->state(), TouchState::Release);
  frame(0, 0, 0);
  EXPECT_EQ(sim.touchCount(), 0) << "the released finger was reset at the next frame";
  // No button is down here: a wheel delta of 2 alone is enough to list finger 2.
  frame(0, 0, 2);
  ASSERT_EQ(sim.touchCount(), 1);
  EXPECT_EQ(sim.GetTouch(0)->fingerId(), 2);
  EXPECT_EQ(sim.GetTouch(0)->scrollDelta(), Vector2(0, 2));
  frame(0, 0, 0);
  EXPECT_EQ(sim.touchCount(), 0);
  // Read through touch(2), because the finger has left the valid list that GetTouch serves.
  EXPECT_EQ(sim.touch(2).scrollDelta(), Vector2(0, 0));
}

// Installs a device source without registering it, so tests feed touches by calling it directly,
// and the input manager stays out unless a test registers. The manager's state is static, so the
// destructor must reset it or the next test would start with this source.
class TouchManagerTest : public KXW::testing::FrameworkTest {
 protected:
  TouchManagerTest() {
    engine::Screen::SetResolution(1280, 720);
    device = std::make_shared<DeviceTouchInput>();
    TouchManager::Init(device);
  }
  ~TouchManagerTest() override {
    TouchManager::ResetForTests();
    engine::Screen::ResetForTests();
  }

  // Starts from an empty list since the manager appends; the call also fetches the touches and so
  // fixes their UI flags.
  std::vector<ITouch*> ForMap() {
    std::vector<ITouch*> out;
    TouchManager::debugGetTouches4Map(out);
    return out;
  }

  std::shared_ptr<DeviceTouchInput> device;
};

TEST_F(TouchManagerTest, TouchesBeginningOutsideTheSafeAreaNeverReachTheMap) {
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 1200, 700));
  device->ActionTouchState({T(0, TouchPhase::Began, 1250, 300), T(1, TouchPhase::Began, 1150, 300)});
  std::vector<ITouch*> map = ForMap();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0]->fingerId(), 1);
  EXPECT_TRUE(device->GetTouch(0)->debugUIBlockClick && device->GetTouch(0)->debugUIBlockDrag);

  // The current points swap sides of the 1200-wide area, 600 inside and 1260 outside, but the
  // start points, 1250 and 1150, still decide.
  device->ActionTouchState({T(0, TouchPhase::Moved, 600, 300), T(1, TouchPhase::Moved, 1260, 300)});
  map = ForMap();
  ASSERT_EQ(map.size(), 1u) << "moving inside does not admit the first; moving out keeps the second";
  EXPECT_EQ(map[0]->fingerId(), 1);
}

TEST_F(TouchManagerTest, UIFlagsComeFromTheHitsUnderTheStartPoint) {
  MakeImage("Plain", canvas, 100, 100);
  engine::SceneObject* mask = MakeImage("Mask", canvas, 640, 360);
  auto* layer = mask->AddComponent<KXW::UI::KXWUIMaskLayer>();  // covers the screen, behind its siblings
  layer->SetBlockClick(true);
  layer->SetBlockDrag(false);
  Frame();

  device->ActionTouchState({T(0, TouchPhase::Began, 100, 100), T(1, TouchPhase::Began, 400, 400)});
  std::vector<ITouch*> map = ForMap();
  ASSERT_EQ(map.size(), 1u) << "the touch on a plain UI element is blocked for both and left out";
  ITouch* onPlain = device->GetTouch(0);
  EXPECT_TRUE(onPlain->debugUIObj && onPlain->debugUIBlockClick && onPlain->debugUIBlockDrag);
  EXPECT_EQ(map[0]->fingerId(), 1);
  EXPECT_TRUE(map[0]->debugUIObj);
  EXPECT_TRUE(map[0]->debugUIBlockClick);
  EXPECT_FALSE(map[0]->debugUIBlockDrag) << "the mask layer blocks taps only";

  // The flags are kept for the touch's life, even when the UI changes.
  ITouch* onMask = map[0];
  layer->SetBlockDrag(true);
  // Finger 0 goes unreported but is still listed for this call; being blocked for both, it stays
  // out of the map's list. Finger 1 comes back as the same object, with the flags of its first
  // fetch.
  device->ActionTouchState({T(1, TouchPhase::Moved, 410, 400)});
  EXPECT_EQ(ForMap(), std::vector<ITouch*>{onMask});
  EXPECT_FALSE(onMask->debugUIBlockDrag);

  mask->SetActive(false);
  // With the mask inactive the new finger 2 finds no UI, while finger 1 keeps its old tap block
  // and still passes because drags are free.
  device->ActionTouchState({T(1, TouchPhase::Moved, 420, 400), T(2, TouchPhase::Began, 900, 600)});
  map = ForMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_FALSE(map[1]->debugUIObj || map[1]->debugUIBlockClick || map[1]->debugUIBlockDrag) << "off the UI";
}

TEST_F(TouchManagerTest, WithoutAnEventSystemEveryTouchIsOffTheUI) {
  MakeImage("Plain", canvas, 100, 100);
  system->GetSceneObject()->SetActive(false);
  // Starting from true shows that the flags are written even when there is no event system to ask.
  bool onUI = true, click = true, drag = true;
  TouchManager::_GetUIFlags({100, 100}, onUI, click, drag);
  EXPECT_FALSE(onUI || click || drag);
}

TEST_F(TouchManagerTest, TheDeviceSourceIsFedByTheInputManagerWhileRegistered) {
  TouchManager::RegisterTouch();
  engine::Input::BeginTouch(0, {500, 300});
  Frame();
  KXW::InputMgr::Update();
  ASSERT_EQ(TouchManager::touchCount(), 1);
  EXPECT_EQ(TouchManager::GetTouch(0)->state(), TouchState::Touch);
  // The source stays installed, so its touch is still listed; the end that follows never reaches
  // it.
  TouchManager::UnRegisterTouch();
  engine::Input::EndTouch(0, {500, 300});
  Frame();
  KXW::InputMgr::Update();
  EXPECT_EQ(TouchManager::GetTouch(0)->state(), TouchState::Touch) << "unregistered: no longer fed";
}

}  // namespace
