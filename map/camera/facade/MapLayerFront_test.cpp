// The front game layer over the sample map's "LayerFront" grid, driven through
// the facade: decorations appear under the layer's node, a LOD change replaces
// them over frames, NPC circles hide them, obstacles show on request, and the
// NPC hide test component drives the circle from scripts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapLayer.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/layers/front/GridModelLayer.h"
#include "map/layers/front/TileObjectData.h"
#include "map/layers/obstacles/MapGlobalObstacleManager.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"
#include "map/layers/objects/NPCHideTest.h"

namespace {

using engine::Vector3;
using KXW::Map::MapMgr;
using KXW::Map::TileObjectData;

using KXW::Map::testing::MapFacadeTest;

// Fixture for tests that need the whole stack: bundles, render types, the camera components and a
// loaded sample map looking at (600, 600). A test moves time itself with Frames and then compares
// three things: the layer's data, its view, and the scene objects under the layer's node.
class MapLayerFrontTest : public AB::testing::BundleTest {
 protected:
  // The order matters: Init must give the facade a root with a camera before LoadMap, which
  // refuses to load without one. The front layer is fetched last because LoadMap builds the layers
  // and sets that pointer.
  MapLayerFrontTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    RegisterMapCameraComponents();
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    Run(AB::Bundles::Initialize(false, false));
    KXW::Map::TileObjectDataPool::ResetForTests();
    MapMgr::Init();
    EXPECT_TRUE(MapMgr::LoadMap(MapFacadeTest::kSampleMap, 600, 600));
    front = MapMgr::frontLayer();
  }
  // The facade is reset first, so layers, map and root are torn down before the resource manager
  // the root was loaded through is reset. The object pool is emptied here as well as in the
  // constructor, so no test inherits pooled records.
  ~MapLayerFrontTest() override {
    MapMgr::ResetForTests();
    Map::currentMap = nullptr;
    ResourceMgr::ResetForTests();
    KXW::Map::TileObjectDataPool::ResetForTests();
  }

  // One frame is one MapMgr::LateUpdate, which polls touches, then updates the map and its layers.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) MapMgr::LateUpdate();
  }
  // Valid only when the map file has a LayerFront grid, since layerImpl() is dereferenced
  // unchecked; the first test asserts that it has one.
  KXW::Map::TileGridObjectLayerData* data() { return front->layerImpl()->layerData(); }
  KXW::Map::TileGridObjectLayerView* view() { return front->layerImpl()->layerView(); }
  // The decorations' objects under "LayerFront", active ones only.
  size_t ActiveUnderNode() {
    size_t n = 0;
    engine::Transform* t = front->layerNode()->GetTransform();
    // ActiveSelf adds 0 or 1, so an object kept under the node but switched off does not count.
    for (size_t i = 0; i < t->ChildCount(); ++i) n += t->GetChild(i)->GetSceneObject()->ActiveSelf();
    return n;
  }

  KXW::Map::MapLayerFront* front = nullptr;
};

TEST_F(MapLayerFrontTest, DecorationsInViewAppearUnderTheLayerNodeAtTheCurrentLOD) {
  ASSERT_TRUE(front);
  ASSERT_TRUE(front->layerImpl()) << "the map file has a LayerFront grid";
  // The count covers the whole grid and not just the view: 24 by 24 cells make 576 objects.
  EXPECT_EQ(front->layerImpl()->objectCount(), 24u * 24u);
  EXPECT_EQ(Map::currentMap->GetMapLayer("LayerFront"), front->layerImpl());
  Frames(3);
  const int32_t lod = front->GetCurrentLOD();
  ASSERT_FALSE(data()->visibleTileChildren().Empty());
  for (const auto& [id, d] : data()->visibleTileChildren()) {
    EXPECT_EQ(d->lod(), lod);
    engine::SceneObject* obj = view()->GetTileView(id);
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->GetTransform()->Parent(), front->layerNode()->GetTransform());
  }
  // Equal counts also rule out leftovers: an object still active for a decoration that is no
  // longer visible would make the left side larger.
  EXPECT_EQ(ActiveUnderNode(), static_cast<size_t>(data()->visibleTileChildren().Count()));
  // The arguments are not cell indices: 25, 25 lies inside cell (0, 0).
  EXPECT_EQ(front->GetModelTemplateID(25, 25), 10) << "the meadow tile at cell (0, 0)";
}

TEST_F(MapLayerFrontTest, AZoomAcrossALODBoundaryReplacesThemOverFrames) {
  Frames(3);
  const int32_t before = front->GetCurrentLOD();
  EXPECT_EQ(before, 1) << "the root's camera stands 60 high: zoom 1, LOD 1 from 0.9";
  // Up to zoom 2.33 (LOD 2 from 2.1): the height 300.
  MapMgr::SetLookAtPosition(600, 600, 300);
  // SetLookAtPosition raises the camera, but the layers learn the new zoom only from SetZoom, so
  // both calls are needed.
  MapMgr::SetZoom(MapMgr::CalculateCameraZoom(300));
  Frames(1);
  EXPECT_NE(front->GetCurrentLOD(), before);
  // The LOD number has changed after a single frame, while the decorations are swapped over
  // several, hence the extra frames before checking them.
  Frames(5);
  const int32_t after = front->GetCurrentLOD();
  ASSERT_FALSE(data()->visibleTileChildren().Empty());
  for (const auto& [id, d] : data()->visibleTileChildren()) EXPECT_EQ(d->lod(), after);
  // The active set is checked apart from the visible one, because an old decoration could linger
  // there after the visible set is already right.
  for (const auto& [id, d] : data()->activeTileChildren()) EXPECT_EQ(d->lod(), after) << "no old decoration is left";
}

TEST_F(MapLayerFrontTest, NPCCirclesHideDecorationsUntilTheirTilesNextCheck) {
  Frames(3);
  // A visible decoration that NPCs may hide, and a circle around it.
  const TileObjectData* target = nullptr;
  for (const auto& [id, d] : data()->visibleTileChildren()) {
    if (d->objectType() == TileObjectType::NoneScaleDecorationObject) {
      target = d;
      break;
    }
  }
  ASSERT_TRUE(target);
  // Id and bounds are copied out now; after the circle is shown the test looks the object up again
  // by id and does not rely on the pointer.
  const int32_t id = target->id();
  const engine::Rect b = target->GetBounds();
  // The rect lies on the ground plane, so its y is the world's z: x 590, y 610, width 4 and height
  // 6 give the centre (592, 0, 613).
  const Vector3 centre{b.x + b.width / 2, 0, b.y + b.height / 2};
  MapMgr::OnShowNPC(42, centre, 1);
  Frames(1);
  EXPECT_FALSE(data()->GetTileObject(id)->IsObjActive());
  EXPECT_EQ(view()->GetTileView(id), nullptr);
  MapMgr::OnHideNPC(42);
  EXPECT_FALSE(data()->GetTileObject(id)->IsObjActive()) << "only the tile's check brings it back";
  Frames(1);
  EXPECT_TRUE(data()->GetTileObject(id)->IsObjActive());
  EXPECT_TRUE(view()->GetTileView(id));
}

TEST_F(MapLayerFrontTest, ObstaclesOfTheTilesInViewAndTheGlobalOnes) {
  Frames(3);
  auto* global = Map::currentMap->data()->globalObstacleManager();
  ASSERT_TRUE(global);
  MapMgr::ShowMoveObstacles(true);
  const size_t shown = view()->obstacles().size();
  // No frame runs between the two readings, so the obstacles and the tiles belong to the same
  // view, with one obstacle object for each tile.
  std::vector<IMapObjectData*> tiles;
  data()->GetTilesInViewport(tiles);
  EXPECT_EQ(shown, tiles.size());
  for (const auto& [tileId, obj] : view()->obstacles()) EXPECT_TRUE(obj && obj->ActiveSelf()) << "every template has a mesh";
  EXPECT_FALSE(global->IsGlobalObstaclesVisible()) << "move obstacles are the local ones only";
  MapMgr::ShowObstacles(true);
  // The local obstacles are already on, so asking again must not add a second set.
  EXPECT_EQ(view()->obstacles().size(), shown);
  EXPECT_TRUE(global->IsGlobalObstaclesVisible());
  // Requests are not counted: one false undoes both earlier calls.
  MapMgr::ShowObstacles(false);
  EXPECT_TRUE(view()->obstacles().empty());
  EXPECT_FALSE(global->IsGlobalObstaclesVisible());
}

TEST_F(MapLayerFrontTest, TheNPCHideTestShowsThenWithdrawsItsNPC) {
  Frames(3);
  // A point of a decoration that NPCs may hide.
  Vector3 look;
  for (const auto& [id, d] : data()->visibleTileChildren()) {
    if (d->objectType() == TileObjectType::NoneScaleDecorationObject) look = d->GetPosition();
  }
  NPCHideTest::Test(look);
  engine::SceneObject* host = NPCHideTest::testObject();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Name(), "NPC Hide Test");
  auto* test = host->GetComponent<NPCHideTest>();
  ASSERT_TRUE(test && test->npc());
  EXPECT_TRUE(test->npc()->ActiveSelf());
  EXPECT_TRUE(test->npc()->GetTransform()->LocalScale().ExactlyEquals({3, 3, 3}));
  EXPECT_TRUE(test->npc()->GetTransform()->Position() == look);
  Frames(1);
  ASSERT_TRUE(data()->npcTakenIDs(100000)) << "NPC 100000 took the ids under its circle of radius 3";
  // Copied, because the list is gone once the NPC is withdrawn, and the ids are still needed to
  // check that they were released.
  const std::vector<int32_t> taken = *data()->npcTakenIDs(100000);

  NPCHideTest::Test({5, 0, 5});  // far away: the NPC is still withdrawn by id
  EXPECT_FALSE(test->npc()->ActiveSelf());
  EXPECT_TRUE(test->npc()->GetTransform()->Position() == Vector3(5, 0, 5));
  EXPECT_EQ(data()->npcTakenIDs(100000), nullptr);
  for (int32_t id : taken) EXPECT_FALSE(data()->IsIDTaken(id));
  EXPECT_EQ(NPCHideTest::testObject(), host) << "one host for every call";

  // Scripts reach it by its name.
  engine::lua::LuaEnv lua;
  lua.DoString("NPCHideTest.Test(600, 0, 600)");
  // The first call showed the NPC and the second hid it, so this third one shows it again, on the
  // same component.
  EXPECT_TRUE(test->npc()->ActiveSelf());
}

}  // namespace
