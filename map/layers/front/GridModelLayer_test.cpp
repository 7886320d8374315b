// The front grid layer built from a map-file grid record on a loaded map: its
// view's pooled decoration objects and obstacle views, the layer's queries and
// refusals, and the cell debugger.
#include "map/layers/front/GridModelLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/render/Screen.h"
#include "engine/render/TextMesh.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/DrawBounds.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/front/TileObjectData.h"

namespace {

using engine::Rect;
using engine::Vector3;
using KXW::Map::TileGridObjectLayerData;
using KXW::Map::TileGridObjectLayerView;
using KXW::Map::TileLayerDebugger;
using KXW::Map::TileObjectData;
using KXW::Map::TileObjectDataPool;
namespace config = KXW::Map::config;

// These ids also give the template paths, "tile600" and "tile601", by which the tests look the
// templates up.
constexpr int32_t kWithObstacle = 600;
constexpr int32_t kWithout = 601;

// The position and bounds are measured from the tile's minimum corner, not from its centre.
// Child(20, 20, ...) has bounds from 18 to 22 on both axes, which in tile (1, 0) become 118 to 122
// by 18 to 22.
ChildAssetTransform Child(float x, float z, TileObjectType type) {
  ChildAssetTransform c;
  c.position = {x, 0, z};
  c.localBoundsInAsset = Rect(x - 2, z - 2, 4, 4);
  c.objectType = type;
  return c;
}

// A 1000 x 1000 map whose local obstacles have a mesh for template 600 only; a 4 x 3 grid record of
// 100 m tiles, template 600 in even columns and 601 in odd ones, each with two decorations per LOD.
class GridModelLayerTest : public engine::testing::EngineTest {
 protected:
  // The screen, the loaded scene and the camera come before map.Load, which is given the camera.
  // The resets of the decoration pool and the action time stamp keep static state left by an
  // earlier test out of this one.
  GridModelLayerTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    config::VarnholtData data{1000, 1000, 5, false};
    data.localObstacleManager.regionWidth = 100;
    data.localObstacleManager.regionHeight = 100;
    // Regions of 100 on a 1000 x 1000 map make 10 x 10, hence the 100 entries.
    data.localObstacleManager.tiles.assign(100, kWithObstacle);  // a mesh is kept for ids the regions name
    // The triangle's corners are relative to the tile's minimum corner, so the obstacle object has
    // to stand at that corner and not at the tile's centre.
    data.localObstacleManager.obstacles.push_back({kWithObstacle, {{10, 0, 10}, {40, 0, 10}, {25, 0, 40}}, {0, 2, 1}});
    map.Load(data, camera, {0, 0, 0}, {});
    map.frameActionManager().SetMaxExecuteTimePerFrame(1);
    TileObjectDataPool::ResetForTests();
    TileGridObjectLayerData::ResetActionTimeStampForTests();
    map.AddModelTemplate("bush", Rect(-1, -1, 2, 2), false, {}, {}, nullptr, 700, false, false);
    // The parent templates below take their children as shared pointers, while the map hands out a
    // plain one. The static cast holds because id 700 was registered as a model template on the
    // line before.
    auto bush = std::static_pointer_cast<KXW::Map::ModelTemplate>(map.FindObject(700)->shared_from_this());
    for (int32_t id : {kWithObstacle, kWithout}) {
      const std::string path = "tile" + std::to_string(id);
      auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(KXW::Map::ModelTemplateLODInfo{{0, 1}, {path, path}});
      // The tile's own bounds run from -50 to 50 around its centre, whereas the children lie
      // between 0 and 100 from its corner. The two LODs use different child positions, so a LOD
      // switch has to replace both decorations of a tile, although the count stays at two.
      map.AddModelTemplate(path, Rect(-50, -50, 100, 100), true, {{bush, bush}, {bush, bush}},
                           {{Child(20, 20, TileObjectType::NoneScaleDecorationObject),
                             Child(70, 70, TileObjectType::ScaleDecorationObject)},
                            {Child(30, 30, TileObjectType::NoneScaleDecorationObject),
                             Child(60, 60, TileObjectType::StaticObject)}},
                           info, id, false, false);
    }
  }
  // Layers go before the map is unloaded, because their shutdown may still reach it. The static
  // current map is cleared since the map is a member and ends with the fixture.
  ~GridModelLayerTest() override {
    for (auto& l : layers) l->OnDestroy();
    layers.clear();
    map.Unload();
    Map::currentMap = nullptr;
    TileObjectDataPool::ResetForTests();
  }

  // Cells are filled row by row. Index 5 is cell (1, 1): id 105, centre (150, 0, 150), odd column,
  // so template 601. The tile width goes into the record alone and does not move the objects;
  // fewer than 12 objects leave the last cells without an entry.
  std::unique_ptr<config::GridModelLayerData> Record(float tileWidth = 100, size_t objects = 12, bool active = true) {
    std::vector<std::unique_ptr<config::GridMapObjectData>> cells;
    for (size_t i = 0; i < objects; ++i) {
      const int x = static_cast<int>(i % 4), y = static_cast<int>(i / 4);
      auto c = std::make_unique<config::GridModelData>();
      c->SetID(100 + static_cast<int32_t>(i));
      c->position = {100.f * x + 50, 0, 100.f * y + 50};
      c->modelTemplateID = x % 2 ? kWithout : kWithObstacle;
      cells.push_back(std::move(c));
    }
    config::MapLayerLODConfig lods;
    // With these two levels the default zoom of 0.5 in Show gives LOD 0, and the 1.5 used by later
    // tests gives LOD 1.
    lods.lodConfigs = {{0, 0.1f, false}, {1, 0.1f, false}};
    // The row count 3 comes before the column count 4.
    auto r = std::make_unique<config::GridModelLayerData>(50, "LayerFront", Vector3{}, lods, 3, 4, tileWidth, 100,
                                                          GridType::Rectangle, std::move(cells));
    r->active = active;
    return r;
  }
  // The fixture keeps the record as well as the layer, because Load receives a plain pointer to
  // it. The returned pointer is borrowed from the layers list.
  GridModelLayer* Load(std::unique_ptr<config::GridModelLayerData> record) {
    records.push_back(std::move(record));
    layers.push_back(std::make_shared<GridModelLayer>());
    layers.back()->Load(records.back().get());
    return layers.back().get();
  }
  // Layer changes are carried out by queued actions, so a test has to step frames before it looks
  // at their effect.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) map.LateUpdate();
  }
  // The map's viewport and the layer's are set separately. Decoration actions read the map's
  // viewport when they run, so with the layer's alone they would test bounds against an old view.
  void Show(GridModelLayer* layer, Rect viewport, float zoom = 0.5f) {
    map.SetViewport(viewport);
    layer->UpdateViewport(viewport, zoom);
    Frames(30);
  }

  // Members are destroyed in reverse order: the layers before the records they were loaded from,
  // and the map last.
  Map map;
  MapCamera* camera = nullptr;
  std::vector<std::unique_ptr<config::GridModelLayerData>> records;
  std::vector<std::shared_ptr<GridModelLayer>> layers;
};

TEST_F(GridModelLayerTest, LoadPlacesTheBigTilesAndRegistersTheLayer) {
  GridModelLayer* layer = Load(Record());
  EXPECT_EQ(map.GetMapLayerByID(50), layer);
  EXPECT_EQ(layer->objectCount(), 12u);
  EXPECT_EQ(layer->horizontalTileCount(), 4);
  EXPECT_EQ(layer->verticalTileCount(), 3);
  EXPECT_FLOAT_EQ(layer->GetTotalWidth(), 400);
  EXPECT_TRUE(layer->active());
  EXPECT_TRUE(layer->asyncLoading());
  EXPECT_EQ(layer->sceneObject()->Name(), "LayerFront");
  // -50 / 100 is -0.5, which lands in column 0 because the fraction is cut towards zero; z 150 is
  // row 1.
  EXPECT_EQ(layer->GetModelTemplateID(-50, 150), kWithObstacle) << "less than a tile before the origin: cell 0";
  EXPECT_EQ(layer->GetModelTemplateID(150, -99), kWithout);
  // z 300 is row 3 and x 450 below is column 4, each one past the last index, so the answer is 0.
  EXPECT_EQ(layer->GetModelTemplateID(150, 300), 0) << "beyond the last row";
  EXPECT_EQ(layer->GetModelTemplateID(450, 50), 0);
  // Cell (3, 2) is index 3 + 2 * 4 = 11, and ids start at 100.
  EXPECT_EQ(layer->GetObjectData(3, 2), layer->GetObjectData(111));
  EXPECT_TRUE(layer->disableLODFlicker());
  layer->SetDisableLODFlicker(false);
  EXPECT_FALSE(layer->disableLODFlicker());
  EXPECT_THROW(layer->AddObject(nullptr), engine::NotSupportedError);
  EXPECT_THROW(layer->RemoveObject(100), engine::NotSupportedError);

  layer->Unload();
  EXPECT_EQ(map.GetMapLayerByID(50), nullptr);
  EXPECT_EQ(layer->layerData(), nullptr) << "the map destroyed it";
}

TEST_F(GridModelLayerTest, TheMapsFactoryMakesAnEmptyGridCentredOnTheMap) {
  auto* layer = dynamic_cast<GridModelLayer*>(map.CreateGridModelLayer("grid", 400, 250, 100, 100, GridType::Rectangle, 0));
  ASSERT_TRUE(layer);
  EXPECT_EQ(map.GetMapLayerByID(layer->id()), layer);
  EXPECT_LT(layer->id(), 0) << "a fresh id";
  // 400 / 100 gives 4 columns; 250 / 100 is rounded up to 3 rows.
  EXPECT_EQ(layer->horizontalTileCount(), 4);
  EXPECT_EQ(layer->verticalTileCount(), 3);
  // The map's centre is (500, 500). The offset subtracts half the requested size, 200 and 125, and
  // not half of the 300 that three rows cover, which would give 350 for z.
  EXPECT_TRUE(layer->layerOffset().ExactlyEquals({300, 0, 375}));
  EXPECT_EQ(layer->objectCount(), 0u);
}

// The record's active flag decides whether the view shows, not whether the tiles are loaded.
TEST_F(GridModelLayerTest, AnInactiveRecordLoadsEveryTileUnderAnInactiveView) {
  GridModelLayer* layer = Load(Record(100, 12, false));
  EXPECT_FALSE(layer->active());
  EXPECT_EQ(layer->objectCount(), 12u);
}

TEST_F(GridModelLayerTest, RecordsThatCannotBeGriddedAreRefusedOrReadAsFarAsTheyGo) {
  KXW::testing::DCapture dcapture;
  GridModelLayer* refused = Load(Record(0));
  EXPECT_EQ(map.GetMapLayerByID(50), refused) << "registered, empty";
  EXPECT_EQ(refused->objectCount(), 0u);
  EXPECT_EQ(refused->GetModelTemplateID(50, 50), 0);
  bool logged = false;
  for (const auto& m : dcapture.TakeMessages()) logged |= m.find("front grid layer LayerFront refused") != std::string::npos;
  EXPECT_TRUE(logged);
  refused->UpdateViewport(Rect(0, 0, 400, 300), 0.5f);
  Frames(3);  // nothing to show, nothing divides by zero
  // Both records carry id 50, so the refused layer leaves the map before the next one is loaded.
  refused->Unload();

  // Five objects fill row 0 and cell (0, 1). Cell (1, 1), asked for below, is the first one
  // without an object.
  GridModelLayer* partial = Load(Record(100, 5));
  EXPECT_EQ(partial->objectCount(), 5u) << "an array shorter than the grid";
  EXPECT_EQ(partial->GetModelTemplateID(50, 150), kWithObstacle);
  EXPECT_EQ(partial->GetModelTemplateID(150, 150), 0);
}

TEST_F(GridModelLayerTest, AnIdGivenTwiceKeepsTheFirstCellAndNamesTheId) {
  KXW::testing::DCapture dcapture;
  auto record = Record();
  record->objects[5]->SetID(104);  // the cell at (1, 1) repeats the id of (0, 1)
  GridModelLayer* layer = Load(std::move(record));
  EXPECT_EQ(layer->objectCount(), 11u);
  KXW::Map::BaseObject* first = map.FindObject(104);
  ASSERT_NE(first, nullptr) << "the first cell keeps its registry entry";
  EXPECT_EQ(dynamic_cast<IMapObjectData*>(first), layer->GetObjectData(0, 1));
  EXPECT_EQ(layer->GetObjectData(1, 1), nullptr);
  bool named = false;
  for (const auto& m : dcapture.TakeMessages()) named |= m.find("object id 104 is given twice") != std::string::npos;
  EXPECT_TRUE(named);
  layer->Unload();
  map.Update();  // the registry retires the layer's objects: none of them was freed behind its back
  EXPECT_EQ(map.FindObject(104), nullptr);
}

TEST_F(GridModelLayerTest, DecorationsGetPooledObjectsUnderTheLayersNode) {
  GridModelLayer* layer = Load(Record());
  // 199 keeps the far edge in cell 1; at 200 it would already fall on the start of cell 2.
  Show(layer, Rect(0, 0, 199, 199));
  auto* view = layer->layerView();
  TileGridObjectLayerData* data = layer->layerData();
  ASSERT_EQ(view->tileViews().size(), 2u * 4) << "cells 0..1 x 0..1, every decoration touches the view";
  // The id is built from LOD, template, tile index and child index, the same parts the update
  // actions use to find a decoration.
  const int32_t id = data->GetObjectID(0, map.FindModelTemplate("tile600"), 0, 0);
  engine::SceneObject* obj = view->GetTileView(id);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->GetTransform()->Parent(), layer->sceneObject()->GetTransform());
  // Tile 0 is centred at (50, 50), so its corner is the origin and the child's offset of 20 is its
  // position as it stands.
  EXPECT_TRUE(obj->GetTransform()->LocalPosition().ExactlyEquals({20, 0, 20}));
  EXPECT_TRUE(obj->ActiveSelf());

  // Hidden by an NPC, then shown again by its tile's check: a pooled clone of the same key comes back.
  layer->OnShowNPC(9, {20, 0, 20}, 1);
  Frames(2);
  EXPECT_EQ(view->GetTileView(id), nullptr);
  EXPECT_FALSE(obj->ActiveSelf());
  // Once the NPC has let go of the id, the tile's repeated check finds it free and in view and
  // shows it again; the test requests nothing itself.
  layer->OnHideNPC(9);
  Frames(2);
  EXPECT_EQ(view->GetTileView(id), obj);

  // The scale callback reaches the shown object.
  auto* scaled = data->GetTileObject(data->GetObjectID(0, map.FindModelTemplate("tile600"), 0, 1));
  ASSERT_TRUE(scaled);
  scaled->SetScale(2.5f);
  // A single scale value is applied to all three axes.
  EXPECT_TRUE(view->GetTileView(scaled->id())->GetTransform()->LocalScale().ExactlyEquals({2.5f, 2.5f, 2.5f}));

  // A LOD switch swaps them over frames; every object goes back under its own key.
  layer->UpdateViewport(Rect(0, 0, 199, 199), 1.5f);
  Frames(30);
  EXPECT_EQ(layer->GetCurrentLOD(), 1);
  // Tiles in view are the same four, each with two LOD 1 children at 30 and 60, so the count stays
  // at 8 while the ids differ by LOD.
  EXPECT_EQ(view->tileViews().size(), 2u * 4);
  EXPECT_EQ(view->GetTileView(id), nullptr);
}

TEST_F(GridModelLayerTest, AnUnloadedLayersDataReachesNoViewUntilTheRegistryRetiresIt) {
  GridModelLayer* layer = Load(Record());
  Show(layer, Rect(0, 0, 199, 199));
  // No frames run between here and Unload, so the viewport, LOD and NPC work is still waiting when
  // the layer goes.
  map.SetViewport(Rect(100, 100, 199, 199));
  layer->UpdateViewport(Rect(100, 100, 199, 199), 1.5f);
  layer->OnShowNPC(3, {150, 0, 150}, 10);
  auto data = std::static_pointer_cast<TileGridObjectLayerData>(
      map.FindObject(layer->id())->shared_from_this());  // the registry keeps it until its next pass
  layer->Unload();  // the view goes now, the data at the registry's next pass
  // Checked before another frame runs: Unload itself has to empty the queue, since the waiting
  // actions hold plain pointers to the layer's data.
  EXPECT_EQ(map.frameActionManager().GetActionQueue(data->actionQueueIndex())->frameActions().Count(), 0);
  Frames(5);  // under ASan: nothing reaches the destroyed view
  map.Update();
  // The test's shared pointer keeps the data readable here after the registry has dropped it.
  EXPECT_EQ(map.FindObject(data->id()), nullptr);
}

TEST_F(GridModelLayerTest, ObstaclesAreASnapshotOfTheTilesInView) {
  GridModelLayer* layer = Load(Record());
  auto* view = layer->layerView();
  layer->ShowObstacles(false);  // nothing shown: nothing happens
  EXPECT_TRUE(view->obstacles().empty());
  map.SetViewport(Rect(0, 0, 150, 50));  // cells (0, 0) and (1, 0)
  layer->ShowObstacles(true);
  ASSERT_EQ(view->obstacles().size(), 2u);
  // Obstacle views are keyed by the tile's object id, so 100 is cell (0, 0) and 101 is cell (1,
  // 0).
  engine::SceneObject* first = view->obstacles().at(100).Get();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->ActiveSelf());
  EXPECT_TRUE(first->GetTransform()->Position().ExactlyEquals({0, 0, 0})) << "at the tile's minimum corner";
  EXPECT_EQ(view->obstacles().at(101).Get(), nullptr) << "template 601 has no mesh";
  // Counts the missing-mesh errors logged so far, so the later expectation of 2 includes the first
  // call's error.
  const auto noMesh = [this] {
    size_t n = 0;
    for (const auto& m : logged)
      n += m.type == engine::LogType::Error && m.message == TileGridObjectLayerView::kNoObstacleError;
    return n;
  };
  EXPECT_EQ(noMesh(), 1u);

  // The view spans x 150 to 250. Column 1 has no mesh and logs again; column 2 uses template 600
  // and takes the object that column 0 gave back.
  map.SetViewport(Rect(150, 0, 100, 50));  // cells 1..2 x 0
  layer->ShowObstacles(true);
  EXPECT_EQ(view->obstacles().size(), 2u);
  EXPECT_EQ(noMesh(), 2u) << "once per call that includes such a tile";
  EXPECT_EQ(view->obstacles().count(100), 0u) << "the first set went";
  EXPECT_EQ(view->obstacles().at(102).Get(), first) << "released before the second was taken";
  EXPECT_TRUE(view->obstacles().at(102)->GetTransform()->Position().ExactlyEquals({200, 0, 0}));
  layer->ShowObstacles(false);
  EXPECT_TRUE(view->obstacles().empty());
  EXPECT_FALSE(first->ActiveSelf());
}

TEST_F(GridModelLayerTest, TheDebuggerColoursCellsByIndexParity) {
  const engine::Color even(34 / 255.f, 177 / 255.f, 76 / 255.f, 1), odd(163 / 255.f, 73 / 255.f, 164 / 255.f, 1);
  // Colour follows the parity of x + y * columns. Cell (1, 1) is index 5 with four columns and 4
  // with three, while (1, 0) is index 1 in both cases.
  for (int32_t cols : {4, 3}) {
    auto record = Record();
    record->xTileCount = cols;
    GridModelLayer* layer = Load(std::move(record));
    auto* debugger = engine::SceneObject::Create("debugger")->AddComponent<TileLayerDebugger>();
    debugger->Create(layer->layerData());
    // The second call is deliberate: it must not add another set of cells.
    debugger->Create(layer->layerData());
    ASSERT_EQ(debugger->sceneObjects().size(), static_cast<size_t>(3 * cols)) << "made once";
    engine::SceneObject* cell = debugger->sceneObjects()[static_cast<size_t>(cols + 1)].Get();  // (1, 1)
    EXPECT_EQ(cell->Name(), std::to_string(cols + 1) + ", (1,1)");
    EXPECT_EQ(cell->GetComponent<engine::TextMesh>()->text, std::to_string(cols + 1));
    EXPECT_EQ(cell->GetComponent<engine::TextMesh>()->fontSize, 32);
    EXPECT_EQ(cell->GetTransform()->Parent(), debugger->GetSceneObject()->GetTransform());
    // The cell's centre on the ground, with the label 20 above it.
    EXPECT_TRUE(cell->GetTransform()->Position().ExactlyEquals({150, 20, 150}));
    // Below (1, 1) is (1, 0): with an even column count the column keeps its colour, with an odd one it alternates.
    const engine::Color below = debugger->sceneObjects()[1]->GetComponent<DrawRegion>()->mColor;
    const engine::Color here = cell->GetComponent<DrawRegion>()->mColor;
    EXPECT_EQ(below, odd);
    EXPECT_EQ(here, cols % 2 ? even : odd);
    // The debugger was made from the layer's data, so it goes first. The layer is then unloaded
    // because the next round uses id 50 again.
    engine::Object::DestroyImmediate(debugger->GetSceneObject());
    layer->Unload();
  }
}

}  // namespace
