/*
 * Exercises MapData with no current map, both from C++ and from Lua. Make supplies a small map
 * centred at (100, 0, 100), and the expectations depend on those numbers. The tests cover id
 * allocation, viewport movement, destruction of the obstacle manager's view, and the script
 * bindings. One test checks the free builder functions instead, which need no MapData.
 */
#include "map/core/MapData.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"
#include "map/core/MapDataUtils.h"

namespace KXW::Map {
namespace {

class MapDataTest : public engine::testing::EngineTest {};

std::unique_ptr<MapData> Make() {
  // The Vector2 holds the lowest and highest camera height, and the default MapLODManager brings
  // one LOD.
  return std::make_unique<MapData>(engine::Vector3{100, 0, 100}, 50.0f, 50.0f, 1200.0f, 1100.0f, 5.0f,
                                   std::vector<std::shared_ptr<ModelTemplate>>{}, engine::Vector2{10, 800},
                                   MapLODManager(), nullptr, nullptr, false);
}

TEST_F(MapDataTest, IdsViewportAndRanges) {
  auto d = Make();
  // Reading the id has a side effect: each call steps down by one and returns the new value, so
  // these three lines depend on their order.
  EXPECT_EQ(d->nextCustomObjectID(), -1);
  EXPECT_EQ(d->nextCustomObjectID(), -2);
  EXPECT_EQ(d->nextCustomObjectID(), -3);
  // The value set counts as the last id handed out, so the next one is -11, not -10.
  d->SetNextCustomObjectID(-10);
  EXPECT_EQ(d->nextCustomObjectID(), -11);
  d->MoveViewport({10, 5, -3});
  // Only x and z move: 100 + 10 = 110 and 100 - 3 = 97, while the 5 given for y is dropped.
  EXPECT_EQ(d->viewCenter(), engine::Vector3(110, 0, 97));
  EXPECT_EQ(d->zoom, -1);
  EXPECT_EQ(d->cameraMinHeight, 10);
  EXPECT_EQ(d->cameraOriginalMinHeight, 10);
  EXPECT_EQ(d->cameraMaxHeight, 800);
  EXPECT_EQ(d->mapWidth(), 1200);
  EXPECT_EQ(d->borderHeight, 5);
  EXPECT_EQ(d->lodManager().lodCount(), 1);
  EXPECT_TRUE(d->modelTemplates().empty());
  EXPECT_EQ(d->GetEntityModelTemplate(1), nullptr);
  d->OnDestroy();
}

TEST_F(MapDataTest, OwnsItsObstacleManagers) {
  auto global = std::make_unique<MapGlobalObstacleManager>(
      100.0f, 100.0f, false, "", std::vector<engine::Vector3>{{10, 0, 10}, {20, 0, 10}, {10, 0, 20}},
      std::vector<int32_t>{0, 1, 2});
  // Kept as a raw pointer because the unique_ptr is moved into MapData below; it serves only to
  // compare identity.
  MapGlobalObstacleManager* g = global.get();
  MapData d({50, 0, 50}, 0, 0, 100, 100, 0, {}, {1, 500}, MapLODManager(), nullptr, std::move(global), false);
  EXPECT_EQ(d.globalObstacleManager(), g);
  EXPECT_TRUE(d.globalObstacleManager()->IsIntersectedWithObstacles(-50, -50, 1)) << "outside the map";
  engine::Ref<engine::SceneObject> view(d.globalObstacleManager()->GetObstacleView());
  EXPECT_TRUE(view);
  d.OnDestroy();
  // The view is checked only after pending destroys have been processed.
  engine::Object::ProcessPendingDestroys(0);
  EXPECT_FALSE(view) << "its view is destroyed";
}

TEST_F(MapDataTest, BuildersWithoutAMap) {
  EXPECT_TRUE(Utils::GetCollisionLayerObstacles(true).empty());
  EXPECT_FALSE(Utils::CreateObstacles(LayerTypeMask::kAllLayers, true).has_value());
  EXPECT_FALSE(Utils::CreateNavMesh(LayerTypeMask::kModelLayer, 100, 100, 10, 10, AssetOutlineType::NavMeshObstacle,
                                    true, false, 1, 20, 50)
                   .has_value());
}

TEST_F(MapDataTest, ScriptsReadAndWriteIt) {
  engine::lua::LuaEnv env;
  std::shared_ptr<MapData> d = Make();
  env.SetPath("data", d);
  // In Lua the id is read like a plain field yet still runs the getter, giving -1 and then -2.
  // Vectors cross as three separate numbers.
  auto r = env.DoString(R"(
    local a, b = data.nextCustomObjectID, data.nextCustomObjectID
    data.zoom = 1.5
    data:MoveViewport(1, 0, 2)
    local x, y, z = data:viewCenter()
    return a, b, data.mapWidth, data.lodManager.lodCount, x, z
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsInteger(), -1);
  EXPECT_EQ(r[1].AsInteger(), -2);
  EXPECT_EQ(r[2].AsNumber(), 1200);
  EXPECT_EQ(r[3].AsInteger(), 1);
  // Moved by (1, 0, 2) from (100, 0, 100), hence 101 here and 102 for z.
  EXPECT_EQ(r[4].AsNumber(), 101);
  EXPECT_EQ(r[5].AsNumber(), 102);
  EXPECT_FLOAT_EQ(d->zoom, 1.5f);
}

}  // namespace
}  // namespace KXW::Map
