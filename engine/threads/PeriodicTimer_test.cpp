#include "engine/threads/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/threads/ThreadId.h"

namespace engine {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// Records the engine time each tick saw, and lets the test wait for a number of ticks.
struct TickLog {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int64_t> at;
  int32_t threadId = 0;

  void Tick() {
    std::lock_guard lock(m);
    at.push_back(Clock::MonotonicNs());
    threadId = CurrentThreadId();
    cv.notify_all();
  }
  // The guard only turns a hang into a failure; nothing waits on it in a passing run.
  size_t WaitFor(size_t n) {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return at.size() >= n; });
    return at.size();
  }
};

class PeriodicTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetManual(true); }
  void TearDown() override { Clock::ResetForTests(); }
};

TEST_F(PeriodicTimerTest, TicksOnAWorkerOncePerPeriodPassed) {
  TickLog log;
  PeriodicTimer timer("heart-beat", [&] { log.Tick(); });
  EXPECT_FALSE(timer.IsRunning());
  const int64_t t0 = Clock::MonotonicNs();
  timer.Start(10 * kSecond);
  EXPECT_TRUE(timer.IsRunning());
  Clock::AdvanceSeconds(10);
  ASSERT_EQ(log.WaitFor(1), 1u);
  EXPECT_NE(log.threadId, CurrentThreadId());
  // One long step past two more due times gives both ticks.
  Clock::AdvanceSeconds(25);
  ASSERT_EQ(log.WaitFor(3), 3u);
  EXPECT_EQ(log.at[0], t0 + 10 * kSecond);
  EXPECT_EQ(log.at[1], t0 + 35 * kSecond);
  // The next is due at 40 s: 5 s more brings it, and only it.
  Clock::AdvanceSeconds(5);
  ASSERT_GE(log.WaitFor(4), 4u);
  Clock::AwaitIdleWaiters(1);  // the worker has run all it had due and waits again
  std::lock_guard lock(log.m);
  EXPECT_EQ(log.at, (std::vector<int64_t>{t0 + 10 * kSecond, t0 + 35 * kSecond, t0 + 35 * kSecond, t0 + 40 * kSecond}));
}

TEST_F(PeriodicTimerTest, ChangePeriodRestartsTheCountdownFromNow) {
  TickLog log;
  PeriodicTimer timer("change", [&] { log.Tick(); });
  timer.Start(20 * kSecond);
  Clock::AdvanceSeconds(15);
  timer.ChangePeriod(4 * kSecond);
  EXPECT_EQ(timer.PeriodNs(), 4 * kSecond);
  const int64_t changedAt = Clock::MonotonicNs();
  Clock::AdvanceSeconds(4);
  ASSERT_EQ(log.WaitFor(1), 1u);
  EXPECT_EQ(log.at[0], changedAt + 4 * kSecond);
}

TEST_F(PeriodicTimerTest, StoppedTimerStaysQuietUntilStartedAgain) {
  TickLog log;
  PeriodicTimer timer("stop", [&] { log.Tick(); });
  timer.Start(2 * kSecond, 10 * kSecond);
  Clock::AdvanceSeconds(2);
  ASSERT_EQ(log.WaitFor(1), 1u);
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  Clock::AdvanceSeconds(100);
  // Ticks run one after another on the timer's thread, so a stray tick from the
  // stopped schedule would come before the tick of the new one.
  timer.Start(1 * kSecond);
  Clock::AdvanceSeconds(1);
  ASSERT_EQ(log.WaitFor(2), 2u);
  timer.Stop();
  {
    std::lock_guard lock(log.m);
    EXPECT_EQ(log.at.size(), 2u);
  }
  EXPECT_THROW(timer.Start(0), ArgumentError);
  EXPECT_THROW(timer.ChangePeriod(-1), ArgumentError);
}

}  // namespace
}  // namespace engine
