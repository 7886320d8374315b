// The territory layer through the facade's layer over stepped frames: the
// data and ownership, border tracing against an independent edge check, and
// the recalculation pass with O1's real line objects.
#include "map/overlays/MapLayerTerritory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "core/common/DCapture.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "map/overlays/MapOverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::SceneObject;
using LineType = MapLayerTerritory::LineType;
using Point = MapLayerTerritory::Point;
using T = MapLayerTerritory;
using Loop = std::vector<Point>;
using Loops = std::vector<Loop>;

// Copies the lines out in map order and checks their numbering on the way. The check is an EXPECT,
// so a gap marks the calling test as failed while the copy still completes.
Loops LoopsOf(const T::LineMap& lines) {
  Loops out;
  int expected = 0;
  for (const auto& [number, line] : lines) {
    EXPECT_EQ(number, expected++) << "lines are numbered from 0 in order";
    out.push_back(line);
  }
  return out;
}

// The traced lines of cells given as one-cell pending rectangles, in that order.
Loops Trace(const std::vector<Point>& cells, int32_t side = 10) {
  T::IndexMap rects;
  int32_t index = 1;
  for (const Point& c : cells) {
    // Each cell gets an index of its own, because a repeated index would replace the earlier
    // rectangle. The trailing zeros leave the rectangle pending, which is the kind the dotted
    // trace outlines.
    rects.Set(index, T::Territory{1, index, {c.x, c.y, side, side}, 0, 0});
    ++index;
  }
  // The dotted trace leaves out cells that the alliance already owns in m_AllGrids, so ownership
  // left from an earlier call would make cells vanish from the outline.
  T::m_AllGrids.Clear();
  T::CaluculateOneLine(1, rects, LineType::DottedLine);
  const T::LineMap* lines = T::AllLine(LineType::DottedLine).Find(1);
  // A missing entry and an entry without lines both come back as an empty list. A caller that must
  // tell them apart has to look at AllLine itself.
  return lines ? LoopsOf(*lines) : Loops{};
}

std::vector<Point> Block(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // The upper bounds are exclusive and x runs fastest, so Block(0, 0, 30, 20) gives (0, 0), (10,
  // 0), (20, 0), (0, 10) and so on. Callers that erase by position depend on this order.
  std::vector<Point> out;
  for (int32_t y = y0; y < y1; y += 10)
    for (int32_t x = x0; x < x1; x += 10) out.emplace_back(x, y);
  return out;
}

// The test's own check: every shortened loop, expanded back into cell sides,
// closes and uses each border edge (cell on its left) exactly once.
::testing::AssertionResult EveryBorderEdgeOnce(const std::vector<Point>& cells, const Loops& loops) {
  std::set<Point, bool (*)(const Point&, const Point&)> in(
      [](const Point& a, const Point& b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); });
  in.insert(cells.begin(), cells.end());
  // Direction is part of the key. The single cell (0, 0) yields (0, 0) to (10, 0) to (10, 10) to
  // (0, 10) and back, so a loop walked the other way round finds no edge and fails.
  std::map<std::tuple<int, int, int, int>, int> edges;  // (x0, y0, x1, y1) -> times used
  for (const Point& c : in) {
    // A side counts as border only when the neighbour across it is absent. Two adjacent cells
    // therefore contribute six edges, and the side they share is in the map in neither direction.
    if (!in.count(Point(c.x, c.y - 10))) edges[{c.x, c.y, c.x + 10, c.y}] = 0;
    if (!in.count(Point(c.x + 10, c.y))) edges[{c.x + 10, c.y, c.x + 10, c.y + 10}] = 0;
    if (!in.count(Point(c.x, c.y + 10))) edges[{c.x + 10, c.y + 10, c.x, c.y + 10}] = 0;
    if (!in.count(Point(c.x - 10, c.y))) edges[{c.x, c.y + 10, c.x, c.y}] = 0;
  }
  for (const Loop& loop : loops) {
    // With one point, the next point would be the point itself and the walk below would take no
    // step, so such a loop would slip through unnoticed.
    if (loop.size() < 2) return ::testing::AssertionFailure() << "a loop of " << loop.size() << " points";
    for (size_t i = 0; i < loop.size(); ++i) {
      Point a = loop[i];
      const Point b = loop[(i + 1) % loop.size()];
      if (a.x != b.x && a.y != b.y) return ::testing::AssertionFailure() << "a diagonal step";
      // The signs give a unit direction. One of them is zero because diagonal steps were rejected
      // above.
      const int dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
      if ((b.x - a.x) % 10 || (b.y - a.y) % 10) return ::testing::AssertionFailure() << "a step off the cell sides";
      // Expands a shortened side again: (0, 0) to (30, 0) is looked up as three edges starting at
      // x 0, 10 and 20.
      while (a != b) {
        const Point n(a.x + dx * 10, a.y + dy * 10);
        auto it = edges.find({a.x, a.y, n.x, n.y});
        if (it == edges.end())
          return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") -> (" << n.x << ", " << n.y
                                               << ") is no border edge";
        if (++it->second > 1) return ::testing::AssertionFailure() << "an edge used twice";
        a = n;
      }
    }
  }
  // The walk above only proves that the given loops lie on the border. This pass finds what they
  // left out, such as the outline of a hole that was never traced.
  for (const auto& [e, used] : edges)
    if (used != 1) return ::testing::AssertionFailure() << "edge from (" << std::get<0>(e) << ", " << std::get<1>(e) << ") unused";
  return ::testing::AssertionSuccess();
}

// The traced state is static and outlives a test, so it is reset on both sides: before, against
// leftovers of other tests, and after, so that these shapes do not reach the next one.
class TerritoryTraceTest : public ::testing::Test {
 protected:
  TerritoryTraceTest() { T::ResetForTests(); }
  ~TerritoryTraceTest() override { T::ResetForTests(); }
};

// The expected loops are compared point by point, so the starting corner and the order of the
// loops are pinned as well as the shape. A change that merely starts a loop elsewhere fails here.
TEST_F(TerritoryTraceTest, TheWalksCases) {
  struct Case {
    const char* name;
    std::vector<Point> cells;
    Loops loops;
  };
  std::vector<Point> ring = Block(0, 0, 30, 30);
  // Block lists row by row, so position 4 of the nine cells is (10, 10), the centre.
  ring.erase(ring.begin() + 4);
  const Case cases[] = {
      {"one cell", {{0, 0}}, {{{10, 10}, {0, 10}, {0, 0}, {10, 0}}}},
      {"a 3 by 2 block", Block(0, 0, 30, 20), {{{0, 0}, {30, 0}, {30, 20}, {0, 20}}}},
      {"a horizontal corridor", Block(0, 0, 30, 10), {{{0, 10}, {0, 0}, {30, 0}, {30, 10}}}},
      {"a vertical corridor", Block(0, 0, 10, 30), {{{0, 0}, {10, 0}, {10, 30}, {0, 30}}}},
      {"a ring and its hole, clockwise",
       ring,
       {{{0, 0}, {30, 0}, {30, 30}, {0, 30}}, {{20, 10}, {10, 10}, {10, 20}, {20, 20}}}},
      {"two cells touching at a corner",
       {{0, 0}, {10, 10}},
       {{{10, 10}, {0, 10}, {0, 0}, {10, 0}}, {{20, 20}, {10, 20}, {10, 10}, {20, 10}}}},
      {"no cells", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trace(c.cells), c.loops);
    // This checks the expected loops of the table, not the traced ones, so a mistake in the table
    // is caught even if the tracer makes the same one.
    EXPECT_TRUE(EveryBorderEdgeOnce(c.cells, c.loops));
  }
  // Relies on the case without cells being last. Its trace must replace the lines of the case
  // before it with an empty map, and the entry for alliance 1 must still exist.
  EXPECT_TRUE(T::AllLine(LineType::DottedLine).Find(1)->Empty()) << "no cells: an empty map";

  // The raw walk of the block, before shortening.
  T::GridMap cells;
  for (const Point& p : Block(0, 0, 30, 20)) cells.Set(p, {});
  const T::LineMap raw = T::TraceCells(cells);
  // The raw walk has a point at each of the ten cell corners on the border. Shortening drops those
  // in the middle of a straight side, which leaves the four corners expected in the table.
  EXPECT_EQ(LoopsOf(raw), (Loops{{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {30, 20}, {20, 20}, {10, 20}, {0, 20},
                                  {0, 10}}}));
  EXPECT_TRUE(T::LoopsAreSound(cells, raw));
}

TEST_F(TerritoryTraceTest, CornerContactsTheWalkGetsWrongAreChainedIntoSeparateLoops) {
  // The first two cells share a side, while (20, 40) touches them only at the point (30, 40). That
  // point therefore belongs to both expected loops.
  const std::vector<Point> jump{{30, 30}, {40, 30}, {20, 40}};
  T::GridMap cells;
  for (const Point& p : jump) cells.Set(p, {});
  // TraceCells alone gives an unsound result here, yet the full trace below is right. The
  // soundness check is what tells the two outcomes apart, so it must keep rejecting this walk.
  EXPECT_FALSE(T::LoopsAreSound(cells, T::TraceCells(cells))) << "the walk jumps from (40, 40) to (30, 50)";
  const Loops loops = Trace(jump);
  EXPECT_EQ(loops, (Loops{{{30, 30}, {50, 30}, {50, 40}, {30, 40}}, {{20, 40}, {30, 40}, {30, 50}, {20, 50}}}));
  EXPECT_TRUE(EveryBorderEdgeOnce(jump, loops));

  const std::vector<std::vector<Point>> shapes{
      {{0, 0}, {10, 10}, {20, 0}},                      // a V of corners
      {{10, 0}, {0, 10}, {20, 10}, {10, 20}},           // a diamond round an empty centre
      {{0, 0}, {10, 10}, {20, 20}, {30, 30}},           // a diagonal staircase
      {{0, 0}, {10, 0}, {0, 10}, {20, 10}, {10, 20}},   // holes meeting at a corner
  };
  // Only edge use is checked, not exact points. Where cells meet at a corner the border can be
  // split into loops in more than one way, and each split that uses every edge once passes.
  for (const auto& shape : shapes) {
    const Loops traced = Trace(shape);
    EXPECT_TRUE(EveryBorderEdgeOnce(shape, traced)) << "shape of " << shape.size() << " cells";
  }
}

TEST_F(TerritoryTraceTest, RandomUnionsAndCellSetsCloseAndUseEveryBorderEdgeOnce) {
  // The fixed seed repeats the same shapes on each run with the same standard library, so the
  // round number in a failure is enough to find the shape again.
  std::mt19937 rng(20261227);
  for (int round = 0; round < 160; ++round) {
    std::vector<Point> cells;
    T::IndexMap rects;
    if (round % 2 == 0) {
      // A union of rectangles on the 30 by 30 grid.
      const int n = 1 + static_cast<int>(rng() % 30);
      // Rectangles may overlap, so a cell is listed only the first time it is covered, while the
      // rectangles themselves go in whole.
      std::set<std::pair<int, int>> seen;
      for (int i = 1; i <= n; ++i) {
        const int x = static_cast<int>(rng() % 30), y = static_cast<int>(rng() % 30);
        // x is at most 29, so the divisor is at least 1 and the rectangle stays on the grid: at x
        // 28 the width is 1 or 2 and the end is at most 30.
        const int w = 1 + static_cast<int>(rng() % std::min(8, 30 - x)), h = 1 + static_cast<int>(rng() % std::min(8, 30 - y));
        rects.Set(i, T::Territory{1, i, {x * 10, y * 10, w * 10, h * 10}, 0, 0});
        for (int cy = y; cy < y + h; ++cy)
          for (int cx = x; cx < x + w; ++cx)
            if (seen.insert({cx, cy}).second) cells.emplace_back(cx * 10, cy * 10);
      }
    } else {
      // Random cells, shuffled, as one-cell rectangles.
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
          if (static_cast<int>(rng() % 100) < 10 + round % 60) cells.emplace_back(x * 10, y * 10);
      // Odd rounds fill 11 to 69 percent of the grid. Shuffling numbers the rectangles in no
      // regular order, so the result may not depend on cells arriving row by row.
      std::shuffle(cells.begin(), cells.end(), rng);
      int32_t i = 1;
      for (const Point& c : cells) rects.Set(i, T::Territory{1, i, {c.x, c.y, 10, 10}, 0, 0}), ++i;
    }
    T::CaluculateOneLine(1, rects, LineType::DottedLine);
    ASSERT_TRUE(EveryBorderEdgeOnce(cells, LoopsOf(*T::AllLine(LineType::DottedLine).Find(1)))) << "round " << round;
  }
}

// ---- the layer through the facade ----

class TerritoryLayerTest : public testing::MapOverlayTest {
 protected:
  TerritoryLayerTest() {
    layer = MapMgr::GetMapLayer<MapLayerTerritory>("LayerTerritory");
    EXPECT_TRUE(layer);
    // The callback captures nothing because reports is static, so it holds no pointer to a fixture
    // object. For the same reason the list carries over between tests and has to be cleared here.
    T::OnPassEnded = [](const T::PassReport& r) { reports.push_back(r); };
    reports.clear();
  }

  // Frames until no pass runs or waits; the frames it took.
  int Settle(int limit = 2000) {
    // Both flags are watched, so a request made during a running pass is also worked off before
    // this returns. It returns 0 when nothing is pending. While the layer is hidden a request
    // never starts, so calling this then would run into the limit.
    int n = 0;
    while ((T::m_isCalculating || T::m_NeedCalculate) && n < limit) {
      Frame();
      ++n;
    }
    EXPECT_LT(n, limit) << "the pass ended";
    return n;
  }
  // Positions are passed on as they are, but sizes go in as thousandths: a width of 20 is
  // submitted as 20000.
  void Rect(int64_t id, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h, int64_t effect) {
    MapMgr::SubmitTerritoryRect(id, index, x, y, w * 1000, h * 1000, 0, effect);
  }
  static bool Owns(int64_t id, float x, float y) { return MapMgr::IsInTerritory(id, {x, y}); }
  // Name -> drawn points of the lines under "AllLine".
  static std::map<std::string, std::vector<engine::Vector2>> Lines() {
    // The map sorts by name, so dotted lines come before solid ones in the expected lists. Objects
    // that share a name collapse into one entry, which means the size counts distinct names.
    std::map<std::string, std::vector<engine::Vector2>> out;
    for (SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines())
      if (auto* l = o->GetComponent<LodTerritoryLine>()) out[o->Name()] = l->PosArray();
    return out;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const auto& [name, points] : Lines()) out.push_back(name);
    return out;
  }

  // Fetched from the facade; the fixture never deletes it.
  MapLayerTerritory* layer = nullptr;
  static inline std::vector<T::PassReport> reports;
};

TEST_F(TerritoryLayerTest, OwnershipAndCells) {
  struct Case {
    const char* name;
    std::function<void()> submit;
    std::vector<std::tuple<int64_t, float, float, bool>> owns;
    std::vector<std::string> lines;
  };
  // In the first three cases the rectangles cover x 0 to 20 and 10 to 30, so only the cell at x 10
  // is contested. The huge, infinite and NaN positions fit no int32 cell key and must simply
  // answer false.
  const Case cases[] = {
      {"effect 5 then 3: the earlier effect wins",
       [&] { Rect(1, 1, 0, 0, 20, 10, 5), Rect(2, 1, 10, 0, 20, 10, 3); },
       {{1, 5, 5, true}, {2, 15, 5, true}, {1, 15, 5, false}, {1, 3e9f, 5, false}, {1, -1e30f, 5, false},
        {1, std::numeric_limits<float>::quiet_NaN(), 5, false}, {1, 5, std::numeric_limits<float>::infinity(), false}},
       {"SolidLine_1_0", "SolidLine_2_0"}},
      {"effect 3 then 5", [&] { Rect(2, 1, 10, 0, 20, 10, 3), Rect(1, 1, 0, 0, 20, 10, 5); },
       {{2, 15, 5, true}, {1, 15, 5, false}}, {"SolidLine_1_0", "SolidLine_2_0"}},
      {"equal effect times: the first visited keeps it",
       [&] { Rect(1, 1, 0, 0, 20, 10, 4), Rect(2, 1, 10, 0, 20, 10, 4); },
       {{1, 15, 5, true}, {2, 15, 5, false}, {2, 25, 5, true}}, {"SolidLine_1_0", "SolidLine_2_0"}},
      {"effect 0 owns nothing; a dotted outline of the cells its alliance does not own",
       [&] { Rect(1, 1, 0, 0, 20, 10, 7), Rect(1, 2, 10, 0, 20, 10, 0); },
       {{1, 15, 5, true}, {1, 25, 5, false}}, {"DottedLine_1_0", "SolidLine_1_0"}},
      {"a pending rectangle inside its own cells draws no dotted line",
       [&] { Rect(1, 1, 0, 0, 30, 30, 7), Rect(1, 2, 10, 10, 10, 10, 0); }, {{1, 15, 15, true}}, {"SolidLine_1_0"}},
      {"a negative effect time neither owns nor is outlined", [&] { Rect(3, 1, 0, 0, 10, 10, -1); },
       {{3, 5, 5, false}}, {}},
      {"a vanished owner: the next claimant takes the cell",
       [&] {
         Rect(1, 1, 0, 0, 10, 10, 2);
         Rect(2, 1, 0, 0, 10, 10, 9);
         T::m_AllGrids.Clear();
         // Replays the marking by hand so the removal falls between two steps. Alliance 1 takes
         // the cell with effect 2, then loses its rectangle while the cell still names it. Effect
         // 9 would lose to a living owner with effect 2, but here it must win.
         T::MarkEveryGrid(T::allTerritoryList.At(1)->At(1), T::m_AllGrids, LineType::Base);
         layer->RemoveRect(1, 1);
         T::MarkEveryGrid(T::allTerritoryList.At(2)->At(1), T::m_AllGrids, LineType::Base);
         EXPECT_EQ(T::m_AllGrids.At(Point(0, 0)).m_BelongToWhichAlliance, 2);
       },
       {{2, 5, 5, true}}, {"SolidLine_2_0"}},
      {"x -25 with width 60: cells at 0 to 30", [&] { Rect(4, 1, -25, 0, 60, 10, 1); },
       {{4, 35, 5, true}, {4, 45, 5, false}}, {"SolidLine_4_0"}},
      {"past 1800: the last cells start below 1800", [&] { Rect(5, 1, 1790, 1790, 40, 40, 1); },
       {{5, 1795, 1795, true}, {5, 1805, 1795, false}}, {"SolidLine_5_0"}},
      {"width 500 thousandths: accepted, no cells",
       [&] {
         // Submitted directly because the helper multiplies by 1000 and cannot express half a
         // unit.
         MapMgr::SubmitTerritoryRect(6, 1, 0, 0, 500, 10000, 0, 1);
         EXPECT_TRUE(T::allTerritoryList.At(6)->ContainsKey(1));
       },
       {{6, 5, 5, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing true drops the stored rectangles as well, so no case sees those of the one before
    // it.
    MapMgr::ClearAllTerritory(true);
    c.submit();
    Settle();
    for (auto [id, x, y, owned] : c.owns) EXPECT_EQ(Owns(id, x, y), owned) << id << " at " << x << ", " << y;
    EXPECT_EQ(Names(), c.lines);
  }
  // The dotted outline of the second case covers only the cell its alliance does not own.
  MapMgr::ClearAllTerritory(true);
  Rect(1, 1, 0, 0, 20, 10, 7);
  // This rectangle covers the cells at x 10 and 20. The first one already belongs to alliance 1,
  // so the outline runs only from x 20 to 30.
  Rect(1, 2, 10, 0, 20, 10, 0);
  Settle();
  EXPECT_EQ(LoopsOf(T::AllLine(LineType::DottedLine).At(1)), (Loops{{{30, 10}, {20, 10}, {20, 0}, {30, 0}}}));
}

TEST_F(TerritoryLayerTest, CellSizeSnapRefusalsAndThePlacementOutline) {
  MapMgr::SetTerritoryWidthHeight(20, 20);
  Rect(1, 1, 10, 10, 40, 40, 1);
  Settle();
  // Cells at 10 and 30 (size 20), but the hit test snaps to 10: only keys that are cell origins answer.
  EXPECT_TRUE(Owns(1, 15, 15));
  EXPECT_FALSE(Owns(1, 25, 25)) << "(20, 20) is inside a cell but no origin";
  EXPECT_TRUE(Owns(1, 35, 35));
  // The height of 5 is acceptable by itself, yet both sizes stay at 20: one bad value refuses the
  // whole call.
  MapMgr::SetTerritoryWidthHeight(0, 5);
  EXPECT_EQ(T::m_GridWidth, 20) << "a size below 1 is refused";
  EXPECT_EQ(T::m_GridHeight, 20);

  // Refused rectangles request nothing.
  T::m_NeedCalculate = false;
  // Each tuple has exactly one bad value, in turn the id, the index and the width, so each refusal
  // is tested separately.
  for (auto [id, index, w] : {std::tuple{0, 1, 1000}, {1, 0, 1000}, {1, 1, 0}})
    MapMgr::SubmitTerritoryRect(id, index, 0, 0, w, 1000, 0, 1);
  EXPECT_FALSE(T::m_NeedCalculate);
  MapMgr::RemoveTerritoryRect(9, 9);
  EXPECT_FALSE(T::m_NeedCalculate) << "removing an unknown rectangle does nothing";
  // Ends in 64 bits: x near the int32 limit does not wrap round into the map.
  Rect(2, 1, 2147483000, 0, 1000, 10, 1);
  Settle();
  // The right end is 2147483000 + 1000 = 2147484000, which is above the int32 maximum of
  // 2147483647. In 32 bits it would turn negative.
  EXPECT_FALSE(Owns(2, 5, 5));

  // State 2 without a colour outlines in (0, 0, 0, 0).
  MapMgr::SettingUpTerritory(77, 1, 100, 100, 50000, 50000, 2);
  SceneObject* outline = TerritoryEditorLine::GetInstance().EditorObject();
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->GetTransform()->Parent(), layer->layerNode()->GetTransform());
  auto* renderer = outline->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(renderer);
  ASSERT_TRUE(renderer->GetMaterial());
  EXPECT_EQ(renderer->GetMaterial()->GetColor("_Color"), engine::Color(0, 0, 0, 0));
  MapMgr::CompletedSetupTerritory();
  EXPECT_FALSE(TerritoryEditorLine::GetInstance().EditorObject());
}

TEST_F(TerritoryLayerTest, ClearAllKeepsTheRectanglesAndRedrawDrawsThemAgain) {
  MapMgr::SubmitTerritoryGroup(1, engine::Color::Red());
  Rect(1, 1, 0, 0, 30, 30, 1);
  Rect(1, 2, 100, 100, 10, 10, 1);
  Settle();
  EXPECT_EQ(Names(), (std::vector<std::string>{"SolidLine_1_0", "SolidLine_1_1"}));
  // The drawn line is closed by starting and ending at the same point, the middle of the side
  // between the last and first corner: (0, 30) and (0, 0) give (0, 15). The four corners lie
  // between.
  EXPECT_EQ(Lines().at("SolidLine_1_0"),
            (std::vector<engine::Vector2>{{0, 15}, {0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 15}}));
  // With false only the drawn lines and the cell ownership go. The rectangles and the group colour
  // stay, which is why a redraw alone restores everything below.
  MapMgr::ClearAllTerritory(false);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(Owns(1, 5, 5));
  Frame();
  EXPECT_TRUE(Names().empty()) << "clearing requests no pass";
  MapMgr::RedrawAllLine(false);
  Settle();
  EXPECT_EQ(Names(), (std::vector<std::string>{"SolidLine_1_0", "SolidLine_1_1"}));
  EXPECT_TRUE(Owns(1, 5, 5));
  for (SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines())
    EXPECT_EQ(o->GetComponent<LodTerritoryLine>()->LineColor(), engine::Color::Red());
  MapMgr::ClearAllTerritory(true);
  MapMgr::RedrawAllLine(false);
  Settle();
  EXPECT_TRUE(Names().empty());
}

TEST_F(TerritoryLayerTest, OnePassPerRequestSpreadOverFramesOneUnitEach) {
  for (int64_t id = 1; id <= 4; ++id) {
    Rect(id, 1, static_cast<int32_t>(id) * 100, 0, 30, 30, 1);
    Rect(id, 2, static_cast<int32_t>(id) * 100, 200, 10, 10, 0);  // a dotted area apart
  }
  MapMgr::SubmitTerritoryGroup(2, engine::Color::Green());
  EXPECT_FALSE(T::m_isCalculating) << "nothing within the call";
  // These hold the highest counts seen so far. A count that falls when a pass clears its data is
  // then not mistaken for new work when it rises again.
  int marked = 0, traced = 0, drawn = 0, frames = 0;
  do {
    Frame();
    ++frames;
    int m = T::NeedCalculateData(LineType::SolidLine).Count();
    int t = T::AllLine(LineType::SolidLine).Count() + T::AllLine(LineType::DottedLine).Count();
    int d = static_cast<int>(Names().size());
    EXPECT_LE(m - marked, 1) << "frame " << frames;
    if (m >= marked) marked = m;
    EXPECT_LE(t - traced, 1) << "frame " << frames;
    traced = std::max(traced, t);
    EXPECT_LE(d - drawn, 1) << "frame " << frames;
    drawn = std::max(drawn, d);
  } while ((T::m_isCalculating || T::m_NeedCalculate) && frames < 200);
  EXPECT_EQ(drawn, 8);
  // Eight rectangles and one colour were submitted before the first frame, and all nine requests
  // merge into a single pass.
  ASSERT_EQ(reports.size(), 1u) << "one pass for the rectangles and the colour";
  EXPECT_FALSE(reports[0].redrawOnly);
  EXPECT_EQ(reports[0].alliances, 4);
  EXPECT_EQ(reports[0].lines, 8);
  EXPECT_EQ(reports[0].frames, 4 + 8 + 8 + 1) << "4 alliances marked, 4 x 2 traced, 8 lines drawn, then the end";
  EXPECT_EQ(Names(), (std::vector<std::string>{"DottedLine_1_0", "DottedLine_2_0", "DottedLine_3_0", "DottedLine_4_0",
                                               "SolidLine_1_0", "SolidLine_2_0", "SolidLine_3_0", "SolidLine_4_0"}));
  EXPECT_EQ(Lines().size(), 8u);
  for (SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines()) {
    EXPECT_EQ(o->GetTransform()->Parent()->Parent(), layer->layerNode()->GetTransform()) << "AllLine under the node";
    // Only the id has an underscore on both sides, so "_2_" matches SolidLine_2_0 but no line
    // number. The other alliances were given no colour and show the default blue.
    EXPECT_EQ(o->GetComponent<LodTerritoryLine>()->LineColor(),
              o->Name().find("_2_") != std::string::npos ? engine::Color::Green() : engine::Color::Blue());
  }
}

TEST_F(TerritoryLayerTest, HiddenRequestsWaitForSetVisible) {
  MapMgr::SetTerritoryVisible(false);
  Rect(1, 1, 0, 0, 10, 10, 1);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(reports.empty());
  // The request is kept while hidden rather than dropped, so showing the layer is enough to draw
  // it.
  EXPECT_TRUE(T::m_NeedCalculate);
  MapMgr::SetTerritoryVisible(true);
  Settle();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Names(), std::vector<std::string>{"SolidLine_1_0"});
}

TEST_F(TerritoryLayerTest, AZoomAcrossAWidthStepRedrawsEveryLineWithTheSameKeysAndPoints) {
  Rect(1, 1, 0, 0, 30, 30, 1);
  Rect(1, 2, 100, 0, 10, 10, 1);
  Rect(2, 1, 300, 300, 10, 10, 0);
  Settle();
  // Establishes the width that the later zoom is compared with. It crosses no step itself, so it
  // must not request a pass.
  MapMgr::SetZoom(MapMgr::GetZoom() + 0.5f);  // the width manager reads the drawn width
  EXPECT_FALSE(T::m_NeedCalculate);
  const auto before = Lines();
  // By instance id: a freed line's address may well hold its successor.
  std::vector<int> objects;
  for (SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines()) objects.push_back(o->GetInstanceID());
  ASSERT_EQ(before.size(), 3u);
  SetDistance(5500);  // the curve's floor goes from 2 to 5
  MapMgr::SetZoom(MapMgr::GetZoom() + 0.5f);
  EXPECT_TRUE(T::m_RedrawOldLineFromLodChange);
  Settle();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].redrawOnly);
  // The three lines already traced are drawn one per frame, and one more frame ends the pass.
  // Marking or tracing would add frames.
  EXPECT_EQ(reports[1].frames, 3 + 1) << "one line per frame, nothing traced";
  EXPECT_EQ(Lines(), before);
  for (SceneObject* o : TerritoryLineMgr::GetInstance().StrategicLines())
    EXPECT_EQ(std::find(objects.begin(), objects.end(), o->GetInstanceID()), objects.end())
        << "a new object for " << o->Name();
  // No step: no pass.
  MapMgr::SetZoom(MapMgr::GetZoom() + 0.5f);
  EXPECT_FALSE(T::m_NeedCalculate);
}

TEST_F(TerritoryLayerTest, ADataChangePendingWhenAPassStartsMakesItFull) {
  Rect(1, 1, 0, 0, 10, 10, 1);
  Settle();
  // The width step alone would ask for a redraw only, which traces nothing and would leave the
  // rectangle added below off the screen.
  MapMgr::SetZoom(MapMgr::GetZoom() + 0.5f);
  SetDistance(5500);
  MapMgr::SetZoom(MapMgr::GetZoom() + 0.5f);
  Rect(2, 1, 100, 100, 10, 10, 1);  // before the next update starts the pass
  Settle();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[1].redrawOnly) << "the new rectangle reaches the screen with this pass";
  EXPECT_EQ(Names(), (std::vector<std::string>{"SolidLine_1_0", "SolidLine_2_0"}));
}

TEST_F(TerritoryLayerTest, AnAllianceLosingItsSecondAreaLosesLineOne) {
  Rect(1, 1, 0, 0, 10, 10, 1);
  Rect(1, 2, 100, 0, 10, 10, 1);
  Rect(1, 3, 300, 0, 10, 10, 0);
  Settle();
  EXPECT_EQ(Names(), (std::vector<std::string>{"DottedLine_1_0", "SolidLine_1_0", "SolidLine_1_1"}));
  MapMgr::RemoveTerritoryRect(1, 2);
  Settle();
  EXPECT_EQ(Names(), (std::vector<std::string>{"DottedLine_1_0", "SolidLine_1_0"}));
  EXPECT_EQ(T::allTerritoryList.At(1)->Count(), 2);
  MapMgr::RemoveTerritoryRect(1, 1);
  MapMgr::RemoveTerritoryRect(1, 3);
  Settle();
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(T::allTerritoryList.ContainsKey(1)) << "the alliance's inner map stays, empty";
}

TEST_F(TerritoryLayerTest, AForcedRedrawMidPassLeavesExactlyTheNewPassesLines) {
  for (int64_t id = 1; id <= 3; ++id) Rect(id, 1, static_cast<int32_t>(id) * 100, 0, 10, 10, 1);
  Settle();
  // Change the data, start a pass, and force a new one while the first draws.
  MapMgr::RemoveTerritoryRect(3, 1);
  Rect(4, 1, 600, 0, 10, 10, 1);
  Rect(5, 1, 700, 0, 10, 10, 1);
  // Steps until the pass has drawn at least one line but has not finished. The limit keeps a pass
  // that never draws from hanging the test, and the assertions after it make sure the forced
  // redraw really interrupts something.
  for (int i = 0; i < 30 && !(T::m_isCalculating && !T::m_TempDrawnLine.Empty()); ++i) Frame();
  ASSERT_TRUE(T::m_isCalculating);
  ASSERT_FALSE(T::m_TempDrawnLine.Empty()) << "the first pass is drawing";
  MapMgr::RemoveTerritoryRect(5, 1);
  // Passing true stops the running pass within the call instead of letting it finish first, so the
  // flag is already down on the next line.
  MapMgr::RedrawAllLine(true);
  EXPECT_FALSE(T::m_isCalculating);
  Settle();
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "CalculateCoroutine, 失败!"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"SolidLine_1_0", "SolidLine_2_0", "SolidLine_4_0"}));
  ASSERT_EQ(reports.size(), 2u) << "the stopped pass reports nothing";
  EXPECT_EQ(reports[1].lines, 3);
  // Extra frames give a leftover coroutine of the stopped pass the chance to add or remove lines,
  // which would change the count.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Names().size(), 3u) << "nothing of the stopped pass runs on";
}

TEST_F(TerritoryLayerTest, ThePartialStateShowsDuringAPass) {
  for (int64_t id = 1; id <= 3; ++id) Rect(id, 1, static_cast<int32_t>(id) * 100, 0, 10, 10, 1);
  Frame();
  EXPECT_TRUE(Owns(1, 105, 5));
  EXPECT_FALSE(Owns(3, 305, 5)) << "alliance 3 is marked in a later frame";
  // A rectangle stored for an alliance not reached yet joins the running pass.
  Rect(3, 2, 400, 0, 10, 10, 1);
  // Settle would be wrong here, since it would also run the pass that the late rectangle
  // requested. This loop stops between the two passes, where one report exists and the request is
  // still waiting.
  for (int i = 0; i < 100 && T::m_isCalculating; ++i) Frame();
  EXPECT_TRUE(Owns(3, 405, 5));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_TRUE(T::m_NeedCalculate);
  Settle();
  EXPECT_EQ(reports.size(), 2u) << "the store requested a pass of its own";
}

TEST_F(TerritoryLayerTest, TheOlderRegistryLogsItsIdsByCreateTime) {
  KXW::testing::DCapture capture;
  // The rectangle with the later create time goes in first, so the expected log "10,30" cannot
  // come from plain insertion order.
  layer->SubmitRect(1, 30, 0, 0, 1000, 1000, 300);
  layer->SubmitRect(1, 10, 0, 0, 1000, 1000, 100);
  // The zero width is refused with a log message, so only two rectangles are stored.
  layer->SubmitRect(2, 20, 0, 0, 0, 1000, 200);
  EXPECT_EQ(layer->territoryRects().Count(), 2);
  EXPECT_FLOAT_EQ(layer->territoryRects().At(30).rect.width, 1.0f);
  EXPECT_TRUE(layer->DirtyFlag());
  bool illegal = false;
  for (const auto& m : capture.TakeMessages())
    illegal |= m.find("Illegal territory rect parameter, groupID = 2, rectID = 20, widht = 0") != std::string::npos;
  EXPECT_TRUE(illegal);
  Frame();
  bool sorted = false;
  for (const auto& m : capture.TakeMessages()) sorted |= m == "10,30";
  EXPECT_TRUE(sorted);
  EXPECT_FALSE(layer->DirtyFlag());
}

TEST_F(TerritoryLayerTest, ScriptsReachTheLayerThroughMapMgrWithInt64Ids) {
  engine::lua::LuaEnv env;
  env.DoString(R"(
    MapMgr.SubmitTerritoryGroup(9007199254740993, 1, 0, 0, 1)
    MapMgr.SubmitTerritoryRect(9007199254740993, 1, 0, 0, 20000, 20000, 0, 1)
  )");
  Settle();
  EXPECT_EQ(Names(), std::vector<std::string>{"SolidLine_9007199254740993_0"});
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would round to 9007199254740992.
  // If ids passed through a double anywhere, the second query would wrongly answer true.
  auto in = env.DoString("return MapMgr.IsInTerritory(9007199254740993, 5, 5), MapMgr.IsInTerritory(9007199254740992, 5, 5)");
  ASSERT_EQ(in.size(), 2u);
  EXPECT_TRUE(in[0].ToBool());
  EXPECT_FALSE(in[1].ToBool());
}

TEST(TerritoryLayerNodeTest, TheLayerNameIsLoggedBeforeTheMissingNodeIsReported) {
  KXW::testing::DCapture dcapture;
  { MapLayerTerritory orphan("LayerTerritory", nullptr); }
  // The orphan is already destroyed at this point, so the count of two also covers whatever its
  // destructor might log.
  const auto messages = dcapture.TakeMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "LayerName:LayerTerritory");
  EXPECT_NE(messages[1].find("地图 联盟堡垒势力范围 层 LayerTerritory 丢失."), std::string::npos) << messages[1];
}

}  // namespace
}  // namespace KXW::Map
