#include "devtools/DevelopTools.h"

#include <gtest/gtest.h>

#include "core/log/D.h"
#include "devtools/DevtoolsExports.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/LaunchIntent.h"
#include "engine/scene/SceneObject.h"

namespace KXW {
namespace {

using Env = DevelopTools::Env;

class DevelopToolsTest : public engine::testing::EngineTest {
 protected:
  DevelopToolsTest() { Reset(); }
  ~DevelopToolsTest() override { Reset(); }
  static void Reset() {
    DevelopTools::ResetForTests();
    D::ResetForTests();
    engine::LaunchIntent::ResetForTests();
  }
  static void Launch(std::optional<std::string> data) {
    engine::LaunchIntent::SetData(std::move(data));
    DevelopTools::ProcessStartupParms();
  }
};

TEST_F(DevelopToolsTest, LaunchTextsSetTheEnvironmentAndSwitchesBySubstring) {
  struct Case {
    const char* data;
    Env env;
    bool guideOff, forceLog, updateOff;
  } cases[] = {
      {"kxw://start?env=beta&disable_guide=true&open_log=true", Env::Beta, true, true, false},
      {"env=dev&env=beta", Env::Dev, false, false, false},
      {"env=beta&env=dev", Env::Dev, false, false, false},
      {"env=beta&env=dev&disable_guide=true", Env::Dev, true, false, false},
      {"env=development", Env::Dev, false, false, false},
      {"ENV=DEV&open_log=True&Disable_update=true", Env::Gold, false, false, false},
      {"env=dev&disable_guide=true", Env::Dev, false, false, false},
      {"disable_update=false", Env::Gold, false, false, false},
      {"disable_update=true", Env::Gold, false, false, true},
      {"disable_guide=true", Env::Gold, false, false, false},
      {"env=beta&env=beta&open_log=true&open_log=true", Env::Beta, false, true, false},
      // Wherever a parameter stands and whatever separates it.
      {"kxw://host/env=beta/x#disable_update=true;disable_guide=true", Env::Beta, true, false, true},
      {"", Env::Gold, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    Reset();
    Launch(c.data);
    EXPECT_EQ(DevelopTools::E(), c.env);
    EXPECT_EQ(DevelopTools::DisableGuide, c.guideOff);
    EXPECT_EQ(D::ForceOpenLog.load(), c.forceLog);
    EXPECT_EQ(DevelopTools::DisableUpdate, c.updateOff);
  }
}

TEST_F(DevelopToolsTest, WithoutDataTheEnvironmentIsFixedToGold) {
  Launch(std::nullopt);
  EXPECT_EQ(DevelopTools::GetIntentData(), std::nullopt);
  EXPECT_EQ(DevelopTools::E(), Env::Gold);
  EXPECT_EQ(DevelopTools::E(), Env::Gold);
  EXPECT_FALSE(DevelopTools::DisableUpdate);
  EXPECT_FALSE(DevelopTools::DisableGuide);
  EXPECT_FALSE(D::ForceOpenLog.load());
}

TEST_F(DevelopToolsTest, SwitchesOnlyEverTurnOnAndALaterLaunchStillChoosesTheEnvironment) {
  Launch("env=beta&disable_update=true&disable_guide=true");
  ASSERT_TRUE(DevelopTools::DisableUpdate);
  Launch("disable_update=false&env=dev");
  EXPECT_TRUE(DevelopTools::DisableUpdate);
  EXPECT_TRUE(DevelopTools::DisableGuide);
  EXPECT_EQ(DevelopTools::E(), Env::Dev);

  Reset();
  EXPECT_EQ(DevelopTools::E(), Env::Gold);  // fixed by the read
  Launch("env=beta");
  EXPECT_EQ(DevelopTools::E(), Env::Beta);  // nothing resets a later choice
}

TEST_F(DevelopToolsTest, ALaunchUrlIsKeptAndTheLaunchingLinkIsReadAgain) {
  auto* tools = engine::SceneObject::Create("Logo")->AddComponent<DevelopTools>();
  engine::LaunchIntent::SetData("env=dev");

  tools->SetDataFromIOSURL("");
  EXPECT_EQ(DevelopTools::GetDataFromIOSURL(), "");
  EXPECT_EQ(DevelopTools::E(), Env::Gold);  // an empty URL read nothing

  Reset();
  engine::LaunchIntent::SetData("env=dev");
  tools->SetDataFromIOSURL("kxw://start?env=beta&open_log=true");
  EXPECT_EQ(DevelopTools::GetDataFromIOSURL(), "kxw://start?env=beta&open_log=true");
  EXPECT_EQ(DevelopTools::E(), Env::Dev);  // from the launching link, not the URL
  EXPECT_FALSE(D::ForceOpenLog.load());
}

TEST_F(DevelopToolsTest, ScriptsReadTheSwitchesButCannotChangeTheEnvironment) {
  ExportDevtools();
  engine::LaunchIntent::SetData("env=beta&disable_guide=true");
  engine::lua::LuaEnv env;
  auto* tools = engine::SceneObject::Create("Logo")->AddComponent<DevelopTools>();
  ASSERT_TRUE(env.SetPath("tools", tools));
  auto r = env.DoString(R"(
    local T = KXW.DevelopTools
    local before = T.E
    T.ProcessStartupParms()
    local after = T.E
    T.E = T.Env.Dev
    T.DisableUpdate = true
    tools:SetDataFromIOSURL("kxw://x")
    return before, after, T.E, T.DisableGuide, T.DisableUpdate, T.GetIntentData(), T.GetDataFromIOSURL()
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].AsInteger(), static_cast<int>(Env::Gold));
  EXPECT_EQ(r[1].AsInteger(), static_cast<int>(Env::Beta));
  EXPECT_EQ(r[2].AsInteger(), static_cast<int>(Env::Beta));
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_TRUE(r[4].ToBool());
  EXPECT_EQ(r[5].AsString(), "env=beta&disable_guide=true");
  EXPECT_EQ(r[6].AsString(), "kxw://x");
  EXPECT_TRUE(DevelopTools::DisableUpdate);
}

}  // namespace
}  // namespace KXW
