#pragma once
// GoogleTest helpers for math values; for test programs only.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine::mathtest {

inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// q and -q are the same rotation.
inline void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float minAbsDot = 0.99999f) {
  EXPECT_GT(std::fabs(Quaternion::Dot(a, b)), minAbsDot)
      << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y << "," << b.z
      << "," << b.w << ")";
}

}  // namespace engine::mathtest
