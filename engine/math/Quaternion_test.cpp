/*
 * Checks the quaternion conventions (handedness, Euler order, product order) and the behaviour of
 * each way to build, blend and compare rotations. The handedness test pins AngleAxis to
 * hand-worked vectors, and later tests then use AngleAxis as the reference for Euler and the
 * blends. Rotations are mostly compared as rotations or by what they do to a vector, since several
 * quaternions or angle triples can describe the same turn.
 */
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Random.h"
#include "engine/math/MathTesting.h"

namespace engine {
namespace {

using engine::mathtest::ExpectNear;
using engine::mathtest::ExpectSameRotation;

TEST(QuaternionTest, EulerYawOfNinety) {
  // Half of 90 degrees is 45, whose sine and cosine are both 0.7071068, so y and w are equal.
  Quaternion q = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(q.x, 0.0f, 1e-7f);
  EXPECT_NEAR(q.y, 0.7071068f, 1e-7f);
  EXPECT_NEAR(q.z, 0.0f, 1e-7f);
  EXPECT_NEAR(q.w, 0.7071068f, 1e-7f);
}

TEST(QuaternionTest, PositiveYawTurnsRightTowardMinusZ) {
  // The angles include a negative one, a half turn and one beyond it, where a sign error in the
  // half-angle terms would show.
  for (float a : {30.0f, 90.0f, 180.0f, -45.0f, 270.0f}) {
    float r = a * Mathf::Deg2Rad;
    Vector3 expected{std::cos(r), 0, -std::sin(r)};
    ExpectNear(Quaternion::AngleAxis(a, Vector3::Up()) * Vector3::Right(), expected);
    ExpectNear(Quaternion::Euler(0, a, 0) * Vector3::Right(), expected);
  }
  // Pitch down and roll follow the same handedness.
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
  // A positive roll carries +x to +y.
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
  const Vector3 angles[] = {{30, 45, 60}, {-10, 200, 5}, {89, 1, -120}, {0, 0, 0}};
  for (const Vector3& e : angles) {
    // The rightmost factor acts first, so this product spells out z, then x, then y.
    Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::Up()) * Quaternion::AngleAxis(e.x, Vector3::Right()) *
                          Quaternion::AngleAxis(e.z, Vector3::Forward());
    ExpectSameRotation(Quaternion::Euler(e), composed);
  }
}

TEST(QuaternionTest, EulerAnglesReadBackInRange) {
  struct Case { Vector3 in, out; };
  // Inputs outside [0, 360) wrap, as 400 to 40 and -10 to 350. At a pitch of +-90 only one
  // combination of yaw and roll is defined, so the roll of 20 comes back as yaw.
  const Case cases[] = {
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, 0, 0}, {330, 0, 0}},
      {{0, 400, 0}, {0, 40, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{370, 0, -10}, {10, 0, 350}},
      {{90, 30, 0}, {90, 30, 0}},    // straight down: the roll folds into the yaw
      {{-90, 0, 20}, {270, 20, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 360, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    // The tolerance is in degrees.
    ExpectNear(e, c.out, 2e-3f);
  }
  // A fixed seed makes each run test the same sequence of draws.
  Random rng(7);
  for (int i = 0; i < 200; ++i) {
    // Two full turns either way exercise the wrapping as well as pitches beyond 90.
    Quaternion q = Quaternion::Euler(rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f));
    Vector3 e = q.EulerAngles();
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(e[k], 0.0f);
      EXPECT_LT(e[k], 360.0f);
    }
    // The angles read back may differ from those drawn, because a pitch beyond 90 has another
    // equivalent triple, so only the rotations are compared.
    ExpectSameRotation(Quaternion::Euler(e), q);
  }
}

TEST(QuaternionTest, ProductInverseAndRotation) {
  Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-40, 50, 60);
  Vector3 v{1, 2, 3};
  // Rotating by the product must match rotating by b first and then by a.
  ExpectNear((a * b) * v, a * (b * v));
  ExpectSameRotation(a * Quaternion::Inverse(a), Quaternion::Identity());
  ExpectNear(Quaternion::Inverse(a) * (a * v), v);
  ExpectNear(Quaternion::Identity() * v, v);
  // A unit quaternion leaves the length of a vector unchanged.
  EXPECT_FLOAT_EQ((a * v).Magnitude(), v.Magnitude());
}

TEST(QuaternionTest, LookRotation) {
  ExpectNear(Quaternion::LookRotation(Vector3::Right()) * Vector3::Forward(), Vector3::Right());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Forward()), Quaternion::Identity());
  ExpectSameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
  // Looking along up itself still gives a rotation that faces there.
  Quaternion straightUp = Quaternion::LookRotation(Vector3::Up());
  ExpectNear(straightUp * Vector3::Forward(), Vector3::Up());
  EXPECT_FALSE(std::isnan(straightUp.w));

  Vector3 dir{1, 1, 2};
  Quaternion q = Quaternion::LookRotation(dir);
  ExpectNear(q * Vector3::Forward(), dir.Normalized());
  EXPECT_NEAR(Vector3::Dot(q * Vector3::Right(), Vector3::Up()), 0.0f, 1e-5f);  // right stays level
  // A level right vector alone would also allow an upside-down result, which this rules out.
  EXPECT_GT(Vector3::Dot(q * Vector3::Up(), Vector3::Up()), 0.0f);

  // Up is already perpendicular to forward here, so it must be met exactly: +y turns to +x, a roll
  // of -90.
  Quaternion rolled = Quaternion::LookRotation(Vector3::Forward(), Vector3::Right());
  ExpectNear(rolled * Vector3::Up(), Vector3::Right());
}

TEST(QuaternionTest, FromToRotation) {
  struct Case { Vector3 from, to; };
  // The opposite pairs lie along x, y and z. The x pair needs the second choice of axis, because
  // its cross product with +x is zero. Other pairs have unequal lengths, which must not affect the
  // turn.
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, -2, 0}},
      {{0, 0, 3}, {0, 0, 1}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 1}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    ExpectNear(q * c.from.Normalized(), c.to.Normalized());
    // The result must be unit length even for inputs that are not.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  }
}

TEST(QuaternionTest, SlerpIsClampedAndTakesTheShortArc) {
  Quaternion a = Quaternion::Identity(), b = Quaternion::AngleAxis(90, Vector3::Up());
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::AngleAxis(45, Vector3::Up()));
  // t = 2 is clamped to 1 and stops at b, whereas the unclamped form below carries the 90 degree
  // turn on to 180.
  ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b);
  ExpectSameRotation(Quaternion::Slerp(a, b, -1.0f), a);
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::AngleAxis(180, Vector3::Up()));
  // b negated is the same rotation; the blend must not go the long way round.
  Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  ExpectSameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::AngleAxis(45, Vector3::Up()));
  // Halfway between two rotations the linear and spherical blends agree by symmetry, so 45 degrees
  // is right for both.
  ExpectSameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::AngleAxis(45, Vector3::Up()));

  // The dot product of these two is cos 85, about 0.087, so the raw blend at 0.3 has a length near
  // 0.79 and the next check fails unless Lerp normalises.
  Quaternion l = Quaternion::Lerp(a, Quaternion::Euler(0, 170, 0), 0.3f);
  EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-6f);
  ExpectSameRotation(Quaternion::Lerp(a, b, 5.0f), b);
}

TEST(QuaternionTest, EqualityByDotAndAngle) {
  struct Case { float degrees; bool equal; };
  // Against the identity the dot product is the cosine of half the angle. For 0.1 degrees it is
  // about 0.9999996, above the 0.999999 limit; for 0.2 degrees it is about 0.9999985, below it.
  const Case cases[] = {{0.0f, true}, {0.1f, true}, {0.2f, false}, {90.0f, false}};
  for (const Case& c : cases) {
    Quaternion q = Quaternion::AngleAxis(c.degrees, Vector3::Up());
    EXPECT_EQ(q == Quaternion::Identity(), c.equal) << c.degrees;
    EXPECT_EQ(q != Quaternion::Identity(), !c.equal) << c.degrees;
  }
  // Rotations that compare equal give exactly 0, not a small angle.
  EXPECT_EQ(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(0.1f, Vector3::Up())), 0.0f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(90, Vector3::Up())), 90.0f, 1e-3f);
  // The two yaws are 20 degrees apart across zero, but their quaternions have a negative dot
  // product, so this fails if Angle does not take its absolute value.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
  ExpectSameRotation(Quaternion::AngleAxis(30, Vector3::Zero()), Quaternion::Identity());
}

}  // namespace
}  // namespace engine
