/*
 * Checks that a seed fixes the sequence, that integer and float ranges keep their documented ends,
 * that sphere and circle points have the right lengths, and that the shared generator is separate
 * from local ones. Range tests sample many values from fixed seeds, so each run sees the same
 * draws.
 */
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

// Takes the generator by reference, so the caller's sequence moves on by n values.
std::vector<uint32_t> Draw(Random& r, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.NextUInt());
  return out;
}

TEST(RandomTest, SeedDeterminesTheSequence) {
  Random a(42), b(42), c(43);
  EXPECT_EQ(Draw(a, 20), Draw(b, 20));
  EXPECT_NE(Draw(a, 20), Draw(c, 20));
  EXPECT_EQ(a.Seed(), 42);
  Random fresh(42);
  std::vector<uint32_t> first = Draw(fresh, 5);
  fresh.SetSeed(42);  // restarts
  EXPECT_EQ(Draw(fresh, 5), first);
  Random negative(-7);
  EXPECT_EQ(negative.Seed(), -7);
}

TEST(RandomTest, IntRangeExcludesTheUpperEnd) {
  Random r(1);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  // 0, 1 and 2 must each have turned up, so a range that skips an end fails too.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(r.Range(5, 5), 5);
  for (int i = 0; i < 200; ++i) {
    int v = r.Range(10, 7);  // reversed: (7, 10]
    ASSERT_GT(v, 7);
    ASSERT_LE(v, 10);
    // The span here does not fit in 32 signed bits, so this covers the 64-bit arithmetic.
    int wide = r.Range(INT32_MIN, INT32_MAX);
    ASSERT_LT(wide, INT32_MAX);
  }
}

TEST(RandomTest, FloatRangeIncludesBothEnds) {
  Random r(2);
  // Both start outside the range on the wrong side, so the first draw replaces them.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 5000; ++i) {
    float v = r.Range(-2.0f, 3.0f);
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 3.0f);
    float u = r.Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    float reversed = r.Range(3.0f, -2.0f);
    ASSERT_GE(reversed, -2.0f);
    ASSERT_LE(reversed, 3.0f);
  }
  // The outer 0.1 of a range 5 wide is 2 percent of it, about 100 of the 5000 draws, so both ends
  // should be approached.
  EXPECT_LT(lo, -1.9f);
  EXPECT_GT(hi, 2.9f);
  EXPECT_EQ(r.Range(4.0f, 4.0f), 4.0f);
}

TEST(RandomTest, SphereAndCirclePoints) {
  Random r(3);
  Vector3 sum;
  for (int i = 0; i < 2000; ++i) {
    Vector3 on = r.OnUnitSphere();
    ASSERT_NEAR(on.Magnitude(), 1.0f, 1e-5f);
    sum += on;
    ASSERT_LE(r.InsideUnitSphere().Magnitude(), 1.0f + 1e-6f);
    ASSERT_NEAR(r.OnUnitCircle().Magnitude(), 1.0f, 1e-5f);
    ASSERT_LE(r.InsideUnitCircle().Magnitude(), 1.0f + 1e-6f);
  }
  // The mean of 2000 evenly spread unit vectors has a length of around 1 / sqrt(2000), or 0.02,
  // well under the limit.
  EXPECT_LT((sum / 2000.0f).Magnitude(), 0.1f);  // no side favoured
}

TEST(RandomTest, SharedAndLocalInstancesAreIndependent) {
  // Earlier code in the process may have drawn from the shared generator, so it is put back to a
  // known start before each run of five.
  Random::ResetForTests();
  std::vector<uint32_t> shared = Draw(Random::Shared(), 5);
  Random::ResetForTests();
  Random local(Random::kDefaultSeed);
  Draw(local, 3);  // drawing from a local instance leaves the shared one alone
  EXPECT_EQ(Draw(Random::Shared(), 5), shared);
}

}  // namespace
}  // namespace engine
