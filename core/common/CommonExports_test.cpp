
/*
 * Drives the script-facing side of KXW.Common by running Lua chunks and comparing the values they
 * return. The Lua environment is built after the render types are registered and the shared state
 * is reset, so results such as generated names start from a known point. Values cross between Lua
 * and C++ in both directions, and failures in the helpers have to arrive as Lua errors. Logged
 * assertions are checked separately, through the capture object.
 */
#include <gtest/gtest.h>

#include "core/common/Common.h"
#include "core/common/DCapture.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaError.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/render/Renderer.h"

namespace KXW {
namespace {

using engine::lua::LuaValue;

// A scene is loaded at the end of construction because scripts here create scene objects. The
// screen size is static state, so the destructor resets it; otherwise the 800 by 600 set in one
// test would carry into the next.
class CommonExportsTest : public engine::testing::EngineTest {
 protected:
  CommonExportsTest() {
    engine::RegisterRenderTypes();
    engine::Screen::ResetForTests();
    Common::ResetForTests();
    env = std::make_unique<engine::lua::LuaEnv>();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  ~CommonExportsTest() override { engine::Screen::ResetForTests(); }
  std::vector<LuaValue> Run(const std::string& code) { return env->DoString(code); }
  testing::DCapture log;
  std::unique_ptr<engine::lua::LuaEnv> env;
};

TEST_F(CommonExportsTest, ScriptsCallTheTextDataAndTimeHelpers) {
  auto r = Run(R"lua(
    local C = KXW.Common
    local m = C.SplitStringStringMap(" a = 1 ;b=2;;c", ";", "=", true)
    local ids = C.SplitIntStringMap("7=x;-1=y", ";", "=", false)
    local v1, v2, v3, v4 = C.UInt4Bit(0xA53C5E70)
    local x, y, z = C.DecodeVec3Base64("AACAPwAAAEA=")
    local groups = C.Scanf("x=12,y=7", "x=(\\d+),y=(\\d+)")
    return m.a, m.b, m.c, ids[7], ids[-1], v1, v4, C.Bit4UInt(0x1A5, 0x3C, 0x5E, 0x70),
           x, y, z, groups[2], C.GetUniqueName("fx"), C.DegreeTowards(350, 10, 5),
           C.ConcatStringStringMap({b = "2", a = "1"}, ";", "="), C.Concat({"a", "b"}, "-"),
           C.GetValueInDic({k = "v"}, "k"), C.IsStringIllegal("😀")
  )lua");
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(r[0], LuaValue("1"));
  EXPECT_EQ(r[1], LuaValue("2"));
  // The piece c has no = and the piece before it is empty; neither makes an entry or raises an
  // error.
  EXPECT_TRUE(r[2].IsNil());
  EXPECT_EQ(r[3], LuaValue("x"));
  EXPECT_EQ(r[4], LuaValue("y"));
  EXPECT_EQ(r[5], LuaValue(0xA5));
  EXPECT_EQ(r[6], LuaValue(0x70));
  // 0x1A5 does not fit a byte and is cut to 0xA5. The expected value is widened to 64 bits because
  // 0xA53C5E70 is above the signed 32-bit maximum.
  EXPECT_EQ(r[7], LuaValue(static_cast<int64_t>(0xA53C5E70u)));
  EXPECT_EQ(r[8].AsNumber(), 1.0);
  EXPECT_EQ(r[9].AsNumber(), 2.0);
  EXPECT_EQ(r[10].AsNumber(), 0.0);
  EXPECT_EQ(r[11], LuaValue("7"));
  EXPECT_EQ(r[12], LuaValue("fx_100000"));
  // From 350 to 10 the short way is +20 across 360, so a step of 5 gives 355, not 345.
  EXPECT_EQ(r[13].AsNumber(), 355.0);
  // Lua leaves table order open, so this fixed text needs the helper to put the keys in order.
  EXPECT_EQ(r[14], LuaValue("a=1;b=2"));
  EXPECT_EQ(r[15], LuaValue("a-b"));
  EXPECT_EQ(r[16], LuaValue("v"));
  EXPECT_EQ(r[17], LuaValue(true));

  // A nil table must not raise a Lua error, which would make Run throw; it leaves one assertion
  // record instead.
  Run(R"(KXW.Common.GetValueInDic(nil, "k"))");
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Assert Failed: ");
}

TEST_F(CommonExportsTest, ErrorsOfTheHelpersReachTheScriptAsLuaErrors) {
  const char* cases[] = {
      R"(KXW.Common.SplitStringStringMap("a=1;a=2", ";", "=", false))",
      R"(KXW.Common.SplitIntStringMap("x=1", ";", "=", false))",
      R"(KXW.Common.SplitStringStringMap("a=1", "", "=", false))",
      R"(KXW.Common.Scanf("x", "(unclosed"))",
      R"(KXW.Common.ConvertUnixTimeStampToDateTime("soon"))",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    EXPECT_THROW(Run(std::string("return ") + code), engine::lua::LuaError);
  }
  auto r = Run(R"(
    local ok, err = pcall(KXW.Common.SplitStringStringMap, "a=1;a=2", ";", "=", false)
    return ok, err
  )");
  EXPECT_EQ(r[0], LuaValue(false));
  EXPECT_NE(r[1].AsString().find("same key"), std::string::npos) << r[1].AsString();
}

TEST_F(CommonExportsTest, ScriptsSearchScenesAndConvertThroughCameras) {
  // Makes (400, 300) the centre of the screen. The camera looks down at 45 degrees from height 10,
  // so its centre ray moves forward 10 while falling 10 and meets y = 0 at z = -10 + 10 = 0.
  engine::Screen::SetResolution(800, 600);
  auto r = Run(R"(
    local C = KXW.Common
    local root = engine.SceneObject.New("root")
    local a = engine.SceneObject.New("A")
    a.Transform:SetParent(root.Transform, false)
    local deep = engine.SceneObject.New("X")
    deep.Transform:SetParent(a.Transform, false)
    local found = C.FindObjInChild(root, "X")
    local path = C.GetSceneObjectHierarchyPath(found)
    local cam = engine.SceneObject.New("cam")
    cam.Transform:SetPosition(0, 10, -10)
    cam.Transform:SetEulerAngles(45, 0, 0)
    local c = cam:AddComponent("engine.Camera")
    local x, y, z = C.ScreenPointToWorldXZPlane(c, 400, 300, 0, 0)
    cam.Transform:SetEulerAngles(0, 0, 0)
    local px, py, pz = C.ScreenPointToWorldXZPlane(c, 400, 300, 0, 0)
    cam.Transform:SetPosition(0, 0, 0)
    return found == deep, path, math.abs(x) < 1e-3, y, math.abs(z) < 1e-3, px, py, pz,
           C.IsInView(0, 0, 5, c), C.IsInView(0, 0, -5, c), C.GetParent(deep) == a
  )");
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[0], LuaValue(true));
  EXPECT_EQ(r[1], LuaValue("root/A/X"));
  EXPECT_EQ(r[2], LuaValue(true));
  EXPECT_EQ(r[3].AsNumber(), 0.0);
  EXPECT_EQ(r[4], LuaValue(true));
  EXPECT_TRUE(r[5].IsNil() && r[6].IsNil() && r[7].IsNil());  // parallel: no point
  EXPECT_EQ(r[8], LuaValue(true));
  EXPECT_EQ(r[9], LuaValue(false));
  EXPECT_EQ(r[10], LuaValue(true));
}

TEST_F(CommonExportsTest, ScriptMadeTextAssetsAndStreams) {
  auto r = Run(R"(
    local a = ABTextAsset.New("made")
    local before = TextAssetHelper.GetText(a)
    a.ABText = "text"
    a.ABBytes = "\1\2\3"
    local s = KXW.Common.String2Stream("héllo")
    local w = KXW.XmlWriter.New()
    KXW.Common.WriteElementAttribute(w, "item", {"id", "7", "name"})
    return before, TextAssetHelper.GetText(a), #TextAssetHelper.GetBytes(a), s.Length, s:ReadToEnd(), s.Position,
           w:ToString()
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], LuaValue(""));
  EXPECT_EQ(r[1], LuaValue("text"));
  // Setting the bytes leaves the text alone: three bytes here, still four letters above.
  EXPECT_EQ(r[2], LuaValue(3));
  // The é takes two bytes in UTF-8, so five characters make a length of 6.
  EXPECT_EQ(r[3], LuaValue(6));
  EXPECT_EQ(r[4], LuaValue("héllo"));
  EXPECT_EQ(r[5], LuaValue(6));
  // The odd last name in the list has no partner and gets an empty value.
  EXPECT_EQ(r[6], LuaValue(R"(<item id="7" name=""/>)"));
}

}  // namespace
}  // namespace KXW
