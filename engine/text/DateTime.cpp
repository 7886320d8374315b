/*
 * Converts between tick counts and calendar fields, and writes ticks as text by a pattern. Both
 * conversions count years from March in eras of 400 years, so the leap day falls at the end of a
 * year and month lengths follow one formula. FormatDateTime first splits the ticks into DateParts,
 * swaps a one-letter pattern for its full form, then walks the pattern run by run. Out-of-range
 * values and bad patterns leave by exception.
 */
#include "engine/text/DateTime.h"

#include <array>

#include "engine/text/TextError.h"

namespace engine::text {
namespace {

// Days from 0001-01-01 to 1970-01-01; it moves day counts between the tick epoch and the Unix
// epoch that the era formulas are written for.
constexpr int64_t kDaysTo1970 = 719'162;

constexpr std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// An empty result means the letter is unknown. The views point at string literals, so the caller
// can keep one in place of its own pattern.
std::string_view StandardPattern(char c) {
  switch (c) {
    case 'd': return "MM/dd/yyyy";
    case 'D': return "dddd, dd MMMM yyyy";
    case 'f': return "dddd, dd MMMM yyyy HH:mm";
    case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g': return "MM/dd/yyyy HH:mm";
    case 'G': return "MM/dd/yyyy HH:mm:ss";
    case 'm': case 'M': return "MMMM dd";
    case 'o': case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
    case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't': return "HH:mm";
    case 'T': return "HH:mm:ss";
    case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'y': case 'Y': return "yyyy MMMM";
    default: return {};
  }
}

// The width is a minimum: 5 with width 2 gives "05", while 2024 with width 3 stays "2024".
void AppendPadded(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

std::size_t RepeatCount(std::string_view p, std::size_t pos) {
  std::size_t n = 1;
  while (pos + n < p.size() && p[pos + n] == p[pos]) ++n;
  return n;
}

[[noreturn]] void BadPattern(std::string_view pattern, const char* what) {
  throw FormatError(std::string("Invalid date-time pattern (") + what + "): \"" + std::string(pattern) + "\"");
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 gives 0 instead of reading past the table.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateParts DateFromTicks(int64_t ticks) {
  if (ticks < 0 || ticks > kMaxTicks) {
    throw RangeError("Ticks " + std::to_string(ticks) + " lie outside the years 1 to 9999");
  }
  DateParts d;
  int64_t days = ticks / kTicksPerDay;
  int64_t inDay = ticks % kTicksPerDay;
  // civil date from a day count since 1970-01-01 (era-based, exact for all years)
  int64_t z = days - kDaysTo1970 + 719'468;
  // z counts days from 0000-03-01, and an era is 146,097 days, the exact length of 400 Gregorian
  // years.
  int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  int64_t doe = z - era * 146'097;
  // The divisions take out the leap days gathered so far, so that dividing by 365 gives the year
  // of the era, 0 to 399, even on the last day of a leap year.
  int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, five months in a row have 153 days, which this inverts. For 5 March doy is 4,
  // so mp is 0, the day is 4 - 0 + 1 = 5 and the month 0 + 3 = 3.
  int64_t mp = (5 * doy + 2) / 153;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February are months 10 and 11 of the March-based year, so they belong to the next
  // calendar year.
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  d.hour = static_cast<int>(inDay / (3600 * kTicksPerSecond));
  d.minute = static_cast<int>(inDay / (60 * kTicksPerSecond) % 60);
  d.second = static_cast<int>(inDay / kTicksPerSecond % 60);
  d.fraction = static_cast<int>(inDay % kTicksPerSecond);
  d.millisecond = d.fraction / static_cast<int>(kTicksPerMillisecond);
  d.dayOfWeek = static_cast<int>((days + 1) % 7);  // 0001-01-01 was a Monday
  d.dayOfYear = d.day;
  for (int m = 1; m < d.month; ++m) d.dayOfYear += DaysInMonth(d.year, m);
  return d;
}

int64_t TicksFromDate(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    throw RangeError("Not a valid date-time: " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                     std::to_string(day) + " " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                     std::to_string(second) + "." + std::to_string(millisecond));
  }
  // The reverse of DateFromTicks. For 0001-01-01 y is 0, mp is 10 and doy is 306, so days is 306 -
  // 719,468 + 719,162 = 0.
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = y / 400;  // y >= 0 here
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146'097 + doe - 719'468 + kDaysTo1970;
  return days * kTicksPerDay + ((hour * 60LL + minute) * 60 + second) * kTicksPerSecond +
         millisecond * kTicksPerMillisecond;
}

std::string FormatDateTime(int64_t ticks, std::string_view pattern) {
  // The ticks are checked before the pattern, so a bad value throws RangeError even if the pattern
  // is bad too.
  const DateParts d = DateFromTicks(ticks);
  if (pattern.empty()) pattern = "G";
  if (pattern.size() == 1) {
    std::string_view standard = StandardPattern(pattern[0]);
    if (standard.empty()) BadPattern(pattern, "unknown standard pattern");
    pattern = standard;
  }
  std::string out;
  out.reserve(pattern.size() + 8);
  for (std::size_t pos = 0; pos < pattern.size();) {
    char c = pattern[pos];
    std::size_t n = RepeatCount(pattern, pos);
    switch (c) {
      case 'y':
        // One or two letters give the year within its century, 2024 as "24"; longer runs give the
        // whole year with the run as minimum width.
        if (n <= 2) AppendPadded(out, d.year % 100, static_cast<int>(n));
        else AppendPadded(out, d.year, static_cast<int>(n));
        break;
      case 'M':
        if (n <= 2) AppendPadded(out, d.month, static_cast<int>(n));
        else if (n == 3) out.append(kMonthNames[static_cast<std::size_t>(d.month - 1)], 3);
        else out += kMonthNames[static_cast<std::size_t>(d.month - 1)];
        break;
      case 'd':
        if (n <= 2) AppendPadded(out, d.day, static_cast<int>(n));
        else if (n == 3) out.append(kDayNames[static_cast<std::size_t>(d.dayOfWeek)], 3);
        else out += kDayNames[static_cast<std::size_t>(d.dayOfWeek)];
        break;
      case 'H': AppendPadded(out, d.hour, n >= 2 ? 2 : 1); break;
      // Hours 0 and 12 both read as 12 on the half-day clock.
      case 'h': AppendPadded(out, d.hour % 12 == 0 ? 12 : d.hour % 12, n >= 2 ? 2 : 1); break;
      case 'm': AppendPadded(out, d.minute, n >= 2 ? 2 : 1); break;
      case 's': AppendPadded(out, d.second, n >= 2 ? 2 : 1); break;
      case 't': {
        const char* ampm = d.hour < 12 ? "AM" : "PM";
        out.append(ampm, n >= 2 ? 2 : 1);
        break;
      }
      case 'f': case 'F': {
        if (n > 7) BadPattern(pattern, "more than seven fraction digits");
        int64_t frac = d.fraction;
        // The fraction holds seven digits, so "fff" divides four times: 2507319 becomes 250.
        for (std::size_t k = n; k < 7; ++k) frac /= 10;  // truncated, not rounded
        std::string digits;
        // The padding keeps leading zeros that matter: 50000 ticks under "ffff" come to 5 * 10 =
        // 50 and must read "0050".
        AppendPadded(digits, frac, static_cast<int>(n));
        if (c == 'F') {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          // With no digits left, the point just written goes too, so "ss.FFF" on a whole second
          // gives "00" and not "00.".
          if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += digits;
        break;
      }
      case 'z': case 'K': BadPattern(pattern, "time-zone specifiers are not supported");
      case '\'': case '"': {
        // Text up to the next quote of the same kind is copied as it stands, backslashes and the
        // other quote included. The continue skips the step by n, since pos is already past the
        // closing quote.
        std::size_t end = pattern.find(c, pos + 1);
        if (end == std::string_view::npos) BadPattern(pattern, "unterminated quote");
        out.append(pattern, pos + 1, end - pos - 1);
        pos = end + 1;
        continue;
      }
      case '\\':
        if (pos + 1 >= pattern.size()) BadPattern(pattern, "nothing after '\\'");
        out.push_back(pattern[pos + 1]);
        pos += 2;
        continue;
      case '%':
        // "%d": a lone specifier that would otherwise read as a standard pattern
        if (pos + 1 >= pattern.size() || pattern[pos + 1] == '%') BadPattern(pattern, "bad '%'");
        // Only the sign is skipped; the next round reads the specifier. "%d" is two characters
        // long and so was not taken for the standard pattern "d".
        ++pos;
        continue;
      default:
        out.push_back(c);
        pos += 1;
        continue;
    }
    pos += n;
  }
  return out;
}

}  // namespace engine::text
