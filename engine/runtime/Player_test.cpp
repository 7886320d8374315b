/*
 * Steps whole frames on the manual clock and checks stage order, fixed step counts, time values,
 * quitting, frame timing, debug lines and failing hooks. For the order test, components, routines
 * and hooks append names to one global list, which the fixture's constructor empties and the test
 * compares as a whole.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <time.h>

#include <string>
#include <vector>

#include "engine/runtime/Application.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/FrameTimes.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> gOrder;

class Stages : public Behaviour {
 public:
  void FixedUpdate() override { gOrder.push_back("FixedUpdate"); }
  void Update() override {
    gOrder.push_back("Update");
    if (Time::FrameCount() == 1) {
      // With no delay the call is due in this same frame, because timed calls run right after
      // Update.
      Invoke("timed", [] { gOrder.push_back("timed call"); }, 0.0f);
      StartCoroutine(Steps());
      // Destruction is deferred: LateUpdate and the end-of-frame routine still come before
      // "destroyed" in the expected order.
      Object::Destroy(GetSceneObject());
    }
  }
  void LateUpdate() override { gOrder.push_back("LateUpdate"); }
  void OnDestroy() override { gOrder.push_back("destroyed"); }

  static Routine Steps() {
    // Starting the routine runs it up to here at once; a null wait resumes in the next frame at
    // the earliest, when the owner is gone.
    co_yield nullptr;
    gOrder.push_back("never: destroyed before the next frame");
  }
};

Routine EndOfFrameRoutine() {
  co_yield EndOfFrame();
  gOrder.push_back("end of frame");
}

class PlayerTest : public testing::EngineTest {
 protected:
  PlayerTest() { gOrder.clear(); }
};

TEST_F(PlayerTest, FrameRunsItsStagesInOrder) {
  // Triggers is registered ahead of Simulation on purpose of the check: the phase sets the order,
  // not the registration.
  Player::AddHook(Player::Hook::Input, [] { gOrder.push_back("input"); });
  Player::AddHook(Player::Hook::Triggers, [] { gOrder.push_back("triggers"); });
  Player::AddHook(Player::Hook::Simulation, [] { gOrder.push_back("simulation"); });
  auto* stages = SceneObject::Create("stages")->AddComponent<Stages>();
  stages->StartCoroutine(EndOfFrameRoutine());
  // Two fixed steps of 0.02 s fit in, so their three entries appear twice before the single
  // Update.
  player.Step(0.04);
  EXPECT_THAT(gOrder, ElementsAre("input", "FixedUpdate", "simulation", "triggers", "FixedUpdate", "simulation",
                                  "triggers", "Update", "timed call", "LateUpdate", "end of frame", "destroyed"));
}

TEST_F(PlayerTest, FixedStepsFollowScaledTime) {
  int steps = 0;
  Player::AddHook(Player::Hook::Simulation, [&] {
    ++steps;
    EXPECT_TRUE(Time::InFixedStep());
    EXPECT_FLOAT_EQ(Time::DeltaTime(), Time::FixedDeltaTime());
  });
  // With scale 0.5, each 0.1 s frame adds 0.05 s of scaled time; two frames make 0.1 s, which is
  // five steps of 0.02 s.
  struct Case {
    float fixedDelta, scale;
    double frame;
    int frames, steps;
  } cases[] = {
      {0.02f, 1.0f, 0.1, 1, 5},
      {0.02f, 1.0f, 0.01, 10, 5},  // the accumulator carries the remainder
      {0.05f, 1.0f, 0.1, 1, 2},
      {0.02f, 0.5f, 0.1, 2, 5},
      {0.02f, 0.0f, 0.1, 10, 0},  // time scale 0 stops the fixed steps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.fixedDelta) + " x" + ::testing::PrintToString(c.scale));
    Time::ResetForTests();
    // The loop does not rewind the clock, so time must start from its present reading; the reset
    // before it keeps one case's remainder out of the next.
    Time::Start(Clock::MonotonicNs());
    Time::SetFixedDeltaTime(c.fixedDelta);
    Time::SetTimeScale(c.scale);
    steps = 0;
    player.StepFrames(c.frames, c.frame);
    EXPECT_EQ(steps, c.steps);
  }
  EXPECT_FALSE(Time::InFixedStep());
}

TEST_F(PlayerTest, TimeValuesAdvanceWithTheFrames) {
  Time::SetFixedDeltaTime(0.0f);  // refused
  EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
  EXPECT_EQ(Time::FrameCount(), 0);
  player.StepFrames(4, 0.25);
  EXPECT_EQ(Time::FrameCount(), 4);
  EXPECT_FLOAT_EQ(Time::GameTime(), 1.0f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f);
  // Scale 0 holds game time at 1.0 while the two frames take unscaled time from 1.0 to 1.5.
  Time::SetTimeScale(0.0f);
  player.StepFrames(2, 0.25);
  EXPECT_FLOAT_EQ(Time::GameTime(), 1.0f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.25f);
  EXPECT_FLOAT_EQ(Time::UnscaledTime(), 1.5f);
  Time::SetTimeScale(-1.0f);  // refused
  EXPECT_FLOAT_EQ(Time::TimeScale(), 0.0f);
  Time::SetTimeScale(1.0f);
  Clock::AdvanceSeconds(0.5);  // real time moves between frames too
  EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), 2.0f);
  player.Frame();
  // This frame picks up the 0.5 s the clock moved by since the last one, at scale 1 again: 1.0 +
  // 0.5.
  EXPECT_FLOAT_EQ(Time::GameTime(), 1.5f);
  SceneManager::FinishLoading(SceneManager::BeginLoading("next", {}, false), true);
  player.Step(0.25);
  // Counted from the load just finished, so only the one step after it shows.
  EXPECT_FLOAT_EQ(Time::TimeSinceLevelLoad(), 0.25f);
}

TEST_F(PlayerTest, RunStepsTheClockAtTheFrameRateUntilQuit) {
  class QuitAt : public Behaviour {
   public:
    void Update() override {
      if (Time::FrameCount() == 45) Application::Quit();
    }
    void OnApplicationQuit() override { ++quits; }
    int quits = 0;
  };
  auto* q = SceneObject::Create("q")->AddComponent<QuitAt>();
  // Code that is no component hears the quit too: once, after the components.
  std::vector<int> quitHook;
  Player::AddHook(Player::Hook::Quit, [&] { quitHook.push_back(q->quits); });
  // Stops at the limit, well before frame 45; 30 frames at the fallback rate of 30 make one
  // second, and the quit is sent all the same.
  EXPECT_EQ(player.Run(30, false, 30), 30);
  EXPECT_NEAR(Time::GameTime(), 1.0f, 1e-6f);
  EXPECT_EQ(q->quits, 1);
  Player::SendQuit();
  // The single entry shows that the second SendQuit did nothing; its value 1 shows that the
  // component had heard the quit before the hook ran.
  EXPECT_EQ(quitHook, std::vector<int>{1});
  Application::SetTargetFrameRate(60);
  // Clears the sent flag, without which the next Run would send no quit and the last count would
  // stay at 1. The quit hook goes too.
  Player::ResetForTests();
  EXPECT_EQ(player.Run(-1, false, 30), 15);  // quits in the fifteenth frame
  // Fifteen frames at 60 fps add 0.25 s to the first second.
  EXPECT_NEAR(Time::GameTime(), 1.25f, 1e-6f);
  EXPECT_EQ(q->quits, 2);
}

TEST_F(PlayerTest, FrameTimesNameTheFrameThatWorkedLongest) {
  // Frame 3 spins until the thread has used 5 ms of processor time; the others do nothing.
  class Busy : public Behaviour {
   public:
    void Update() override {
      if (Time::FrameCount() != 3) return;
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      const double until = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 + 0.005;
      // Thread processor time stands still while the thread is not scheduled, so the loop really
      // works for 5 ms however busy the machine is.
      do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      while (static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 < until);
    }
  };
  SceneObject::Create("busy")->AddComponent<Busy>();
  FrameTimes times;
  times.Start();
  EXPECT_EQ(player.Run(6, false, 30), 6);
  times.Stop();
  const auto slowest = times.Slowest(10);
  ASSERT_EQ(slowest.size(), 6u);  // every frame, the last closed by Stop
  EXPECT_EQ(slowest[0].number, 3);
  EXPECT_GE(slowest[0].cpuMs, 5.0);
  // One percent of slack covers small differences between the two clocks.
  EXPECT_GE(slowest[0].wallMs, slowest[0].cpuMs * 0.99);
  // Times are rounded to one decimal, 0.26 to 0.3, and the given order is kept.
  EXPECT_EQ(FrameTimes::Describe({{66, 93.14, 88.0}, {7, 1.0, 0.26}}), "#66 93.1 ms (cpu 88.0), #7 1.0 ms (cpu 0.3)");
}

TEST_F(PlayerTest, DebugLinesLastTheirFrameOrTheirDuration) {
  Debug::DrawLine(Vector3::Zero(), Vector3::One(), Color::Red());
  // Half a second outlasts the first 0.25 s step but not the second, while the line above, given
  // no duration, goes with the first.
  Debug::DrawRay(Vector3::Zero(), Vector3::Up(), Color::Green(), 0.5f);
  ASSERT_EQ(Debug::Lines().size(), 2u);
  // The second argument of DrawRay is a direction; starting at zero, the end point equals it.
  EXPECT_EQ(Debug::Lines()[1].to, Vector3::Up());
  EXPECT_EQ(Debug::Lines()[0].color, Color::Red());
  player.Step(0.25);
  EXPECT_EQ(Debug::Lines().size(), 1u);
  player.Step(0.25);
  EXPECT_TRUE(Debug::Lines().empty());
  Debug::SetRecording(false);
  Debug::DrawLine(Vector3::Zero(), Vector3::One());
  EXPECT_TRUE(Debug::Lines().empty());
}

TEST_F(PlayerTest, HookExceptionIsLoggedAndTheFrameGoesOn) {
  int after = 0;
  int id = Player::AddHook(Player::Hook::Input, [] { throw std::runtime_error("input failed"); });
  // Added after the failing hook, so its count proves the pass went on beyond the exception.
  Player::AddHook(Player::Hook::Input, [&] { ++after; });
  player.Step(0.01);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(WasLogged(LogType::Exception, "input failed"));
  Player::RemoveHook(id);
  player.Step(0.01);
  // Still the one from the first frame: the removed hook did not throw again.
  EXPECT_EQ(CountLogged(LogType::Exception), 1u);
}

}  // namespace
}  // namespace engine
