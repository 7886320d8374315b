/*
 * Checks the semaphore's count limits, its blocking wait and its timed waits. The first two groups
 * need one thread. The blocking and timed tests add waiter threads and are written to pass
 * whichever side runs first. The timed test steps a manual clock, so no real seconds go by, and
 * resets it at the end.
 */
#include "engine/threads/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"

namespace engine {
namespace {

TEST(SemaphoreTest, RejectsCountsOutOfRange) {
  struct Case {
    int32_t initial, maximum;
  };
  for (Case c : {Case{-1, 4}, Case{5, 4}, Case{0, 0}, Case{0, -3}}) {
    EXPECT_THROW(Semaphore(c.initial, c.maximum), ArgumentError) << c.initial << "/" << c.maximum;
  }
  Semaphore s(0, 1);
  EXPECT_THROW(s.Release(0), ArgumentError);
}

TEST(SemaphoreTest, ReleaseBeyondMaximumThrowsAndKeepsTheCount) {
  Semaphore s(0, 1024);
  EXPECT_EQ(s.Release(), 0);
  EXPECT_EQ(s.Release(1000), 1);
  EXPECT_EQ(s.CurrentCount(), 1001);
  // 1001 + 24 would be 1025, one above the maximum; the release of 23 below lands exactly on it.
  EXPECT_THROW(s.Release(24), SemaphoreFullError);
  EXPECT_EQ(s.CurrentCount(), 1001);
  EXPECT_EQ(s.Release(23), 1001);
  EXPECT_EQ(s.CurrentCount(), 1024);
  EXPECT_THROW(s.Release(), SemaphoreFullError);
  // A check that added the two numbers first would overflow here.
  EXPECT_THROW(s.Release(INT32_MAX), SemaphoreFullError);
  EXPECT_TRUE(s.TryWait());
  EXPECT_EQ(s.CurrentCount(), 1023);
}

TEST(SemaphoreTest, WaitBlocksUntilAnotherThreadReleases) {
  Semaphore s(0, 2);
  EXPECT_FALSE(s.TryWait());
  std::atomic<int> taken{0};
  std::thread waiter([&] {
    s.Wait();
    taken.fetch_add(1);
    s.Wait();
    taken.fetch_add(1);
  });
  // Both permits may arrive before the waiter's first Wait; they stay counted, so neither is lost.
  s.Release(2);
  waiter.join();
  EXPECT_EQ(taken.load(), 2);
  EXPECT_EQ(s.CurrentCount(), 0);
}

TEST(SemaphoreTest, TimedWaitRunsOnTheEngineClock) {
  Clock::SetManual(true);
  Semaphore s(0, 1);
  // A zero timeout is already due, so this returns even though the manual clock stands still.
  EXPECT_FALSE(s.WaitFor(0));

  // -1 stands for no answer yet, distinct from 0 for timed out and 1 for acquired.
  std::atomic<int> result{-1};
  // Deadlines fixed before the waiters start, so the steps cannot race their start.
  const int64_t deadline = Clock::MonotonicNs() + 3'000'000'000;
  std::thread timesOut([&] { result = s.WaitUntil(deadline) ? 1 : 0; });
  Clock::AdvanceSeconds(1);
  EXPECT_EQ(result.load(), -1);  // two seconds still to go on the stepped clock
  Clock::AdvanceSeconds(2);
  timesOut.join();
  EXPECT_EQ(result.load(), 0);

  std::thread released([&] { result = s.WaitFor(3'000'000'000) ? 1 : 0; });  // nobody steps the clock
  s.Release();
  released.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(s.CurrentCount(), 0);
  Clock::ResetForTests();
}

}  // namespace
}  // namespace engine
