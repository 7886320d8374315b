/*
 * Pins down the numeric contract of the vector types: thresholds, handedness, projections,
 * movement limits, exact integer keys and conversions. Tables of cases cover the edges, and the
 * two- and four-component types are checked beside Vector3 where they share a rule. Results that
 * involve rounding are compared with a tolerance, while conversions use ExactlyEquals because they
 * must not change a value.
 */
#include "engine/math/Vector3.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"
#include "engine/math/MathTesting.h"

namespace engine {
namespace {

using engine::mathtest::ExpectNear;

// The table brackets the epsilon of 1e-5: 2e-5 still normalises, exactly 1e-5 does not, and (5e-6,
// 5e-6, 0) has length about 7.1e-6 and gives zero.
TEST(Vector3Test, NormalizeGivesZeroAtOrBelowTheThreshold) {
  struct Case { Vector3 in, out; };
  const Case cases[] = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, {0, 0, -1}},
      {{2e-5f, 0, 0}, {1, 0, 0}},
      {{1e-5f, 0, 0}, {0, 0, 0}},
      {{5e-6f, 5e-6f, 0}, {0, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  // The static and the member form must agree, so both run on each case.
  for (const Case& c : cases) {
    ExpectNear(Vector3::Normalize(c.in), c.out);
    ExpectNear(c.in.Normalized(), c.out);
  }
  // The two- and four-component types must cut off at the same length as Vector3.
  EXPECT_EQ(Vector2::Normalize({1e-5f, 0}).SqrMagnitude(), 0.0f);
  EXPECT_EQ(Vector4::Normalize({0, 1e-5f, 0, 0}).SqrMagnitude(), 0.0f);
  EXPECT_FLOAT_EQ(Vector2::Normalize({0, -3}).y, -1.0f);
}

// The limit applies to the whole distance, not to each axis: two offsets of 7e-6 add up to 9.8e-11
// and still count as equal.
TEST(Vector3Test, EqualityBelowSquaredDistanceOfOneInTenBillion) {
  struct Case { Vector3 a, b; bool equal; };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, true},
      {{0, 0, 0}, {9e-6f, 0, 0}, true},    // 8.1e-11
      {{0, 0, 0}, {1.1e-5f, 0, 0}, false}, // 1.21e-10
      {{0, 0, 0}, {7e-6f, 7e-6f, 0}, true},
      {{100, 0, 0}, {100.001f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
  EXPECT_TRUE((Vector2{0, 0} == Vector2{9e-6f, 0}));
  EXPECT_FALSE((Vector2{0, 0} == Vector2{1.1e-5f, 0}));
}

// The products fix the handedness; changing the sign of Cross would also reverse the signed angles
// below.
TEST(Vector3Test, LeftHandedCrossAndAngles) {
  ExpectNear(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
  ExpectNear(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);

  // Forward x Right points up, hence +90, and the reverse order gives -90. Forward and Back have a
  // zero cross product, whose sign counts as positive, hence 180.
  struct Case { Vector3 from, to; float angle, signedAboutUp; };
  const Case cases[] = {
      {Vector3::Forward(), Vector3::Right(), 90, 90},  // a right turn seen from above is positive
      {Vector3::Right(), Vector3::Forward(), 90, -90},
      {Vector3::Forward(), Vector3::Back(), 180, 180},
      {{1, 0, 0}, {2, 0, 0}, 0, 0},
      {{0, 0, 0}, {1, 0, 0}, 0, 0},  // no direction, no angle
      {{1, 0, 1}, {1, 0, 0}, 45, 45},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f);
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, Vector3::Up()), c.signedAboutUp, 1e-3f);
  }
  // In the plane, turning from +x to +y is the positive direction.
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90.0f, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle({0, 1}, {1, 0}), -90.0f, 1e-3f);
}

// Project and ProjectOnPlane use axes that are not unit length, 5 and 2, to show that the length
// cancels out. Reflect gets a unit normal because it needs one.
TEST(Vector3Test, ProjectionsAndReflection) {
  ExpectNear(Vector3::Project({2, 3, 4}, {0, 5, 0}), {0, 3, 0});
  ExpectNear(Vector3::Project({2, 3, 4}, Vector3::Zero()), Vector3::Zero());
  ExpectNear(Vector3::ProjectOnPlane({2, 3, 4}, {0, 2, 0}), {2, 0, 4});
  ExpectNear(Vector3::Reflect({1, -1, 0}, Vector3::Up()), {1, 1, 0});
  ExpectNear(Vector3::Scale({1, 2, 3}, {2, 3, 4}), {2, 6, 12});
  ExpectNear(Vector3::Min({1, 5, -3}, {2, 4, -4}), {1, 4, -4});
  ExpectNear(Vector3::Max({1, 5, -3}, {2, 4, -4}), {2, 5, -3});
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
  EXPECT_FLOAT_EQ(Vector3({3, 4, 12}).Magnitude(), 13.0f);
}

// Covers a step that falls short, one that would overshoot and one with no distance to go. Only
// the clamped Lerp stops at the end point for t = 1.5.
TEST(Vector3Test, LimitedMovement) {
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 30), {10, 0, 0});
  ExpectNear(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 3), {1, 1, 1});
  ExpectNear(Vector3::ClampMagnitude({0, 6, 8}, 5), {0, 3, 4});
  ExpectNear(Vector3::ClampMagnitude({0, 3, 0}, 5), {0, 3, 0});
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 1.5f), {10, 20, 30});
  ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, 1.5f), {15, 30, 45});
  Vector2 moved = Vector2::MoveTowards({0, 0}, {0, 10}, 4);
  EXPECT_FLOAT_EQ(moved.y, 4.0f);
}

TEST(Vector3Test, IntegerVectorsAreExactKeys) {
  std::unordered_set<Vector2Int> cells{{1, 2}, {-1, 2}, {1, -2}, {1, 2}};
  // The repeated (1, 2) collapses, while cells differing only in sign stay apart.
  EXPECT_EQ(cells.size(), 3u);
  std::unordered_set<Vector3Int> boxes{{1, 2, 3}, {3, 2, 1}, {1, 2, 3}};
  EXPECT_EQ(boxes.size(), 2u);
  // Ties are the edge here: 2.5 gives 2 and -2.5 gives -2, so halves are not rounded away from
  // zero.
  EXPECT_EQ(Vector2Int::RoundToInt({2.5f, -2.5f}), Vector2Int(2, -2));
  EXPECT_EQ(Vector2Int::FloorToInt({-0.5f, 1.5f}), Vector2Int(-1, 1));
  EXPECT_EQ(Vector3Int::CeilToInt({-0.5f, 1.5f, 2.0f}), Vector3Int(0, 2, 2));
  // Truncation gives -3, where flooring would give -4.
  EXPECT_EQ((Vector2Int{-7, 7} / 2), Vector2Int(-3, 3));
  EXPECT_FLOAT_EQ(Vector2Int::Distance({0, 0}, {3, 4}), 5.0f);
  // Relies on the implicit conversion; the values are small enough for a float to hold exactly.
  Vector3 widened = Vector3Int{1, -2, 3};
  EXPECT_TRUE(widened.ExactlyEquals({1, -2, 3}));
}

// Widening takes the added component as an argument, and narrowing drops the last one without
// touching the rest.
TEST(Vector3Test, ConversionsBetweenSizes) {
  Vector3 v(Vector2{1, 2}, 3);
  EXPECT_TRUE(v.ExactlyEquals({1, 2, 3}));
  EXPECT_TRUE(Vector2(Vector3{4, 5, 6}).ExactlyEquals({4, 5}));
  Vector4 h(Vector3{1, 2, 3}, 1);
  EXPECT_EQ(h.w, 1.0f);
  EXPECT_TRUE(h.XYZ().ExactlyEquals({1, 2, 3}));
}

}  // namespace
}  // namespace engine
