#pragma once
// Calendar dates from 100-ns ticks counted from 0001-01-01 00:00:00 of the
// proleptic Gregorian calendar (the engine clock's ticks), and date-time
// patterns in the scripts' runtime style, invariant culture:
//   yyyy yy y  MM M MMM MMMM  dd d ddd dddd  HH H hh h  mm m  ss s  tt t
//   f..fffffff (fraction digits)  F..FFFFFFF (same, trailing zeros dropped)
//   'quoted' "quoted" \c literals, %c a single specifier, : and / as is,
//   any other character copied. A one-letter pattern is a standard pattern
//   (d D f F g G m M o O s t T u y Y), e.g. "T" is the long time "HH:mm:ss".
// Ticks outside the years 1 to 9999 throw RangeError; a bad pattern throws
// FormatError.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::text {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 864'000'000'000;
inline constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

struct DateParts {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int fraction = 0;   // ticks within the second, 0 to 9999999
  int dayOfWeek = 1;  // 0 Sunday to 6 Saturday
  int dayOfYear = 1;  // 1 to 366
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

DateParts DateFromTicks(int64_t ticks);
// Throws RangeError for a date or time that does not exist.
int64_t TicksFromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0);

std::string FormatDateTime(int64_t ticks, std::string_view pattern);

}  // namespace engine::text
