#pragma once
// Numbers as text, invariant culture, with the format strings the scripts'
// runtime knows: standard formats ("G", "R", "F2", "N0", "D5", "X8", "E3",
// "P1") and custom formats ("0.##", "#,##0.00", "00", "0.0E+00", sections
// separated by ';', quoted literals, '%').
//
// Default text of a double or float is the shortest text that reads back to
// the same value ("24", "1.5", "0.1", "1E+20", "1E-05"); doubles switch to
// exponent form beyond 15 integer digits, floats beyond 7. Fixed-point and
// exponent formats use the exact binary value. NaN and infinities print as
// "NaN", "Infinity" and "-Infinity"; -0 keeps its sign.
//
// An invalid standard format (for example "D2" for a double, "Q") or a
// precision above 9999 throws FormatError.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::text {

// `bits` is the width of the integer type the value came from (8, 16, 32 or
// 64); hexadecimal formats print negative values in that width ("X" of an
// int32 -1 is "FFFFFFFF").
std::string FormatInt64(int64_t value, std::string_view format = {}, int bits = 64);
std::string FormatUInt64(uint64_t value, std::string_view format = {}, int bits = 64);
std::string FormatDouble(double value, std::string_view format = {});
std::string FormatFloat(float value, std::string_view format = {});

// Shortest round-trip text.
inline std::string ToString(double value) { return FormatDouble(value); }
inline std::string ToString(float value) { return FormatFloat(value); }

}  // namespace engine::text
