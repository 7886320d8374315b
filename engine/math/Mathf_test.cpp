/*
 * Fixes the numeric rules of the scalar helpers with small tables: relative comparison, halves
 * rounding to even, saturating integer results, clamped and wrapped values. Many results come out
 * exact in floats and use exact equality, others a tolerance. The spring approach test carries
 * position and velocity from one step to the next, as a frame loop would.
 */
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr float kDenorm = 1.401298e-45f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(MathfTest, EpsilonIsTheSmallestDenormal) {
  EXPECT_EQ(Mathf::Epsilon, kDenorm);
  EXPECT_GT(Mathf::Epsilon, 0.0f);
  // Half of the smallest denormal is a tie that rounds to even, which is zero.
  EXPECT_EQ(Mathf::Epsilon / 2.0f, 0.0f);
}

// At 1e6 the tolerance is about 1, so a gap of 0.5 passes and 2 fails. The comparison is strict,
// so a gap of exactly eight denormals fails.
TEST(MathfTest, ApproximatelyUsesRelativeToleranceAndDenormalFloor) {
  struct Case { float a, b; bool expected; };
  const Case cases[] = {
      {1.0f, 1.0f, true},
      {1.0f, 1.0000001f, true},
      {1.0f, 1.00001f, false},
      {1e6f, 1e6f + 0.5f, true},     // tolerance grows with magnitude
      {1e6f, 1e6f + 2.0f, false},
      {-5.0f, -5.000001f, true},
      {0.0f, 7.0f * kDenorm, true},  // floor is eight denormals
      {0.0f, 8.0f * kDenorm, false},
      {0.0f, 1e-38f, false},         // the smallest normal is far above the floor
      {0.0f, -0.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.expected) << c.b << " vs " << c.a;
  }
}

TEST(MathfTest, SignOfZeroIsOne) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
  EXPECT_EQ(Mathf::Sign(2.0f), 1.0f);
}

TEST(MathfTest, RoundingToInt) {
  // Expected results of the three conversions for one input; 3e9 lies beyond the int range and
  // must saturate.
  struct Case { float f; int round, floor, ceil; };
  const Case cases[] = {
      {0.5f, 0, 0, 1},    {1.5f, 2, 1, 2},     {2.5f, 2, 2, 3},    {-0.5f, 0, -1, 0},
      {-1.5f, -2, -2, -1}, {-2.5f, -2, -3, -2}, {2.4999f, 2, 2, 3}, {2.5001f, 3, 2, 3},
      {-7.0f, -7, -7, -7}, {3e9f, INT_MAX, INT_MAX, INT_MAX},    {-3e9f, INT_MIN, INT_MIN, INT_MIN},
      {kNaN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.f), c.round) << c.f;
    EXPECT_EQ(Mathf::FloorToInt(c.f), c.floor) << c.f;
    EXPECT_EQ(Mathf::CeilToInt(c.f), c.ceil) << c.f;
  }
}

TEST(MathfTest, ClampedInterpolation) {
  EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
  EXPECT_EQ(Mathf::Clamp(-1, 0, 3), 0);
  EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.5f), 3.0f);
  EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 2.0f), 4.0f);
  EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f);
  EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
  EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
  // A reversed range works too: (3.5 - 4) / (2 - 4) = 0.25.
  EXPECT_EQ(Mathf::InverseLerp(4.0f, 2.0f, 3.5f), 0.25f);
  EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);  // degenerate range, no NaN
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
  // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
  EXPECT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 3.0f), 1.0f);
}

TEST(MathfTest, MoveTowards) {
  struct Case { float current, target, maxDelta, expected; };
  const Case cases[] = {
      {0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 1, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Mathf::MoveTowards(c.current, c.target, c.maxDelta), c.expected);
}

TEST(MathfTest, WrappingAndAngles) {
  EXPECT_FLOAT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
  // floor(-1 / 3) is -1, so one length is added: -1 + 3 = 2.
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(Mathf::PingPong(4.0f, 3.0f), 2.0f);
  // 7 wraps to 1 within the double length 6, then 3 - |1 - 3| = 1.
  EXPECT_FLOAT_EQ(Mathf::PingPong(7.0f, 3.0f), 1.0f);

  struct Case { float current, target, delta; };
  const Case cases[] = {
      {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {1080, 90, 90}, {-90, 90, 180},
  };
  // From 0 to -180 wraps to 180, which is not above 180 and so stays positive.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.delta) << c.current;

  // The result is not wrapped back: 350 + 20 * 0.5 is 360, not 0.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
  // The 20 degree gap is below maxDelta, so the target itself comes back, not 370.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
}

TEST(MathfTest, SmoothDampApproachesWithoutOvershoot) {
  float h = 0.0f, velocity = 0.0f;
  float previous = h;
  for (int frame = 0; frame < 180; ++frame) {  // three seconds at 60 frames per second
    h = Mathf::SmoothDamp(h, 10.0f, velocity, 0.7f, 1.0f / 60.0f);
    ASSERT_LE(h, 10.0f);
    ASSERT_GE(h, previous);
    previous = h;
  }
  EXPECT_NEAR(h, 10.0f, 0.05f);
  // After one smoothing time it is well on the way but not there.
  float g = 0.0f, gv = 0.0f;
  // 42 frames of 1/60 s make 0.7 s, one smoothing time.
  for (int frame = 0; frame < 42; ++frame) g = Mathf::SmoothDamp(g, 10.0f, gv, 0.7f, 1.0f / 60.0f);
  EXPECT_GT(g, 5.0f);
  EXPECT_LT(g, 9.5f);
}

TEST(MathfTest, SmoothDampHonoursSpeedLimitAndZeroStep) {
  float v = 0.0f;
  float h = Mathf::SmoothDamp(0.0f, 100.0f, v, 0.1f, 1.0f, 0.5f);
  EXPECT_GT(h, 0.0f);
  EXPECT_LE(h, 0.1f + 1e-6f);  // the distance taken on is capped at maxSpeed * smoothTime
  float before = v;
  // The step time here is 0, so both position and velocity must stay as they were.
  EXPECT_EQ(Mathf::SmoothDamp(3.0f, 3.0f, v, 0.5f, 0.0f), 3.0f);
  EXPECT_EQ(v, before);
  EXPECT_FALSE(std::isnan(v));
}

}  // namespace
}  // namespace engine
