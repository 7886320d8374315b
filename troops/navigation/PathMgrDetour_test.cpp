// Our search against Detour's on one Recast-built mesh.
#include <gtest/gtest.h>

#include <random>

#include "troops/navigation/RecastTesting.h"

namespace {

using engine::Vector3;

// Compares 200 point pairs. For each one, an empty route must coincide with a partial result from
// Detour, and found routes are checked for staying on the mesh.
TEST(PathMgrDetourTest, RoutesExistExactlyWhereDetoursDoAndStayOnTheMesh) {
  navtest::RecastScene scene(120, 100, 7);
  ASSERT_GT(scene.TriangleCount(), 300u);
  PathMgr& pm = scene.Mesh();
  // The fixed seed repeats the same generator sequence on each run, so a failing pair number can
  // be reproduced.
  std::mt19937 rng(2024);
  int routes = 0, none = 0;
  double ours = 0, theirs = 0;
  for (int i = 0; i < 200; ++i) {
    const Vector3 s = scene.RandomPoint(rng), e = scene.RandomPoint(rng);
    const std::vector<Vector3> route = pm.FindPath(s, e);
    const auto detour = scene.Find(s, e);
    ASSERT_EQ(route.empty(), detour.partial) << "pair " << i;
    if (route.empty()) {
      ++none;
      continue;
    }
    ++routes;
    // Takes 21 samples per segment, both ends included.
    for (size_t k = 1; k < route.size(); ++k)
      for (int j = 0; j <= 20; ++j)
        ASSERT_TRUE(scene.OnMesh(Vector3::Lerp(route[k - 1], route[k], static_cast<float>(j) / 20.0f)))
            << "pair " << i << ", segment " << k;
    ours += navtest::RecastScene::LengthXZ(route);
    theirs += navtest::RecastScene::LengthXZ(detour.points);
  }
  // Guards the length comparison below, which would mean little with few routes.
  EXPECT_GT(routes, 100);
  // Both pull the string through a corridor of their own choosing: the totals stay close.
  EXPECT_LT(ours, theirs * 1.05);
  EXPECT_GT(ours, theirs * 0.95);
  RecordProperty("unconnected", none);
}

}  // namespace
