// The front tile grid's data half on a loaded map, driven by the map's real
// scheduler: decorations, the grid's passes, its frame actions and NPC hiding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/front/TileFrameActions.h"
#include "map/layers/front/TileGridObjectLayerData.h"
#include "map/layers/front/TileModelTemplateLODConnectionManager.h"
#include "map/layers/front/TileObjectData.h"
#include "map/layers/front/TileQuadTree.h"

namespace {

using engine::Quaternion;
using engine::Rect;
using engine::Vector3;
using KXW::Map::FrameActionAddTileObject;
using KXW::Map::FrameActionCheckDecorationObjectOverlap;
using KXW::Map::FrameActionRemoveTileObject;
using KXW::Map::FrameActionSetFrontTileVisibility;
using KXW::Map::FrameActionUpdateFrontLayerViewport;
using KXW::Map::FrameActionUpdateTileObject;
using KXW::Map::FrameActionUpdateTileObjects;
using KXW::Map::ModelTemplate;
using KXW::Map::TileGridObjectLayerData;
using KXW::Map::TileObjectData;
using KXW::Map::TileObjectDataPool;
using KXW::Map::TileObjectInfo;
using KXW::Map::TileQuadTree;

constexpr int32_t kTileTemplate = 500;
constexpr int32_t kTreeTemplate = 501;
constexpr int32_t kLayerID = 900;
// The template bounds of -50..50 and the centre offset of 50 in MakeLayer are written out for this
// size, so the three have to change together.
constexpr float kTile = 100;

// Position and bounds are both measured from the tile's lower corner, not from its centre. In cell
// (0, 0), whose tile stands at (50, 0, 50), a child at (75, 75) therefore ends up at world (75, 0,
// 75).
ChildAssetTransform Child(float x, float z, Rect bounds, TileObjectType type, Vector3 scaling = {1, 1, 1}) {
  ChildAssetTransform c;
  c.position = {x, 0, z};
  c.scaling = scaling;
  c.localBoundsInAsset = bounds;
  c.objectType = type;
  return c;
}

// A 4 x 4 grid of 100 m tiles at the origin, all of one template with two LODs:
// LOD 0 holds a plain decoration A, a keep-scale one B and a static C; LOD 1 a
// plain D where A stands and a plain E.
class FrontTileGridTest : public engine::testing::EngineTest {
 protected:
  // The steps build on each other: the camera needs a loaded scene, the map needs the camera, and
  // the tree template has to be registered before MakeLayer looks it up by id.
  FrontTileGridTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    KXW::Map::config::VarnholtData data{1000, 1000, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    map.frameActionManager().SetMaxExecuteTimePerFrame(0);  // one step per frame on the stepped clock
    // The pool and the time stamp are static and outlive a fixture. Without these resets, idle
    // counts and action keys would depend on which tests ran before.
    TileObjectDataPool::ResetForTests();
    TileGridObjectLayerData::ResetActionTimeStampForTests();
    tree = map.AddModelTemplate("tree", Rect(-1, -1, 2, 2), false, {}, {}, nullptr, kTreeTemplate, false, false);
    // D spans 15..35 around A's 20..30, so a square can hit one and miss the other. B's uneven
    // scaling lets a test tell which axis its uniform scale is taken from.
    transforms = {{Child(25, 25, Rect(20, 20, 10, 10), TileObjectType::NoneScaleDecorationObject),
                   Child(75, 75, Rect(70, 70, 10, 10), TileObjectType::ScaleDecorationObject, {2, 1, 3}),
                   Child(50, 50, Rect(45, 45, 10, 10), TileObjectType::StaticObject)},
                  {Child(25, 25, Rect(15, 15, 20, 20), TileObjectType::NoneScaleDecorationObject),
                   Child(75, 25, Rect(70, 20, 10, 10), TileObjectType::NoneScaleDecorationObject)}};
  }
  // The layer goes first because its OnDestroy takes its actions out of the map's queues, which
  // must still exist. A test may already have dropped the layer, hence the null check. The pool is
  // emptied last, after the steps that may still hand decorations back to it.
  ~FrontTileGridTest() override {
    if (layer) layer->OnDestroy();
    layer.reset();
    map.Unload();
    Map::currentMap = nullptr;
    TileObjectDataPool::ResetForTests();
  }

  // The tile template from `transforms`, and a layer with a big tile in every listed cell.
  void MakeLayer(std::vector<std::pair<int, int>> cells = {}, int32_t lodCount = 2) {
    // FindObject gives a raw pointer. shared_from_this joins the ownership that already exists,
    // where a second shared_ptr built from the raw pointer would delete the template twice.
    auto t = map.FindObject(kTreeTemplate);
    std::shared_ptr<ModelTemplate> child = std::static_pointer_cast<ModelTemplate>(t->shared_from_this());
    ModelTemplate::Children children;
    for (const auto& lod : transforms) children.emplace_back(lod.size(), child);
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>();
    // lodCount limits only this list; children and transforms keep both LODs. With lodCount 1 the
    // template therefore has LOD-1 children that its own LOD info does not cover.
    for (int32_t l = 0; l < lodCount; ++l) {
      info->existedLODs.push_back(l);
      info->lODAssetPaths.push_back("tile");
    }
    tileTemplate = map.AddModelTemplate("tile", Rect(-50, -50, 100, 100), true, children, transforms, info,
                                        kTileTemplate, false, false);
    // With these two entries a zoom of 0.5 selects LOD 0 and 1.5 selects LOD 1, the two values the
    // tests pass.
    auto lods = std::make_shared<KXW::Map::MapLayerLODConfig>(
        std::vector<KXW::Map::MapLayerLODConfig::LOD>{{0, 0.1f, false}, {1, 0.1f, false}});
    layer = std::make_shared<TileGridObjectLayerData>(
        MapLayerDataHeader(kLayerID, "front", 4, 4, kTile, kTile, GridType::Rectangle, {0, 0, 0}), lods,
        std::vector<std::shared_ptr<KeepScaleConfig>>{});
    // Big tiles come through this callback too, and the cast drops them so that events lists
    // decorations alone. The lambda writes to a member declared after layer, which would die
    // before it; the explicit reset in the destructor keeps late calls from reaching a dead
    // vector.
    layer->SetObjectActiveStateChangeCallback([this](IMapObjectData* o, int32_t lod) {
      if (auto* d = dynamic_cast<TileObjectData*>(o)) events.emplace_back(d->lod(), d->localIndex(), o->IsObjActive(), lod);
    });
    if (cells.empty()) {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) cells.emplace_back(x, y);
    }
    // Ids count from 1 in the order of the cells, so the first listed cell has tile id 1, which
    // the key checks rely on. Tiles stand at cell centres: cell (1, 0) is at (150, 0, 50).
    int32_t id = 1;
    for (auto [x, y] : cells) {
      auto tile = std::make_shared<KXW::Map::ModelData>(id++, KXW::Map::ObjectFlag::kAddToObjectList,
                                                        Vector3{kTile * x + 50, 0, kTile * y + 50},
                                                        Quaternion::Identity(), Vector3{1, 1, 1}, kTileTemplate);
      layer->AddObjectData(tile);
    }
  }

  // How far n frames get depends on the time budget: at the fixture's 0 a frame runs one step,
  // while Settle and Checks raise it for the time of their own loops.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) map.LateUpdate();
  }
  // Runs the front tile queue empty, then one more frame of checks.
  void Settle(int limit = 10000) {
    // The larger budget drains the queue in few frames, and limit keeps a queue that refills
    // itself from hanging the test. Reaching the limit is no failure, so callers check the outcome
    // themselves. The budget goes back to 0 because later Frames calls count single steps.
    map.frameActionManager().SetMaxExecuteTimePerFrame(1);
    for (int i = 0; i < limit && QueueCount(layer->actionQueueIndex()) > 0; ++i) map.LateUpdate();
    map.LateUpdate();
    map.frameActionManager().SetMaxExecuteTimePerFrame(0);
  }
  // Two rectangles are involved: the map's own, which range queries such as IsInViewRange follow,
  // and the one given to the layer, which queues the pass. A test that calls UpdateViewport alone
  // leaves the map's rectangle as it was.
  void View(Rect viewport, float zoom = 0.5f) {
    map.SetViewport(viewport);
    layer->UpdateViewport(viewport, zoom);
  }
  int QueueCount(int32_t index) {
    return map.frameActionManager().GetActionQueue(index)->frameActions().Count();
  }
  // The decoration of child i at lod in cell (x, y), or null.
  TileObjectData* Deco(int x, int y, int32_t lod, int32_t i) {
    return layer->GetTileObject(IdOf(x, y, lod, i));
  }
  // The tile index is row-major over four columns, so cell (2, 1) is tile 6. tileTemplate is null
  // until MakeLayer has run.
  int32_t IdOf(int x, int y, int32_t lod, int32_t i) {
    return layer->GetObjectID(lod, tileTemplate, x + y * 4, i);
  }
  // False covers both a missing and a hidden decoration. Tests that mean hidden assert Deco first.
  bool Shown(int x, int y, int32_t lod, int32_t i) {
    TileObjectData* d = Deco(x, y, lod, i);
    return d && d->IsObjActive();
  }

  Map map;
  MapCamera* camera = nullptr;
  ModelTemplate* tree = nullptr;
  ModelTemplate* tileTemplate = nullptr;
  ModelTemplate::ChildTransforms transforms;
  std::shared_ptr<TileGridObjectLayerData> layer;
  // (decoration LOD, child index, active, LOD given to the view)
  std::vector<std::tuple<int32_t, int32_t, bool, int32_t>> events;
};

// ---- decorations ----

TEST_F(FrontTileGridTest, ThePoolReusesDecorationsByIdOnly) {
  const auto make = [](int32_t id) {
    return TileObjectDataPool::Require(id, kLayerID, TileObjectType::StaticObject, kTreeTemplate, Rect(0, 0, 1, 1),
                                       {1, 2, 3}, {1, 1, 1}, Quaternion::Identity(), 0, 0, 0, 1, nullptr);
  };
  auto a = make(-7);
  EXPECT_EQ(map.FindObject(-7), a.get()) << "registered once set";
  a->SetObjActive(true);
  EXPECT_FALSE(a->SetObjActive(true)) << "the same value is no change";
  // The test keeps its own reference in a, so the object's address stays taken and the pointer
  // comparisons below cannot match by chance.
  TileObjectDataPool::Release(a);
  TileObjectDataPool::Release(nullptr);
  EXPECT_EQ(map.FindObject(-7), nullptr);
  EXPECT_FALSE(a->IsObjActive());
  EXPECT_EQ(TileObjectDataPool::IdleCount(-7), 1u);
  auto b = make(-8);
  EXPECT_NE(b.get(), a.get()) << "another id never takes it";
  auto c = make(-7);
  EXPECT_EQ(c.get(), a.get());
  EXPECT_EQ(TileObjectDataPool::IdleCount(-7), 0u);
  auto d = make(-7);
  EXPECT_NE(d.get(), a.get()) << "an empty idle list makes a new one";
  EXPECT_EQ(d->GetAssetPath(0), "tree");

  int scaled = 0;
  // The callback counts scale notifications, which the view depends on to follow a change: the
  // float setter spreads 3 over all axes and reports once.
  auto e = TileObjectDataPool::Require(-9, kLayerID, TileObjectType::ScaleDecorationObject, kTreeTemplate, Rect(),
                                       {}, {1, 1, 1}, Quaternion::Identity(), 0, 0, 0, 2,
                                       [&scaled](IMapObjectData*) { ++scaled; });
  e->SetScale(3.f);
  EXPECT_EQ(scaled, 1);
  EXPECT_TRUE(e->GetScale().ExactlyEquals({3, 3, 3}));
  e->SetScale(Vector3{1, 2, 3});
  EXPECT_EQ(scaled, 1) << "the vector setter only stores";
}

TEST_F(FrontTileGridTest, TheTileQuadTreeFindsByPositiveOverlap) {
  TileQuadTree t(nullptr, 0, 0, 100, 100, 4);
  t.Build();
  t.AddObject(TileObjectInfo(0, 0, Rect(45, 45, 10, 10)));    // straddles the middle: root
  // 10..15 lies wholly below the middle at 50 on both axes, so this entry moves down into child 0
  // and is the reason that slot is filled.
  t.AddObject(TileObjectInfo(0, 1, Rect(10, 10, 5, 5)));      // deep in quadrant 0
  t.AddObject(TileObjectInfo(0, 2, Rect(-20, 40, 30, 10)));   // reaches past the tile: root
  EXPECT_EQ(t.root()->objects.size(), 2u);
  ASSERT_TRUE(t.root()->children[0]);
  EXPECT_FALSE(t.root()->children[1]) << "slots stay empty until needed";

  std::vector<TileObjectInfo> found;
  // 54..56 overlaps the straddler's 45..55 by one unit per axis, although the query lies entirely
  // in the far quadrant. The search must therefore test a node's own entries as well as the
  // matching child.
  t.GetIntersection(Rect(54, 54, 2, 2), found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].index, 0) << "a root straddler is found from a corner";
  found.clear();
  t.GetIntersection(Vector3{20, 0, 12.5f}, 5, found);  // square 15..25 x 7.5..17.5 touches x = 15
  EXPECT_TRUE(found.empty()) << "a square that only touches is no hit";
  // Half a unit more radius widens the square to 14.5..25.5 in x, which now reaches 0.5 into the
  // entry ending at 15.
  t.GetIntersection(Vector3{20, 0, 12.5f}, 5.5f, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].index, 1);
  found.clear();
  t.GetIntersection(Rect(-15, 42, 5, 5), found);
  ASSERT_EQ(found.size(), 1u) << "root entries are found from outside the tree";
  EXPECT_EQ(found[0].index, 2);
  found.clear();
  t.GetIntersection(Rect(0, 0, 100, 100), found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].index, 1) << "children before their parent";

  Rect region;
  // The halves meet at 50. 60..70 x 10..20 fits the high-x, low-z quarter, which is index 1 with
  // region (50, 0, 50, 50). 40..60 crosses the middle, so no quarter holds it: the index is -1 and
  // the region is zeroed instead of keeping its old value.
  EXPECT_EQ(TileQuadTree::GetRegionIndex(Rect(0, 0, 100, 100), Rect(60, 10, 10, 10), region), 1);
  EXPECT_EQ(region, Rect(50, 0, 50, 50));
  EXPECT_EQ(TileQuadTree::GetRegionIndex(Rect(0, 0, 100, 100), Rect(40, 10, 20, 10), region), -1);
  EXPECT_EQ(region, Rect(0, 0, 0, 0));
}

TEST_F(FrontTileGridTest, TileTemplatesConnectChildrenOfNeighbouringLODsByPlace) {
  // LOD 0: two children at P and one at Q; LOD 1: two at Q, one at P; LOD 2: one at P.
  const auto at = [](float x) { return Child(x, 0, Rect(), TileObjectType::ExpectChangeLODInCurrentFrame); };
  // The lookups below take child index, current LOD and wanted LOD. By index, LOD 0 is P, P, Q,
  // LOD 1 is Q, Q, P and LOD 2 is P.
  ModelTemplate::ChildTransforms tr{{at(1), at(1), at(2)}, {at(2), at(2), at(1)}, {at(1)}};
  ModelTemplate t(1, "t", Rect(), true, {}, tr, false, nullptr, false);
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(0, 0, 1), 2);
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(1, 0, 1), 2) << "two children on one";
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(2, 1, 0), 0) << "back down, the lower-indexed first";
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(2, 0, 1), 0) << "one child on two: the first";
  // LOD 1's second child at Q gets nothing, because the single Q child of LOD 0 is already paired
  // with the first one.
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(1, 1, 0), -1);
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(0, 0, 2), -1) << "LODs two apart never pair";
  EXPECT_EQ(t.GetConnectedAssetIndexInNextLOD(0, 0, 0), -1);
  // Connections takes the LOD first and the child index second, the reverse of the lookups above:
  // this is child 2 of LOD 1, the one at P.
  const auto* list = t.lodConnectionManager()->Connections(1, 2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u) << "LOD 1's child at P: its LOD-2 neighbour first, then both of LOD 0";
  EXPECT_EQ((*list)[0].lod, 2);
  EXPECT_EQ((*list)[1].lod, 0);
  EXPECT_EQ((*list)[1].index, 0);
  EXPECT_EQ((*list)[2].index, 1);
}

// ---- grid data ----

TEST_F(FrontTileGridTest, CellsAndViewRectangles) {
  MakeLayer();
  // Division by the tile size is cut toward zero: -50 / 100 and -99 / 100 both give 0, so a strip
  // one tile wide below the origin still maps to cell 0. -150 / 100 is the first to give -1.
  EXPECT_EQ(layer->FromWorldPositionToCoordinate({-50, 0, -99}), engine::Vector2Int(0, 0)) << "toward zero";
  EXPECT_EQ(layer->FromWorldPositionToCoordinate({-150, 0, 399.9f}), engine::Vector2Int(-1, 3));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so the layer has to
  // settle these cases itself: NaN becomes 0 and huge values stop at the integer limits.
  EXPECT_EQ(layer->FromWorldPositionToCoordinate({nan, 0, 1e30f}), engine::Vector2Int(0, INT32_MAX));
  EXPECT_EQ(layer->FromWorldPositionToCoordinate({-1e30f, 0, std::numeric_limits<float>::infinity()}),
            engine::Vector2Int(INT32_MIN, INT32_MAX));
  // The rectangle runs from -50 to 200 in x and to 100 in z. The result holds the lowest and
  // highest cell, so 200 / 100 = 2 and 100 / 100 = 1 are cells that belong to it, not ends beyond
  // it.
  EXPECT_EQ(layer->GetViewRect(Rect(-50, -50, 250, 150)), KXW::Map::Rect2D(0, 0, 2, 1));
  EXPECT_EQ(layer->GetObjectData(4, 0), nullptr);
  EXPECT_EQ(layer->GetObjectData(0, -1), nullptr);
  ASSERT_TRUE(layer->GetObjectData(3, 3));

  map.SetViewport(Rect(0, 0, 150, 250));  // cells 0..1 x 0..2, maxima excluded from the view range
  // This test is half open: with highest cell (1, 2) it accepts x below 1 and y below 2.
  // GetTilesInViewport further down works on the closed range and returns 2 x 3 = 6 tiles, so the
  // two must not be swapped for each other.
  EXPECT_TRUE(layer->IsInViewRange(layer->GetObjectData(0, 1)));
  EXPECT_FALSE(layer->IsInViewRange(layer->GetObjectData(1, 0)));
  EXPECT_FALSE(layer->IsInViewRange(layer->GetObjectData(0, 2)));
  EXPECT_TRUE(layer->IsBoundsTile(0, 1));
  EXPECT_TRUE(layer->IsBoundsTile(1, 2)) << "on the maximum row";
  // Index 1 stands for the high-x part and 2 for the high-z part, and exactly 50 already counts as
  // high. NaN fails every ordered comparison and must come out as 0.
  EXPECT_EQ(layer->GetSubRegionIndex(10, 60), 2);
  EXPECT_EQ(layer->GetSubRegionIndex(50, 49), 1);
  EXPECT_EQ(layer->GetSubRegionIndex(nan, 10), 0);
  std::vector<IMapObjectData*> tiles;
  layer->GetTilesInViewport(tiles);
  EXPECT_EQ(tiles.size(), 6u) << "bounds included";
  EXPECT_THROW(layer->FindObjectAtPosition({}), engine::NotSupportedError);

  // A huge viewport walks the grid only.
  View(Rect(-1e30f, -1e30f, std::numeric_limits<float>::infinity(), 1e38f));
  // The corners saturate at the integer limits, so this finishes only if the walk is clamped to
  // the 4 x 4 cells. Sixteen tiles with three LOD-0 children each give 48.
  Settle();
  EXPECT_EQ(layer->activeTileChildren().Count(), 16 * 3);
}

TEST_F(FrontTileGridTest, TheFirstUpdateShowsEveryBigTileOfTheFirstViewAcrossFrames) {
  MakeLayer();
  EXPECT_TRUE(layer->activeTileChildren().Empty()) << "no decoration before the first update";
  const std::string queues[] = {"terrain tile queue", "front tile queue", "update tile object queue",
                                "front tile overlap check queue"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(map.frameActionManager().GetActionQueue(i)->debugName, queues[i]);

  View(Rect(0, 0, 150, 150));
  EXPECT_EQ(QueueCount(layer->actionQueueIndex()), 1);
  Frames(1);  // the zoom pass and the viewport pass: four show children
  EXPECT_EQ(layer->lastViewport(), Rect(0, 0, 150, 150));
  EXPECT_FLOAT_EQ(layer->lastCameraZoom(), 0.5f);
  EXPECT_TRUE(layer->activeTileChildren().Empty());
  Frames(2);  // the first show child, then its first decoration
  EXPECT_EQ(layer->activeTileChildren().Count(), 1);
  Settle();
  EXPECT_EQ(layer->activeTileChildren().Count(), 4 * 3) << "cells 0..1 x 0..1, maxima included";
  // Update actions are keep-alive: one per shown tile stays queued and goes on checking its
  // decorations, so this count follows the number of tiles instead of falling to zero.
  EXPECT_EQ(QueueCount(layer->updateActionQueueIndex()), 4);
  EXPECT_TRUE(Shown(0, 0, 0, 0));
  EXPECT_TRUE(Shown(1, 1, 0, 0)) << "(120..130) meets the view";
  EXPECT_FALSE(Shown(1, 1, 0, 1)) << "(170..180) lies outside it";
  // Of the twelve decorations, A (up to 130) and C (145..155 at the far side, across the edge at
  // 150) meet the view in all four tiles, while B does so only in tile (0, 0): 4 + 4 + 1 = 9.
  EXPECT_EQ(layer->visibleTileChildren().Count(), 9);
  for (auto& [lod, i, active, viewLod] : events) EXPECT_EQ(lod, viewLod) << "the view gets the decoration's LOD";

  // A move right by one column hides column 0 and shows column 2.
  View(Rect(100, 0, 150, 150));
  Settle();
  EXPECT_FALSE(Deco(0, 0, 0, 0));
  EXPECT_TRUE(Deco(2, 1, 0, 2));
  // x 100..250 covers columns 1 and 2, still four tiles. Both counts stay level only if column 0
  // gave up its decorations and its update actions.
  EXPECT_EQ(layer->activeTileChildren().Count(), 4 * 3);
  EXPECT_EQ(QueueCount(layer->updateActionQueueIndex()), 4);
  EXPECT_FALSE(layer->GetObjectData(0, 0)->IsObjActive());
}

TEST_F(FrontTileGridTest, AnUnchangedViewportQueuesNothingButReplacesAndStamps) {
  MakeLayer();
  View(Rect(0, 0, 150, 150));
  // Read after the call on purpose: the pending action's key carries the stamp as it stands once
  // UpdateViewport has returned.
  const int32_t stamp = TileGridObjectLayerData::actionTimeStamp();
  const auto* pending = map.frameActionManager().GetActionQueue(layer->actionQueueIndex())->frameActions().First();
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->Value->key(), FrameActionUpdateFrontLayerViewport::MakeActionKey(kLayerID, stamp));
  View(Rect(0, 0, 160, 150));
  EXPECT_EQ(QueueCount(layer->actionQueueIndex()), 1) << "the pending action is replaced";
  EXPECT_EQ(TileGridObjectLayerData::actionTimeStamp(), stamp + 1);
  Settle();
  layer->UpdateViewport(Rect(0, 0, 160, 150), 0.5f + 1e-8f);
  EXPECT_EQ(QueueCount(layer->actionQueueIndex()), 0);
  // The stamp moves on with each call, even one that queues nothing.
  EXPECT_EQ(TileGridObjectLayerData::actionTimeStamp(), stamp + 2);

  // A request is compared with the last viewport applied, not the last one asked for. The 200 x
  // 200 request has not run yet, so returning to 160 x 150 counts as unchanged, and the pending
  // action has to go or it would apply an outdated rectangle.
  View(Rect(0, 0, 200, 200));
  layer->UpdateViewport(Rect(0, 0, 160, 150), 0.5f);
  EXPECT_EQ(QueueCount(layer->actionQueueIndex()), 0) << "back where it was: the pending one is still removed";

  // One call more than the cap, so the stamp reaches 10000 wherever it started.
  for (int i = 0; i < 10001; ++i) layer->UpdateViewport(Rect(0, 0, 160, 150), 0.5f);
  EXPECT_EQ(TileGridObjectLayerData::actionTimeStamp(), 10000) << "held, not wrapped";
  layer->UpdateViewport(Rect(0, 0, 1, 1), 0.5f);
  const int64_t k1 = map.frameActionManager().GetActionQueue(layer->actionQueueIndex())->frameActions().First()->Value->key();
  layer->UpdateViewport(Rect(0, 0, 2, 2), 0.5f);
  const int64_t k2 = map.frameActionManager().GetActionQueue(layer->actionQueueIndex())->frameActions().First()->Value->key();
  EXPECT_EQ(k1, k2) << "a saturated stamp shares keys";
  // The layer id fills the high 32 bits, the stamp starts at bit 16 and the action type sits
  // below. The cap of 10000 keeps the stamp inside its 16 bits, so it cannot spill into the id.
  EXPECT_EQ(k1, (int64_t{kLayerID} << 32) | (int64_t{10000} << 16) | 8);
}

TEST_F(FrontTileGridTest, ALODChangeRemovesEveryOldDecorationBeforeTheFirstNewOne) {
  MakeLayer();
  View(Rect(0, 0, 150, 150));
  Settle();
  events.clear();
  layer->UpdateViewport(Rect(0, 0, 150, 150), 1.5f);
  Frames(1);
  EXPECT_EQ(layer->currentLOD(), 1);
  EXPECT_EQ(layer->lastLOD(), 0);
  // Eight visibility children: four hides at LOD 0, then four shows at LOD 1.
  Settle();
  // firstNew starts one past the last event, which stands for none found yet. The count of eight
  // further down shows that new decorations did come.
  size_t lastOld = 0, firstNew = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    auto [lod, index, active, viewLod] = events[i];
    if (lod == 0) {
      EXPECT_FALSE(active);
      lastOld = i;
    } else if (active && firstNew == events.size()) {
      firstNew = i;
    }
  }
  EXPECT_LT(lastOld, firstNew);
  EXPECT_EQ(layer->activeTileChildren().Count(), 4 * 2);
  EXPECT_TRUE(Shown(0, 0, 1, 0));
  EXPECT_FALSE(Deco(0, 0, 0, 0));
  EXPECT_EQ(QueueCount(layer->updateActionQueueIndex()), 4) << "the LOD-0 update actions went, LOD 1's came";
  ASSERT_TRUE(map.frameActionManager().HasAction(layer->updateActionQueueIndex(),
                                                 FrameActionUpdateTileObjects::MakeActionKey(1, 1)));
}

TEST_F(FrontTileGridTest, WithLODSwitchingOffOnlyDifferencesRun) {
  MakeLayer();
  View(Rect(0, 0, 150, 150));
  Settle();
  // Zoom 1.5 selects LOD 1 when switching is on. With it off, the view change still moves the
  // columns and the zoom is still recorded, but the LOD stays 0.
  map.enableLOD = false;
  events.clear();
  View(Rect(100, 0, 150, 150), 1.5f);
  Settle();
  EXPECT_EQ(layer->currentLOD(), 0);
  EXPECT_FLOAT_EQ(layer->lastCameraZoom(), 1.5f);
  EXPECT_TRUE(Deco(2, 0, 0, 0)) << "the entering column at the current LOD";
  EXPECT_TRUE(Deco(1, 0, 0, 0)) << "tiles that stay keep their decorations";
  for (auto& [lod, i, active, viewLod] : events) EXPECT_EQ(lod, 0);
}

TEST_F(FrontTileGridTest, ChildrenBeyondTheTemplatesLODCountGetNoDecoration) {
  KXW::testing::DCapture dcapture;
  // Two tiles share the one template, so a report per tile would show up as two messages. The
  // capture is opened first to catch a report from any step.
  MakeLayer({{0, 0}, {1, 0}}, 1);
  View(Rect(0, 0, 150, 150));
  Settle();
  layer->UpdateViewport(Rect(0, 0, 150, 150), 1.5f);
  Settle();
  EXPECT_EQ(layer->currentLOD(), 1);
  EXPECT_TRUE(layer->activeTileChildren().Empty());
  // An id of 0 is the answer for a child that cannot have a decoration.
  EXPECT_EQ(IdOf(0, 0, 1, 0), 0);
  int reported = 0;
  for (const auto& m : dcapture.TakeMessages()) reported += m.find("beyond its 1 LODs") != std::string::npos;
  EXPECT_EQ(reported, 1) << "once per template";
}

// ---- actions ----

TEST_F(FrontTileGridTest, DecorationsAtCreationAndInTheirChecks) {
  // A at 20..30 touches a view ending at x = 20: visible when made, hidden by its first check.
  MakeLayer({{0, 0}});
  View(Rect(-100, -100, 120, 200));
  Settle(3);
  ASSERT_TRUE(Deco(0, 0, 0, 0));
  // Settle stopped one frame after the queue emptied; the check of A may have run already.
  bool sawVisible = false;
  // events keeps the history, so a show followed by a hide is still found here. The present state
  // would depend on how many checks have already run.
  for (auto& [lod, i, active, viewLod] : events) sawVisible |= (i == 0 && active);
  EXPECT_TRUE(sawVisible) << "edge contact counts at creation";
  Frames(20);
  EXPECT_FALSE(Shown(0, 0, 0, 0)) << "but not in the check";

  // B, a keep-scale decoration made before any keep-scale update: 1 x its scaling x, uniform.
  TileObjectData* b = Deco(0, 0, 0, 1);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->GetScale().ExactlyEquals({2, 2, 2}));
  EXPECT_FLOAT_EQ(b->baseScale(), 2);
  EXPECT_TRUE(layer->hasScaleObject());
  EXPECT_TRUE(b->GetPosition().ExactlyEquals({75, 0, 75}));
  EXPECT_EQ(b->GetBounds(), Rect(70, 70, 10, 10));
  EXPECT_EQ(b->tileIndex(), 0);
}

TEST_F(FrontTileGridTest, AnIdTakenBeforeItsDecorationExistsIsCreatedHidden) {
  MakeLayer({{0, 0}});
  // The claim is recorded against the id, not against an object, so it can come before the
  // decoration. C lies in the same view without a claim and shows that the hiding is per id.
  layer->TakeID(77, IdOf(0, 0, 0, 0));
  View(Rect(0, 0, 100, 100));
  Settle();
  ASSERT_TRUE(Deco(0, 0, 0, 0));
  EXPECT_FALSE(Shown(0, 0, 0, 0));
  EXPECT_TRUE(Shown(0, 0, 0, 2));
}

TEST_F(FrontTileGridTest, RemovingATilesUpdateActionReturnsItsChildren) {
  MakeLayer({{0, 0}});
  // The pool is shared by all tests, so the checks compare with a starting count. If fewer than
  // three actions are idle, the rest are newly made and the count ends at 0 rather than below it.
  const size_t idle = FrameActionUpdateTileObject::Pool().IdleCount();
  auto update = FrameActionUpdateTileObjects::Require(layer.get(), layer->GetObjectData(0, 0), 0);
  EXPECT_EQ(update->childActions.size(), 3u);
  EXPECT_EQ(FrameActionUpdateTileObject::Pool().IdleCount(), idle >= 3 ? idle - 3 : 0);
  map.AddFrameAction(layer->updateActionQueueIndex(), update, false);
  const size_t before = FrameActionUpdateTileObject::Pool().IdleCount();
  EXPECT_TRUE(map.RemoveFrameAction(layer->updateActionQueueIndex(), FrameActionUpdateTileObjects::MakeActionKey(1, 0)));
  // Removal destroys the tile's action, which hands its three children back to their pool. The
  // test still holds the action itself, so its cleared fields can be read afterwards.
  EXPECT_EQ(FrameActionUpdateTileObject::Pool().IdleCount(), before + 3);
  EXPECT_TRUE(update->childActions.empty());
  EXPECT_EQ(update->layerData(), nullptr);
}

TEST_F(FrontTileGridTest, TheKeyTable) {
  MakeLayer({{0, 0}});
  IMapObjectData* tile = layer->GetObjectData(0, 0);
  auto show = FrameActionSetFrontTileVisibility::Require(layer.get(), 0, 1, tile, true, FrameActionType::ShowFrontTile,
                                                         false, false, 0, 0);
  auto hide = FrameActionSetFrontTileVisibility::Require(layer.get(), 1, 0, tile, false, FrameActionType::HideFrontTile,
                                                         false, false, 0, 0);
  // The tile id is in the high half, the LOD starts at bit 16 and the type is below. Going 0 to 1
  // and 1 to 0 both put LOD 1 in the key, so the type alone keeps a show and a hide of one tile
  // from being the same action to the queue.
  EXPECT_EQ(show->key(), (int64_t{1} << 32) | (1 << 16) | 6) << "the new LOD when showing";
  EXPECT_EQ(hide->key(), (int64_t{1} << 32) | (1 << 16) | 7) << "the old LOD when hiding: same LOD, other type";
  EXPECT_NE(show->key(), hide->key());
  EXPECT_EQ(show->name(), "Show Front Tile");
  EXPECT_EQ(hide->name(), "Hide Front Tile");
  EXPECT_EQ(show->debugInfo(), "TileIndex: 0, Old LOD: 0, New LOD: 1, Child: 0");
  auto overlap = FrameActionCheckDecorationObjectOverlap::Require(layer.get(), int64_t{1} << 40, {}, 1);
  EXPECT_EQ(overlap->key(), int64_t{1} << 40);
  EXPECT_EQ(overlap->name(), "Check Decoration Object Overlap");
  auto update = FrameActionUpdateTileObjects::Require(layer.get(), tile, 1);
  EXPECT_EQ(update->key(), (int64_t{1} << 32) | (1 << 16) | 3);
  EXPECT_TRUE(update->keepAlive());
  EXPECT_EQ(update->debugInfo(), "Tile Index: 0, LOD: 1, Enabled: True");
  // -3 is 0xFFFFFFFD in 32 bits. It fills the high half, and the low half is left for types 0, 1
  // and 2, so a negative decoration id does not disturb them.
  EXPECT_EQ(FrameActionAddTileObject::MakeActionKey(-3), static_cast<int64_t>(0xFFFFFFFD00000000));
  EXPECT_EQ(FrameActionRemoveTileObject::MakeActionKey(-3), static_cast<int64_t>(0xFFFFFFFD00000001));
  EXPECT_EQ(FrameActionUpdateTileObject::MakeActionKey(-3), static_cast<int64_t>(0xFFFFFFFD00000002));
  auto viewport = FrameActionUpdateFrontLayerViewport::Require(layer.get(), 3, Rect(), 0.5f, Rect(), 1.25f);
  EXPECT_EQ(viewport->debugInfo(), "Update Front Layer Viewport old Zoom 0.5, new Zoom 1.25");
  // These actions were not put in a queue, so no removal will clean them up and the test has to do
  // it, which also lets the tile update return its children.
  for (FrameAction* a : std::initializer_list<FrameAction*>{show.get(), hide.get(), overlap.get(), update.get(), viewport.get()})
    a->OnDestroy();
}

// ---- NPC hiding ----

class FrontTileNPCTest : public FrontTileGridTest {
 protected:
  // The view covers the whole grid, so each decoration starts visible and a later hidden one must
  // be the work of an NPC. If the assertion fails, gtest skips the test body.
  void SetUp() override {
    MakeLayer();
    View(Rect(0, 0, 400, 400));
    Settle();
    ASSERT_EQ(layer->visibleTileChildren().Count(), 16 * 3);
  }
  // Runs the overlap checks and a full round of tile checks.
  void Checks() {
    // Hiding takes two stages in two queues: the overlap check claims ids, then the tile's own
    // check changes the decorations. The second frame lets a tile check follow the claim whichever
    // queue is served first.
    map.frameActionManager().SetMaxExecuteTimePerFrame(1);
    Frames(2);
    map.frameActionManager().SetMaxExecuteTimePerFrame(0);
  }
};

TEST_F(FrontTileNPCTest, ACircleHidesDecorationsOfItsCentreTileOnly) {
  // Centre in tile (0, 0) at (95, 75): its square 65..125 covers B (70..80) and would reach tile (1, 0)'s A.
  layer->OnShowNPC(1, {95, 0, 75}, 30);
  EXPECT_EQ(QueueCount(layer->overlapActionQueueIndex()), 1);
  Checks();
  EXPECT_FALSE(Shown(0, 0, 0, 1));
  EXPECT_TRUE(Shown(1, 0, 0, 0)) << "the neighbour tile is not searched";
  EXPECT_TRUE(Shown(0, 0, 0, 2));
  ASSERT_TRUE(layer->npcTakenIDs(1));
  // B is the one id claimed: E of LOD 1 shares its x range 70..80 but lies at z 20..30, below the
  // square's 45..105.
  EXPECT_EQ(layer->npcTakenIDs(1)->size(), 1u);

  // A square that only touches A (20..30): x from 30.
  layer->OnShowNPC(2, {40, 0, 25}, 10);
  Checks();
  EXPECT_TRUE(Shown(0, 0, 0, 0));
  EXPECT_FALSE(layer->IsIDTaken(IdOf(0, 0, 0, 0)));
  EXPECT_TRUE(layer->IsIDTaken(IdOf(0, 0, 1, 0))) << "LOD 1's D (15..35) overlaps: every LOD is searched";

  // Static decorations stay, even under a circle covering them.
  layer->OnShowNPC(3, {50, 0, 50}, 8);
  Checks();
  EXPECT_TRUE(Shown(0, 0, 0, 2));
  layer->OnShowNPC(4, {500, 0, 50}, 8);  // outside the grid
  Checks();
  // x = 500 is column 5 of a grid four wide, so there is no tile to search and the NPC gets no set
  // of ids.
  EXPECT_EQ(layer->npcTakenIDs(4), nullptr);
}

TEST_F(FrontTileNPCTest, DecorationsReturnOnlyThroughTheirTilesCheck) {
  // Each square spans 21..29, inside A's 20..30. Claims are held per NPC, so A stays hidden until
  // the last of them has been given up.
  layer->OnShowNPC(1, {25, 0, 25}, 4);
  layer->OnShowNPC(2, {25, 0, 25}, 4);
  Checks();
  EXPECT_FALSE(Shown(0, 0, 0, 0));
  layer->OnHideNPC(1);
  Checks();
  EXPECT_FALSE(Shown(0, 0, 0, 0)) << "NPC 2 still covers it";
  layer->OnHideNPC(2);
  EXPECT_FALSE(Shown(0, 0, 0, 0)) << "the hide shows nothing by itself";
  Checks();
  EXPECT_TRUE(Shown(0, 0, 0, 0));
  layer->OnHideNPC(3);  // never hid anything

  // Shown twice (two circles), hidden once: all ids come back.
  layer->OnShowNPC(5, {25, 0, 25}, 4);
  layer->OnShowNPC(5, {75, 0, 75}, 4);
  Checks();
  EXPECT_FALSE(Shown(0, 0, 0, 0));
  EXPECT_FALSE(Shown(0, 0, 0, 1));
  layer->OnHideNPC(5);
  Checks();
  EXPECT_TRUE(Shown(0, 0, 0, 0));
  EXPECT_TRUE(Shown(0, 0, 0, 1));
}

TEST_F(FrontTileNPCTest, AHideBeforeTheCheckHasRunLeavesEverythingVisible) {
  layer->OnShowNPC(1, {25, 0, 25}, 4);
  layer->OnShowNPC(1, {75, 0, 75}, 4);
  layer->OnHideNPC(1);
  EXPECT_EQ(QueueCount(layer->overlapActionQueueIndex()), 0) << "its pending checks went with it";
  Checks();
  // A second round gives a leftover check time to claim its ids, so a late hide would be seen here
  // too.
  Checks();
  EXPECT_TRUE(Shown(0, 0, 0, 0));
  EXPECT_TRUE(Shown(0, 0, 0, 1));
  EXPECT_FALSE(layer->IsIDTaken(IdOf(0, 0, 0, 0)));
}

TEST_F(FrontTileNPCTest, ALaterLODUnderTheCircleIsCreatedHidden) {
  layer->OnShowNPC(1, {25, 0, 25}, 4);  // covers A at LOD 0 and D (15..35) at LOD 1
  Checks();
  // D is claimed while LOD 0 is showing and D has no decoration yet; its creation after the zoom
  // change then finds the claim. E at 70..80 lies outside the circle's 21..29 and appears as
  // usual.
  EXPECT_TRUE(layer->IsIDTaken(IdOf(0, 0, 1, 0)));
  layer->UpdateViewport(Rect(0, 0, 400, 400), 1.5f);
  Settle();
  ASSERT_TRUE(Deco(0, 0, 1, 0));
  EXPECT_FALSE(Shown(0, 0, 1, 0));
  EXPECT_TRUE(Shown(0, 0, 1, 1));
}

// ---- lifetime ----

TEST_F(FrontTileGridTest, ADestroyedLayerLeavesNoActionInTheQueues) {
  MakeLayer();
  View(Rect(0, 0, 250, 250));
  Frames(5);  // the viewport action is running, update actions are queued
  // Together with the next call this adds an overlap check and a second viewport request, so the
  // destruction meets work of different kinds.
  layer->OnShowNPC(1, {25, 0, 25}, 4);
  View(Rect(0, 0, 300, 300));
  ASSERT_GT(QueueCount(layer->updateActionQueueIndex()), 0);
  layer->OnDestroy();
  for (int32_t q : {layer->actionQueueIndex(), layer->updateActionQueueIndex(), layer->overlapActionQueueIndex()})
    EXPECT_EQ(QueueCount(q), 0);
  // IdOf still asks the layer, so this has to come before the reset.
  EXPECT_EQ(map.FindObject(IdOf(0, 0, 0, 0)), nullptr) << "decorations left the registry";
  layer.reset();
  map.frameActionManager().SetMaxExecuteTimePerFrame(1);
  Frames(5);  // under ASan: nothing touches the freed layer
}

}  // namespace
