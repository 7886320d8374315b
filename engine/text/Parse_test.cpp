/*
 * Tables of input text, expected success and expected value exercise the lenient parsers, mostly
 * at their edges. Output variables in the table tests start with a value no row expects, which
 * proves that a failed parse writes 0 rather than leaving the variable alone. The throwing forms
 * and the ones that fall back to 0 are checked beside the Try forms they call.
 */
#include "engine/text/Parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/text/TextError.h"

namespace engine::text {
namespace {

// The limit rows come in pairs: the last value that fits and the first that does not, on both
// sides of zero.
TEST(ParseTest, LenientInt32) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"42", true, 42},
      {" -17 ", true, -17},
      {"+5", true, 5},
      {"\t7\r\n", true, 7},
      {"007", true, 7},
      {"-0", true, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"1 2", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"12a", false, 0},
      {"\xD9\xA1", false, 0},  // a non-ASCII digit
  };
  for (const auto& c : cases) {
    int32_t v = 123;
    EXPECT_EQ(TryParseInt32(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    // ToInt32 turns failure into 0, which is also the value column of each failing row, so one
    // column serves both checks.
    EXPECT_EQ(ToInt32(c.text), c.value);
  }
  EXPECT_THROW(ParseInt32("abc"), ParseError);
  EXPECT_EQ(ParseInt32(" 12 "), 12);
}

// The same limit pairs for the other widths. For unsigned types a minus sign is legal only in
// front of zero, so "-0" passes and "-1" fails.
TEST(ParseTest, OtherIntegerWidths) {
  int64_t l;
  EXPECT_TRUE(TryParseInt64("9223372036854775807", l));
  EXPECT_EQ(l, INT64_MAX);
  EXPECT_TRUE(TryParseInt64(" -9223372036854775808", l));
  EXPECT_EQ(l, INT64_MIN);
  EXPECT_FALSE(TryParseInt64("9223372036854775808", l));
  EXPECT_THROW(ParseInt64("1.5"), ParseError);

  uint32_t u;
  EXPECT_TRUE(TryParseUInt32("4294967295", u));
  EXPECT_EQ(u, UINT32_MAX);
  EXPECT_FALSE(TryParseUInt32("4294967296", u));
  EXPECT_FALSE(TryParseUInt32("-1", u));
  EXPECT_TRUE(TryParseUInt32("-0", u));
  EXPECT_EQ(u, 0u);
  uint64_t ul;
  EXPECT_TRUE(TryParseUInt64("18446744073709551615", ul));
  EXPECT_EQ(ul, UINT64_MAX);
  EXPECT_FALSE(TryParseUInt64("18446744073709551616", ul));
}

// Out-of-range text succeeds with infinity or zero, while malformed text fails. "0x1p3" and "inf"
// are rows because they are refused although they look like numbers to other parsers.
TEST(ParseTest, InvariantFloatingPoint) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},
      {" -2.5e3 ", true, -2500},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"+.5e-1", true, 0.05},
      {"1E+2", true, 100},
      {"0.1", true, 0.1},
      {"Infinity", true, inf},
      {"-infinity", true, -inf},
      {"1e400", true, inf},
      {"-1e400", true, -inf},
      {"1e-400", true, 0},
      {"1e5000000000", true, inf},
      {"0.000e99999", true, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1,5", false, 0},
      {"0x1p3", false, 0},
      {"inf", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"1.5f", false, 0},
      {"--1", false, 0},
  };
  for (const auto& c : cases) {
    double v = 9;
    EXPECT_EQ(TryParseDouble(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
  // NaN equals nothing, itself included, so it cannot be a table row and needs isnan.
  double nan = 0;
  EXPECT_TRUE(TryParseDouble(" NaN ", nan));
  EXPECT_TRUE(std::isnan(nan));
  // -0 == 0 holds, so only signbit shows that a negative value too small for a double keeps its
  // sign.
  double negZero = 1;
  EXPECT_TRUE(TryParseDouble("-1e-400", negZero));
  EXPECT_TRUE(std::signbit(negZero));

  float f;
  EXPECT_TRUE(TryParseFloat("0.1", f));
  EXPECT_EQ(f, 0.1f);
  // 1e39 fits a double but not a float, which shows that the range is that of the target type and
  // not of a double narrowed later.
  EXPECT_TRUE(TryParseFloat("1e39", f));
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(TryParseFloat("3.4028234e38", f));
  EXPECT_EQ(f, std::numeric_limits<float>::max());
  EXPECT_EQ(ToFloat("bad"), 0.0f);
  EXPECT_THROW(ParseFloat("x"), ParseError);
  EXPECT_EQ(ParseDouble(" 2 "), 2.0);
}

// "100000000" has nine digits and needs 33 bits, so it fails, while "FFFFFFFF" is the largest
// value accepted.
TEST(ParseTest, HexDigits) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"FF", true, 255},   {" 0a ", true, 10},          {"7f", true, 127},    {"FFFFFFFF", true, UINT32_MAX},
      {"G1", false, 0},    {"", false, 0},              {"-1", false, 0},     {"0x1F", false, 0},
      {"1 F", false, 0},   {"100000000", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t v = 9;
    EXPECT_EQ(TryParseHex(c.text, v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace engine::text
