// Outside text through the text module: UTF-8 decoding, composite and number
// format strings, number parsing and date patterns. Errors must be the
// module's own exceptions; conversions must agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/text/DateTime.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "engine/text/Utf.h"

using namespace engine::text;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view s(reinterpret_cast<const char*>(data), size);

  // The UTF-16 form is the reference for the three checks after it: the length counted on the
  // bytes, the cleaned bytes and a second decoding must all agree with it, so invalid input has to
  // be replaced the same way in each function.
  const std::u16string u = ToUtf16(s);
  if (u.size() != Utf16Length(s)) __builtin_trap();
  const std::string clean = ToUtf8(u);
  if (clean != SanitizeUtf8(s)) __builtin_trap();
  if (ToUtf16(clean) != u) __builtin_trap();
  // The empty test comes first because size() - 1 would wrap around on an empty string.
  if (!u.empty() && Utf16At(s, u.size() - 1) != u.back()) __builtin_trap();
  (void)Utf16Substring(s, size / 3, size / 2);
  (void)Trim(s);
  (void)Split(s, ';', SplitOptions::TrimEntries);

  try {
    (void)Format(s, {1, -2.5, 0.1f, "text", true, uint64_t{18446744073709551615u}});
  } catch (const FormatError&) {
  }
  // substr(0, 64) accepts shorter and empty input, and its cut may fall inside a multi-byte
  // character. An exception of another type is not caught and ends the run.
  try {
    (void)FormatDouble(-1234.5678, s.substr(0, 64));
    (void)FormatFloat(3.25e-7f, s.substr(0, 64));
    (void)FormatInt64(-9876543210, s.substr(0, 64), 32);
  } catch (const FormatError&) {
  }
  try {
    (void)FormatDateTime(638'450'000'000'000'000, s.substr(0, 64));
  } catch (const FormatError&) {
  }

  double d;
  // d == d is false only for NaN, which would never equal its own round trip.
  if (TryParseDouble(s, d) && d == d) {
    double back;
    if (!TryParseDouble(FormatDouble(d), back) || back != d) __builtin_trap();
  }
  int64_t l;
  if (TryParseInt64(s, l) && ParseInt64(FormatInt64(l)) != l) __builtin_trap();
  uint32_t h;
  (void)TryParseHex(s, h);
  return 0;
}
