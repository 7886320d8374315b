/*
 * Runs one Lua script against the exported overlay classes and checks from C++ what it left
 * behind. The script makes a line, reads and rebuilds it, then draws tiles by both routes, and its
 * results come back joined in a single string.
 */
#include "map/overlays/OverlayExports.h"

#include <gtest/gtest.h>

#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"
#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

class OverlayExportsTest : public testing::OverlayTest {
 protected:
  OverlayExportsTest() {
  }
  ~OverlayExportsTest() override { LuaHost::ResetForTests(); }
};

TEST_F(OverlayExportsTest, ScriptsDriveAMarchLineAndDrawTiles) {
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local mat = ResourceMgr.LoadMaterial("Assets/Res/March/march_line.mat")
    local line = KXW.Map.MarchLine.New("9", "Assets/Res/March/march_line.prefab", mat, 1, 0, 0, 1,
                                       {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 0.5, 1, 1)
    line.marchedPercent = 0.25
    local ok = pcall(function() return line.marchedPercent end)
    local first = line.points[1]
    local out = {line.id, line.PathLength, first[1], line.sceneObject.Name, tostring(ok)}
    line:RebuildMesh({{0, 0, 0}, {0, 0, 4}}, 0, 1, 0, 1)
    out[#out + 1] = line.PathLength
    line:SetStartPointActive(false)
    TerritoryMgr.UpdateTerritory({
      [1] = {alliance_id = "3", color = "1, 0, 0, 1", start_x = "0", start_y = "0", end_x = "18", end_y = "18"},
      [2] = {alliance_id = "4", color = "0, 0, 1, 1", start_x = "36", start_y = "0", end_x = "54", end_y = "18"},
    })
    TerritoryMgr.CreateTerritoryLine({TerritoryTile.New(5, 0, 1, 0, 1, 100, 100, 118, 118)}, 0, 1)
    line:OnDestroy()
    return table.concat(out, "|")
  )");
  ASSERT_EQ(r.size(), 1u);
  // The given points are 10 + 10 long, yet the length reads 19 and the first x 0.5, as the line
  // made by New is trimmed; RebuildMesh takes its points as they are, hence 4. The false is the
  // pcall: marchedPercent throws when read.
  EXPECT_EQ(r[0].AsString(), "9|19.0|0.5|MarchLine-9|false|4.0");
  auto lines = TerritoryLineMgr::GetInstance().TacticalLines();
  // Two tiles from UpdateTerritory and one from CreateTerritoryLine, which adds to them; the green
  // one made by the script is last.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->Name(), "0");
  EXPECT_EQ(lines[2]->GetComponent<LodTerritoryLine>()->LineColor(), engine::Color::Green());
}

}  // namespace
}  // namespace KXW::Map
