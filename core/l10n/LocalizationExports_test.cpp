
/*
 * Runs small Lua scripts against the exported LocalizationMgr and checks what they get back and
 * what they leave behind in C++. The fixture writes an English and a German table, so lookups pass
 * through the real loading path. Two tests use a bare environment; the last one takes the script
 * host through two starts and a reset, to see that listeners and registered functions go away with
 * the environment that made them.
 */
#include <gtest/gtest.h>

#include "core/l10n/LocalizationParse.h"
#include "core/script/LuaHost.h"
#include "core/tables/TableTesting.h"
#include "engine/io/Preferences.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW::Localization {
namespace {

using Mgr = LocalizationMgr;

struct LocalizationExportsTest : engine::testing::EngineTest {
  testing::AssetFolder assets;
  testing::DRecords records;

  void SetUp() override {
    Mgr::ResetForTests();
    engine::Preferences::ResetForTests();
    assets.Write("Assets/Res/i18n/en.tsv", "key\ttext\nHELLO\tHello\nGOLD\t{0} gold\n");
    assets.Write("Assets/Res/i18n/de.tsv", "key\ttext\nHELLO\tHallo\n");
  }
  // The host goes first, so the environment's own clean-up runs before the manager's state is
  // wiped.
  void TearDown() override {
    LuaHost::ResetForTests();
    Mgr::ResetForTests();
    engine::Preferences::ResetForTests();
  }
};

TEST_F(LocalizationExportsTest, ScriptsLookUpAndChooseLanguages) {
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local M = KXW.Localization.LocalizationMgr
    local heard = {}
    local function listener(code, id) heard[#heard + 1] = code .. id end
    M.ChaneLanguageEvent:Add(listener)
    local out = {
      M.Get("LC_HELLO"), M.Get("LC_HELLO", nil), M.Get("LC_HELLO", "de"), M.Get("LC_NONE", ""),
      M.Parse('{"typ":"int","val":1234}'),
      M.GetText('{"typ":"lc","txt":"LC_GOLD","args":[{"typ":"int","val":5000}]}', 3),
      tostring(M.HasKey("LC_HELLO", 0)), tostring(M.HasKeyByStrIndex("LC_HELLO", "fr")),
      M.Load("de").LC_HELLO, M.GetLanguageFileName("cn"), M.LL_PLAYERPREFS_KEY, M.Languages[2],
    }
    M.SetLocalizationLanguage("DE")
    out[#out + 1] = M.LanguageID .. M.Language .. M.GetLocalizationLanguage()
    M.ChaneLanguageEvent:Remove(listener)
    M.LanguageID = 0
    out[#out + 1] = table.concat(heard, ",")
    return table.concat(out, "|")
  )");
  // Languages[2] is "cn" because Lua counts from 1; C++ calls the same entry id 1. GetText ignores
  // its 3 and stays with English. Choosing "DE" gives id 2, so the three joined readings make
  // "2DEde". The listener is removed before the id goes to 0, so it has heard "de2" alone.
  EXPECT_EQ(r[0].AsString(),
            "Hello|Hello|Hallo|LC_NONE|1,234|5,000 gold|true|false|Hallo|Assets/Res/i18n/cn.tsv|"
            "LOCALIZATION_LANGUAGE_PLAYER_SETTING|cn|2DEde|de2");
  EXPECT_EQ(Mgr::LanguageID(), 0);
}

TEST_F(LocalizationExportsTest, RegisterFunctionFromScripts) {
  engine::lua::LuaEnv env;
  records.Take();
  env.DoString(R"(
    local M = KXW.Localization.LocalizationMgr
    M.RegisterFunction(nil, function() return {} end)
    M.RegisterFunction("level", nil)
    M.RegisterFunction("level", function() return {"7", "8"} end)
  )");
  // The nil name and the nil function are refused with one record each; the third call is accepted
  // without one.
  EXPECT_EQ(records.Take().size(), 2u);
  const auto* fn = Mgr::LocalizationParse::mFunctionDic.Find("level");
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ((*fn)(), (std::vector<std::string>{"7", "8"}));
}

// A second start of the script host drops what the old environment left with C++.
TEST_F(LocalizationExportsTest, RestartDropsTheOldEnvironmentsRegistrations) {
  LuaHost::ResetForTests();
  int starts = 0;
  LuaHost::SetScriptSource([&starts](const std::string& path) -> std::optional<std::string> {
    // The root script is the one path answered. The counter goes up with each load, so the
    // script's start value tells the environments apart: 1 for the first, 2 for the second.
    if (path != "Assets/LuaCode/LuaRoot.lua") return std::nullopt;
    return "start = " + std::to_string(++starts) + R"(
      function main()
        local M = KXW.Localization.LocalizationMgr
        M.ChaneLanguageEvent:Add(function(code, id) end)
        M.RegisterFunction("level", function() return {tostring(start)} end)
      end
    )";
  });
  // Registered from C++ and so not on the script list; it has to outlive both environments.
  Mgr::RegisterFunction("native", [] { return std::vector<std::string>{}; });
  LuaHost::CheckInstance();
  LuaMgr::Init();
  EXPECT_EQ(Mgr::ChaneLanguageEvent.Count(), 1);
  EXPECT_TRUE(Mgr::LocalizationParse::mFunctionDic.ContainsKey("level"));
  LuaMgr::Init();
  EXPECT_EQ(Mgr::ChaneLanguageEvent.Count(), 1) << "only the new environment's listener";
  ASSERT_TRUE(Mgr::LocalizationParse::mFunctionDic.ContainsKey("level"));
  EXPECT_EQ((*Mgr::LocalizationParse::mFunctionDic.Find("level"))(), std::vector<std::string>{"2"})
      << "the new environment's function, not the closed one's";
  LuaHost::ResetForTests();
  EXPECT_EQ(Mgr::ChaneLanguageEvent.Count(), 0);
  EXPECT_FALSE(Mgr::LocalizationParse::mFunctionDic.ContainsKey("level"));
  EXPECT_TRUE(Mgr::LocalizationParse::mFunctionDic.ContainsKey("native"));
  Mgr::SetLanguageID(2);  // no listener of a closed environment runs
}

}  // namespace
}  // namespace KXW::Localization
