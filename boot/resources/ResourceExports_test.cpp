
/*
 * Drives the resource facade from a script against a small packed bundle, covering synchronous
 * loads, fallbacks, the writable switches and one asynchronous load. The first script collects its
 * results in one string; the second looks at the callback after some frames have run.
 */
#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/TextAssetHelper.h"
#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"

namespace {

class ResourceExportsTest : public AB::testing::BundleTest {
 protected:
  // The order matters: the asset files must exist before Pack collects them, and the packed result
  // must be announced before Initialize runs.
  ResourceExportsTest() {
    ResourceMgr::ResetForTests();
    Write("LuaCode/m.lua", "return 7");
    Write("Prefabs/Tower.prefab", R"({"objects": [{"name": "Tower"}]})");
    kxwpack::testing::WritePng(AssetFile("UI/Sheet.png"), 2, 2, {1, 2, 3, 255});
    Write("Anim/Hero.controller", R"({"states": ["Idle"]})");
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "all.ab", "assets": ["LuaCode", "Prefabs", "UI", "Anim"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  // The script changes static switches, which would otherwise leak into later tests.
  ~ResourceExportsTest() override {
    ResourceMgr::ResetForTests();
    LuaHost::ResetForTests();
  }
};

TEST_F(ResourceExportsTest, ScriptsLoadTextsScriptsAndObjects) {
  // One environment serves both scripts, because calls and handle are Lua globals that the second
  // script reads back.
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local R = ResourceMgr
    local out = {
      tostring(R.Exists("Assets/LuaCode/m.lua")), tostring(R.Exists("Assets/none.txt")),
      R.LoadText("Assets/LuaCode/m.lua"), R.LoadLuaOnly("assets/luacode/m.lua"), R.LoadTextBytes("Assets/LuaCode/m.lua"),
      tostring(R.LoadText("Assets/none.txt")), tostring(R.WarningLoadUseTime), tostring(R.LoadLuaCodeFromRawFile),
    }
    R.WarningLoadUseTime = 250
    R.UseLocalCDN = true
    local tower = R.LoadSceneObject("Assets/Prefabs/Tower.prefab")
    out[#out + 1] = tower.Name
    R.Unload(tower, 2.5)
    out[#out + 1] = tostring(R.LoadTexture("Assets/UI/Sheet.png") ~= nil)
    out[#out + 1] = tostring(R.LoadSprite("Assets/UI/Sheet.png") ~= nil)   -- the default sprite
    out[#out + 1] = R.LoadAnimatorController("assets/anim/hero.controller").Name
    out[#out + 1] = tostring(R.LoadAnimatorController("Assets/Anim/None.controller"))
    local made = ABTextAsset.New("notes")
    made.ABText = "typed"
    made.ABBytes = "raw\0bytes"
    out[#out + 1] = made.ABText .. "|" .. #made.ABBytes .. "|" .. made.text
    calls = {}
    handle = R.LoadSceneObjectAsync("Assets/Prefabs/Tower.prefab", function(path, o)
      calls[#calls + 1] = path .. ":" .. o.Name
    end)
    return table.concat(out, "|"), made
  )");
  ASSERT_EQ(r.size(), 2u);
  // The missing text and controller read as nil, and -1 is the default warning limit. "raw\0bytes"
  // counts 3 + 1 + 5 = 9 bytes, which shows that the zero byte does not cut the string. The final
  // field, made.text, is empty, hence the trailing bar.
  EXPECT_EQ(r[0].AsString(), "true|false|return 7|return 7|return 7|nil|-1|false|Tower(Clone)|true|true|Hero|nil|typed|9|");
  EXPECT_EQ(ResourceMgr::WarningLoadUseTime, 250);
  EXPECT_TRUE(ResourceMgr::UseLocalCDN);
  // Steps a few frames so that the asynchronous load can finish and call back.
  for (int i = 0; i < 5; ++i) player.Step(0);
  auto calls = env.DoString("return #calls, calls[1], handle.isDone, handle.assetPath");
  EXPECT_EQ(calls[0].AsInteger(), 1);
  // The callback receives the path as the script wrote it, while the handle below reports the
  // lower-case form.
  EXPECT_EQ(calls[1].AsString(), "Assets/Prefabs/Tower.prefab:Tower(Clone)");
  EXPECT_TRUE(calls[2].ToBool());
  EXPECT_EQ(calls[3].AsString(), "assets/prefabs/tower.prefab");
}

}  // namespace
