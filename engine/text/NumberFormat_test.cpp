/*
 * Tables of value, format string and expected text pin down what the number formatters print, and
 * a random round-trip test covers the default format. Each table test walks its rows and compares
 * whole strings, so digits, sign, grouping and exponent width are all checked at once. Doubles,
 * floats and integers have separate tables because the digit limits and the integer width change
 * the result. The last test feeds formatted text back through the parsers of Parse.h, so a fault
 * on either side can fail it.
 */
#include "engine/text/NumberFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/text/Parse.h"
#include "engine/text/TextError.h"

namespace engine::text {
namespace {

// One row of the double table; an empty format asks for the shortest round-trip text.
struct DoubleCase {
  double value;
  const char* format;
  const char* expected;
};

// Neighbouring rows show where rules meet. 1e14 still prints all its digits while 1e15 switches to
// an exponent, and 0.0001 stays plain while 0.00001 becomes "1E-05". With three sections the zero
// section is also taken when rounding leaves nothing: 0.001 under "0.0" rounds to 0.0, so the text
// is "zero".
TEST(NumberFormatTest, DoublesMatchTheRuntimeFormats) {
  const double inf = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      // shortest round trip, exponent form beyond 15 digits or below 1e-4
      {24.0, "", "24"},
      {1.5, "", "1.5"},
      {0.1, "", "0.1"},
      {1.0 / 3, "", "0.3333333333333333"},
      {1e20, "", "1E+20"},
      {1e15, "", "1E+15"},
      {1e14, "", "100000000000000"},
      {1.2345678901234568e17, "", "1.2345678901234568E+17"},
      {0.0001, "", "0.0001"},
      {0.00001, "", "1E-05"},
      {-1.5e-7, "", "-1.5E-07"},
      {-0.0, "", "-0"},
      {0.0, "", "0"},
      {5e-324, "", "5E-324"},
      {1.7976931348623157e308, "R", "1.7976931348623157E+308"},
      {1e20, "g", "1e+20"},
      {std::nan(""), "", "NaN"},
      {inf, "F2", "Infinity"},
      {-inf, "0.##", "-Infinity"},
      // fixed point, exact binary value
      {123.456, "F2", "123.46"},
      {0.1, "F20", "0.10000000000000000555"},
      {-0.001, "F2", "-0.00"},
      {1e21, "F0", "1000000000000000000000"},
      {3.14159, "f", "3.14"},
      {1234567.891, "N2", "1,234,567.89"},
      {1234567.891, "N0", "1,234,568"},
      {-1234.5, "N1", "-1,234.5"},
      {999.9, "N0", "1,000"},
      {0.125, "P1", "12.5 %"},
      {-0.5, "P0", "-50 %"},
      {1234.5678, "E2", "1.23E+003"},
      {1234.5678, "e", "1.234568e+003"},
      {0.0, "E2", "0.00E+000"},
      {1.5e-10, "E1", "1.5E-010"},
      {12345.6789, "G3", "1.23E+04"},
      {12345.6789, "G10", "12345.6789"},
      {0.000123, "G2", "0.00012"},
      // custom formats round the 15-digit value half up
      {1.5, "0.##", "1.5"},
      {2.0, "0.##", "2"},
      {0.125, "0.##", "0.13"},
      {1.005, "0.##", "1.01"},
      {1.005, "0.00", "1.01"},
      {1.005, "F2", "1.00"},  // standard formats round the exact binary value
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {12.0, "#,##0.00", "12.00"},
      {0.5, "0.0", "0.5"},
      {0.04, "0.0", "0.0"},
      {-0.001, "0.##", "-0"},
      {0.0, "#", ""},
      {0.0, "0.00", "0.00"},
      {1234567.0, "0,,", "1"},
      {0.4567, "0.0%", "45.7%"},
      {12345.0, "0.00E+00", "1.23E+04"},
      {0.00012345, "0.0e0", "1.2e-4"},
      {-1.5, "0.0;(0.0);zero", "(1.5)"},
      {0.0, "0.0;(0.0);zero", "zero"},
      {0.001, "0.0;(0.0);zero", "zero"},
      {2.5, "'#'0.0\\%", "#2.5%"},
      {12.3456, "000.0", "012.3"},
      {98765.4, "#,#", "98,765"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row together
  // with its value and format.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDouble(c.value, c.format), c.expected) << c.value << " with \"" << c.format << "\"";
  }
}

// Floats need their own digit limit: 0.1f widened to double is 0.10000000149011612, which the
// double path would print in full instead of "0.1".
TEST(NumberFormatTest, FloatsUseFloatPrecision) {
  const struct {
    float value;
    const char* format;
    const char* expected;
  } cases[] = {
      {0.1f, "", "0.1"},
      {3.14159274f, "", "3.1415927"},
      {16777216.0f, "", "16777216"},
      {1e7f, "", "1E+07"},
      {1234567.0f, "", "1234567"},
      {1e-5f, "", "1E-05"},
      {59.0f, "", "59"},
      {0.3f, "F2", "0.30"},
      {2.675f, "F2", "2.67"},  // the float below 2.675
      {1.1f, "0.##", "1.1"},
      {123456.789f, "0.00", "123456.80"},  // seven significant digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.value, c.format), c.expected) << c.value << " with \"" << c.format << "\"";
  }
}

// The bits column matters for the hexadecimal rows, where -1 gives two, eight or sixteen F digits
// depending on the width. 125 with "E1" is the exact midpoint 1.25 and goes away from zero to 1.3.
// INT64_MIN has no positive counterpart in int64_t, so its rows fail if the magnitude is taken by
// plain signed negation.
TEST(NumberFormatTest, IntegersMatchTheRuntimeFormats) {
  const struct {
    int64_t value;
    int bits;
    const char* format;
    const char* expected;
  } cases[] = {
      {42, 32, "", "42"},
      {-42, 32, "D5", "-00042"},
      {7, 32, "D", "7"},
      {255, 32, "X", "FF"},
      {255, 32, "x4", "00ff"},
      {-1, 32, "X", "FFFFFFFF"},
      {-1, 64, "X", "FFFFFFFFFFFFFFFF"},
      {-1, 8, "X2", "FF"},
      {-2, 16, "x", "fffe"},
      {1234567, 32, "N0", "1,234,567"},
      {-1234, 32, "N", "-1,234.00"},
      {1234, 32, "F1", "1234.0"},
      {12345, 32, "E2", "1.23E+004"},
      {125, 32, "E1", "1.3E+002"},
      {12000, 32, "G3", "1.2E+04"},
      {12000, 32, "G", "12000"},
      {42, 32, "P0", "4,200 %"},
      {5, 32, "00", "05"},
      {1234, 32, "0.00", "1234.00"},
      {-5, 32, "0;minus 0", "minus 5"},
      {0, 32, "#", ""},
      {-1234567, 32, "#,##0", "-1,234,567"},
      {INT64_MIN, 64, "", "-9223372036854775808"},
      {INT64_MIN, 64, "N0", "-9,223,372,036,854,775,808"},
      {INT64_MIN, 64, "X", "8000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatInt64(c.value, c.format, c.bits), c.expected) << c.value << " with \"" << c.format << "\"";
  }
  // These values lie above INT64_MAX, or above INT32_MAX for the 32-bit case, and would show up as
  // negative if they passed through a signed type of the same width.
  EXPECT_EQ(FormatUInt64(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(FormatUInt64(UINT64_MAX, "X"), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(FormatUInt64(4000000000u, "N0", 32), "4,000,000,000");
}

// "R" is accepted for doubles but not for integers, and "F10000" is one step past the largest
// precision, 9999.
TEST(NumberFormatTest, InvalidStandardFormatsThrow) {
  EXPECT_THROW(FormatDouble(1.5, "D2"), FormatError);
  EXPECT_THROW(FormatDouble(1.5, "X"), FormatError);
  EXPECT_THROW(FormatFloat(1.5f, "Q"), FormatError);
  EXPECT_THROW(FormatInt64(5, "R"), FormatError);
  EXPECT_THROW(FormatInt64(5, "Z3"), FormatError);
  EXPECT_THROW(FormatDouble(1.0, "F10000"), FormatError);
  // a letter followed by something other than digits is a custom format
  EXPECT_EQ(FormatInt64(5, "Z#"), "Z5");
}

TEST(NumberFormatTest, ShortestTextReadsBackToTheSameValue) {
  // The fixed seed makes each run test the same values. It must not be zero, because the xor and
  // shift steps turn zero into zero forever.
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = next();
    double d = std::bit_cast<double>(bits);
    // Infinities and NaNs are left out, as NaN payload bits do not survive as text. The continue
    // also skips the float half of this round.
    if (!std::isfinite(d)) continue;
    std::string text = FormatDouble(d);
    double back = 0;
    // ASSERT stops at the first failure, which keeps a broken formatter from printing thousands of
    // messages.
    ASSERT_TRUE(TryParseDouble(text, back)) << text;
    // Comparing bit patterns is stricter than ==, which would accept 0 for -0.
    ASSERT_EQ(std::bit_cast<uint64_t>(back), bits) << text;

    // The low 32 bits of the same random word serve as the float sample.
    float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (!std::isfinite(f)) continue;
    text = FormatFloat(f);
    float fb = 0;
    ASSERT_TRUE(TryParseFloat(text, fb)) << text;
    ASSERT_EQ(std::bit_cast<uint32_t>(fb), static_cast<uint32_t>(bits)) << text;
  }
}

}  // namespace
}  // namespace engine::text
