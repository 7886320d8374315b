#include "engine/runtime/Clock.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ClockTest, ManualModeStepsMonotonicAndUtcTogether) {
  Clock::SetManual(true);
  int64_t mono = Clock::MonotonicNs();
  int64_t utc = Clock::UtcTicks();
  Clock::AdvanceSeconds(1.5);
  EXPECT_EQ(Clock::MonotonicNs() - mono, 1'500'000'000);
  EXPECT_EQ(Clock::UtcTicks() - utc, 15'000'000);
  Clock::SetLocalOffsetMinutes(480);
  EXPECT_EQ(Clock::LocalTicks() - Clock::UtcTicks(), 480LL * 60 * Clock::kTicksPerSecond);
  Clock::SetUtcTicks(Clock::kUnixEpochTicks);
  EXPECT_EQ(Clock::UtcEpochMs(), 0);
  Clock::ResetForTests();
  EXPECT_FALSE(Clock::IsManual());
}

TEST(ClockTest, StopwatchMeasuresOnlyWhileRunning) {
  Clock::SetManual(true);
  Stopwatch w = Stopwatch::StartNew();
  Clock::Advance(25'000'000);
  EXPECT_EQ(w.ElapsedMilliseconds(), 25);
  w.Stop();
  Clock::Advance(10'000'000);
  EXPECT_EQ(w.ElapsedMilliseconds(), 25);
  w.Start();
  Clock::Advance(5'000'000);
  EXPECT_EQ(w.ElapsedTicks(), 30'000'000);
  w.Restart();
  EXPECT_EQ(w.ElapsedTicks(), 0);
  Clock::ResetForTests();
}

}  // namespace
}  // namespace engine
