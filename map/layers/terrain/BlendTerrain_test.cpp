// The blend terrain: the tile rules of push, pop and set, the layer built
// from a map-file record, its scene objects per LOD as tiles change, are
// resized or leave the view, and the view's grids.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/scene/Transform.h"
#include "map/layers/terrain/TerrainTesting.h"

namespace {

using engine::Rect;
using engine::Vector3;
using KXW::Map::BlendTerrainTileData;

// Looks at the results from two sides: ActiveUnder counts the active objects in the scene, and
// Shown asks the view's grid for one slot. An object left active after its slot was emptied would
// show up in the first only.
class BlendTerrainTest : public KXW::Map::testing::TerrainTest {
 protected:
  // The active scene objects under the layer's node.
  static size_t ActiveUnder(BlendTerrainLayer* layer) {
    size_t n = 0;
    engine::Transform* t = layer->sceneObject()->GetTransform();
    for (size_t i = 0; i < t->ChildCount(); ++i) n += t->GetChild(i)->GetSceneObject()->ActiveSelf();
    return n;
  }
  static engine::SceneObject* Shown(BlendTerrainLayer* layer, int32_t x, int32_t y, int32_t lod) {
    return layer->layerView()->GetSceneObject(x, y, lod);
  }
  // The whole 4 x 4 grid of 10 m tiles in view.
  static constexpr Rect kAll{0, 0, 39, 39};
};

// One cell, (1, 2), goes through the steps in order, and each later step starts from what the one
// before it left, so moving or dropping a step changes what the following ones must expect.
TEST_F(BlendTerrainTest, PushPopAndSetFollowTheBlendRules) {
  BlendTerrainLayer* layer = Load(Record(4, 4, 1));
  auto* data = layer->layerData();
  struct Step {
    const char* what;
    enum { Push, PushRandom, Set, Pop } op;
    int32_t index, type;
    int32_t expectIndex, expectType;  // expectIndex -1: drawn from the full tiles; 0: no tile left
  };
  // By the masks, 4 | 3 = 7 and 7 | 8 = 15. Popping 1 from variant 20 starts from 15 and gives 14,
  // and popping 1 from 7 leaves 6, for which group 0 has no asset, so the tile goes.
  const std::vector<Step> steps = {
      {"a first push", Step::Push, 4, 0, 4, 0},
      {"4 with 3", Step::Push, 3, 0, 7, 0},
      {"then 8", Step::Push, 8, 0, 15, 0},
      {"a full tile drawn", Step::PushRandom, 1, 0, -1, 0},
      {"another type replaces", Step::Push, 2, 1, 2, 1},
      {"a variant set", Step::Set, 20, 0, 20, 0},
      {"a variant stays without drawing", Step::Push, 1, 0, 20, 0},
      {"20 pop 1", Step::Pop, 1, 0, 14, 0},
      {"set 7", Step::Set, 7, 0, 7, 0},
      {"7 pop 1 has no asset at 6", Step::Pop, 1, 0, 0, 0},
      {"set 7 again", Step::Set, 7, 0, 7, 0},
      {"7 pop 7", Step::Pop, 7, 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.op) {
      case Step::Push: layer->PushTile(1, 2, s.index, s.type, false); break;
      case Step::PushRandom: layer->PushTile(1, 2, s.index, s.type, true); break;
      case Step::Set: layer->SetTile(1, 2, s.index, s.type); break;
      case Step::Pop: layer->PopTile(1, 2, s.index); break;
    }
    BlendTerrainTileData* tile = layer->GetTile(1, 2);
    if (s.expectIndex == 0) {
      EXPECT_EQ(tile, nullptr);
      continue;
    }
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->type(), s.expectType);
    if (s.expectIndex < 0) {
      EXPECT_TRUE(std::set<int32_t>({15, 17, 20}).count(tile->index())) << tile->index();
    } else {
      EXPECT_EQ(tile->index(), s.expectIndex);
    }
    // Index and template must change together, or the view would show the asset of an earlier
    // index.
    EXPECT_EQ(tile->GetModelTemplateID(), TemplateOf(tile->type(), tile->index()));
  }
  // The last pop must take the record out of the base's map as well as the tile out of the grid.
  EXPECT_EQ(data->objectCount(), 0u);

  // Refusals, and a type without an asset group keeps a full index.
  EXPECT_EQ(data->PushTile(4, 0, 1, 0, false, false), nullptr);
  EXPECT_EQ(data->PushTile(0, -1, 1, 0, false, false), nullptr);
  EXPECT_EQ(data->PushTile(0, 0, 0, 0, false, false), nullptr);
  EXPECT_EQ(data->PopTile(0, 0, 1), 0);
  BlendTerrainTileData* lost = data->PushTile(0, 0, 8, 9, false, false);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->GetModelTemplateID(), 0) << "no asset";
  // 8 | 7 = 15 completes the mask and asks for a draw, but type 9 has no list of full tiles to
  // draw from.
  data->PushTile(0, 0, 7, 9, false, true);
  EXPECT_EQ(lost->index(), 15);
  EXPECT_THROW(data->FindObjectAtPosition(Vector3(1, 0, 1)), engine::NotSupportedError);
}

TEST_F(BlendTerrainTest, PushResultsDrawAmongTheVariantsLeft) {
  // Each tile is given as x, y, index and type: a partial 12 at (0, 0) and a full 15 at (1, 0).
  BlendTerrainLayer* layer = Load(Record(4, 4, 1, {{0, 0, 12, 0}, {1, 0, 15, 0}}));
  int32_t combined = 0;
  EXPECT_TRUE(layer->GetPushTileResult(0, 0, 1, 0, true, {}, combined));
  EXPECT_EQ(combined, 13) << "12 | 1, partial: nothing drawn";
  EXPECT_TRUE(layer->GetPushTileResult(0, 0, 3, 0, false, {}, combined));
  EXPECT_EQ(combined, 15);
  // Repeated because a single draw that ignored the exclusions could still hit 17 by chance.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(layer->GetPushTileResult(0, 0, 3, 0, true, {15, 20}, combined));
    EXPECT_EQ(combined, 17);
    ASSERT_TRUE(layer->GetPushTileResult(1, 0, 1, 0, true, {15, 17, 20}, combined));
    EXPECT_TRUE(combined == 15 || combined == 17 || combined == 20) << "all excluded: the whole list";
  }
  EXPECT_TRUE(layer->GetPushTileResult(2, 2, 5, 1, true, {}, combined));
  EXPECT_EQ(combined, 5) << "an empty cell";
  EXPECT_TRUE(layer->GetPushTileResult(1, 0, 2, 1, true, {}, combined));
  EXPECT_EQ(combined, 2) << "another type";
  // Column 9 lies outside the grid, yet the output must still be set to the index given, not left
  // at the 2 from the call before.
  EXPECT_FALSE(layer->GetPushTileResult(9, 0, 3, 0, true, {}, combined));
  EXPECT_EQ(combined, 3);
  EXPECT_EQ(layer->GetTile(0, 0)->index(), 12) << "nothing changed";
}

TEST_F(BlendTerrainTest, LoadAddsTilesInactiveAndTheFirstUpdateShowsTheView) {
  BlendTerrainLayer* layer = Load(Record(4, 4, 2, {{0, 0, 15, 0}, {1, 0, 3, 1}, {3, 3, 6, 0}, {2, 1, 0, 0}}));
  EXPECT_EQ(map.GetMapLayerByID(70), layer);
  EXPECT_EQ(layer->layerData()->objectCount(), 3u) << "index 0 makes no tile";
  EXPECT_EQ(layer->layerData()->visibleObjects().size(), 0u);
  EXPECT_EQ(layer->sceneObject()->Name(), "LayerGround");
  EXPECT_EQ(layer->layerView()->gridCount(), 2) << "no file: two default LODs";
  EXPECT_FLOAT_EQ(layer->GetTotalWidth(), 40);
  EXPECT_EQ(layer->GetTile(3, 3)->GetModelTemplateID(), 0) << "group 0 has no asset at 6";

  EXPECT_FALSE(Show(layer, kAll, 0.5f));
  EXPECT_EQ(layer->layerData()->visibleObjects().size(), 3u);
  // The tile at (3, 3) is visible in the data but has template 0, which makes three visible tiles
  // and two objects.
  EXPECT_EQ(ActiveUnder(layer), 2u) << "the tile without a template shows nothing";
  engine::SceneObject* grass = Shown(layer, 0, 0, 0);
  ASSERT_TRUE(grass);
  EXPECT_EQ(grass->Name(), PathOf(0, 15) + "(Clone)");
  EXPECT_EQ(grass->GetTransform()->Position(), Vector3(0, 0, 0));
  EXPECT_EQ(Shown(layer, 1, 0, 0)->GetTransform()->Position(), Vector3(10, 0, 0));

  // Out of view and back.
  Show(layer, Rect(100, 100, 10, 10), 0.5f);
  EXPECT_EQ(ActiveUnder(layer), 0u);
  EXPECT_EQ(layer->layerData()->visibleObjects().size(), 0u);
  Show(layer, kAll, 0.5f);
  EXPECT_EQ(Shown(layer, 0, 0, 0), grass) << "the pool gives the same object back";
}

TEST_F(BlendTerrainTest, ChangesFollowTheLODShownAndOnlyInView) {
  BlendTerrainLayer* layer = Load(Record(4, 4, 3, {{0, 0, 15, 0}, {2, 0, 15, 1}}));
  // With 10 m tiles this view covers columns and rows 0 and 1, so the tile at (2, 0), which starts
  // at x = 20, stays out of it.
  Show(layer, Rect(0, 0, 15, 15), 0.5f);
  EXPECT_TRUE(Shown(layer, 0, 0, 0));
  EXPECT_TRUE(Show(layer, Rect(0, 0, 15, 15), 2.5f));
  ASSERT_EQ(layer->GetCurrentLOD(), 2);
  EXPECT_FALSE(Shown(layer, 0, 0, 0)) << "the LOD change moved it";
  EXPECT_TRUE(Shown(layer, 0, 0, 2));

  // A push at LOD 2 replaces the LOD-2 object: one scene object for the cell.
  layer->PushTile(0, 0, 2, 1, false);
  // The push must use the LOD shown now; an object in grid 0 or 1 would stand beside the one in
  // grid 2.
  EXPECT_FALSE(Shown(layer, 0, 0, 0));
  EXPECT_FALSE(Shown(layer, 0, 0, 1));
  ASSERT_TRUE(Shown(layer, 0, 0, 2));
  EXPECT_EQ(Shown(layer, 0, 0, 2)->Name(), PathOf(1, 2) + "(Clone)");
  EXPECT_EQ(ActiveUnder(layer), 1u);

  // A cell outside the view gets its tile but no object until the view reaches it.
  layer->PushTile(3, 3, 15, 1, false);
  EXPECT_FALSE(layer->GetTile(3, 3)->IsObjActive());
  EXPECT_EQ(layer->layerView()->shownCount(), 1u);
  // 15 & ~1 = 14: the data changes out of view, and no object may appear for it yet.
  layer->PopTile(2, 0, 1);
  EXPECT_EQ(layer->GetTile(2, 0)->index(), 14);
  EXPECT_EQ(layer->layerView()->shownCount(), 1u);
  Show(layer, kAll, 2.5f);
  EXPECT_TRUE(Shown(layer, 3, 3, 2));
  EXPECT_TRUE(Shown(layer, 2, 0, 2));
  EXPECT_EQ(layer->layerView()->shownCount(), 3u);
  EXPECT_EQ(layer->layerData()->visibleObjects().size(), 3u);

  // Set 0 hides and removes; on an empty cell it does nothing.
  layer->SetTile(1, 1, 0, 0);
  layer->SetTile(0, 0, 0, 0);
  EXPECT_EQ(layer->GetTile(0, 0), nullptr);
  EXPECT_FALSE(Shown(layer, 0, 0, 2));
  EXPECT_EQ(ActiveUnder(layer), 2u);
  layer->PopTile(2, 0, 14);
  EXPECT_EQ(layer->GetTile(2, 0), nullptr);
  EXPECT_EQ(ActiveUnder(layer), 1u);
}

TEST_F(BlendTerrainTest, ResizeMovesTilesAndTheirObjects) {
  BlendTerrainLayer* layer = Load(Record(4, 4, 1, {{0, 0, 15, 0}, {1, 1, 15, 1}, {3, 3, 3, 1}}));
  // The view is wide enough to hold the tiles both at the origin and near 480, so no object is
  // hidden merely for leaving it.
  Show(layer, Rect(-1000, -1000, 3000, 3000), 0.5f);
  ASSERT_EQ(ActiveUnder(layer), 3u);
  BlendTerrainTileData* corner = layer->GetTile(0, 0);
  BlendTerrainTileData* inner = layer->GetTile(1, 1);
  layer->Resize(4);
  EXPECT_EQ(layer->GetTile(0, 0), corner) << "the same size changes nothing";

  // The offset becomes (1000 - 7 * 10) / 2 = 465, and the corner tile, now in cell (1, 1), stands
  // at 465 + 10 = 475.
  layer->Resize(7);
  EXPECT_EQ(layer->horizontalTileCount(), 7);
  EXPECT_EQ(layer->layerOffset(), Vector3(465, 0, 465));
  EXPECT_EQ(layer->GetTile(1, 1), corner) << "(7 - 4) / 2, truncated";
  EXPECT_EQ(layer->GetTile(2, 2), inner);
  EXPECT_EQ(corner->GetPosition(), Vector3(475, 0, 475));
  ASSERT_TRUE(Shown(layer, 1, 1, 0));
  EXPECT_EQ(Shown(layer, 1, 1, 0)->GetTransform()->Position(), Vector3(475, 0, 475));
  EXPECT_FALSE(Shown(layer, 0, 0, 0));
  EXPECT_EQ(ActiveUnder(layer), 3u);

  // Cells 1 to 4 of the seven are kept on each axis, so the tiles at (1, 1), (2, 2) and (4, 4) all
  // survive. They do not return to their loaded positions: the offset is now (1000 - 40) / 2 =
  // 480, while the record was placed at 0.
  layer->Resize(4);
  EXPECT_EQ(layer->GetTile(0, 0), corner) << "the new (0, 0) holds the old (1, 1)";
  EXPECT_EQ(corner->GetPosition(), Vector3(480, 0, 480));
  EXPECT_EQ(Shown(layer, 0, 0, 0)->GetTransform()->Position(), Vector3(480, 0, 480));
  EXPECT_EQ(ActiveUnder(layer), 3u);
}

TEST_F(BlendTerrainTest, TheViewClampsTheLODAndReplacesWhatASlotShows) {
  BlendTerrainLayer* layer = Load(Record(4, 4, 2, {{0, 0, 15, 0}, {1, 0, 14, 0}}));
  BlendTerrainLayerView* view = layer->layerView();
  BlendTerrainTileData* a = layer->GetTile(0, 0);
  BlendTerrainTileData* b = layer->GetTile(1, 0);
  // Drives the view directly, without the layer data: two LODs give grids 0 and 1, and LOD 7 falls
  // back to grid 1.
  view->ShowObject(a, 0, 0, 7);
  EXPECT_TRUE(view->GetSceneObject(0, 0, 1)) << "beyond the last grid: the last grid";
  // A second show of the slot, with another tile, leaves one object.
  view->ShowObject(b, 0, 0, 1);
  // The slot is picked by the coordinates passed, not by the tile's own cell: b belongs to (1, 0)
  // but takes the place of a in (0, 0).
  view->ShowObject(b, 0, 0, 1);
  EXPECT_EQ(view->GetSceneObject(0, 0, 1)->Name(), PathOf(0, 14) + "(Clone)");
  EXPECT_EQ(ActiveUnder(layer), 1u);
  view->ShowObject(a, 9, 9, 0);
  EXPECT_EQ(view->shownCount(), 1u) << "a cell outside the grid";
  view->HideObject(b, 0, 0, 1);
  EXPECT_EQ(ActiveUnder(layer), 0u);
}

TEST_F(BlendTerrainTest, ARecordWithoutTilesAndTheMapFactory) {
  // Three rows by five columns, so that swapped dimensions would be noticed.
  BlendTerrainLayer* layer = Load(Record(3, 5, 1));
  EXPECT_EQ(map.GetMapLayerByID(70), layer);
  EXPECT_EQ(layer->layerData()->objectCount(), 0u);
  EXPECT_EQ(layer->verticalTileCount(), 3);
  EXPECT_EQ(layer->horizontalTileCount(), 5);

  // 100 by 60 in 10 m tiles gives 10 columns and 6 rows, centred in the 1000 m map at (1000 - 100)
  // / 2 = 450 and (1000 - 60) / 2 = 470.
  MapLayerBase* made = map.CreateBlendTerrainLayer("Made", 100, 60, 10, 10, 0);
  auto* blend = dynamic_cast<BlendTerrainLayer*>(made);
  ASSERT_TRUE(blend);
  EXPECT_LT(blend->id(), 0);
  EXPECT_EQ(blend->horizontalTileCount(), 10);
  EXPECT_EQ(blend->verticalTileCount(), 6);
  EXPECT_EQ(blend->layerOffset(), Vector3(450, 0, 470));
  EXPECT_EQ(blend->layerView()->gridCount(), 1) << "no LOD table: LOD 0 only";
  blend->PushTile(0, 0, 15, 0, false);
  // A 5 m view from the layer's offset lies within cell (0, 0), whose corner stands there.
  Show(blend, Rect(450, 470, 5, 5), 0);
  EXPECT_TRUE(Shown(blend, 0, 0, 0));
  EXPECT_EQ(blend->GetCurrentLOD(), 0);
}

}  // namespace
