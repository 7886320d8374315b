// Taps and long taps over the device source's touches on a stepped clock.
#include "map/camera/input/Gesture.h"

#include <gtest/gtest.h>

#include "map/camera/input/TouchTesting.h"

#include <stdexcept>
#include <string>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"
#include "ui/framework/UIMgr.h"
#include "ui/widgets/controls/KXWImage.h"

namespace {

using engine::TouchPhase;

using map_testing::T;

// Drives the static manager through a DeviceTouchInput, one Frame call per engine step, and
// collects what the listeners saw in log. Tests compare the whole log, so the order of calls
// counts as well as their number.
class GestureTest : public engine::testing::EngineTest {
 protected:
  GestureTest() {
    GestureManager::ResetForTests();
    // The limit is a squared distance: 900 allows 30 pixels between press and release.
    KXW::UIMgr::ClickErrorRangeSqr = 900;
  }
  // The manager outlives the fixture and Recorder's closures hold this, so the listeners have to
  // go before log is destroyed.
  ~GestureTest() override { GestureManager::ResetForTests(); }

  // One frame of 1/16 s with these touches reported.
  void Frame(const std::vector<engine::Touch>& touches = {}) {
    // 1/16 is exact in binary floating point, so sixteen steps add up to exactly the one second of
    // a long tap.
    player.Step(1.0 / 16);
    device.ActionTouchState(touches);
    std::vector<ITouch*> list;
    for (int i = 0; i < device.touchCount(); ++i) list.push_back(device.GetTouch(i));
    GestureManager::Update(list);
  }
  // Records "<type> <state>" for each call.
  GestureCallback Recorder(int id) {
    // The key is the fixture's address plus the id, so two recorders with the same id count as one
    // listener.
    return {[this](Gesture* g) {
              log.push_back(std::string(g->type() == GestureType::kOneFingerTap ? "tap " : "long ") +
                            std::to_string(static_cast<int>(g->state)));
            },
            {this, static_cast<std::uintptr_t>(id)}};
  }
  // Leaves a recognised tap in Running; it takes two more frames to report Ending and return to
  // Invalid.
  void Tap(float x0, float y0, float x1, float y1) {
    Frame({T(0, TouchPhase::Began, x0, y0)});
    Frame({T(0, TouchPhase::Ended, x1, y1)});
  }

  DeviceTouchInput device;
  std::vector<std::string> log;
};

// The digits are GestureState values: 1 is Starting, 3 is Ending and, in the long tap tests, 4 is
// Cancelled.
constexpr const char* kStarting = "tap 1";
constexpr const char* kEnding = "tap 3";

TEST_F(GestureTest, ATapStartsInItsReleaseFrameAndEndsTwoFramesLater) {
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  // Same key as the line before, so this registration is dropped and each state is logged once.
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  Frame({T(0, TouchPhase::Began, 200, 200)});
  EXPECT_TRUE(log.empty());
  Frame({T(0, TouchPhase::Ended, 201, 200)});
  EXPECT_EQ(log, (std::vector<std::string>{kStarting})) << "one registration per key";
  EXPECT_EQ(GestureManager::GetGesture(GestureType::kOneFingerTap)->position(), engine::Vector2(201, 200));
  // With no touch the tap is not recognised, so Running becomes Ending without a call; the next
  // frame reports it.
  Frame();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(GestureManager::GetGesture(GestureType::kOneFingerTap)->state, GestureState::Ending);
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{kStarting, kEnding}));
  EXPECT_EQ(GestureManager::GetGesture(GestureType::kOneFingerTap)->state, GestureState::Invalid);
}

TEST_F(GestureTest, TheClickToleranceAMoveAMaskAndTheWheelDecide) {
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  struct Case {
    float toX;
    bool tap;
  };
  // From 200 to 230 is 30 pixels, and 900 passes the inclusive limit; to 231 gives 961 and fails.
  for (const Case& c : {Case{230, true}, Case{231, false}}) {
    log.clear();
    // The last frame's move stays within 2 pixels, so the release is not a move.
    Frame({T(0, TouchPhase::Began, 200, 200)});
    for (float x = 202; x < c.toX; x += 2) Frame({T(0, TouchPhase::Moved, x, 200)});
    Frame({T(0, TouchPhase::Ended, c.toX, 200)});
    // Two idle frames bring a recognised tap back to Invalid, so the next case starts afresh.
    Frame();
    Frame();
    EXPECT_EQ(!log.empty(), c.tap) << c.toX;
  }
  log.clear();
  // The distance of 10 pixels squares to 100, far below 900, so it is the move check that rejects
  // this tap.
  Tap(200, 200, 210, 200);  // a 10-pixel jump in the release frame is a move
  EXPECT_TRUE(log.empty());

  auto* mask = engine::SceneObject::Create("Mask")->AddComponent<KXW::UI::KXWUIMaskLayer>();
  mask->mBlockClick = true;
  Tap(200, 200, 200, 200);
  EXPECT_TRUE(log.empty()) << "a mask layer that blocks clicks";
  mask->mBlockClick = false;
  Tap(200, 200, 200, 200);
  EXPECT_EQ(log.size(), 1u);
  Frame();
  Frame();

  // The wheel rides on a simulated touch released with a scroll delta.
  log.clear();
  InputSimulator sim;
  // Buttons 0 and 1 report state 0 and stay inactive. Button 2 is released with a wheel step of 1,
  // which makes it the only valid touch, and the call for id 0 has to come first because it starts
  // the round.
  sim.ActionTouchState({300, 300, 0}, {0, 0}, 0, 0);
  sim.ActionTouchState({300, 300, 0}, {0, 0}, 1, 0);
  sim.ActionTouchState({300, 300, 0}, {0, 1}, 2, 3);
  ASSERT_EQ(sim.touchCount(), 1);
  GestureManager::Update({sim.GetTouch(0)});
  EXPECT_TRUE(log.empty());
}

TEST_F(GestureTest, TwoFingersAreNoGestureAndEndARunningTap) {
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  GestureManager::RegisterGestureListener(GestureType::LongTap, Recorder(2));
  Frame({T(0, TouchPhase::Began, 200, 200), T(1, TouchPhase::Began, 400, 200)});
  Frame({T(0, TouchPhase::Ended, 200, 200), T(1, TouchPhase::Ended, 400, 200)});
  // Twenty frames are 1.25 s, longer than a long tap needs.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_TRUE(log.empty());

  Tap(200, 200, 200, 200);
  EXPECT_EQ(log, (std::vector<std::string>{kStarting}));
  // A second finger makes SingleTouch return null, so the running tap is no longer recognised and
  // moves to Ending.
  Frame({T(0, TouchPhase::Began, 200, 200), T(1, TouchPhase::Began, 400, 200)});
  EXPECT_EQ(GestureManager::GetGesture(GestureType::kOneFingerTap)->state, GestureState::Ending);
}

TEST_F(GestureTest, ALongTapFiresOnceASecondAfterThePressAndAgainAfterANewPress) {
  GestureManager::RegisterGestureListener(GestureType::LongTap, Recorder(2));
  Frame({T(0, TouchPhase::Began, 300, 300)});
  // The press frame itself adds no time; only these Touching frames count.
  for (int i = 0; i < 15; ++i) Frame({T(0, TouchPhase::Stationary, 300, 300)});
  EXPECT_TRUE(log.empty()) << "15/16 s held";
  // This is the sixteenth Touching frame. The drift of (1, 2) squares to 5, below the limit of 10.
  Frame({T(0, TouchPhase::Moved, 301, 302)});
  EXPECT_EQ(log, (std::vector<std::string>{"long 1"}));
  // The first of these frames sets Ending, the second reports it, and m_Triggered blocks the other
  // 38.
  for (int i = 0; i < 40; ++i) Frame({T(0, TouchPhase::Stationary, 301, 302)});
  EXPECT_EQ(log, (std::vector<std::string>{"long 1", "long 3"})) << "held on: no second long tap";
  Frame({T(0, TouchPhase::Ended, 301, 302)});
  log.clear();

  // Drifted away it keeps counting, and fires once back within about 3 pixels.
  Frame({T(1, TouchPhase::Began, 500, 500)});
  // Four pixels square to 16, over the limit of 10, so 1.25 s pass without firing. Three pixels
  // square to 9, and the next frame fires at once.
  for (int i = 0; i < 20; ++i) Frame({T(1, TouchPhase::Moved, 504, 500)});
  EXPECT_TRUE(log.empty());
  Frame({T(1, TouchPhase::Moved, 503, 500)});
  EXPECT_EQ(log, (std::vector<std::string>{"long 1"}));
}

TEST_F(GestureTest, ATapCancelsALongTapInProgress) {
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  GestureManager::RegisterGestureListener(GestureType::LongTap, Recorder(2));
  Frame({T(0, TouchPhase::Began, 300, 300)});
  for (int i = 0; i < 16; ++i) Frame({T(0, TouchPhase::Stationary, 300, 300)});
  // This extra frame moves the long tap from Running to Ending without a call, so the release
  // meets it while its Ending is still unreported.
  Frame({T(0, TouchPhase::Stationary, 300, 300)});
  EXPECT_EQ(log, (std::vector<std::string>{"long 1"}));
  // The tap group comes first and has no time limit, so the release still counts as a tap. Its
  // Starting is logged before the long tap's Cancelled, since cancelling follows the tap's own
  // listeners.
  Frame({T(0, TouchPhase::Ended, 300, 300)});
  EXPECT_EQ(log, (std::vector<std::string>{"long 1", kStarting, "long 4"}));
  EXPECT_EQ(GestureManager::GetGesture(GestureType::LongTap)->state, GestureState::Invalid);
}

TEST_F(GestureTest, WithoutListenersNoGestureUpdates) {
  Tap(120, 130, 120, 130);
  auto* tap = static_cast<OneFingerTapGesture*>(GestureManager::GetGesture(GestureType::kOneFingerTap));
  // The press at (120, 130) never reached the gesture, because a group without listeners is
  // skipped before Update.
  EXPECT_EQ(tap->mPressedPosition, engine::Vector2(0, 0));
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  // Removing the last listener has to make the group count as empty again, not just shorten its
  // list.
  GestureManager::UnregisterGestureListener(GestureType::kOneFingerTap, {this, 1});
  EXPECT_FALSE(GestureManager::GetGestureGroup(GestureType::kOneFingerTap)->HasListener());
  Tap(120, 130, 120, 130);
  EXPECT_EQ(tap->mPressedPosition, engine::Vector2(0, 0));
}

TEST_F(GestureTest, ACallbackMayUnregisterItselfAndOneThatRaisesStillAdvancesTheState) {
  int selfCalls = 0;
  GestureManager::RegisterGestureListener(
      GestureType::kOneFingerTap, {[&](Gesture*) {
                                     ++selfCalls;
                                     // Changes the list while Fire is running; Fire iterates over
                                     // a copy, so the recorder behind this listener is still
                                     // called.
                                     GestureManager::UnregisterGestureListener(GestureType::kOneFingerTap, {&selfCalls, 0});
                                   },
                                   {&selfCalls, 0}});
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, Recorder(1));
  Tap(100, 100, 100, 100);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(log.size(), 1u) << "the listener after it still ran";
  Frame();
  Frame();
  EXPECT_EQ(selfCalls, 1);
  // The second entry is the recorder's Ending call, which the removed listener no longer gets.
  EXPECT_EQ(log.size(), 2u);

  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap,
                                          {[](Gesture*) { throw std::runtime_error("listener failed"); }, {this, 9}});
  Frame({T(0, TouchPhase::Began, 100, 100)});
  EXPECT_THROW(Frame({T(0, TouchPhase::Ended, 100, 100)}), std::runtime_error);
  // The exception reached the caller, yet the state went on from Starting to Running, so the next
  // pass can end the tap normally.
  EXPECT_EQ(GestureManager::GetGesture(GestureType::kOneFingerTap)->state, GestureState::Running);
}

}  // namespace
