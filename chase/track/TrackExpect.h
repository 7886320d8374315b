#pragma once
// Test expectations for track positions (tests only).
#include <gtest/gtest.h>

#include "engine/math/Vector3.h"

namespace track::testing {

inline void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace track::testing
