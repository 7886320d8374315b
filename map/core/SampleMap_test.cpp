// The sample map end to end: the packed bundle, the importer, a map with a
// real map camera, frames, models from its pools and the unload.
#include <gtest/gtest.h>

#include <cstdio>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/MapViewer.h"
#include "map/core/ModelBase.h"

namespace {

using engine::Vector3;
using KXW::Map::ModelTemplate;

constexpr const char* kSampleMap = "Assets/Res/Map/MapData/mapData.bytes";

class SampleMapTest : public AB::testing::BundleTest {
 protected:
  SampleMapTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    Run(AB::Bundles::Initialize(false, false));
    viewer = engine::SceneObject::Create("viewer")->AddComponent<MapViewer>();
  }
  ~SampleMapTest() override {
    viewer->Close();
    Map::currentMap = nullptr;
    ResourceMgr::ResetForTests();
  }

  MapViewer* viewer = nullptr;
};

TEST_F(SampleMapTest, LoadsStepsAndUnloadsTheSampleMap) {
  ASSERT_TRUE(viewer->Open(kSampleMap));
  Map* map = viewer->map();
  ASSERT_EQ(Map::currentMap, map);
  EXPECT_EQ(map->camera(), viewer->camera());
  EXPECT_EQ(map->mapWidth(), 1200);
  EXPECT_EQ(map->mapHeight(), 1200);
  EXPECT_EQ(map->dataFolder(), "Assets/Res/Map/MapData");
  char line[160];
  std::snprintf(line, sizeof line, "size 1200 x 1200, 7 templates, LOD heights 0 60 200 500, zoom %g at camera height 200",
                static_cast<double>(map->GetZoom()));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, line)) << line;
  EXPECT_FLOAT_EQ(map->GetZoom(), map->CalculateCameraZoom(200));

  // Templates with their LOD lists, and the tile's children shared per path.
  ModelTemplate* tree = map->FindModelTemplate("Assets/map/tree_lod0.prefab");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->id(), 1);
  EXPECT_EQ(map->FindObject(1), tree);
  EXPECT_EQ(tree->GetLODAssetPath(1), "Assets/map/tree_lod1.prefab");
  ModelTemplate* tile = map->FindModelTemplate("Assets/map/meadow_tile.prefab");
  ASSERT_TRUE(tile);
  ASSERT_EQ(tile->GetChildrenModelTemplates(0).size(), 3u);
  ASSERT_EQ(tile->GetChildrenModelTemplates(1).size(), 1u);
  EXPECT_EQ(tile->GetChildrenModelTemplates(0)[0], tile->GetChildrenModelTemplates(0)[2]);
  EXPECT_EQ(tile->GetChildrenModelTemplates(0)[0], tile->GetChildrenModelTemplates(1)[0]);
  EXPECT_EQ(tile->GetChildrenModelTemplates(0)[0]->lodCount(), 2) << "a child discovers its LOD assets";
  EXPECT_EQ(map->data()->terrainAssetManager().GetAsset(0, 16), "Assets/map/terrain/grass_full_b.prefab");
  EXPECT_EQ(map->data()->terrainAssetManager().GetAsset(1, 7), "Assets/map/terrain/sand_edge.prefab");
  EXPECT_EQ(map->data()->terrainAssetManager().GetAsset(2, 14), "");

  // Obstacles: the local triangle and the global strip along z = 0..20.
  EXPECT_TRUE(map->IsIntersectedWithMoveObstacles(150, 730, 1));
  EXPECT_TRUE(map->IsIntersectedWithObstacles(150, 730, 1));
  EXPECT_FALSE(map->IsIntersectedWithMoveObstacles(600, 10, 1));
  EXPECT_TRUE(map->IsIntersectedWithObstacles(600, 10, 1));
  EXPECT_FALSE(map->IsIntersectedWithObstacles(600, 600, 1));

  // A template made on first use from its asset, with a fresh id and its measured footprint.
  ModelTemplate* made = map->GetOrCreateModelTemplate(5, "Assets/map/tree_lod1.prefab", false, false, false);
  ASSERT_TRUE(made);
  EXPECT_LT(made->id(), 0);
  EXPECT_EQ(map->FindObject(made->id()), made);
  EXPECT_EQ(map->GetOrCreateModelTemplate(0, "Assets/map/tree_lod1.prefab", false, false, false), made);
  EXPECT_EQ(map->GetEntityModelTemplate(5), made);
  EXPECT_EQ(map->GetEntityModelTemplate(0), nullptr);
  EXPECT_EQ(made->lodCount(), 2);
  EXPECT_NEAR(made->bounds().x, -1, 1e-4f);
  EXPECT_NEAR(made->bounds().width, 2, 1e-4f);
  EXPECT_EQ(map->GetOrCreateModelTemplate(6, "Assets/map/none.prefab", false, false, false), nullptr);
  EXPECT_EQ(map->GetEntityModelTemplate(6), nullptr);

  // Reusable models come from the view's pool and go back to it.
  auto model = ReusableModel::Require(1, 1, {580, 0, 610}, {1, 1, 1}, engine::Quaternion::Identity());
  engine::SceneObject* shown = model->sceneObject();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->ActiveSelf());
  EXPECT_EQ(model->position(), Vector3(580, 0, 610));
  EXPECT_EQ(model->assetPath(), "Assets/map/tree_lod1.prefab");
  model->Release();
  EXPECT_FALSE(shown->ActiveSelf());
  EXPECT_TRUE(map->HasCachedObject("Assets/map/tree_lod1.prefab"));
  auto again = ReusableModel::Require(1, 1, {620, 0, 590}, {2, 2, 2}, engine::Quaternion::Identity());
  EXPECT_EQ(again->sceneObject(), shown) << "the released object comes back";
  EXPECT_EQ(again->position(), Vector3(620, 0, 590));
  again->Release();
  map->ReplaceModelTemplateAsset("Assets/map/tree_lod1.prefab", "Assets/map/tree_lod1.prefab");
  EXPECT_TRUE(map->HasCachedObject("Assets/map/tree_lod1.prefab")) << "equal paths: the pool keeps its idle objects";

  // Frames: the viewport is the camera's footprint around the centre it looks at.
  for (int i = 0; i < 300; ++i) viewer->LateUpdate();
  EXPECT_EQ(viewer->frames(), 300);
  const engine::Rect v = map->viewport();
  EXPECT_GT(v.width, 0);
  EXPECT_GT(v.height, 0);
  EXPECT_LT(v.x, 600);
  EXPECT_GT(v.x + v.width, 600);
  EXPECT_LT(v.y, 600);
  EXPECT_GT(v.y + v.height, 600);
  char frameLine[160];
  std::snprintf(frameLine, sizeof frameLine, "map viewer: frame 300, viewport (%g, %g, %g x %g)",
                static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.width),
                static_cast<double>(v.height));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, frameLine)) << frameLine;
  EXPECT_FALSE(map->viewportMoved());

  // Assets of the map's bundles, watched without holding them. The pooled tree's is also held by the
  // content cache's handle, which lives for the process.
  auto watch = [](const char* path, const engine::AssetType& type = engine::AssetType::Of<engine::SceneObject>()) {
    std::weak_ptr<engine::Object> seen;
    for (const auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
      if (bundle->Contains(path)) seen = bundle->LoadAsset(path, type);
    }
    EXPECT_FALSE(seen.expired()) << path;
    return seen;
  };
  std::weak_ptr<engine::Object> tileAsset = watch("assets/map/meadow_tile.prefab");
  std::weak_ptr<engine::Object> firstTree = watch("assets/map/tree_lod0.prefab");
  std::weak_ptr<engine::Object> pooledTree = watch("assets/map/tree_lod1.prefab");
  // A material that only the pool's idle tree holds, as a pooled model's renderer would: the
  // unload destroys that object at the frame's end.
  std::weak_ptr<engine::Object> pooledMaterial =
      watch("assets/res/map/materials/ground.mat", engine::AssetType::Of<engine::Material>());
  ASSERT_FALSE(shown->ActiveSelf()) << "still idle in the pool";
  shown->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
      std::dynamic_pointer_cast<engine::Material>(pooledMaterial.lock()));
  ASSERT_EQ(pooledMaterial.use_count(), 2) << "its bundle and the renderer";

  viewer->Close();
  EXPECT_EQ(viewer->objectsLeft(), 0) << "nothing stays registered";
  // The frame whose end destroys the unloaded objects, then the one that releases what they held.
  player.Frame();
  EXPECT_FALSE(pooledMaterial.expired());
  player.Frame();
  EXPECT_TRUE(tileAsset.expired()) << "what nothing references goes once the unload's destroys took effect";
  EXPECT_TRUE(firstTree.expired());
  EXPECT_TRUE(pooledMaterial.expired()) << "not kept until the next map's unload";
  EXPECT_FALSE(pooledTree.expired()) << "the content cache still holds its handle";
  EXPECT_EQ(Map::currentMap, nullptr);
  EXPECT_EQ(viewer->map(), nullptr);
  EXPECT_EQ(viewer->camera(), nullptr);
}

TEST_F(SampleMapTest, AMissingMapFileOpensNothing) {
  EXPECT_FALSE(viewer->Open("Assets/Res/Map/MapData/none.bytes"));
  EXPECT_EQ(viewer->map(), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "map viewer: no map in Assets/Res/Map/MapData/none.bytes"));
}

}  // namespace
