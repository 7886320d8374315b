/*
 * Checks date formatting and the tick conversions, first with tables of patterns, then with single
 * dates and a sweep over the whole range. Most expected texts come from one moment whose fields
 * nearly all differ, so a mixed-up field shows. The sweep relies on both conversions agreeing and
 * on weekdays moving in step with the day count.
 */
#include "engine/text/DateTime.h"

#include <gtest/gtest.h>

#include "engine/runtime/Clock.h"
#include "engine/text/TextError.h"

namespace engine::text {
namespace {

TEST(DateTimeTest, PatternsOfTheLogsAndStamps) {
  // 2024-03-05 07:08:09.2507319, a Tuesday
  const int64_t t = TicksFromDate(2024, 3, 5, 7, 8, 9, 250) + 7319;
  const int64_t evening = TicksFromDate(2024, 3, 5, 19, 0, 0);
  const int64_t midnight = TicksFromDate(2024, 3, 5);
  const struct {
    int64_t ticks;
    const char* pattern;
    const char* expected;
  } cases[] = {
      {t, "yyyy-MM-dd HH:mm:ss.fff", "2024-03-05 07:08:09.250"},
      {t, "yyyy-MM-dd HH:mm:ss.ffffff", "2024-03-05 07:08:09.250731"},
      {t, "yyyyMMdd", "20240305"},
      {t, "yyyy-MM-ddTHH:mm:ss.fffZ", "2024-03-05T07:08:09.250Z"},
      {t, "T", "07:08:09"},
      {t, "s", "2024-03-05T07:08:09"},
      {t, "o", "2024-03-05T07:08:09.2507319"},
      {t, "G", "03/05/2024 07:08:09"},
      {t, "", "03/05/2024 07:08:09"},
      {t, "D", "Tuesday, 05 March 2024"},
      {t, "ddd, MMM d", "Tue, Mar 5"},
      {t, "y yy yyy yyyyy", "24 24 2024 02024"},
      {t, "h:m:s H", "7:8:9 7"},
      {t, "hh:mm tt", "07:08 AM"},
      {evening, "hh:mm tt t", "07:00 PM P"},
      {midnight, "h tt", "12 AM"},
      {t, "'at' HH\\h \"mm\"", "at 07h mm"},
      {t, "%d", "5"},
      {t, "ss.FFFF", "09.2507"},
      {midnight, "ss.FFF", "00"},
      {t, "fffffff", "2507319"},
      {0, "yyyy-MM-dd HH:mm:ss dddd", "0001-01-01 00:00:00 Monday"},
      {kMaxTicks, "yyyy-MM-dd HH:mm:ss.fffffff", "9999-12-31 23:59:59.9999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.ticks, c.pattern), c.expected) << c.pattern;
}

TEST(DateTimeTest, BadPatternsAndRangesThrow) {
  const int64_t t = TicksFromDate(2024, 3, 5);
  // "z", "Q" and "%" are one character long and fail as unknown standard patterns; "HH K" is the
  // entry that reaches the time-zone refusal.
  for (const char* pattern : {"ffffffff", "z", "HH K", "'open", "HH\\", "Q", "%"}) {
    EXPECT_THROW(FormatDateTime(t, pattern), FormatError) << pattern;
  }
  EXPECT_THROW(FormatDateTime(-1, "yyyy"), RangeError);
  EXPECT_THROW(FormatDateTime(kMaxTicks + 1, "yyyy"), RangeError);
  EXPECT_THROW(DateFromTicks(INT64_MIN), RangeError);
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has one,
  // as the last check shows.
  EXPECT_THROW(TicksFromDate(1900, 2, 29), RangeError);
  EXPECT_THROW(TicksFromDate(0, 1, 1), RangeError);
  EXPECT_THROW(TicksFromDate(10000, 1, 1), RangeError);
  EXPECT_THROW(TicksFromDate(2024, 4, 31), RangeError);
  EXPECT_THROW(TicksFromDate(2024, 1, 1, 24), RangeError);
  EXPECT_NO_THROW(TicksFromDate(2000, 2, 29));
}

TEST(DateTimeTest, PartsFromTicks) {
  EXPECT_EQ(TicksFromDate(1970, 1, 1), Clock::kUnixEpochTicks);
  // 999 ms are 9,990,000 ticks, and the extra 1234 make the fraction 9,991,234 without changing
  // the millisecond.
  DateParts d = DateFromTicks(TicksFromDate(2024, 12, 31, 23, 59, 58, 999) + 1234);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.hour, 23);
  EXPECT_EQ(d.minute, 59);
  EXPECT_EQ(d.second, 58);
  EXPECT_EQ(d.millisecond, 999);
  EXPECT_EQ(d.fraction, 9991234);
  EXPECT_EQ(d.dayOfWeek, 2);  // Tuesday
  EXPECT_EQ(d.dayOfYear, 366);
}

TEST(DateTimeTest, EveryFewDaysRoundTripAndWeekdaysAdvance) {
  int64_t previousDays = -1;
  int previousWeekday = 0;
  // A step of 13 days is shorter than any month, so each month is visited, and it shares no factor
  // with 7, so all weekdays come up in turn.
  for (int64_t days = 0; days * kTicksPerDay <= kMaxTicks; days += 13) {
    DateParts d = DateFromTicks(days * kTicksPerDay);
    ASSERT_EQ(TicksFromDate(d.year, d.month, d.day), days * kTicksPerDay);
    // The first round has no earlier weekday to compare with.
    if (previousDays >= 0) {
      ASSERT_EQ(d.dayOfWeek, (previousWeekday + 13) % 7);
    }
    ASSERT_LE(d.day, DaysInMonth(d.year, d.month));
    previousDays = days;
    previousWeekday = d.dayOfWeek;
  }
}

}  // namespace
}  // namespace engine::text
