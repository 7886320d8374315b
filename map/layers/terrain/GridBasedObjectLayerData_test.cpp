// Grid object layers: the view-rectangle delta (against a brute-force
// symmetric difference over random slides), the sparse grid's cells and
// resize, the visibility action and the cell-rectangle predicates.
#include "map/layers/terrain/GridBasedObjectLayerData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/runtime/Errors.h"
#include "map/layers/objects/MapObjectData.h"
#include "map/layers/terrain/TerrainTesting.h"

namespace {

using engine::Rect;
using engine::Vector3;
using KXW::Map::ModelData;
using KXW::Map::ObjectFlag;
using KXW::Map::Rect2D;

// A full grid of cols x rows models, one per cell, for the delta of the base.
class FullGrid : public GridBasedObjectLayerData {
 public:
  // Rows come before columns here, as in the layer header. mCells is sized in the initializer list
  // because AddObjectData in the body already writes to it through OnAddObjectData.
  FullGrid(int32_t rows, int32_t cols, std::shared_ptr<KXW::Map::MapLayerLODConfig> lods = nullptr)
      : GridBasedObjectLayerData(MapLayerDataHeader(80, "Grid", rows, cols, 10, 10, GridType::Rectangle, {}),
                                 std::move(lods), nullptr),
        mCells(static_cast<size_t>(rows * cols)) {
    isLoading = true;
    // Ids run row by row from 1000, so the callback can recover a cell from the id: with 8
    // columns, 1010 gives index 10 and cell (2,1). Positions are cell centres, well away from the
    // borders.
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < cols; ++x)
        AddObjectData(std::make_shared<ModelData>(1000 + y * cols + x, ObjectFlag::None,
                                                  Vector3(x * 10.f + 5, 0, y * 10.f + 5), engine::Quaternion::Identity(),
                                                  Vector3(1, 1, 1), 0));
    isLoading = false;
    // Installed after the filling, so events starts empty and records later changes in the order
    // they happen.
    SetObjectActiveStateChangeCallback([this](IMapObjectData* o, int32_t lod) {
      const int32_t i = o->GetEntityID() - 1000;
      events.push_back({i % horizontalTileCount(), i / horizontalTileCount(), o->IsObjActive(), lod});
    });
  }
  IMapObjectData* GetObject(int32_t x, int32_t y) const override {
    // Without the column check, x equal to the column count would index the first cell of the next
    // row.
    if (x < 0 || y < 0 || x >= horizontalTileCount() || y >= verticalTileCount()) return nullptr;
    return mCells[static_cast<size_t>(y * horizontalTileCount() + x)];
  }
  bool isGameLayer() const override { return false; }
  IMapObjectData* FindObjectAtPosition(const Vector3&) override { return nullptr; }

  struct Event {
    int32_t x, y;
    bool shown;
    int32_t lod;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;

 protected:
  // The slot comes from the position rather than the id, so a wrong conversion would put objects
  // in the wrong cells and show up in the events.
  void OnAddObjectData(IMapObjectData* o) override {
    const auto c = FromWorldPositionToCoordinate(o->GetPosition());
    mCells[static_cast<size_t>(c.y * horizontalTileCount() + c.x)] = o;
  }
  void OnRemoveObjectData(IMapObjectData*) override {}
  bool IsAbleToAdd(IMapObjectData*) override { return true; }

 private:
  std::vector<IMapObjectData*> mCells;
};

using GridTest = KXW::Map::testing::TerrainTest;

// Two levels for the zoom test, which expects zoom 1.5 to select level 1 and zoom 0 to select
// level 0.
std::shared_ptr<KXW::Map::MapLayerLODConfig> TwoLODs() {
  return std::make_shared<KXW::Map::MapLayerLODConfig>(
      std::vector<KXW::Map::MapLayerLODConfig::LOD>{{0, 0.1f, false}, {1, 0.1f, false}});
}

// One grid is taken through a sequence of updates, so each expectation depends on the viewport and
// zoom left by the step before.
TEST_F(GridTest, TheFirstUpdateShowsTheViewAndHidesNothingThenOnlyChangesDo) {
  FullGrid grid(8, 8, TwoLODs());
  EXPECT_EQ(grid.lastViewport(), GridBasedObjectLayerData::kStartViewport);
  // The rectangle is position and size: 12 to 27 across and 12 to 21 down. The result is false
  // because zoom 0 equals the initial stored zoom.
  EXPECT_FALSE(grid.UpdateViewport(Rect(12, 12, 15, 9), 0));
  // Cells 1..2 by 1..2: the corners' cells by floor.
  std::vector<FullGrid::Event> shown;
  for (int y = 1; y <= 2; ++y)
    for (int x = 1; x <= 2; ++x) shown.push_back({x, y, true, 0});
  EXPECT_EQ(grid.events, shown);
  EXPECT_EQ(grid.visibleObjects().size(), 4u);

  grid.events.clear();
  EXPECT_FALSE(grid.UpdateViewport(Rect(12, 12, 15, 9), 0)) << "nothing changed";
  EXPECT_TRUE(grid.events.empty());
  EXPECT_TRUE(grid.UpdateViewport(Rect(12, 12, 15, 9), 1.5f)) << "the zoom alone selects the LOD";
  EXPECT_EQ(grid.currentLOD(), 1);
  // Changing the LOD alone raises no events, since the delta visits no cell when the view stays
  // the same.
  EXPECT_TRUE(grid.events.empty());

  // One column to the right: column 1 goes, then column 3 comes, at the LOD in force.
  EXPECT_FALSE(grid.UpdateViewport(Rect(22, 12, 15, 9), 1.5f));
  EXPECT_EQ(grid.events, (std::vector<FullGrid::Event>{{1, 1, false, 1}, {1, 2, false, 1}, {3, 1, true, 1}, {3, 2, true, 1}}));

  // A far edge on a cell border covers the next column; RefreshObjectsInViewport passes zoom 0.
  grid.events.clear();
  // From 20 to 40 and 10 to 30 covers columns 2..4 and rows 1..3. The previous view was columns
  // 2..3 and rows 1..2, so nothing is hidden and five cells appear.
  map.SetViewport(Rect(20, 10, 20, 20));
  grid.RefreshObjectsInViewport();
  EXPECT_EQ(grid.currentLOD(), 0) << "zoom 0 selects LOD 0 again";
  EXPECT_EQ(grid.events, (std::vector<FullGrid::Event>{
                             {4, 1, true, 0}, {4, 2, true, 0}, {2, 3, true, 0}, {3, 3, true, 0}, {4, 3, true, 0}}));
  EXPECT_EQ(grid.GetViewRect(Rect(20, 10, 20, 20)), Rect2D(2, 1, 4, 3));
  EXPECT_TRUE(grid.IsInViewRange(4, 3, Rect(20, 10, 20, 20)));
  EXPECT_FALSE(grid.IsInViewRange(5, 3, Rect(20, 10, 20, 20)));
}

// Compares the recorded events with a plain scan over the whole grid. Vector equality also checks
// the order: hides before shows, each row by row.
TEST_F(GridTest, RandomSlidesChangeExactlyTheSymmetricDifferenceHidesFirst) {
  constexpr int kSide = 20;
  FullGrid grid(kSide, kSide);
  // The fixed seed makes a failing step repeatable.
  std::mt19937 rng(48);
  // The grid spans 0 to 200, so positions from -60 to 220 also produce views partly or wholly
  // outside it.
  std::uniform_real_distribution<float> pos(-60, kSide * 10 + 20), size(0, 80);
  Rect last = GridBasedObjectLayerData::kStartViewport;
  std::set<std::pair<int, int>> active;
  for (int step = 0; step < 300; ++step) {
    const Rect next(pos(rng), pos(rng), size(rng), size(rng));
    grid.events.clear();
    grid.UpdateViewport(next, 0);
    // The expected cells use the layer's own GetViewRect, so this test covers the delta and not
    // the conversion from world units, which the previous test pins with fixed numbers.
    const Rect2D a = grid.GetViewRect(last), b = grid.GetViewRect(next);
    std::vector<FullGrid::Event> expected;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (a.Contains(x, y) && !b.Contains(x, y)) expected.push_back({x, y, false, 0});
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (b.Contains(x, y) && !a.Contains(x, y)) expected.push_back({x, y, true, 0});
    ASSERT_EQ(grid.events, expected) << "step " << step;
    // Replays the events into a set. Its size must match the layer's visible objects after every
    // step, so a lost or doubled change is noticed even if it happened earlier.
    for (const auto& e : grid.events) {
      if (e.shown) {
        active.insert({e.x, e.y});
      } else {
        active.erase({e.x, e.y});
      }
    }
    ASSERT_EQ(active.size(), grid.visibleObjects().size());
    last = next;
  }
}

TEST_F(GridTest, HugeAndNonFiniteViewportsSaturateAndTouchOnlyTheGrid) {
  FullGrid grid(4, 4);
  // The far corner is about 2e38, still a finite float but far beyond any int32 cell. Clipping to
  // the grid keeps the walk at 16 cells.
  grid.UpdateViewport(Rect(-1e38f, -1e38f, 3e38f, 3e38f), 0);
  EXPECT_EQ(grid.visibleObjects().size(), 16u);
  grid.UpdateViewport(Rect(NAN, NAN, NAN, NAN), 0);
  EXPECT_EQ(grid.visibleObjects().size(), 1u) << "a NaN corner is cell 0";
  // Both corners saturate past the last cell, so the new view holds no cell of the grid and the
  // one object left from the NaN step is hidden.
  grid.UpdateViewport(Rect(1e30f, 1e30f, 1, 1), 0);
  EXPECT_EQ(grid.visibleObjects().size(), 0u);
}

// ---- sparse grid ----

std::shared_ptr<ModelData> At(int32_t id, int32_t x, int32_t y) {
  // One unit inside the cell's lower corner: cell (3,3) gives position 31, which floors back to 3
  // with 10-unit cells.
  return std::make_shared<ModelData>(id, ObjectFlag::None, Vector3(x * 10.f + 1, 0, y * 10.f + 1),
                                     engine::Quaternion::Identity(), Vector3(1, 1, 1), 0);
}

TEST_F(GridTest, SparseCellsRangesAndCentringResize) {
  auto grid = std::make_shared<SparseGridObjectLayerData>(
      MapLayerDataHeader(81, "Sparse", 4, 4, 10, 10, GridType::Rectangle, {}), nullptr, nullptr);
  // 0 to 15 covers cells 0..1 on both axes, so an object added at (0,0) is in view and one at
  // (3,3) is not.
  map.SetViewport(Rect(0, 0, 15, 15));
  ASSERT_TRUE(grid->AddObjectData(At(2000, 0, 0)));
  ASSERT_TRUE(grid->AddObjectData(At(2001, 3, 3)));
  EXPECT_FALSE(grid->AddObjectData(At(2002, 3, 3))) << "the cell is taken";
  EXPECT_TRUE(grid->GetObjectData(0, 0)->IsObjActive()) << "in view when added";
  EXPECT_FALSE(grid->GetObjectData(3, 3)->IsObjActive());
  EXPECT_EQ(grid->GetObjectData(1, 1), nullptr);

  // Each row is x, y, width, height and the expected answer. The cases cover a free block, zero
  // sizes, blocks past either far edge, a negative start, taken cells, and a width that would
  // overflow 32-bit sums.
  for (auto [x, y, w, h, empty] : std::vector<std::tuple<int, int, int, int, bool>>{
           {1, 1, 2, 2, true}, {1, 1, 0, 2, false}, {1, 1, 2, 0, false}, {1, 1, 4, 2, false},
           {1, 1, 2, 4, false}, {-1, 1, 1, 1, false}, {0, 0, 1, 1, false}, {2, 2, 2, 2, false},
           {1, 1, 2147483647, 1, false}}) {
    EXPECT_EQ(grid->IsEmpty(x, y, w, h), empty) << x << "," << y << " " << w << "x" << h;
  }
  // 2 + 9 - 1 = 10 is clipped to the last cell 3, so the block reaches (3,3).
  grid->SetObjectsActiveStateInRange(2, 2, 9, 9, true);
  EXPECT_TRUE(grid->GetObjectData(3, 3)->IsObjActive());
  // -5 + 6 - 1 = 0, so the block keeps just cell (0,0) of the grid.
  grid->SetObjectsActiveStateInRange(-5, -5, 6, 6, false);
  EXPECT_FALSE(grid->GetObjectData(0, 0)->IsObjActive());
  EXPECT_THROW(grid->FindObjectAtPosition(Vector3(1, 0, 1)), engine::NotSupportedError);

  // 4 -> 7: cell (0, 0) moves to (2, 2), and every cell of the old area counts as taken.
  IMapObjectData* first = grid->GetObjectData(0, 0);
  grid->Resize(7);
  EXPECT_EQ(grid->horizontalTileCount(), 7);
  EXPECT_EQ(grid->GetObjectData(2, 2), first);
  // This is the old cell (1,1), which was empty but was copied with a null object.
  EXPECT_FALSE(grid->IsEmpty(3, 3, 1, 1)) << "an entry without an object";
  // The old area now fills columns 2..5, so columns 0..1 have no entries in any row.
  EXPECT_TRUE(grid->IsEmpty(0, 0, 2, 7));
  EXPECT_EQ(grid->layerOffset(), Vector3(465, 0, 465)) << "(1000 - 70) / 2";
  // 7 -> 4: the new cell (0, 0) holds the old cell (1, 1).
  grid->Resize(4);
  // The object sat at (2,2) and the shift is 3 / 2 = 1.
  EXPECT_EQ(grid->GetObjectData(1, 1), first);
  // Shrinking writes an entry for every cell of the new grid, empty ones included: 4 * 4 = 16.
  EXPECT_EQ(grid->gridObjects().size(), 16u);
  grid->OnDestroy();
  map.Update();
}

// Follows one object without flags through loading, coming into view and leaving it.
TEST_F(GridTest, SparseViewportDeltaSkipsObjectsThatIgnoreIt) {
  auto grid = std::make_shared<SparseGridObjectLayerData>(
      MapLayerDataHeader(82, "Sparse", 4, 4, 10, 10, GridType::Rectangle, {}), nullptr, nullptr);
  // Loading skips the view test on adding, so the object starts inactive whatever the map's
  // viewport is.
  grid->isLoading = true;
  grid->AddObjectData(At(2100, 1, 1));
  grid->isLoading = false;
  EXPECT_FALSE(grid->GetObjectData(1, 1)->IsObjActive()) << "added while loading";
  // 5 to 15 covers cells 0..1, which includes the object's cell (1,1). The result is false because
  // the zoom stays at its initial 0.
  EXPECT_FALSE(grid->UpdateViewport(Rect(5, 5, 10, 10), 0));
  EXPECT_TRUE(grid->GetObjectData(1, 1)->IsObjActive());
  // 25 to 30 covers cells 2..3, so cell (1,1) belongs to the old rectangle alone and is hidden.
  grid->UpdateViewport(Rect(25, 25, 5, 5), 0);
  EXPECT_FALSE(grid->GetObjectData(1, 1)->IsObjActive());
  grid->OnDestroy();
  map.Update();
}

// ---- the visibility action and the predicates ----

TEST_F(GridTest, TheVisibilityActionAppliesAtLOD0AndGoesBackToItsPool) {
  FullGrid grid(4, 4);
  // Cell (2,1) in a 4-column grid holds id 1000 + 1 * 4 + 2 = 1006, the id expected in the upper
  // 32 bits of the key.
  auto action = FrameActionSetGridObjectVisibility::Require(&grid, grid.GetObject(2, 1), true);
  EXPECT_EQ(action->key(), (int64_t{1006} << 32) + 5);
  EXPECT_EQ(action->name(), "Set Terrain Tile Visibility");
  EXPECT_EQ(action->debugInfo(), "Index: 6, Visible: True");
  EXPECT_EQ(action->type(), FrameActionType::SetGridObjectVisibility);
  action->DoImpl();
  EXPECT_EQ(grid.events, (std::vector<FullGrid::Event>{{2, 1, true, 0}}));
  // The pool is shared by the whole process, so the test compares with the count before the
  // release instead of a fixed number.
  const size_t idle = FrameActionSetGridObjectVisibility::Pool().IdleCount();
  action->OnDestroy();
  EXPECT_EQ(FrameActionSetGridObjectVisibility::Pool().IdleCount(), idle + 1);

  // This object is not in the grid; it serves only to give the key another id, and the action is
  // destroyed without being run.
  ModelData seven(7, ObjectFlag::None, {}, engine::Quaternion::Identity(), Vector3(1, 1, 1), 0);
  auto other = FrameActionSetGridObjectVisibility::Require(&grid, &seven, false);
  EXPECT_EQ(other->key(), 7 * (int64_t{1} << 32) + 5);
  other->OnDestroy();
}

TEST(GridObjectIntersectionTest, ConditionsOverCellRectangles) {
  using T = GridObjectIntersectionTest;
  EXPECT_TRUE(T::LeftCondition(2, 0, 5, 1, 5, 0, 9, 9)) << "last column 5 inside 5..9";
  EXPECT_FALSE(T::RightCondition(2, 0, 5, 1, 5, 0, 9, 9)) << "first column 2 outside";
  // Only the first column, 6, has to lie in 5..9; the last one, 12, may reach past the view.
  EXPECT_TRUE(T::RightCondition(6, 0, 12, 1, 5, 0, 9, 9));
  EXPECT_FALSE(T::LeftCondition(2, 10, 5, 12, 5, 0, 9, 9)) << "the rows do not overlap";
  EXPECT_TRUE(T::TopCondition(0, 2, 1, 5, 0, 5, 9, 9));
  EXPECT_FALSE(T::BottomCondition(0, 2, 1, 5, 0, 5, 9, 9));
  // The answer is true even for a view whose bounds are reversed, as none of the arguments is
  // read.
  EXPECT_TRUE(T::AnyCondition(0, 0, 0, 0, 9, 9, 1, 1));
  // The wrapper passes its arguments on in the same order, so it must agree with the direct calls
  // above.
  const CheckGridObjectVisibility check(&T::LeftCondition);
  EXPECT_TRUE(check.Check(2, 0, 5, 1, 5, 0, 9, 9));
  EXPECT_FALSE(CheckGridObjectVisibility(&T::RightCondition).Check(2, 0, 5, 1, 5, 0, 9, 9));
}

}  // namespace
