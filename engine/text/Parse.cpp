/*
 * Numbers are read from text by checking the shape by hand and reporting failure through a bool,
 * with the throwing forms layered on top. Integers go through one digit loop that yields a sign
 * and a 64-bit magnitude, which a template then fits to the target type. Floating-point text is
 * validated first, and std::from_chars is called just for the final conversion of a non-zero
 * value. Each Try function clears its output before parsing, so a failed call leaves 0 there.
 */
#include "engine/text/Parse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/text/TextError.h"

namespace engine::text {
namespace {

// This works on single bytes, so a UTF-8 no-break space is not trimmed here, unlike in Trim of
// StringUtil.
bool IsNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimNumberSpace(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsNumberSpace(s[b])) ++b;
  while (e > b && IsNumberSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Magnitude of an optionally signed decimal integer, up to the limit of its sign.
bool ParseMagnitude(std::string_view s, uint64_t limitPositive, uint64_t limitNegative, bool& negative,
                    uint64_t& magnitude) {
  s = TrimNumberSpace(s);
  negative = false;
  std::size_t i = 0;
  // One sign at most is consumed; in "+-1" the minus then reaches the digit test and fails.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Catches empty text and a sign without digits.
  if (i >= s.size()) return false;
  uint64_t limit = negative ? limitNegative : limitPositive;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return false;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so v * 10 + d never wraps. With limit 2147483647, v = 214748364
    // accepts a last digit up to 7 and refuses 8. With limit 0, just zeros pass.
    if (v > limit / 10 || (v == limit / 10 && d > limit % 10)) return false;
    v = v * 10 + d;
  }
  magnitude = v;
  return true;
}

// The negative limit is one larger than the positive one for signed types, so the minimum value
// parses too.
template <typename T>
bool TryParseInteger(std::string_view s, T& out) {
  out = 0;
  bool negative;
  uint64_t m;
  constexpr uint64_t maxPos = static_cast<uint64_t>(std::numeric_limits<T>::max());
  // for unsigned targets "-0" is zero and any other negative fails
  constexpr uint64_t maxNeg = std::is_signed_v<T> ? maxPos + 1 : 0;
  if (!ParseMagnitude(s, maxPos, maxNeg, negative, m)) return false;
  // The negation is done in unsigned arithmetic because the minimum has no positive counterpart.
  // For int32_t, "-2147483648" gives m = 2^31, and the low 32 bits of 0 - m are INT32_MIN.
  out = negative ? static_cast<T>(uint64_t{0} - m) : static_cast<T>(m);
  return true;
}

// Lowers the letters of `a` alone, so `b` must already be lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

template <typename T>
bool TryParseFloating(std::string_view s, T& out) {
  out = 0;
  s = TrimNumberSpace(s);
  bool negative = false;
  std::size_t i = 0;
  // The sign is removed here because from_chars refuses a leading '+'; it is applied again at the
  // end, which also lets results of zero keep their minus.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string_view body = s.substr(i);
  if (EqualsNoCase(body, "infinity")) {
    out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return true;
  }
  // A sign in front of "nan" is accepted and has no effect.
  if (EqualsNoCase(body, "nan")) {
    out = std::numeric_limits<T>::quiet_NaN();
    return true;
  }
  // Check the shape ourselves: from_chars would also take "inf", hex and so on.
  std::size_t j = 0;
  int intDigits = 0, fracDigits = 0;
  bool seenNonZero = false;
  // Counted from the first digit with the point ignored: in "0.001" it is 3, with intDigits 1.
  int firstNonZero = 0;  // decimal position of the first significant digit, for range errors
  while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
    if (body[j] != '0' && !seenNonZero) {
      seenNonZero = true;
      firstNonZero = intDigits;
    }
    ++intDigits;
    ++j;
  }
  if (j < body.size() && body[j] == '.') {
    ++j;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
      if (body[j] != '0' && !seenNonZero) {
        seenNonZero = true;
        firstNonZero = intDigits + fracDigits;
      }
      ++fracDigits;
      ++j;
    }
  }
  // At least one digit is required on either side of the point, so ".5" and "5." pass and "."
  // fails.
  if (intDigits + fracDigits == 0) return false;
  long long exponent = 0;
  if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
    std::size_t k = j + 1;
    bool expNeg = false;
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) expNeg = body[k++] == '-';
    if (k >= body.size() || body[k] < '0' || body[k] > '9') return false;
    for (; k < body.size() && body[k] >= '0' && body[k] <= '9'; ++k) {
      // Growth stops once nine digits are held, so the exponent cannot overflow, while the loop
      // still consumes the remaining digits. "1e5000000000" ends with 500000000, which is far out
      // of range anyway.
      if (exponent < 100'000'000) exponent = exponent * 10 + (body[k] - '0');
    }
    if (expNeg) exponent = -exponent;
    j = k;
  }
  if (j != body.size()) return false;
  T v{};
  // Zero is settled without from_chars, so a huge exponent as in "0.000e99999" cannot matter and
  // "-0" keeps its sign.
  if (!seenNonZero) {
    out = negative ? -T(0) : T(0);
    return true;
  }
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // magnitude is about 10^(intDigits - firstNonZero + exponent)
    long long magnitude = static_cast<long long>(intDigits) - firstNonZero + exponent;
    // from_chars reports the same error for too large and too small, so the estimate decides.
    // "1e400" gives 1 - 0 + 400 = 401 and infinity; "1e-400" gives -399 and zero.
    v = magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0);
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

// `v` is read only after tryParse succeeded. The message quotes the whole input.
template <typename T>
T ParseOrThrow(std::string_view s, bool (*tryParse)(std::string_view, T&), const char* what) {
  T v;
  if (!tryParse(s, v)) {
    throw ParseError(std::string("Input string was not in a correct format for ") + what + ": \"" + std::string(s) +
                     "\"");
  }
  return v;
}

}  // namespace

// The type of `out` selects the template instance, and with it the limits.
bool TryParseInt32(std::string_view s, int32_t& out) { return TryParseInteger(s, out); }
bool TryParseInt64(std::string_view s, int64_t& out) { return TryParseInteger(s, out); }
bool TryParseUInt32(std::string_view s, uint32_t& out) { return TryParseInteger(s, out); }
bool TryParseUInt64(std::string_view s, uint64_t& out) { return TryParseInteger(s, out); }
bool TryParseDouble(std::string_view s, double& out) { return TryParseFloating(s, out); }
bool TryParseFloat(std::string_view s, float& out) { return TryParseFloating(s, out); }

bool TryParseHex(std::string_view s, uint32_t& out) {
  out = 0;
  s = TrimNumberSpace(s);
  if (s.empty()) return false;
  uint32_t v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // A value above 0x0FFFFFFF already uses its top four bits, which the shift would push out.
    // Leading zeros never trigger this, so the number of digits itself is not limited.
    if (v > 0x0FFFFFFFu) return false;
    v = (v << 4) | d;
  }
  out = v;
  return true;
}

int32_t ParseInt32(std::string_view s) { return ParseOrThrow<int32_t>(s, TryParseInt32, "a 32-bit integer"); }
int64_t ParseInt64(std::string_view s) { return ParseOrThrow<int64_t>(s, TryParseInt64, "a 64-bit integer"); }
double ParseDouble(std::string_view s) { return ParseOrThrow<double>(s, TryParseDouble, "a number"); }
float ParseFloat(std::string_view s) { return ParseOrThrow<float>(s, TryParseFloat, "a number"); }

}  // namespace engine::text
