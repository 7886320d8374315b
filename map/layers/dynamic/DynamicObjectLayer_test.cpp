// The dynamic object layer on a loaded map: regions, the strip update against brute force, levels, the view's pool.
#include "map/layers/dynamic/DynamicObjectLayer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace {

using engine::Quaternion;
using engine::Rect;
using engine::Vector3;
using KXW::Map::DynamicEntity;
using KXW::Map::ObjectFlag;
namespace config = KXW::Map::config;

// The fixture brings up a scene, a camera and a loaded map with one model template. Each test then
// calls Load for a layer and builds entities by id and position. The template has to be registered
// before an entity names it, as an entity takes its bounds once, in its constructor.
class DynamicLayerTest : public engine::testing::EngineTest {
 protected:
  DynamicLayerTest() : map(false) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    config::VarnholtData data{1000, 800, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(
        KXW::Map::ModelTemplateLODInfo{{0, 1}, {"box0", "box1"}});
    map.AddModelTemplate("box", Rect(-1, -1, 2, 2), false, {}, {}, info, 77, false, false);
    // Adding an object decides its state from the viewport, so this one starts as a single unit at
    // the origin: an object at (1, 1) shows at once, one at (500, 100) does not.
    map.SetViewport(Rect(0, 0, 1, 1));
  }
  ~DynamicLayerTest() override {
    // The layer goes before the map it was loaded into. A test that replaces its layer must
    // destroy the first one itself, because this pointer then holds only the second.
    if (layer) layer->OnDestroy();
    map.Unload();
    // The pointer is static and outlives the fixture, so it is cleared to keep the next test from
    // finding this test's map.
    Map::currentMap = nullptr;
  }

  // A 1000 x 130 layer: 17 x 3 regions.
  void Load(std::vector<config::MapLayerLODConfigItem> lods = {{0, 0, false}, {1, 0, false}}, Vector3 offset = {}) {
    // The default list gives level 0 from zoom 0 and level 1 from zoom 1, and the third value of
    // an item hides the objects at that level.
    config::MapLayerLODConfig lodConfig;
    lodConfig.lodConfigs = std::move(lods);
    record = std::make_unique<config::ModelLayerData>(60, "dynamic", offset, lodConfig, nullptr, 1000, 130,
                                                      std::vector<std::unique_ptr<config::MapObjectData>>{});
    layer = std::make_shared<DynamicObjectLayer>();
    layer->Load(record.get());
  }

  // With the default template the bounds are 2 x 2 around the position: at (485, 65) they run from
  // 484 to 486 and from 64 to 66. Template 0 gives zero bounds wherever the entity stands.
  std::shared_ptr<DynamicEntity> Entity(int32_t id, Vector3 position, int32_t templateID = 77,
                                        Vector3 scale = {1, 1, 1}) {
    return std::make_shared<DynamicEntity>(id, ObjectFlag::None, position, Quaternion::Identity(), scale, templateID);
  }

  Map map;
  MapCamera* camera = nullptr;
  // Load takes a bare pointer, so the fixture owns the record. It is declared before the layer and
  // therefore destroyed after it.
  std::unique_ptr<config::ModelLayerData> record;
  std::shared_ptr<DynamicObjectLayer> layer;
};

TEST_F(DynamicLayerTest, RegionsAndFiling) {
  Load();
  EXPECT_EQ(layer->horizontalTileCount(), 17);
  EXPECT_EQ(layer->verticalTileCount(), 3);
  EXPECT_EQ(map.GetMapLayerByID(60), layer.get());
  DynamicObjectLayerData* data = layer->layerData();
  auto inside = Entity(101, {130, 0, 70});
  auto above = Entity(102, {130, 0, 200});
  auto beyond = Entity(103, {1030, 0, 10});
  auto left = Entity(104, {-30, 0, 70});
  for (const auto& e : {inside, above, beyond, left}) EXPECT_TRUE(layer->AddObject(e));
  EXPECT_FALSE(layer->AddObject(Entity(101, {10, 0, 10}))) << "an id held already";
  // Column floor(130 / 60) = 2 and row floor(70 / 60) = 1 give 2 + 1 * 17 = 19. For x = 1030 the
  // column is 17, which without a range check would read as index 17, the first cell of row 1. For
  // x = -30 flooring gives -1, where truncation would give column 0.
  EXPECT_EQ(inside->GetGridIndex(), 19);
  EXPECT_EQ(data->region(19)->objects().size(), 1u);
  EXPECT_EQ(above->GetGridIndex(), -1);
  EXPECT_EQ(beyond->GetGridIndex(), -1) << "an x past the last column is outside, not in a later row";
  EXPECT_EQ(left->GetGridIndex(), -1) << "left of the layer, not in its first column";
  // Objects outside the grid are still held and found by id; they are filed in the region kept for
  // index -1.
  EXPECT_EQ(data->invalidRegion().objects().size(), 3u);
  EXPECT_TRUE(layer->Contains(102));

  layer->RefreshObjectsInViewport();  // quietly nothing
  EXPECT_TRUE(layer->RemoveObject(102));
  EXPECT_FALSE(layer->RemoveObject(102));
  EXPECT_FALSE(layer->RemoveObject(77)) << "a template is no dynamic object";
  EXPECT_EQ(data->invalidRegion().objects().size(), 2u);
  EXPECT_FALSE(layer->Contains(102));
}

// Objects are filed by the viewport's own cell rule (the layer's offset, flooring), so a region
// holds what the viewport over its cell covers wherever the layer lies.
TEST_F(DynamicLayerTest, ObjectRegionsFollowTheViewportCellsAtAnOffset) {
  Load({{0, 0, false}, {1, 0, false}}, {300, 0, 200});
  struct Case {
    Vector3 position;
    int32_t region;
  };
  // The offset (300, 200) comes off first: (430, 270) becomes (130, 70), which is column 2, row 1
  // and so region 19. (430, 400) becomes (130, 200), whose row 3 is past the last row, 2.
  const Case cases[] = {
      {{300, 0, 200}, 0},
      {{430, 0, 270}, 19},
      {{430, 0, 400}, -1},  // above the three rows
      {{270, 0, 270}, -1},  // left of the layer
      {{330, 0, 170}, -1},  // below it
      {{130, 0, 70}, -1},   // where the layer would be without its offset
  };
  std::vector<std::shared_ptr<DynamicEntity>> entities;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    entities.push_back(Entity(200 + static_cast<int32_t>(entities.size()), c.position));
    EXPECT_EQ(layer->layerData()->GetRegionIndex(c.position), c.region);
    ASSERT_TRUE(layer->AddObject(entities.back()));
    EXPECT_EQ(entities.back()->GetGridIndex(), c.region);
    EXPECT_FALSE(entities.back()->IsObjActive());
  }
  layer->UpdateViewport(Rect(425, 265, 10, 10), 0);  // the cell of region 19 alone
  for (size_t i = 0; i < entities.size(); ++i) EXPECT_EQ(entities[i]->IsObjActive(), cases[i].region == 19) << i;
}

TEST_F(DynamicLayerTest, AddingDecidesByViewAndHideFlag) {
  Load();
  auto near = Entity(101, {1, 0, 1});
  auto far = Entity(102, {500, 0, 100});
  // Filing goes by position but showing goes by bounds, so this entity is active although it
  // stands far outside the viewport.
  auto bare = Entity(103, {500, 0, 100}, 0);
  for (const auto& e : {near, far, bare}) layer->AddObject(e);
  EXPECT_TRUE(near->IsObjActive());
  EXPECT_FALSE(far->IsObjActive());
  EXPECT_EQ(bare->GetBounds(), Rect(0, 0, 0, 0));
  EXPECT_TRUE(bare->IsObjActive()) << "zero bounds sit at the origin, which the viewport holds";
  EXPECT_TRUE(layer->layerView()->GetSceneObject(101));
  EXPECT_EQ(layer->layerView()->GetSceneObject(102), nullptr);

  // Removing hides first: no scene object stays behind.
  EXPECT_TRUE(layer->RemoveObject(101));
  EXPECT_EQ(layer->layerView()->GetSceneObject(101), nullptr);

  // The second Load makes a new layer with the same id, 60, so the first one has to be gone from
  // the map by then.
  layer->OnDestroy();
  Load({{0, 0, true}});
  auto hidden = Entity(104, {1, 0, 1});
  layer->AddObject(hidden);
  EXPECT_FALSE(hidden->IsObjActive());
  layer->UpdateViewport(Rect(0, 0, 200, 100), 0);
  EXPECT_FALSE(hidden->IsObjActive()) << "shown regions keep their objects hidden";
}

// A zero in x is enough to leave the whole scale alone: the y and z of 2 are not applied either,
// and the scene object keeps its (1, 1, 1).
TEST_F(DynamicLayerTest, ScaleXZeroKeepsThePooledScale) {
  Load();
  auto flat = Entity(101, {1, 0, 1}, 77, {0, 2, 2});
  auto sized = Entity(102, {2, 0, 1}, 77, {3, 3, 3});
  layer->AddObject(flat);
  layer->AddObject(sized);
  EXPECT_EQ(layer->layerView()->GetSceneObject(101)->GetTransform()->LocalScale(), Vector3(1, 1, 1));
  EXPECT_EQ(layer->layerView()->GetSceneObject(102)->GetTransform()->LocalScale(), Vector3(3, 3, 3));
  EXPECT_EQ(layer->layerView()->GetSceneObject(102)->GetTransform()->LocalPosition(), Vector3(2, 0, 1));
}

// One object per cell, just inside its lower corner; the shown cells are read back from the objects.
class DynamicSlideTest : public DynamicLayerTest {
 protected:
  // The origin's cell starts shown, as the first update takes it for the last view.
  void Fill() {
    Load();
    // The object of cell 0 has bounds from 4 to 6, so this viewport makes it active when added.
    // The layer's first slide counts cell 0 as already in view and does not show it again; with
    // the smaller viewport of the fixture the object would stay hidden.
    map.SetViewport(Rect(0, 0, 6, 6));
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 17; ++x) {
        entities.push_back(Entity(1000 + x + y * 17, {x * 60.0f + 5, 0, y * 60.0f + 5}));
        layer->AddObject(entities.back());
      }
    // Set after filling, so the first activation is not recorded. There is one callback slot, so
    // the recorder must pass each change on to the view, or the scene objects would no longer
    // follow. The flag already has its new value when the callback runs.
    layer->layerData()->SetObjectActiveStateChangeCallback([this](IDynamicObjectData* o, int32_t lod) {
      (o->IsObjActive() ? shown : hidden).insert(o->GetEntityID() - 1000);
      lods.push_back(lod);
      layer->layerView()->OnObjectActiveStateChange(o, lod);
    });
  }
  // The expected cells, worked out afresh from the rectangle. The far edge counts: y from 10 to 60
  // covers rows 0 and 1. A rectangle wholly outside the grid leaves the loops empty.
  static std::set<int32_t> Cells(const Rect& r) {
    std::set<int32_t> cells;
    const int x0 = static_cast<int>(std::floor(r.XMin() / 60)), x1 = static_cast<int>(std::floor(r.XMax() / 60));
    const int y0 = static_cast<int>(std::floor(r.YMin() / 60)), y1 = static_cast<int>(std::floor(r.YMax() / 60));
    for (int y = std::max(y0, 0); y <= std::min(y1, 2); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, 16); ++x) cells.insert(x + y * 17);
    return cells;
  }
  static std::set<int32_t> Minus(const std::set<int32_t>& a, const std::set<int32_t>& b) {
    std::set<int32_t> out;
    for (int32_t c : a)
      if (!b.count(c)) out.insert(c);
    return out;
  }
  // Slides from the last viewport to v and checks both differences and the resulting shown set.
  void Slide(const Rect& from, const Rect& to) {
    shown.clear();
    hidden.clear();
    layer->UpdateViewport(to, 0);
    const auto o = Cells(from);
    const auto n = Cells(to);
    ASSERT_EQ(hidden, Minus(o, n)) << to.x << ", " << to.y << ", " << to.width << ", " << to.height;
    ASSERT_EQ(shown, Minus(n, o)) << to.x << ", " << to.y << ", " << to.width << ", " << to.height;
    // The full state is compared as well as the changes, so an object left in the wrong state by
    // an earlier slide also fails here.
    std::set<int32_t> active;
    for (const auto& e : entities)
      if (e->IsObjActive()) active.insert(e->GetEntityID() - 1000);
    ASSERT_EQ(active, n);
    ASSERT_EQ(layer->layerView()->viewCount(), n.size());
  }

  std::vector<std::shared_ptr<DynamicEntity>> entities;
  std::set<int32_t> shown, hidden;
  std::vector<int32_t> lods;
};

TEST_F(DynamicSlideTest, OneCellDiagonalAndJumpingSlides) {
  Fill();
  Rect last(0, 0, 0, 0);
  // The second step goes from cells {0, 1, 17, 18} to {1, 2, 18, 19}, hiding 0 and 17 and showing
  // 2 and 19. The third goes to {19, 20, 36, 37} and shares only cell 19 with the one before.
  const Rect steps[] = {
      Rect(10, 10, 100, 50),   // from the origin's cell
      Rect(70, 10, 100, 50),   // one cell right
      Rect(130, 70, 100, 50),  // right and up
      Rect(70, 10, 100, 50),   // left and down
      Rect(700, 10, 200, 100), // a jump
      Rect(-500, -500, 10, 10),  // out of the grid altogether
      Rect(-30, -30, 2000, 2000),  // everything
  };
  for (const Rect& r : steps) {
    Slide(last, r);
    last = r;
  }
}

TEST_F(DynamicSlideTest, RandomSlidesMatchBruteForce) {
  Fill();
  std::mt19937 rng(163);
  // A shift of up to 130 crosses more than two cells, so steps may overlap the last view or leave
  // it. Dividing y by 6 keeps jumps at -25 to 183, around the three rows.
  std::uniform_real_distribution<float> pos(-150, 1100), size(1, 400), shift(-130, 130);
  std::bernoulli_distribution jump(0.3);
  Rect last(0, 0, 0, 0);
  for (int i = 0; i < 400; ++i) {
    // The first step has to be a jump: the starting rectangle has no size, and a shift keeps the
    // size it finds.
    const Rect r = jump(rng) || i == 0 ? Rect(pos(rng), pos(rng) / 6, size(rng), size(rng) / 3)
                                       : Rect(last.x + shift(rng), last.y + shift(rng), last.width, last.height);
    Slide(last, r);
    // A failed ASSERT returns only from Slide, so the loop has to stop itself.
    if (HasFatalFailure()) return;
    last = r;
  }
}

TEST_F(DynamicSlideTest, LevelChangesReshowWithTheirLevels) {
  Fill();
  const Rect a(10, 10, 100, 50);
  Slide(Rect(0, 0, 0, 0), a);
  shown.clear();
  hidden.clear();
  EXPECT_TRUE(layer->UpdateViewport(a, 1.5f));
  EXPECT_TRUE(shown.empty() && hidden.empty()) << "a level change alone moves no region";
  EXPECT_EQ(layer->GetCurrentLOD(), 1);
  lods.clear();
  // When the level changes along with the regions, cells in both views are hidden and shown again
  // too. Here 1 and 18 are in both, so the levels recorded are four times 1, then four times 0.
  EXPECT_TRUE(layer->UpdateViewport(Rect(70, 10, 100, 50), 0.5f));
  // Every cell of the old view hid at the last level (1), then the new view showed at 0.
  ASSERT_FALSE(lods.empty());
  const size_t hides = hidden.size();
  EXPECT_EQ(hides, Cells(a).size());
  for (size_t i = 0; i < lods.size(); ++i) EXPECT_EQ(lods[i], i < hides ? 1 : 0) << i;
  EXPECT_EQ(shown, Cells(Rect(70, 10, 100, 50)));
}

TEST_F(DynamicSlideTest, OverlappedRegionsAndObjects) {
  Fill();
  DynamicObjectLayerData* data = layer->layerData();
  std::vector<DynamicObjectRegion*> regions;
  // The search takes in the neighbours of the centre's cell even at radius 0: 3 x 3 cells inside
  // the grid, 2 x 2 at its corner.
  data->GetOverlappedRegions({0, 0, 0}, 0, regions);
  EXPECT_EQ(regions.size(), 4u) << "clamped at the corner";
  regions.clear();
  data->GetOverlappedRegions({500, 0, 70}, 0, regions);
  EXPECT_EQ(regions.size(), 9u);

  // Cell (8, 1) holds an object at (485, 0, 65); its bounds are 2 wide.
  std::vector<IDynamicObjectData*> found;
  // The upper edge of the bounds is at 66, exactly 4 below the centre, so touching counts as
  // overlap and 3.9 falls short.
  data->GetOverlappedObjects({485, 0, 70}, 4, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->GetEntityID(), 1000 + 8 + 17);
  found.clear();
  data->GetOverlappedObjects({485, 0, 70}, 3.9f, found);
  EXPECT_TRUE(found.empty());

  // This cell is outside the viewport, so the toggle shows an object that no slide has brought
  // into view.
  data->ToggleOverlappedObjectsVisibility({485, 0, 70}, 4, true);
  EXPECT_TRUE(layer->layerView()->GetSceneObject(1000 + 8 + 17)) << "the view follows";
  data->ToggleOverlappedObjectsVisibility({485, 0, 70}, 4, false);
  EXPECT_EQ(layer->layerView()->GetSceneObject(1000 + 8 + 17), nullptr);
}

}  // namespace
