/*
 * Checks that territory tiles turn into outlines and that the outlines turn into scene objects.
 * Entry builds the text fields of one territory and Tile one tile of 18 units; the tracer test
 * compares whole point lists, while the later tests pass entries or loops to TerritoryMgr and read
 * the result back from TerritoryLineMgr and the scene. That state is shared between calls, so
 * object names, counts and lineIdx depend on what the same test did before. UpdateTerritory
 * replaces the tactical lines as a set, whereas strategic lines are added one at a time and
 * cleared by key.
 */
#include "map/overlays/TerritoryMgr.h"

#include <gtest/gtest.h>

#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::SceneObject;
using engine::Vector2;
using LineType = MapLayerTerritory::LineType;
using Loop = std::vector<Vector2>;

class TerritoryMgrTest : public testing::OverlayTest {
 protected:
  // The fields are all text, as UpdateTerritory expects them. The color is passed on unchanged, so
  // a test can hand in a malformed one.
  static TerritoryMgr::TerritoryInfos::mapped_type Entry(int alliance, const char* color, int sx, int sy, int ex,
                                                         int ey) {
    return {{"alliance_id", std::to_string(alliance)}, {"color", color},          {"start_x", std::to_string(sx)},
            {"start_y", std::to_string(sy)},           {"end_x", std::to_string(ex)}, {"end_y", std::to_string(ey)}};
  }
  static std::vector<Loop> Trace(const std::vector<TerritoryTile>& tiles) { return TerritoryMgr::TraceTiles(tiles); }
  // The end lies one tile side of 18 past the start, so starts that differ by 18 give tiles that
  // share an edge or a corner.
  static TerritoryTile Tile(int x, int y, int alliance = 1) {
    return TerritoryTile(alliance, engine::Color::Red(), x, y, x + 18, y + 18);
  }
  static const LodTerritoryLine* Line(SceneObject* o) { return o->GetComponent<LodTerritoryLine>(); }
};

TEST_F(TerritoryMgrTest, TracerCases) {
  struct Case {
    const char* name;
    std::vector<TerritoryTile> tiles;
    std::vector<Loop> loops;
  };
  // Points are compared in order, so start and direction matter too. A loop starts halfway along
  // an edge, here at (0, 9) on the side from 0 to 18, and repeats that point at the end to close
  // itself.
  const Loop square{{0, 9}, {0, 0}, {18, 0}, {18, 18}, {0, 18}, {0, 9}};
  std::vector<TerritoryTile> ring;
  // Eight tiles surround the empty cell from 18 to 36. The loop expected for the hole turns the
  // opposite way to the outer one.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r != 1 || c != 1) ring.push_back(Tile(c * 18, r * 18));
  // Tiles that meet at a corner give one loop that passes (18, 18) twice, not two loops. A row of
  // two has no points at x 18, because only turns are listed. The tile whose box ends at 36 still
  // outlines just the cell of 18 at its start.
  const Case cases[] = {
      {"one tile", {Tile(0, 0)}, {square}},
      {"one tile on a 2 by 2 grid", {TerritoryTile(1, engine::Color::Red(), 0, 0, 36, 36)}, {square}},
      {"two tiles touching at a corner",
       {Tile(0, 0), Tile(18, 18)},
       {{{0, 9}, {0, 0}, {18, 0}, {18, 18}, {36, 18}, {36, 36}, {18, 36}, {18, 18}, {0, 18}, {0, 9}}}},
      {"a ring and its hole",
       ring,
       {{{0, 27}, {0, 0}, {54, 0}, {54, 54}, {0, 54}, {0, 27}},
        {{27, 18}, {18, 18}, {18, 36}, {36, 36}, {36, 18}, {27, 18}}}},
      {"a row of two joins its sides", {Tile(0, 0), Tile(18, 0)}, {{{0, 9}, {0, 0}, {36, 0}, {36, 18}, {0, 18}, {0, 9}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Trace(c.tiles), c.loops);
  }
}

TEST_F(TerritoryMgrTest, UpdateTerritoryDrawsOneTacticalLinePerOutline) {
  // This color has spaces after its commas and the ones in the second call have none; both forms
  // must parse.
  TerritoryMgr::UpdateTerritory({{1, Entry(7, "1, 0, 0, 1", 0, 0, 18, 18)}});
  auto lines = TerritoryLineMgr::GetInstance().TacticalLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Name(), "0");
  EXPECT_FALSE(lines[0]->GetTransform()->Parent()) << "tactical lines keep no parent";
  const LodTerritoryLine* line = Line(lines[0]);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->PosArray(), (Loop{{0, 9}, {0, 0}, {18, 0}, {18, 18}, {0, 18}, {0, 9}}));
  EXPECT_EQ(line->LineColor(), engine::Color::Red());
  // No frame is stepped before this check, so the mesh has to be filled by the time
  // UpdateTerritory returns.
  EXPECT_FALSE(line->GetSceneObject()->GetComponent<engine::MeshFilter>()->SharedMesh()->vertices.empty());

  // A second call replaces the tactical lines; two entries of one alliance make one outline.
  TerritoryMgr::UpdateTerritory({{1, Entry(7, "0,1,0,1", 0, 0, 18, 18)},
                                 {2, Entry(9, "0,0,1,1", 100, 100, 118, 118)},
                                 {3, Entry(7, "0,1,0,1", 18, 0, 36, 18)}});
  lines = TerritoryLineMgr::GetInstance().TacticalLines();
  // Three entries give two lines: alliance 7 owns entries 1 and 3, which merge although entry 2
  // stands between them. Their boxes, 0 to 18 and 18 to 36, become one outline 36 wide, and the
  // names count from "0" again.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Name(), "0");
  EXPECT_EQ(Line(lines[0])->PosArray(), (Loop{{0, 9}, {0, 0}, {36, 0}, {36, 18}, {0, 18}, {0, 9}}));
  EXPECT_EQ(lines[1]->Name(), "1");
  EXPECT_EQ(Line(lines[1])->LineColor(), engine::Color::Blue());
  EXPECT_EQ(SceneObject::Find("TerritoryLineName") != nullptr, true) << "the pattern stays in the scene";
}

TEST_F(TerritoryMgrTest, BadEntriesAreLoggedAndSkipped) {
  auto missing = Entry(3, "1,0,0,1", 0, 0, 18, 18);
  missing.erase("end_y");
  // The bad entries stand on both sides of entry 3, so one failure must not end the walk. Entry 4
  // lacks its other fields as well, but the message looked for is the one about its id.
  TerritoryMgr::UpdateTerritory({{1, missing},
                                 {2, Entry(4, "1,0,0", 0, 0, 18, 18)},
                                 {3, Entry(5, "1,0,0,1", 0, 0, 18, 18)},
                                 {4, {{"alliance_id", "x"}}},
                                 {5, Entry(6, "a,b,c,d", 0, 0, 18, 18)}});
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "entry 1 has no \"end_y\""));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "entry 2: \"color\""));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "entry 4: \"alliance_id\" is not a number"));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "entry 5: \"color\""));
  ASSERT_EQ(TerritoryLineMgr::GetInstance().TacticalLines().size(), 1u) << "entry 3 is drawn";

  // A tile in the partial last tile side lies outside the grid: logged with its alliance, skipped.
  TerritoryMgr::CreateTerritoryLine({Tile(0, 0, 11), TerritoryTile(12, engine::Color::Red(), 20, 0, 30, 10)}, 0, 1);
  // Together the two tiles span x from 0 to 30, which holds one whole side of 18 and 12 left over;
  // the tile of alliance 12 starts at 20, inside that remainder.
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "alliance 12"));
  // A grid too large to allocate is refused.
  TerritoryMgr::CreateTerritoryLine({TerritoryTile(13, engine::Color::Red(), 0, 0, 2000000000, 2000000000)}, 0, 1);
  // 2000000000 / 18 is about 111 million tiles along each side, or some 12 thousand million
  // million cells.
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "too large"));
}

TEST_F(TerritoryMgrTest, ATileSideBelowOneIsRefused) {
  // Has to be set before the reset: the warning is expected right after it, before a width is
  // read.
  TerritoryMgr::CheckDis = 0;
  TerritoryTileBorder::ResetForTests();
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "tile side 0 refused"));
  EXPECT_EQ(TerritoryTileBorder::TileWidth(), 18);
  TerritoryMgr::SetGridSize(10, 10, 4);
  EXPECT_EQ(TerritoryTileBorder::TileWidth(), 18) << "fixed at first use";
  EXPECT_EQ(Trace({Tile(0, 0)}).size(), 1u);
}

TEST_F(TerritoryMgrTest, StrategicLinesByKey) {
  const Loop loop{{0, 9}, {0, 0}, {18, 0}, {18, 18}, {0, 18}, {0, 9}};
  // A key need not be unique. Both calls make an object of their own under the same root.
  SceneObject* a = TerritoryMgr::CreateTerritoryLineFast("SolidLine_1_0", loop, 0, 0.5f, engine::Color::Red(),
                                                         LineType::SolidLine);
  SceneObject* b = TerritoryMgr::CreateTerritoryLineFast("SolidLine_1_0", loop, 0, 0.5f, engine::Color::Red(),
                                                         LineType::SolidLine);
  ASSERT_TRUE(a && b);
  engine::Transform* root = TerritoryMgr::TerritoryLineRoot();
  EXPECT_EQ(root->GetSceneObject()->Name(), "AllLine");
  EXPECT_EQ(root->Parent()->GetSceneObject()->Name(), "AllTerritoryLine");
  EXPECT_EQ(root->ChildCount(), 2u);
  EXPECT_EQ(a->GetTransform()->Parent(), root);
  // One call removes one of the two lines with this key. The one left is b, whose handle is still
  // alive further down.
  TerritoryMgr::ClearLine("SolidLine_1_0");
  EXPECT_EQ(root->ChildCount(), 1u);
  TerritoryMgr::ClearLine("nothing");
  EXPECT_EQ(root->ChildCount(), 1u);

  TerritoryMgr::EnableStrategicLine(false);
  EXPECT_FALSE(root->GetSceneObject()->ActiveSelf());
  TerritoryMgr::EnableStrategicLine(true);

  // (true, false) leaves the strategic lines; (false, true) destroys "AllLine" with them.
  TerritoryMgr::UpdateTerritory({{1, Entry(7, "1,0,0,1", 0, 0, 18, 18)}});
  // A handle turns false once its object is destroyed, which is how the checks below tell a
  // destroyed line from one that was kept.
  engine::Ref<SceneObject> tactical = TerritoryLineMgr::GetInstance().TacticalLines().at(0);
  engine::Ref<SceneObject> kept = b;
  TerritoryMgr::ClearAllLine(true, false);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(tactical) << "no tactical object is left unowned";
  // The index follows the tactical lines: it returns to 0 with them here, and stays at 1 below,
  // where just the strategic lines go.
  EXPECT_EQ(TerritoryLineMgr::GetInstance().lineIdx, 0);
  TerritoryMgr::UpdateTerritory({{1, Entry(7, "1,0,0,1", 0, 0, 18, 18)}});
  tactical = TerritoryLineMgr::GetInstance().TacticalLines().at(0);
  TerritoryMgr::ClearAllLine(false, true);
  EXPECT_FALSE(kept);
  EXPECT_TRUE(tactical);
  EXPECT_TRUE(TerritoryLineMgr::GetInstance().StrategicLines().empty());
  EXPECT_EQ(TerritoryLineMgr::GetInstance().lineIdx, 1);
  EXPECT_NE(TerritoryMgr::TerritoryLineRoot(), root) << "made again on the next read";

  // Tactical lines have no parent to switch off, so the flag has to show on the line object
  // itself.
  TerritoryMgr::EnableTerritoryLine(false);
  EXPECT_FALSE(tactical->ActiveSelf());
}

TEST_F(TerritoryMgrTest, SetVisibleBeforeTheRoot) {
  // Nothing has asked for the root yet, so this call must make both objects to have something to
  // hide.
  TerritoryMgr::SetVisible(false);
  engine::SceneObject* all = SceneObject::Find("AllTerritoryLine");
  ASSERT_TRUE(all);
  engine::Transform* line = all->GetTransform()->Find("AllLine");
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->GetSceneObject()->ActiveSelf());
  // A root set later keeps the existing child where it is.
  SceneObject* layer = SceneObject::Create("LayerTerritory");
  TerritoryMgr::SetTerritoryLineRoot(layer->GetTransform());
  // Still the transform found above, not a second "AllLine" made under the new root.
  EXPECT_EQ(TerritoryMgr::TerritoryLineRoot(), line);
}

}  // namespace
}  // namespace KXW::Map
