// The ground game layer over the sample map's "LayerGround" blend terrain,
// driven through the facade: tiles in view stand under the layer's node, and
// from the far LODs of the sample's terrain LOD file on, its blocks stand there
// instead.
#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapLayer.h"
#include "map/layers/terrain/BlendTerrainLayer.h"

namespace {

using KXW::Map::MapLayerGround;
using KXW::Map::MapMgr;

// Fixture that loads the sample map through the base class and keeps the ground layer, so a test
// can compare the layer's visible objects with the active children of its node.
class MapLayerGroundTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  MapLayerGroundTest() {
    // The map has to be loaded before the lookup, since the layers are built during the load.
    Load();
    ground = MapMgr::GetMapLayer<MapLayerGround>("LayerGround");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) MapMgr::LateUpdate();
  }
  // Moves the camera to the height, sets the zoom that belongs to it, then runs one frame so the
  // layer can rebuild its visible set.
  void ZoomTo(float height) {
    MapMgr::SetLookAtPosition(600, 600, height);
    MapMgr::SetZoom(MapMgr::CalculateCameraZoom(height));
    Frames(1);
  }
  size_t ActiveUnderNode() const {
    size_t n = 0;
    engine::Transform* t = ground->layerNode()->GetTransform();
    for (size_t i = 0; i < t->ChildCount(); ++i) n += t->GetChild(i)->GetSceneObject()->ActiveSelf();
    return n;
  }
  RenderTextureBlendTerrainLayerData* data() const { return ground->layerImpl()->layerData(); }

  MapLayerGround* ground = nullptr;
};

TEST_F(MapLayerGroundTest, TilesInViewThenFarBlocksFollowTheZoom) {
  ASSERT_TRUE(ground);
  ASSERT_TRUE(ground->layerImpl()) << "the sample map has a LayerGround blend terrain";
  EXPECT_EQ(Map::currentMap->GetMapLayer("LayerGround"), ground->layerImpl());
  EXPECT_EQ(data()->objectCount(), 24u * 24u);
  EXPECT_EQ(data()->defaultLODCount(), 2) << "four LODs, two of them far ones from the file";
  ASSERT_EQ(data()->otherLODTiles().size(), 2u);
  // The far levels merge tiles into blocks: 24 / 4 = 6 rows, then 24 / 8 = 3. The limits of 36 and
  // 9 visible blocks below are 6 × 6 and 3 × 3.
  EXPECT_EQ(data()->otherLODTiles()[0].rows, 6);
  EXPECT_EQ(data()->otherLODTiles()[1].rows, 3);
  EXPECT_NE(data()->GetTile(0, 0)->GetModelTemplateID(), 0) << "the tile's asset from its terrain group";

  Frames(2);
  const size_t tiles = data()->visibleObjects().size();
  ASSERT_GT(tiles, 0u);
  // Fewer than all 576 tiles shows that the view really limits what is visible.
  EXPECT_LT(tiles, 24u * 24u);
  EXPECT_EQ(ActiveUnderNode(), tiles);
  EXPECT_EQ(ground->GetCurrentLOD(), 0) << "zoom 1 at the root camera's height 60; LOD 1 from 1.1";

  ZoomTo(300);
  ASSERT_EQ(ground->GetCurrentLOD(), 2);
  for (const auto& [id, o] : data()->visibleObjects()) {
    // A failed cast means the object is not a near tile, so none survived the switch to blocks.
    EXPECT_EQ(dynamic_cast<KXW::Map::BlendTerrainTileData*>(o), nullptr) << "far blocks only";
  }
  const size_t blocks = data()->visibleObjects().size();
  EXPECT_GT(blocks, 0u);
  EXPECT_LE(blocks, 36u);
  EXPECT_EQ(ActiveUnderNode(), blocks);

  ZoomTo(700);
  EXPECT_EQ(ground->GetCurrentLOD(), 3);
  EXPECT_LE(data()->visibleObjects().size(), 9u);
  EXPECT_EQ(ActiveUnderNode(), data()->visibleObjects().size());

  ZoomTo(60);
  EXPECT_EQ(ground->GetCurrentLOD(), 0);
  // Back at the first height the same number of tiles must return, and the node must hold no
  // active block besides them.
  EXPECT_EQ(data()->visibleObjects().size(), tiles);
  EXPECT_EQ(ActiveUnderNode(), tiles);
}

}  // namespace
