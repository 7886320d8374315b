
/*
 * Runs one script against the exported word filter and emoji index and compares its results as a
 * single joined string. Both classes keep static state, so the fixture resets them before and
 * after the test, and the assets are written before the script needs them.
 */
#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "core/words/DirtyWordsMgr.h"
#include "core/words/Emoji.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

struct WordsExportsTest : engine::testing::EngineTest {
  testing::AssetFolder assets;
  void SetUp() override {
    DirtyWordsMgr::ResetForTests();
    Emoji::ResetForTests();
  }
  void TearDown() override {
    DirtyWordsMgr::ResetForTests();
    Emoji::ResetForTests();
  }
};

TEST_F(WordsExportsTest, ScriptsMaskWordsAndMatchEmoji) {
  assets.Write(DirtyWordsMgr::kWordListPath, "bad\n");
  assets.Write("Assets/emoji.csv", "id,code,name,x,y,size\n1,[ok],ok,0.5,1.5,24\n");
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local W, E = KXW.DirtyWordsMgr, KXW.Emoji
    local d1, c1 = W.CheckDirtyWords("so bad")
    local d2, c2 = W.CheckDirtyWords("fine", "")
    local m0, i0 = E.Match("[ok]")
    E.Init("Assets/emoji.csv")
    local m1, i1 = E.Match("[ok]", nil)
    local m2, i2 = E.Match("[no]")
    local m3, i3 = E.Match(nil)
    local m4, i4 = E.Match(nil, i1)
    return table.concat({tostring(d1), c1, tostring(d2), c2, tostring(m0), i0.size,
                         tostring(m1), i1.x, i1.y, i1.size, i1.length, tostring(m2), i2.length, E.Empty.x,
                         tostring(m3), i3.size, tostring(m4), i4.x, i4.length}, "|")
  )");
  // The float fields print as 0.5 or 24.0, the integer length as 4 or 0. Each miss gives the Empty
  // entry, also in the last call, where the filled i1 is passed in and does not come back.
  EXPECT_EQ(r[0].AsString(), "true|so ***|false|fine|false|0.0|true|0.5|1.5|24.0|4|false|0|0.0|false|0.0|false|0.0|0");
}

}  // namespace
}  // namespace KXW
