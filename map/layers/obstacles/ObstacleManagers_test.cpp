/*
 * Exercises the local and global obstacle managers, and the local tile data, through their public
 * calls, with small maps whose hits can be worked out by hand. The fixture opens a scene, supplies
 * a map with one block, and captures log records, so that a test can count warnings beside
 * checking answers. Queries run first, then the view pools and tear-down, where references show
 * whether the objects are gone. Taking the log empties it, so each count covers only what was
 * logged since the previous take.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/common/DCapture.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/layers/obstacles/MapGlobalObstacleManager.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using KXW::Map::MapGlobalObstacleManager;
using KXW::Map::MapLocalObstacleManager;
using KXW::Map::ObstacleMesh;
using Region = MapLocalObstacleManager::Region;

// A square of side s at (x0, z0), as two upward-facing triangles (clockwise from above).
ObstacleMesh Square(float x0, float z0, float s) {
  // Corners run from the lower corner up z, across x and back, so both triangles share the
  // diagonal 0-2 and corner 2 is the upper one. The UV checks on index 2 rely on that order.
  return {{{x0, 0, z0}, {x0, 0, z0 + s}, {x0 + s, 0, z0 + s}, {x0 + s, 0, z0}}, {0, 1, 2, 0, 2, 3}};
}

class ObstacleManagersTest : public engine::testing::EngineTest {
 protected:
  ObstacleManagersTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }

  // A 100 x 100 map of 10 x 10 regions; region (2, 3) holds obstacle 7: a
  // 4 x 4 block in the middle of its tile; every other region holds nothing.
  static MapLocalObstacleManager Local(bool circle = false) {
    std::vector<int32_t> tiles(100, 0);
    // The table is row by row: column 2, row 3 is entry 2 + 3 * 10 = 32, covering world x 20..30
    // and z 30..40. The block at local 3..7 therefore lies at world x 23..27, z 33..37, which the
    // distances in the tests below are built on.
    tiles[2 + 3 * 10] = 7;
    std::map<int32_t, ObstacleMesh> meshes;
    meshes[7] = Square(3, 3, 4);
    meshes[0] = Square(0, 0, 10);  // id 0 is never tested
    return MapLocalObstacleManager(100, 100, 10, 10, tiles, meshes, "", circle);
  }

  KXW::testing::DCapture log;
};

TEST_F(ObstacleManagersTest, CirclesNotFullyInsideTheMapHit) {
  MapLocalObstacleManager local = Local();
  EXPECT_FALSE(local.IsIntersectedWithObstacles(5, 50, 5));  // touching the border from inside
  // 4.999 - 5 is just below 0, while 5 - 5 above is exactly 0 and still counts as inside.
  EXPECT_TRUE(local.IsIntersectedWithObstacles(4.999f, 50, 5));
  EXPECT_FALSE(local.IsIntersectedWithObstacles(95, 95, 5));
  EXPECT_TRUE(local.IsIntersectedWithObstacles(95.01f, 50, 5));

  // A disc of radius 50 around (50, 30): the height enters only through the centre.
  MapGlobalObstacleManager disc(100, 60, true, "", std::nullopt, {});
  // The centre is 50 from (50, 30), so any positive radius reaches over the edge.
  EXPECT_TRUE(disc.IsIntersectedWithObstacles(100, 30, 0.5f));  // the centre on the disc's edge
  // Distance 45 plus radius 1 is 46, within 50, although z = 75 lies beyond the map height of 60.
  // At z = 80 the sum is 51 and hits.
  EXPECT_FALSE(disc.IsIntersectedWithObstacles(50, 75, 1));
  EXPECT_TRUE(disc.IsIntersectedWithObstacles(50, 80, 1));

  // No region table: nothing locally, not even outside the map; the global border still hits.
  MapLocalObstacleManager none(100, 100, 10, 10, std::nullopt, {}, "", false);
  MapGlobalObstacleManager global(100, 100, false, "", std::nullopt, {});
  EXPECT_FALSE(none.IsIntersectedWithObstacles(-50, -50, 5));
  EXPECT_TRUE(global.IsIntersectedWithObstacles(-50, -50, 5));
  EXPECT_FALSE(global.IsIntersectedWithObstacles(50, 50, 5));
}

TEST_F(ObstacleManagersTest, CirclesTestTheRegionsUnderThemCentreFirst) {
  MapLocalObstacleManager local = Local();
  EXPECT_FALSE(local.IsIntersectedWithObstacles(55, 55, 2));
  // The list keeps the regions of the last query, so it must be read before the next one. Here
  // 53..57 stays within column 5 and row 5.
  EXPECT_EQ(local.intersectedRegions(), (std::vector<Region>{{5, 5}}));
  EXPECT_FALSE(local.IsIntersectedWithObstacles(40, 40, 1));  // around a corner
  // The circle spans 39..41 on both axes. The centre's region (4, 4) leads, the others follow row
  // by row, and the centre is not listed twice.
  EXPECT_EQ(local.intersectedRegions(), (std::vector<Region>{{4, 4}, {3, 3}, {4, 3}, {3, 4}}));

  EXPECT_TRUE(local.IsIntersectedWithObstacles(25, 35, 1));      // on the block
  // 21.5 + 1.6 = 23.1 passes the block's edge at 23; with radius 1.4 the reach is 22.9 and misses.
  EXPECT_TRUE(local.IsIntersectedWithObstacles(21.5f, 35, 1.6f));  // reaching its edge at x = 23
  EXPECT_FALSE(local.IsIntersectedWithObstacles(21.5f, 35, 1.4f));
  // The centre is in column 1, whose region is empty, so the hit at 19.5 + 3.6 = 23.1 is found
  // only if column 2 is tested too.
  EXPECT_TRUE(local.IsIntersectedWithObstacles(19.5f, 35, 3.6f));  // from the next region over
  EXPECT_FALSE(local.IsIntersectedWithObstacles(5 + 10, 5, 2));    // a region of id 0

  EXPECT_EQ(local.horizontalRegionCount(), 10);
  EXPECT_EQ(local.assetTileDatas().size(), 1u);  // id 0 gets no mesh
  EXPECT_EQ(local.obstacleMaterialPath(), "Assets/Res/map/Materials/obstacle_material.mat");
}

TEST_F(ObstacleManagersTest, ConvexPolygonsTestTheirRegionsInLocalCoordinates) {
  MapLocalObstacleManager local = Local();
  auto poly = [](float x, float z, float s) {
    return std::vector<Vector3>{{x, 0, z}, {x, 0, z + s}, {x + s, 0, z + s}, {x + s, 0, z}};
  };
  EXPECT_TRUE(local.IsIntersectedWithObstacles(poly(24, 34, 1), engine::Rect(24, 34, 1, 1)));
  // Same region as the block, but the square ends at (22, 32), short of the block's corner at (23,
  // 33).
  EXPECT_FALSE(local.IsIntersectedWithObstacles(poly(21, 31, 1), engine::Rect(21, 31, 1, 1)));
  // x 15..24 covers columns 1 and 2; the overlap with the block is the strip x 23..24.
  EXPECT_TRUE(local.IsIntersectedWithObstacles(poly(15, 30, 9), engine::Rect(15, 30, 9, 9)));  // across regions
  // A circle here would hit by the border rule; polygons have none, and no region lies under this
  // one.
  EXPECT_FALSE(local.IsIntersectedWithObstacles(poly(-30, -30, 5), engine::Rect(-30, -30, 5, 5)));  // outside the map
}

TEST_F(ObstacleManagersTest, ViewsArePooledLastInFirstOutAndAllGoWithTheManager) {
  MapLocalObstacleManager local = Local();
  EXPECT_EQ(local.RequireObstacleView(8), nullptr);
  SceneObject* a = local.RequireObstacleView(7);
  SceneObject* b = local.RequireObstacleView(7);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Name(), "Obstacle View");
  EXPECT_TRUE(engine::HasFlag(a->hideFlags, engine::HideFlags::HideInHierarchy));
  const auto& mesh = a->GetComponent<engine::MeshFilter>()->SharedMesh();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertices.size(), 4u);
  // Corner 2 is at local (7, 7), and the mesh's lower corner is (3, 3).
  EXPECT_EQ(mesh->uv[2], engine::Vector2(4, 4));  // world units from the lower corner
  EXPECT_EQ(mesh->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_TRUE(a->GetComponent<engine::MeshRenderer>());

  SceneObject* parent = SceneObject::Create("tile");
  // Gives the view a parent so that the release has something to detach.
  a->GetTransform()->SetParent(parent->GetTransform());
  local.ReleaseObstacleView(7, a);
  local.ReleaseObstacleView(7, b);
  local.ReleaseObstacleView(7, nullptr);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->GetTransform()->Parent(), nullptr);
  // b was released last, so it comes back first.
  EXPECT_EQ(local.RequireObstacleView(7), b);
  EXPECT_EQ(local.RequireObstacleView(7), a);

  // One view stays handed out and the other goes back to the pool, so the tear-down is checked for
  // both kinds.
  engine::Ref<SceneObject> inUse(a), idle(b);
  local.ReleaseObstacleView(7, b);
  local.OnDestroy();
  player.Step(0.1);
  EXPECT_FALSE(inUse);
  EXPECT_FALSE(idle);
  EXPECT_EQ(SceneObject::Find("Obstacle View"), nullptr);
  // The same circle hit the block before the tear-down.
  EXPECT_FALSE(local.IsIntersectedWithObstacles(25, 35, 1));
}

TEST_F(ObstacleManagersTest, HostileTablesAnswerWithoutReadingOutsideThem) {
  std::map<int32_t, ObstacleMesh> meshes;
  meshes[1] = Square(0, 0, 10);
  // Adds two bad triangles, one index too high and one negative. Both are dropped under a single
  // warning, leaving the square's 6 indices.
  meshes[1].triangleIndices.insert(meshes[1].triangleIndices.end(), {0, 1000000, 2, -1, 0, 1});
  meshes[2] = Square(0, 0, 10);
  // Three entries for a 10 x 10 grid, an id without a mesh, and an id whose mesh points past its vertices.
  MapLocalObstacleManager shortTable(100, 100, 10, 10, std::vector<int32_t>{1, 5, 2}, meshes, "", false);
  const auto records = log.Take();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].message.find("obstacle 1"), std::string::npos) << records[0].message;
  EXPECT_NE(records[1].message.find("obstacle 5"), std::string::npos) << records[1].message;
  EXPECT_EQ(shortTable.assetTileDatas().at(1).triangles().size(), 6u);
  EXPECT_TRUE(shortTable.IsIntersectedWithObstacles(5, 5, 1));
  // The three entries fill columns 0 to 2 of row 0, so x = 5, 15 and 25 meet ids 1, 5 and 2.
  EXPECT_FALSE(shortTable.IsIntersectedWithObstacles(15, 5, 1));  // id 5: no mesh
  EXPECT_TRUE(shortTable.IsIntersectedWithObstacles(25, 5, 1));
  EXPECT_FALSE(shortTable.IsIntersectedWithObstacles(55, 55, 1));  // beyond the table
  EXPECT_FALSE(shortTable.IsIntersectedWithObstacles(NAN, 50, 1));
  EXPECT_FALSE(shortTable.IsIntersectedWithObstacles(50, 50, NAN));
  EXPECT_TRUE(shortTable.IsIntersectedWithObstacles(50, 50, 1e30f));  // beyond the border
  // A polygon over every region: only the grid is walked.
  EXPECT_TRUE(shortTable.IsIntersectedWithObstacles(std::vector<Vector3>{{-1e30f, 0, -1e30f}, {1e30f, 0, 1e30f}, {1e30f, 0, -1e30f}},
                                                    engine::Rect(-1e30f, -1e30f, 2e30f, 2e30f)));

  // Id 1 still has its bad triangles, so a count of one means that the size error comes without
  // their warning.
  for (float size : {0.0f, -10.0f, NAN, INFINITY}) {
    MapLocalObstacleManager bad(100, 100, size, 10, std::vector<int32_t>(100, 1), meshes, "", false);
    EXPECT_EQ(log.Take().size(), 1u) << size;
    EXPECT_FALSE(bad.IsIntersectedWithObstacles(5, 5, 1)) << size;
    EXPECT_EQ(bad.horizontalRegionCount(), 0);
  }
  MapLocalObstacleManager badMap(NAN, 100, 10, 10, std::vector<int32_t>(100, 1), meshes, "", false);
  EXPECT_FALSE(badMap.IsIntersectedWithObstacles(5, 5, 1));
}

TEST_F(ObstacleManagersTest, TileDataFromWorldTrianglesSharesVerticesAndFlagsOutliers) {
  const std::vector<Vector3> world = {{100, 3, 200}, {100, 0, 210}, {110, 0, 210}, {110, 0, 200}, {125, 0, 200}};
  // The tile's corner is (100, 200). Nine triangle corners fold back into five shared vertices,
  // and the last, at x = 125, lands at local 25, outside 0..10, which causes the logged error
  // without being removed.
  MapLocalObstacleTileData data(100, 200, {0, 1, 2, 0, 2, 3, 3, 2, 4}, world, AssetOutlineType::ObjectPlacementObstacle, 10);
  EXPECT_EQ(data.vertices().size(), 5u);
  EXPECT_EQ(data.triangles(), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 3, 2, 4}));
  EXPECT_EQ(data.vertices()[0], Vector3(0, 0, 0));  // tile-local, at height 0
  EXPECT_EQ(data.uvs()[2], engine::Vector2(10, 10));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "ObjectPlacementObstacle outline vertex is out of range!"));
}

TEST_F(ObstacleManagersTest, TheGlobalMeshHasAHiddenViewUnderTheMapRootAndATree) {
  SceneObject* root = SceneObject::Create("MapRoot");
  std::vector<Vector3> vertices = {{40, 0, 40}, {40, 0, 60}, {60, 0, 60}, {60, 0, 40}};
  MapGlobalObstacleManager global(100, 100, false, "", vertices, {0, 1, 2, 0, 2, 3, 0, 9, 1}, root->GetTransform());
  EXPECT_EQ(log.Take().size(), 1u);  // the triangle pointing past the vertices
  EXPECT_TRUE(global.IsIntersectedWithObstacles(50, 50, 1));
  EXPECT_FALSE(global.IsIntersectedWithObstacles(30, 30, 5));
  // 30 + 10.5 = 40.5 reaches the square's edge at 40; the circle before it stops at 35.
  EXPECT_TRUE(global.IsIntersectedWithObstacles(30, 50, 10.5f));
  // This triangle's corner at (59, 59) is inside the square, which ends at 60; the next one starts
  // at 61 and misses.
  EXPECT_TRUE(global.IsIntersectedWithObstacles(std::vector<Vector3>{{59, 0, 59}, {59, 0, 70}, {70, 0, 59}},
                                                engine::Rect(59, 59, 11, 11)));
  EXPECT_FALSE(global.IsIntersectedWithObstacles(std::vector<Vector3>{{61, 0, 61}, {61, 0, 70}, {70, 0, 61}},
                                                 engine::Rect(61, 61, 9, 9)));

  SceneObject* view = global.GetObstacleView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Name(), "Global Obstacle View");
  EXPECT_EQ(view->GetTransform()->Parent(), root->GetTransform());
  EXPECT_TRUE(engine::HasFlag(view->hideFlags, engine::HideFlags::HideInHierarchy));
  EXPECT_FALSE(global.IsGlobalObstaclesVisible());
  global.SetGlobalObstaclesVisible(true);
  EXPECT_TRUE(global.IsGlobalObstaclesVisible());
  ASSERT_TRUE(global.obstacleMesh());
  EXPECT_EQ(global.obstacleMesh()->uv[2], engine::Vector2(20, 20));
  EXPECT_EQ(global.obstacleMaterialPath(), "");

  // Keeps a handle on the first mesh, so its destruction can be seen after the view is created
  // anew.
  auto first = global.obstacleMesh();
  global.CreateObstacleView("", vertices, {0, 1, 2});
  EXPECT_TRUE(first->IsDestroyed());  // the old mesh goes at once
  EXPECT_EQ(global.obstacleMesh()->triangles.size(), 3u);

  engine::Ref<SceneObject> held(view);
  global.OnDestroy();
  player.Step(0.1);
  EXPECT_FALSE(held);
  EXPECT_FALSE(global.IsGlobalObstaclesVisible());
  // -1 - 2 is below 0, so the border answers without a tree; the circle at (50, 50) needed the
  // mesh and no longer hits.
  EXPECT_TRUE(global.IsIntersectedWithObstacles(-1, 50, 2));  // the border rule stays
  EXPECT_FALSE(global.IsIntersectedWithObstacles(50, 50, 1));
}

}  // namespace
