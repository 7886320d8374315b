#pragma once
// Lenient, culture-invariant parsing of numbers from text.
//   integers: [white space][+|-]digits[white space]; overflow fails
//   floats:   [white space][+|-]digits[.digits][(e|E)[+|-]digits][white space],
//             or "Infinity"/"NaN" in any letter case; '.' is the decimal point;
//             too large a value reads as infinity, too small as zero
//   hex:      [white space]hexdigits[white space], no sign or "0x"
// White space here is space and tab to carriage return. The Try forms leave
// `out` at 0 on failure; the Parse forms throw ParseError.
#include <cstdint>
#include <string_view>

namespace engine::text {

bool TryParseInt32(std::string_view s, int32_t& out);
bool TryParseInt64(std::string_view s, int64_t& out);
bool TryParseUInt32(std::string_view s, uint32_t& out);
bool TryParseUInt64(std::string_view s, uint64_t& out);
bool TryParseDouble(std::string_view s, double& out);
bool TryParseFloat(std::string_view s, float& out);
bool TryParseHex(std::string_view s, uint32_t& out);

int32_t ParseInt32(std::string_view s);
int64_t ParseInt64(std::string_view s);
double ParseDouble(std::string_view s);
float ParseFloat(std::string_view s);

// Parse or give 0.
inline int32_t ToInt32(std::string_view s) {
  int32_t v;
  return TryParseInt32(s, v) ? v : 0;
}
inline float ToFloat(std::string_view s) {
  float v;
  return TryParseFloat(s, v) ? v : 0.0f;
}

}  // namespace engine::text
