/*
 * Checks how the identity is registered, what its getters and scripts see, and which endpoint and
 * key each launch environment selects. The tests share process-wide state: the registered
 * identity, the settings and the developer tools. The fixture resets these around each test, so a
 * test sets up just what differs from the defaults. The last test checks the form of the built-in
 * settings with patterns, so other placeholders of the same form still pass.
 */
#include "boot/identity/AppInfo.h"

#include <gtest/gtest.h>

#include <regex>

#include "boot/identity/AnalyticsSettings.h"

#include "boot/identity/AppInfos.h"
#include "boot/identity/KXWBuildChannel.h"
#include "devtools/DevelopTools.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/LaunchIntent.h"

namespace {

using Type = AppInfos::EntranceType;

class AppInfoTest : public engine::testing::EngineTest {
 protected:
  AppInfoTest() { Reset(); }
  ~AppInfoTest() override { Reset(); }
  // Runs both before and after a test, because these statics outlive the fixture object and would
  // carry one test's identity or endpoints into the next.
  static void Reset() {
    AppInfo::appInfo.reset();
    AppInfosSettings::ResetForTests();
    KXW::DevelopTools::ResetForTests();
  }
};

// Its values differ from those of AppInfos, so a getter's answer shows which of the two is
// registered.
struct TestIdentity : AppInfo {
  std::string gameID() const override { return "test"; }
  std::string version() const override { return "9"; }
  std::string bundleID() const override { return "b"; }
  std::string bundleVersion() const override { return "9"; }
  std::string azoUrl() const override { return "a"; }
  std::string entranceUrl() const override { return "e"; }
  std::string clientKey() const override { return "k"; }
};

TEST_F(AppInfoTest, WithoutAnIdentityEveryGetterIsEmptyAndScriptsSeeNil) {
  for (auto getter : {&AppInfo::GameID, &AppInfo::Version, &AppInfo::BundleID, &AppInfo::BundleVersion,
                      &AppInfo::AzoUrl, &AppInfo::EntranceUrl, &AppInfo::ClientKey}) {
    EXPECT_EQ(getter(), "");
  }
  // C++ getters give an empty text here, while the script properties give nil, so scripts can tell
  // a missing identity from an empty value.
  engine::lua::LuaEnv env;
  auto r = env.DoString(
      "return AppInfo.GameID == nil and AppInfo.Version == nil and AppInfo.BundleID == nil and "
      "AppInfo.BundleVersion == nil and AppInfo.AzoUrl == nil and AppInfo.EntranceUrl == nil and "
      "AppInfo.ClientKey == nil");
  EXPECT_TRUE(r.at(0).ToBool());
}

TEST_F(AppInfoTest, TheHookBeforeTheFirstSceneRegistersTheGameIdentityOnce) {
  engine::EngineOptions options;
  options.version = "1.2.0";
  options.firstScene = "Boot";
  engine::Engine::Start(options);
  ASSERT_TRUE(std::dynamic_pointer_cast<AppInfos>(AppInfo::appInfo));
  EXPECT_EQ(AppInfo::GameID(), "v7");
  EXPECT_EQ(AppInfo::BundleID(), "com.orvanta.rustconvoys.gplay");
  EXPECT_EQ(AppInfo::Version(), "1.2.0");
  EXPECT_EQ(AppInfo::BundleVersion(), "1.2.0");
  EXPECT_EQ(AppInfo::AzoUrl(), "https://config.rustconvoys.localhost:10443/config");

  // A second call must keep the same object: comparing the pointers would reveal a replacement
  // even if its values were equal.
  auto first = AppInfo::appInfo;
  AppInfos::CheckInstance();
  EXPECT_EQ(AppInfo::appInfo, first);
}

// CheckInstance fills an empty slot and leaves an occupied one, which lets a test or another
// program supply its own identity first.
TEST_F(AppInfoTest, AnIdentityRegisteredEarlierStays) {
  auto test = std::make_shared<TestIdentity>();
  AppInfo::appInfo = test;
  AppInfos::CheckInstance();
  EXPECT_EQ(AppInfo::appInfo, test);
  EXPECT_EQ(AppInfo::GameID(), "test");
}

TEST_F(AppInfoTest, TheLaunchEnvironmentChoosesTheEndpointAndKeyAtEachRead) {
  AppInfosSettings::SetEntranceUrl(Type::Gold, "https://gold/entrance");
  AppInfosSettings::SetEntranceUrl(Type::Beta, "https://beta/entrance");
  AppInfosSettings::SetEntranceUrl(Type::Dev, "https://dev/entrance");
  AppInfosSettings::SetClientKey(Type::Gold, "GoldSecret");
  AppInfosSettings::SetClientKey(Type::Beta, "BetaSecret");
  AppInfosSettings::SetClientKey(Type::Dev, "DevSecretX");
  // The identity is registered once for all three cases; the answers change between rounds because
  // the getters look up the environment at each read.
  AppInfos::CheckInstance();
  struct Case {
    std::optional<std::string> link;
    const char* url;
    const char* key;
    const char* typeName;
  } cases[] = {
      {std::nullopt, "https://gold/entrance", "GoldSecret", "Gold"},
      {"kxw://start?env=beta", "https://beta/entrance", "BetaSecret", "Beta"},
      {"kxw://start?env=dev", "https://dev/entrance", "DevSecretX", "Dev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeName);
    // Drops the environment chosen in the previous round, so the case without a link really starts
    // from the default.
    KXW::DevelopTools::ResetForTests();
    engine::LaunchIntent::SetData(c.link);
    KXW::DevelopTools::ProcessStartupParms();
    // Cleared after the parameters are processed, so the two lines counted below come from the
    // getters alone.
    logged.clear();
    EXPECT_EQ(AppInfo::EntranceUrl(), c.url);
    EXPECT_EQ(AppInfo::ClientKey(), c.key);
    // EntranceUrl writes both lines, channel first; ClientKey adds none.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "build channel: master");
    EXPECT_EQ(logged[1].message, std::string("entrance type: ") + c.typeName);
  }
  // The log was cleared in each round, so this covers the last case, whose key "DevSecretX"
  // contains the searched word.
  for (const auto& m : logged) EXPECT_EQ(m.message.find("Secret"), std::string::npos) << m.message;
}

TEST_F(AppInfoTest, ScriptsReadTheIdentityAndTheChannel) {
  engine::Application::SetVersion("3.1.4");
  AppInfos::CheckInstance();
  engine::lua::LuaEnv env;
  auto r = env.DoString(
      "return AppInfo.GameID, AppInfo.Version, AppInfo.BundleID, AppInfo.ClientKey, KXWBuildChannel.Channel, "
      "AppInfos.EntranceType.Dev");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].AsString(), "v7");
  EXPECT_EQ(r[1].AsString(), "3.1.4");
  EXPECT_EQ(r[2].AsString(), "com.orvanta.rustconvoys.gplay");
  // No launch link is given, so the key is the built-in one for Gold.
  EXPECT_EQ(r[3].AsString(), "GoldKeyAbc");
  EXPECT_EQ(r[4].AsString(), KXWBuildChannel::Channel());
  // The enum value reaches the script as its underlying number, so changing the numbering would
  // change what scripts see.
  EXPECT_EQ(r[5].AsInteger(), 2);
}

TEST_F(AppInfoTest, BuiltInSettingsHaveTheFormsTheServicesExpect) {
  const std::regex key("[A-Za-z]{10}"), appToken("[a-z0-9]{12}"), info("[0-9]{10}"), event("[a-z0-9]{6}");
  for (Type t : {Type::Gold, Type::Beta, Type::Dev}) {
    EXPECT_TRUE(std::regex_match(AppInfosSettings::ClientKey(t), key));
    const std::string url = AppInfosSettings::EntranceUrl(t);
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    // "/entrance" is 9 characters long, so this compares the end of the address.
    EXPECT_EQ(url.substr(url.size() - 9), "/entrance");
  }
  EXPECT_NE(AppInfosSettings::AzoUrl().find(":10443/config"), std::string::npos);
  EXPECT_TRUE(std::regex_match(AnalyticsSettings::AdjustAppToken(), appToken));
  auto secret = AnalyticsSettings::AdjustAppSecret();
  ASSERT_EQ(secret.size(), 5u);
  // Starts at 1 because entry 0 is the secret id, which does not have the ten-digit form.
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(std::regex_match(secret[i], info)) << secret[i];
  auto events = AnalyticsSettings::BootEventTokens();
  ASSERT_EQ(events.size(), 20u);
  for (const auto& e : events) EXPECT_TRUE(std::regex_match(e, event)) << e;
}

}  // namespace
