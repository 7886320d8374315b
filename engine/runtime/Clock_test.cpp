/*
 * Checks manual stepping, rounding, time-zone offsets and the stopwatch against exact values,
 * which manual mode makes possible. The clock is shared by the whole process, so each test ends by
 * resetting it. The time-zone test also changes the TZ variable and has to put that back itself.
 */
#include "engine/runtime/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace engine {
namespace {

TEST(ClockTest, ManualModeStepsMonotonicAndUtcTogether) {
  Clock::SetManual(true);
  int64_t mono = Clock::MonotonicNs();
  int64_t utc = Clock::UtcTicks();
  Clock::AdvanceSeconds(1.5);
  EXPECT_EQ(Clock::MonotonicNs() - mono, 1'500'000'000);
  // 1.5 s is 15'000'000 ticks of 100 ns.
  EXPECT_EQ(Clock::UtcTicks() - utc, 15'000'000);
  Clock::SetLocalOffsetMinutes(480);
  EXPECT_EQ(Clock::LocalTicks() - Clock::UtcTicks(), 480LL * 60 * Clock::kTicksPerSecond);
  Clock::SetUtcTicks(Clock::kUnixEpochTicks);
  EXPECT_EQ(Clock::UtcEpochMs(), 0);
  Clock::ResetForTests();
  EXPECT_FALSE(Clock::IsManual());
}

TEST(ClockTest, AdvanceSecondsRoundsToTheNearestNanosecond) {
  Clock::SetManual(true);
  for (double seconds : {2.01, 0.1, 0.3, 1e-9, 86400.001}) {
    SCOPED_TRACE(seconds);
    const int64_t before = Clock::MonotonicNs();
    Clock::AdvanceSeconds(seconds);
    // Adding a half and truncating rounds to nearest for positive values, without using the
    // llround under test.
    EXPECT_EQ(Clock::MonotonicNs() - before, static_cast<int64_t>(seconds * 1e9 + 0.5));
  }
  const int64_t before = Clock::MonotonicNs();
  Clock::AdvanceSeconds(2.01);
  EXPECT_EQ(Clock::MonotonicNs() - before, 2'010'000'000);
  Clock::ResetForTests();
}

TEST(ClockTest, LocalOffsetIsTheOneInForceAtTheInstant) {
  const char* old = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  // localtime_r need not look at TZ again by itself, so each change is followed by tzset.
  tzset();
  constexpr int64_t kJuly2024 = Clock::kUnixEpochTicks + 1720000000LL * Clock::kTicksPerSecond;
  constexpr int64_t kJanuary2024 = Clock::kUnixEpochTicks + 1705000000LL * Clock::kTicksPerSecond;
  EXPECT_EQ(Clock::LocalOffsetMinutesAt(kJuly2024), 120);
  EXPECT_EQ(Clock::LocalOffsetMinutesAt(kJanuary2024), 60);
  setenv("TZ", "Asia/Singapore", 1);
  tzset();
  // Singapore was 7 h 30 min ahead of UTC in 1970, and 8 h in 2024.
  EXPECT_EQ(Clock::LocalOffsetMinutesAt(Clock::kUnixEpochTicks), 450);
  EXPECT_EQ(Clock::LocalOffsetMinutesAt(kJuly2024), 480);
  Clock::SetLocalOffsetMinutes(-300);  // an override holds at every instant
  EXPECT_EQ(Clock::LocalOffsetMinutesAt(Clock::kUnixEpochTicks), -300);
  Clock::ResetForTests();
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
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
  // 25 ms before the stop plus 5 ms after it; the 10 ms in between do not count.
  EXPECT_EQ(w.ElapsedTicks(), 30'000'000);
  w.Restart();
  EXPECT_EQ(w.ElapsedTicks(), 0);
  Clock::ResetForTests();
}

}  // namespace
}  // namespace engine
