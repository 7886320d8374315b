/*
 * Checks how a Map turns a camera's pose into ground rectangles, view centres, zoom and height,
 * what Load builds from a configuration, and how Lua reaches the same calls. The fixture makes the
 * screen, scene, camera and configuration; a typical test then places the camera, loads a local
 * Map and compares its answers with worked geometry. Queries read the pose of the moment, so a
 * test that moves the camera asks again afterwards. In ground rectangles, x is world x and y is
 * world z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/core/Map.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
namespace config = KXW::Map::config;

constexpr float kDeg = engine::Mathf::Deg2Rad;

// A loaded map with a real map camera over it.
class MapCameraTest : public engine::testing::EngineTest {
 protected:
  // The square 1000 by 1000 screen agrees with the aspect of 1 and makes (500, 500) the screen
  // centre. Render types are registered and the scene is loaded before the camera object and its
  // MapCamera are created.
  MapCameraTest() {
    engine::Screen::SetResolution(1000, 1000);
    engine::RegisterRenderTypes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::SceneObject* o = engine::SceneObject::Create("MapCamera");
    camObject = o;
    camera = o->AddComponent<MapCamera>();
    camera->SetAspect(1);
    camera->SetFieldOfView(60);
    data.map.lodConfig.lods = {config::MapLOD{0, 0, 0, {}}, config::MapLOD{100, 0, 0, {}},
                               config::MapLOD{300, 0, 0, {}}};
    data.setting.cameraMoveRange = {10, 500};
  }
  // currentMap and the camera heights are static and outlast a test. Several tests end without
  // Unload, so clearing both here keeps the next test from meeting a pointer to a dead local Map
  // or heights it did not set.
  ~MapCameraTest() override {
    MapCameraMgr::SetCameraHeightsForTests(0, 0);
    Map::currentMap = nullptr;
  }
  // Yaw and roll stay zero, so the camera looks along +z and down by pitch: 90 is straight down, 0
  // is level.
  void Place(const Vector3& pos, float pitch) {
    camObject->GetTransform()->SetPosition(pos);
    camObject->GetTransform()->SetEulerAngles({pitch, 0, 0});
  }

  engine::SceneObject* camObject = nullptr;
  MapCamera* camera = nullptr;
  config::VarnholtData data{1000, 800, 5, false};
};

TEST_F(MapCameraTest, FootprintStraightDown) {
  Map map(false);
  Place({0, 20, 0}, 90);
  map.Load(data, camera, {0, 0, 0}, {});
  const Rect r = map.GetViewportRect();
  // Half of the 60 degree field of view is 30. From height 20 the near and far edges lie 20 * tan
  // 30 = 11.547 from the centre. The width is taken at the slanted edge distance, 20 / cos 30 =
  // 23.094, which makes it 26.667.
  const float t = std::tan(30 * kDeg);
  const float slant = 20 / std::cos(30 * kDeg);
  EXPECT_NEAR(r.y, -20 * t, 1e-3f);
  EXPECT_NEAR(r.y + r.height, 20 * t, 1e-3f);
  EXPECT_NEAR(r.width, 2 * t * slant, 1e-3f);
  EXPECT_NEAR(r.x, -t * slant, 1e-3f);

  float x = 0, y = 0, w = 0, h = 0;
  // This form answers the rectangle's centre, not its corner: x is 0 here while r.x is -13.333.
  // Field of view and position are arguments; here they equal the camera's own, so the sizes
  // agree.
  map.GetViewportRect(camera, 60, {0, 20, 0}, x, y, w, h);
  EXPECT_NEAR(x, 0, 1e-3f);
  EXPECT_NEAR(y, 0, 1e-3f);
  EXPECT_NEAR(w, r.width, 1e-4f);
  EXPECT_NEAR(h, r.height, 1e-4f);

  // The footprint's own centre gives its own size.
  const Vector2 size = map.CalculateViewSize({x, 0, y});
  EXPECT_NEAR(size.x, r.width, 1e-3f);
  EXPECT_NEAR(size.y, r.height, 1e-3f);
  // Each axis grows by twice the offset, which keeps the rectangle centred on the new point while
  // it still reaches its old far edge: 10 adds 20, 5 adds 10.
  const Vector2 wider = map.CalculateViewSize({x + 10, 0, y - 5});
  EXPECT_NEAR(wider.x, r.width + 20, 1e-3f);
  EXPECT_NEAR(wider.y, r.height + 10, 1e-3f);
  EXPECT_NEAR(map.GetViewportSize(2, 0.5f).x, r.width * 2, 1e-3f);
}

TEST_F(MapCameraTest, ViewportStripNearTheGroundAndFootprintAbove) {
  struct Case {
    float height;
    bool strip;
  };
  // Height 8 gets the fixed strip and height 10 the footprint, so the switch lies above 8 and no
  // higher than 10.
  for (Case c : {Case{8, true}, Case{10, false}}) {
    Map map(false);
    Place({50, c.height, 70}, 20);
    map.Load(data, camera, {50, 0, 70}, {});
    MapCameraMgr::SetCameraHeightsForTests(c.height, c.height);
    map.Update();
    if (c.strip) {
      // The strip around (50, 70) is 100 wide from x 50 - 50 = 0 and 300 deep from z 70 - 5 = 65.
      EXPECT_EQ(map.viewport(), Rect(0, 65, 100, 300)) << c.height;
    } else {
      // With pitch 20 and a half angle of 30, the upper view ray points 10 degrees above the
      // horizon and never meets the ground, so the far edge has no natural distance.
      const Rect expected = map.GetViewportRect();
      EXPECT_EQ(map.viewport(), expected) << c.height;
      EXPECT_TRUE(std::isfinite(expected.height)) << "a far edge past the horizon is capped";
      EXPECT_GT(expected.height, 300);
    }
    map.Unload();
  }
}

TEST_F(MapCameraTest, EditorMapKeepsItsViewportUntilTheEditorSetsIt) {
  Map map(true);
  Place({0, 50, 0}, 45);
  map.Load(data, camera, {0, 0, 0}, Rect(1, 2, 3, 4));
  map.Update();
  EXPECT_EQ(map.viewport(), Rect(1, 2, 3, 4));
  // The rectangle is centred on the point: x 100 - 40 / 2 = 80, y 200 - 20 / 2 = 190. This call
  // leaves the moved flag unset.
  map.SetEditorLookAtPosition({100, 0, 200}, {40, 20});
  EXPECT_EQ(map.viewport(), Rect(80, 190, 40, 20));
  EXPECT_EQ(map.viewCenter(), Vector3(100, 0, 200));
  EXPECT_FALSE(map.viewportMoved());
}

TEST_F(MapCameraTest, LookAtRoundTrip) {
  Map map(false);
  Place({0, 50, 0}, 45);
  map.Load(data, camera, {0, 0, 0}, {});
  for (float pitch : {10.0f, 25.0f, 45.0f, 60.0f, 89.0f}) {
    Place({0, 50, 0}, pitch);
    // The camera stands behind the target by height / tan pitch: at 45 degrees and height 120 that
    // is z 400 - 120 = 280, at 10 degrees about 400 - 681 = -281. Feeding the position back must
    // return the target.
    const Vector3 pos = map.CalculateCameraPositionFromLookAtPosition(300, 400, 120);
    EXPECT_NEAR(pos.y, 120, 1e-2f) << pitch;
    const Vector3 back = map.GetViewCenterFromCamera(*camera->MainCamera(), pos);
    EXPECT_NEAR(back.x, 300, 1e-2f) << pitch;
    EXPECT_NEAR(back.y, 0, 1e-3f) << pitch;
    EXPECT_NEAR(back.z, 400, 1e-2f) << pitch;
  }
  // Level: no ground crossing, the ground point under the camera and the height itself stand in.
  Place({0, 50, 0}, 0);
  EXPECT_EQ(map.CalculateCameraPositionFromLookAtPosition(3, 4, 20), Vector3(3, 20, 4));
  EXPECT_EQ(map.GetViewCenterFromCamera(*camera->MainCamera(), {7, 20, 9}), Vector3(7, 0, 9));
}

TEST_F(MapCameraTest, ZoomAndLookAt) {
  Map map(false);
  Place({0, 50, 0}, 45);
  map.Load(data, camera, {0, 0, 0}, {});
  EXPECT_EQ(map.GetZoom(), -1);
  std::vector<float> seen;
  map.ZoomChangeEvent.Add([&](float z) { seen.push_back(z); });
  map.SetZoom(1.5f);
  map.SetZoom(1.5f);
  EXPECT_EQ(seen, (std::vector<float>{1.5f, 1.5f})) << "no comparison with the stored zoom";
  EXPECT_EQ(map.GetZoom(), 1.5f);
  EXPECT_NEAR(map.CalculateCameraZoom(map.CalculateCameraHeightFromZoom(1.5f)), 1.5f, 1e-4f);
  EXPECT_EQ(map.GetCameraHeight(), 50);
  EXPECT_EQ(map.GetCameraFOVAtHeight(200), 60) << "without a height table, the camera's own field of view";
  EXPECT_EQ(map.GetCameraMoveHeightRange(), Vector2(10, 500));

  map.SetLookAtPosition(map.viewCenter());
  EXPECT_TRUE(map.viewportMoved()) << "also to the same point";
  map.SetLookAtPosition({30, 0, 40});
  EXPECT_EQ(map.viewCenter(), Vector3(30, 0, 40));
  map.LateUpdate();
  EXPECT_FALSE(map.viewportMoved());

  // SetLookAtPosition moved the view centre, not the camera. From height 50 at 45 degrees the
  // centre ray still meets the ground at z 50, and a plane 10 high at z 50 - 10 = 40.
  const Vector3 ground = map.FromScreenCenterToWorldPosition();
  EXPECT_NEAR(ground.x, 0, 1e-2f);
  EXPECT_NEAR(ground.z, 50, 1e-2f);
  EXPECT_NEAR(map.FromScreenToWorldPositionWithPanelHeight({500, 500}, 10).z, 40, 1e-2f);
  const Vector2 at = map.CalculateViewportSizeFromHeight(100);
  EXPECT_NEAR(at.x, map.GetViewportRect(camera, 60, {0, 100, 0}).width, 1e-3f);
}

TEST_F(MapCameraTest, LoadBuildsTheRuntimeData) {
  data.setting.dataFolder = "x/Assets/Res/Map";
  auto& templates = data.modelTemplates.modelTemplates;
  auto tile = std::make_unique<config::ModelTemplate>();
  tile->SetID(7);
  tile->assetPath = "Assets/Res/tile.prefab";
  tile->bounds = engine::Bounds({5, 0, 5}, {10, 2, 10});
  tile->isTileModelTemplate = true;
  config::ModelTemplateChildrenAssetInfo lod0;
  for (const char* p : {"Assets/Res/rock.prefab", "Assets/Res/bush.prefab"}) {
    lod0.childrenAssetPaths.push_back(p);
    lod0.childrenAssetBounds.push_back(Rect(0, 0, 1, 1));
    lod0.childrenAssetPosition.push_back({1, 0, 2});
    lod0.childrenAssetScaling.push_back({1, 1, 1});
    lod0.childrenAssetRotation.push_back(engine::Quaternion::Identity());
  }
  lod0.childrenAssetTags = {"decoration_scale", "other"};
  config::ModelTemplateChildrenAssetInfo lod1 = lod0;
  lod1.childrenAssetPaths = {"Assets/Res/rock.prefab"};
  lod1.childrenAssetTags = {"change_lod_now"};
  tile->childrenAssets = std::vector{lod0, lod1};
  tile->lodInfo = config::ModelTemplateLODInfo{{0, 1}, {"Assets/Res/tile_lod0.prefab", "Assets/Res/tile_lod1.prefab"}};
  templates.push_back(std::move(tile));
  // This path equals the first template's LOD 0 asset, so both compete for one registry key; the
  // earlier one, id 7, stays.
  auto dup = std::make_unique<config::ModelTemplate>();
  dup->SetID(8);
  dup->assetPath = "Assets/Res/tile_lod0.prefab";
  templates.push_back(std::move(dup));
  data.terrainAssetManager.groups = {config::AssetGroup{"g", {}, {"a", "b"}}};
  data.localObstacleManager.regionWidth = 500;
  data.localObstacleManager.regionHeight = 400;
  // Regions of 500 by 400 split the 1000 by 800 map into 2 by 2 tiles. The first names obstacle 1;
  // the 0 entries name none.
  data.localObstacleManager.tiles = {1, 0, 0, 0};
  data.localObstacleManager.obstacles = {config::MapAssetObstacle{1, {{0, 0, 0}, {0, 0, 100}, {100, 0, 0}}, {0, 1, 2}}};

  Map map(false);
  Place({500, 100, 300}, 45);
  map.Load(data, camera, {500, 0, 400}, {});
  EXPECT_EQ(map.dataFolder(), "x/Assets/Res/Map") << "kept unchanged from the file";
  map.SetDataFolder("x/Assets/Res/Map");
  EXPECT_EQ(map.dataFolder(), "Assets/Res/Map");
  EXPECT_EQ(map.mapWidth(), 1000);
  EXPECT_EQ(map.center(), Vector3(500, 0, 400));
  EXPECT_EQ(map.data()->lodManager().lodCount(), 3);
  EXPECT_FALSE(WasLogged(engine::LogType::Warning, "Assets/Res/tile_lod0.prefab")) << "a second template of one path is dropped silently";
  EXPECT_EQ(map.FindObject(8), nullptr);

  // Registered under its LOD-0 asset.
  KXW::Map::ModelTemplate* t = map.FindModelTemplate("Assets/Res/tile_lod0.prefab");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->id(), 7);
  EXPECT_EQ(map.FindObject(7), t);
  EXPECT_EQ(t->GetLODAssetPath(1), "Assets/Res/tile_lod1.prefab");
  ASSERT_EQ(t->GetChildrenModelTemplates(0).size(), 2u);
  ASSERT_EQ(t->GetChildrenModelTemplates(1).size(), 1u);
  EXPECT_EQ(t->GetChildrenModelTemplates(0)[0], t->GetChildrenModelTemplates(1)[0]) << "one child per path";
  EXPECT_LT(t->GetChildrenModelTemplates(0)[0]->id(), 0);
  EXPECT_EQ(map.FindModelTemplate("Assets/Res/rock.prefab"), nullptr) << "children stay out of the registry";
  EXPECT_EQ(map.data()->terrainAssetManager().GetAsset(0, 1), "b");

  EXPECT_TRUE(map.IsIntersectedWithObstacles(10, 10, 1));
  EXPECT_TRUE(map.IsIntersectedWithMoveObstacles(10, 10, 1));
  EXPECT_FALSE(map.IsIntersectedWithObstacles(800, 600, 1));
  // 999.5 itself is below the width of 1000, but with the size 1 the query reaches the edge and
  // counts as blocked.
  EXPECT_TRUE(map.IsIntersectedWithObstacles(999.5f, 600, 1)) << "not inside the map";

  map.Unload();
  EXPECT_EQ(Map::currentMap, nullptr);
}

TEST_F(MapCameraTest, TileTagsAndAGapInTheLODList) {
  EXPECT_EQ(Map::GetTileObjectType("decoration"), TileObjectType::NoneScaleDecorationObject);
  EXPECT_EQ(Map::GetTileObjectType("decoration_scale"), TileObjectType::ScaleDecorationObject);
  EXPECT_EQ(Map::GetTileObjectType("change_lod_now"), TileObjectType::ExpectChangeLODInCurrentFrame);
  EXPECT_EQ(Map::GetTileObjectType("Decoration"), TileObjectType::StaticObject);
  EXPECT_EQ(Map::GetTileObjectType(""), TileObjectType::StaticObject);
}

}  // namespace

#include "engine/lua/LuaEnv.h"

namespace {

TEST_F(MapCameraTest, ScriptsDriveTheMap) {
  Map map(false);
  Place({0, 20, 0}, 90);
  map.Load(data, camera, {0, 0, 0}, {});
  engine::lua::LuaEnv env;
  // A vector argument is three numbers, so the long GetViewportRect call passes the camera, 60,
  // the position 0, 20, 0 and four placeholders. GetMapLayer is chosen by argument type, name or
  // index. zooms holds just 1.25, because the handler is removed before SetZoom(2), which still
  // stores 2.
  auto r = env.DoString(R"(
    local m = Map.currentMap
    local zooms, lods = {}, {}
    local onZoom = function(z) zooms[#zooms + 1] = z end
    m.ZoomChangeEvent:Add(onZoom)
    m.MapLayerLODChangeEvent:Add(function(name, lod) lods[#lods + 1] = name .. lod end)
    m:SetZoom(1.25)
    m.ZoomChangeEvent:Remove(onZoom)
    m:SetZoom(2)
    m:OnMapLayerLODChanged("trees", 2)
    local a, b = m.nextCustomObjectID, m.nextCustomObjectID
    local x, y, w, h = m:GetViewportRect(m.camera, 60, 0, 20, 0, 0, 0, 0, 0)
    local rx, ry, rw, rh = m:GetViewportRect()
    return #zooms, zooms[1], lods[1], a, b, x, y, w, rw, m:GetZoom(), m.mapWidth, m:GetMapLayerCount(),
           m:GetMapLayer("none") == nil, m:GetMapLayer(0) == nil
  )");
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[0].AsInteger(), 1) << "removed by function identity";
  EXPECT_EQ(r[1].AsNumber(), 1.25);
  EXPECT_EQ(r[2].AsString(), "trees2");
  EXPECT_EQ(r[3].AsInteger(), -1);
  EXPECT_EQ(r[4].AsInteger(), -2);
  EXPECT_NEAR(r[5].AsNumber(), 0, 1e-3);
  EXPECT_NEAR(r[6].AsNumber(), 0, 1e-3);
  EXPECT_NEAR(r[7].AsNumber(), r[8].AsNumber(), 1e-4);
  EXPECT_EQ(r[9].AsNumber(), 2);
  EXPECT_EQ(r[10].AsNumber(), 1000);
  EXPECT_EQ(r[11].AsInteger(), 0);
  EXPECT_TRUE(r[12].ToBool());
  EXPECT_TRUE(r[13].ToBool());
}

}  // namespace
