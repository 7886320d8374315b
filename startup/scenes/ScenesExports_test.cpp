
/*
 * Runs Lua chunks against the exported GameSceneMgr to check listening, reading state and
 * replacing an event field. It needs no scene files, because it asks for the scene that is already
 * current.
 */
#include <gtest/gtest.h>

#include "startup/scenes/GameSceneMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

// The manager is static, so it is reset at both ends to keep state and listeners from reaching
// another test.
struct ScenesExportsTest : engine::testing::EngineTest {
  void SetUp() override {
    GameSceneMgr::ResetForTests();
    GameSceneMgr::Init();
  }
  void TearDown() override { GameSceneMgr::ResetForTests(); }
};

TEST_F(ScenesExportsTest, ScriptsListenToEventsReadStateAndReplaceFields) {
  engine::lua::LuaEnv env;
  // Asking for the current scene again raises "loaded" at once with progress 1.
  auto r = env.DoString(R"(
    local m = KXW.GameSceneMgr
    seen = {}
    m.onSceneLoaded:Add(function(a, b, p) seen[#seen + 1] = p end)
    local ok = m.LoadScene(m.CurrentLevelScene, false, "")
    return ok, #seen, seen[1], m.IsLoading
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1].AsInteger(), 1);
  EXPECT_DOUBLE_EQ(r[2].AsNumber(), 1.0);
  EXPECT_FALSE(r[3].ToBool());
  // The table "seen" is a global and survives into this second chunk; "m" was local and must be
  // fetched again.
  auto after = env.DoString(R"(
    local m = KXW.GameSceneMgr
    m.onSceneLoaded = nil
    m.LoadScene(m.CurrentLevelScene, false, "")
    return #seen, m.onSceneLoaded:Count()
  )");
  EXPECT_EQ(after[0].AsInteger(), 1) << "replacing the field dropped the script's listener";
  EXPECT_EQ(after[1].AsInteger(), 0);
}

}  // namespace
}  // namespace KXW
