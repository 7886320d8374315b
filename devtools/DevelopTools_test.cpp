/*
 * Checks how launch texts set the environment and switches, how scripts see them, how the device
 * address is chosen and what the overlay draws. DevelopToolsTest resets the static state around
 * each test, and its Launch helper stores a text and parses it. OverlayTest adds a placed
 * component with fixed addresses and version, then steps frames and presses buttons. A press is
 * handled in the next stepped frame, and its effect on the drawing often shows only in the frame
 * after that.
 */
#include "devtools/DevelopTools.h"

#include <gtest/gtest.h>

#include "core/log/D.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/LaunchIntent.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "scene/rendering/GameQuality.h"

namespace KXW {
namespace {

using Env = DevelopTools::Env;

class DevelopToolsTest : public engine::testing::EngineTest {
 protected:
  DevelopToolsTest() { Reset(); }
  ~DevelopToolsTest() override { Reset(); }
  // Clears static state held by four classes. Without it a switch turned on in one test would stay
  // on in the next, because parsing never turns one off.
  static void Reset() {
    DevelopTools::ResetForTests();
    GameQuality::ResetForTests();
    D::ResetForTests();
    engine::LaunchIntent::ResetForTests();
  }
  // Does not reset first, so that two launches in a row show what carries over from one to the
  // other.
  static void Launch(std::optional<std::string> data) {
    engine::LaunchIntent::SetData(std::move(data));
    DevelopTools::ProcessStartupParms();
  }
};

// Two rows need care. "env=beta&env=dev&disable_guide=true" gives Dev with the guide off, because
// the guide switch looks for "env=beta" in the text and not at the chosen environment.
// "env=development" gives Dev because it contains "env=dev".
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
    // Needed for each case, since switches and environment would otherwise carry over from the row
    // before.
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
  // Read twice: the first read stores Gold in place of None, and the second must find the same
  // value.
  EXPECT_EQ(DevelopTools::E(), Env::Gold);
  EXPECT_EQ(DevelopTools::E(), Env::Gold);
  EXPECT_FALSE(DevelopTools::DisableUpdate);
  EXPECT_FALSE(DevelopTools::DisableGuide);
  EXPECT_FALSE(D::ForceOpenLog.load());
}

TEST_F(DevelopToolsTest, SwitchesOnlyEverTurnOnAndALaterLaunchStillChoosesTheEnvironment) {
  Launch("env=beta&disable_update=true&disable_guide=true");
  ASSERT_TRUE(DevelopTools::DisableUpdate);
  // Parsing looks only for the "=true" form, so "disable_update=false" matches nothing. Both
  // switches keep what the first launch set, while the environment moves from Beta to Dev.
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

  // Clears the Gold fixed by the read above. The reset covers the launch text too, so it is set
  // again before the call.
  Reset();
  engine::LaunchIntent::SetData("env=dev");
  tools->SetDataFromIOSURL("kxw://start?env=beta&open_log=true");
  EXPECT_EQ(DevelopTools::GetDataFromIOSURL(), "kxw://start?env=beta&open_log=true");
  EXPECT_EQ(DevelopTools::E(), Env::Dev);  // from the launching link, not the URL
  // Only the URL asks for open_log, so a log forced open here would mean that the URL had been
  // parsed.
  EXPECT_FALSE(D::ForceOpenLog.load());
}

TEST_F(DevelopToolsTest, ScriptsReadTheSwitchesButCannotChangeTheEnvironment) {
  engine::LaunchIntent::SetData("env=beta&disable_guide=true");
  engine::lua::LuaEnv env;
  auto* tools = engine::SceneObject::Create("Logo")->AddComponent<DevelopTools>();
  ASSERT_TRUE(env.SetPath("tools", tools));
  // The first read of T.E comes before any parse and so gives Gold, the second comes after it and
  // gives Beta. The assignments then try to change the environment and one switch, and
  // SetDataFromIOSURL parses the same launch text once more.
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
  // Assigning Dev went to SetE, which drops the value.
  EXPECT_EQ(r[2].AsInteger(), static_cast<int>(Env::Beta));
  EXPECT_TRUE(r[3].ToBool());
  // The launch text has no disable_update, so this value comes from the script, and the second
  // parse leaves it on.
  EXPECT_TRUE(r[4].ToBool());
  EXPECT_EQ(r[5].AsString(), "env=beta&disable_guide=true");
  EXPECT_EQ(r[6].AsString(), "kxw://x");
  EXPECT_TRUE(DevelopTools::DisableUpdate);
}

// make_address throws on malformed text, so a mistyped address fails the test instead of
// shortening the list.
std::vector<asio::ip::address> Addresses(std::initializer_list<const char*> texts) {
  std::vector<asio::ip::address> out;
  for (const char* t : texts) out.push_back(asio::ip::make_address(t));
  return out;
}

TEST_F(DevelopToolsTest, TheDeviceAddressPrefersTheLocalNetworks) {
  struct Case {
    std::vector<asio::ip::address> list;
    std::string expected;
  } cases[] = {
      {Addresses({"10.0.0.5", "192.168.1.7"}), "192.168.1.7"},
      {Addresses({"10.0.0.5"}), " 10.0.0.5"},
      {Addresses({"10.0.0.5", "::1", "8.8.4.4"}), " 10.0.0.5 8.8.4.4"},
      {Addresses({"fe80::1", "172.16.0.2", "192.168.0.1"}), "172.16.0.2"},
      {Addresses({"::1"}), ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    DevelopTools::HostAddresses = [&c] { return c.list; };
    EXPECT_EQ(DevelopTools::GetIpAddress(), c.expected);
  }
  // With no replacement set, the next call resolves the machine's own host name. It also drops the
  // lambda, which refers to the loop's c.
  DevelopTools::HostAddresses = nullptr;
  (void)DevelopTools::GetIpAddress();  // the machine's own name resolves or gives nothing, without throwing
}

// The overlay on a boot object, with a frame of 1/30 s of real and game time.
class OverlayTest : public DevelopToolsTest {
 protected:
  // Sets addresses and version before the component exists, then steps one frame, so that Start,
  // the first GUI event and the address lookup are over on return. Launch parameters have to be
  // parsed before this call, because Start decides from the environment whether the overlay stays
  // enabled.
  DevelopTools* Place() {
    DevelopTools::HostAddresses = [] { return Addresses({"10.0.0.5", "192.168.1.7"}); };
    engine::Application::SetVersion("1.2.3");
    auto* tools = engine::SceneObject::Create("Boot")->AddComponent<DevelopTools>();
    player.Step(kFrame);
    return tools;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& r : engine::GUI::Drawn()) out.push_back(r.text);
    return out;
  }
  static constexpr double kFrame = 1.0 / 30;
};

// No launch text is parsed, so the environment read in Start is fixed to Gold. The test depends on
// the build channel being "master", without which Start leaves the overlay enabled.
TEST_F(OverlayTest, AReleaseBuildInGoldDrawsNothingButStillCapsTheRateAndLooksUpTheAddress) {
  DevelopTools* tools = Place();
  player.Step(kFrame);
  EXPECT_FALSE(tools->Enabled());
  EXPECT_TRUE(engine::GUI::Drawn().empty());
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  EXPECT_EQ(tools->mIP, "192.168.1.7");
}

TEST_F(OverlayTest, ADevLaunchDrawsTheOverlayAndItsButtonsWork) {
  engine::LaunchIntent::SetData("kxw://start?env=dev");
  DevelopTools::ProcessStartupParms();
  DevelopTools* tools = Place();
  EXPECT_TRUE(tools->Enabled());
  EXPECT_EQ(tools->mIP, "192.168.1.7");  // at the end of the first frame, after its GUI event
  // Drawn entries follow the order in OnGUI: 0 frame rate, 1 version, 2 address, 3 resolution, 4
  // quality, 5 actors, 6 player id. The address is still missing here because Init was waiting for
  // the end of the frame.
  EXPECT_EQ(engine::GUI::Drawn()[2].text, "DBG: :30015");
  EXPECT_EQ(engine::GUI::Drawn()[3].style.fixedHeight, 0);
  EXPECT_EQ(engine::GUI::Drawn()[4].style.fixedHeight, 50);  // from the quality button on
  tools->SetPlayerID("p42");
  player.Step(kFrame);
  // Cuts the five characters of "QLY: " and puts them back, so the expected text takes over
  // whichever tier is current. The same string names the button pressed below.
  const std::string quality = "QLY: " + std::string(engine::GUI::Drawn()[4].text.substr(5));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"FPS:0.0", "VER: 1.2.3", "DBG: 192.168.1.7:30015",
                                               "MaxResolution: " + std::to_string(GameQuality::ScreenWidth) + " * " +
                                                   std::to_string(GameQuality::ScreenHeight),
                                               quality, "Actors: 0", "PlayerID: p42"}));
  const auto& first = engine::GUI::Drawn();
  EXPECT_EQ(first[0].style.fontSize, 30);
  EXPECT_EQ(first[0].style.normalTextColor, engine::Color::White());
  EXPECT_EQ(first[0].style.fixedHeight, 50);  // the fixed height stays in later events

  // The first frame rate, about one second of stepped real time later.
  for (int i = 0; i < 31; ++i) player.Step(kFrame);
  // Thirty-one steps of 1/30 s make about 1.03 s, enough to pass mRecalcDelta. The tolerance
  // allows for the frame at which the measurement falls.
  EXPECT_NEAR(tools->mFps, 30, 1.5);
  EXPECT_EQ(engine::GUI::Drawn()[0].text.rfind("FPS:", 0), 0u);
  EXPECT_NE(engine::GUI::Drawn()[0].text, "FPS:0.0");

  // The quality row: open it, pick HighQuality; the next event names it.
  engine::GUI::PressButton(quality);
  player.Step(kFrame);
  std::vector<std::string> row = Texts();
  // The seven usual entries and six tier buttons.
  ASSERT_EQ(row.size(), 13u);
  // Entries 5 to 10 are the tier buttons, between the quality button and the actor count.
  EXPECT_EQ(std::vector<std::string>(row.begin() + 5, row.begin() + 11),
            (std::vector<std::string>{"LowestQuality", "LowQuality", "MediumLowQuality", "MediumQuality", "HighQuality",
                                      "VeryHighQuality"}));
  EXPECT_EQ(engine::GUI::Drawn()[5].style.paddingLeft, 80);
  engine::GUI::PressButton("HighQuality");
  player.Step(kFrame);
  EXPECT_EQ(GameQuality::Quality(), 4);
  // One more frame is needed: OnGUI reads the tier name at its start, before the tier button
  // further down handles the press.
  player.Step(kFrame);
  EXPECT_EQ(Texts()[4], "QLY: HighQuality");
  // The quality row is still open, yet the first button is not indented, because each event starts
  // by setting the padding back to 0.
  EXPECT_EQ(engine::GUI::Drawn()[0].style.paddingLeft, 0);

  // Collapse and expand through the frame-rate buttons.
  engine::GUI::PressButton(Texts()[0]);
  player.Step(kFrame);
  EXPECT_EQ(Texts().size(), 1u);  // the press ends that event's drawing
  player.Step(kFrame);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_NE(Texts()[0].find(", QLY:HighQuality"), std::string::npos);
  engine::GUI::PressButton(Texts()[0]);
  player.Step(kFrame);
  EXPECT_EQ(Texts().size(), 1u);  // the collapsed button's press draws nothing more in that event
  player.Step(kFrame);
  // Again 13 and not 7: collapsing leaves m_SettingQuality on, so the quality row comes back open.
  EXPECT_EQ(Texts().size(), 13u);
}

TEST_F(OverlayTest, TheBlankButtonStartShowsOnlyItUntilPressed) {
  // Beta keeps Start from disabling the overlay, as it would for Gold on the "master" channel.
  engine::LaunchIntent::SetData("env=beta");
  DevelopTools::ProcessStartupParms();
  auto* boot = engine::SceneObject::Create("Boot");
  auto* tools = boot->AddComponent<DevelopTools>();
  // Has to be set before the first step, which already draws. Place steps a frame itself, so the
  // component is added by hand here.
  tools->mHideAtStartUP = true;
  player.Step(kFrame);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"      "}));
  engine::GUI::PressButtonAt(0);
  player.Step(kFrame);
  EXPECT_FALSE(tools->mHideAtStartUP);
  // The event that handles the press returns without drawing the rest. The full overlay follows
  // one frame later, as mShowDetails starts out true.
  player.Step(kFrame);
  EXPECT_EQ(Texts().size(), 7u);
}

}  // namespace
}  // namespace KXW
