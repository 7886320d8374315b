/*
 * Drives TimerScheduler through whole player frames and records which callbacks ran, and in what
 * order, in the fixture's fired list. Scheduling alone runs nothing; a callback runs when a later
 * player step moves game time to its due time. The cases cover ordering, replaced and cancelled
 * events, time scale, destroyed owners, refused or throwing calls and the clean-up of stale queue
 * entries.
 */
#include "engine/timing/TimerScheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class TimerSchedulerTest : public testing::EngineTest {
 protected:
  TimerSchedulerTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
  std::vector<std::string> fired;
  auto Note(std::string s) {
    // The label is captured by value because the callback runs in a later step, when the argument
    // is gone.
    return [this, s] { fired.push_back(s); };
  }
};

TEST_F(TimerSchedulerTest, DueEventsRunByDueTimeThenSchedulingOrder) {
  auto a = TimerHandle::Create(nullptr), b = TimerHandle::Create(nullptr), c = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(a, 0.25f, Note("a"));
  TimerScheduler::Schedule(b, 0.1f, Note("b"));
  TimerScheduler::Schedule(c, 0.1f, Note("c"));
  EXPECT_TRUE(TimerScheduler::IsPending(a));
  EXPECT_EQ(TimerScheduler::PendingCount(), 3u);
  player.Step(0.05);
  EXPECT_TRUE(fired.empty());
  // The steps add up to 0.35 s, past all three delays. b and c tie at 0.1 s and keep their
  // scheduling order; a comes last although it was scheduled first.
  player.Step(0.3);
  EXPECT_EQ(fired, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_FALSE(TimerScheduler::IsPending(a));
  EXPECT_FALSE(a->IsPending());
  EXPECT_EQ(TimerScheduler::PendingCount(), 0u);
}

TEST_F(TimerSchedulerTest, ReschedulingCancelsThePendingEvent) {
  auto h = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(h, 0.1f, Note("first"));
  TimerScheduler::Schedule(h, 0.5f, Note("second"));
  EXPECT_EQ(TimerScheduler::PendingCount(), 1u);
  // The first entry is still queued and falls due here, but its order number no longer matches the
  // handle's, so it is skipped. The second falls due in the next step, which ends at 0.6 s.
  player.Step(0.2);
  EXPECT_TRUE(fired.empty());
  player.Step(0.4);
  EXPECT_EQ(fired, (std::vector<std::string>{"second"}));

  TimerScheduler::Schedule(h, 0.1f, Note("cancelled"));
  TimerScheduler::Cancel(h);
  EXPECT_FALSE(h->IsPending());
  TimerScheduler::Cancel(h);  // twice is harmless
  player.Step(1.0);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerSchedulerTest, NegativeAndZeroDelaysFireAtTheNextStepNeverInsideTheCall) {
  auto h = TimerHandle::Create(nullptr), chained = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(h, -3.0f, [&] {
    fired.push_back("now");
    // Scheduled from a callback with no delay: waits for the next step.
    TimerScheduler::Schedule(chained, 0.0f, Note("chained"));
  });
  EXPECT_TRUE(fired.empty());
  player.Step(0.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
  EXPECT_TRUE(chained->IsPending());
  player.Step(0.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"now", "chained"}));

  // A callback re-scheduling its own handle.
  int count = 0;
  std::function<void()> again = [&] {
    // The scheduler disarms the handle before it runs the call, so the callback can arm it again.
    // The third run schedules nothing, which leaves the count at 3 with frames to spare.
    if (++count < 3) TimerScheduler::Schedule(h, 0.1f, again);
  };
  TimerScheduler::Schedule(h, 0.1f, again);
  player.StepFrames(5, 0.1);
  EXPECT_EQ(count, 3);
}

TEST_F(TimerSchedulerTest, StopsWithScaledTime) {
  auto h = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(h, 0.5f, Note("due"));
  Time::SetTimeScale(0.0f);
  player.StepFrames(10, 0.1);
  EXPECT_TRUE(fired.empty());
  Time::SetTimeScale(2.0f);
  // Three frames of 0.1 s at double speed make 0.6 s of game time, enough for the 0.5 s delay; the
  // ten frames at scale 0 added nothing.
  player.StepFrames(3, 0.1);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerSchedulerTest, ADestroyedOwnersEventsAreDropped) {
  SceneObject* unit = SceneObject::Create("unit");
  auto owned = TimerHandle::Create(unit), free = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(owned, 0.1f, Note("owned"));
  TimerScheduler::Schedule(free, 0.1f, Note("free"));
  Object::Destroy(unit);
  player.Step(0.0);  // destruction happens at the end of the frame
  // The scheduler's IsPending also asks whether the owner is alive. The handle's own flag stays
  // set until its entry falls due and is dropped.
  EXPECT_FALSE(TimerScheduler::IsPending(owned));
  player.Step(0.2);
  EXPECT_EQ(fired, (std::vector<std::string>{"free"}));
}

TEST_F(TimerSchedulerTest, AThrowingCallbackIsLoggedAndTheRestRun) {
  auto a = TimerHandle::Create(nullptr), b = TimerHandle::Create(nullptr);
  TimerScheduler::Schedule(a, 0.0f, [] { throw std::runtime_error("boom"); });
  TimerScheduler::Schedule(b, 0.0f, Note("b"));
  TimerScheduler::Schedule(nullptr, 0.0f, Note("x"));
  // Refused before the handle is disarmed, so b keeps the event scheduled above and still fires.
  TimerScheduler::Schedule(b, 0.0f, nullptr);
  player.Step(0.0);
  EXPECT_TRUE(WasLogged(LogType::Exception, "boom"));
  EXPECT_TRUE(WasLogged(LogType::Error, "no handle or no call"));
  EXPECT_EQ(fired, (std::vector<std::string>{"b"}));
}

TEST_F(TimerSchedulerTest, ManyReschedulesKeepTheQueueSmall) {
  auto h = TimerHandle::Create(nullptr);
  // Each call makes the previous entry stale. At 65 entries with one pending, the sweep removes
  // the 64 stale ones. The last delay is 1 + 9999 % 7 = 4 s, inside the step below.
  for (int i = 0; i < 10000; ++i) TimerScheduler::Schedule(h, 1.0f + static_cast<float>(i % 7), Note("x"));
  EXPECT_EQ(TimerScheduler::PendingCount(), 1u);
  player.Step(10.0);
  EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
}  // namespace engine
