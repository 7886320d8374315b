/*
 * Pins down how float and byte colours convert, compare and blend, using the implicit conversions
 * between the two types.
 */
#include "engine/math/Color.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

TEST(ColorTest, FloatToByteClampsAndRoundsHalfToEven) {
  struct Case { float in; uint8_t out; };
  const Case cases[] = {
      {0.0f, 0},   {1.0f, 255},  {0.5f, 128},  // 127.5 rounds to the even 128
      {0.498f, 127}, {-1.0f, 0}, {2.0f, 255},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {2.5f / 255.0f, 2},  // 2.5 rounds to the even 2
  };
  for (const Case& c : cases) {
    Color32 c32 = Color(c.in, c.in, c.in, c.in);
    EXPECT_EQ(c32.r, c.out) << c.in;
    EXPECT_EQ(c32.a, c.out) << c.in;
  }
}

TEST(ColorTest, EveryByteSurvivesTheRoundTrip) {
  for (int v = 0; v < 256; ++v) {
    // Red rises while green falls, so swapped channels would show up as well as rounding errors.
    Color32 c(static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), 0, 255);
    Color f = c;
    EXPECT_EQ(Color32(f), c) << v;
  }
  Color white = Color32(255, 255, 255, 255);
  EXPECT_EQ(white, Color::White());
}

TEST(ColorTest, ArithmeticAndLerp) {
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 3.0f), Color::White());
  EXPECT_EQ(Color::Red() * Color(0.5f, 1, 1, 0.5f), Color(0.5f, 0, 0, 0.5f));
  EXPECT_EQ(Color::Red() + Color::Blue(), Color(1, 0, 1, 2));
  // Alpha differs by 0.001, whose square 1e-6 is far above the 1e-10 tolerance.
  EXPECT_NE(Color::Red(), Color(1, 0, 0, 0.999f));
  // 255 * 0.5 = 127.5 is cut to 127, unlike the float conversion, which gives 128.
  EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {200, 100, 50, 255}, 0.5f), Color32(100, 50, 25, 127));
}

}  // namespace
}  // namespace engine
