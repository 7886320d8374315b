/*
 * Tests start-up, volumes and the sound-bank catalogue through the facade, with a simulated engine
 * that records the calls. Package lays out the assets, Register installs the hook that lets facade
 * calls through, and Init then reads the catalogue, sets up the global object and applies the
 * volumes. Several tests change WwiseABPath and run Init again to see which objects and tables
 * survive.
 */
#include "audio/SDKWwiseMgr.h"

#include <gtest/gtest.h>

#include "audio/AudioTesting.h"
#include "engine/io/Preferences.h"

namespace KXW::Wwise {
namespace {

using engine::LogType;
using Facade = KXW::SDKWwiseMgr;
using testing::AudioTest;

// Without the hook the facade drops calls silently and answers the default volume of 100.
TEST_F(AudioTest, NoCallReachesTheManagerBeforeItsHook) {
  Package();
  Facade::Init(true);
  Facade::PlayEvent("Play_click", {});
  EXPECT_TRUE(sim->Calls().empty());
  EXPECT_EQ(Facade::GetSoundVolume(), 100);
  // Only the sfx preference is stored, so after Register the sound volume is 42 while the music
  // volume keeps its default.
  engine::Preferences::SetInt("sfx_volume", 42);
  Register();
  EXPECT_EQ(Facade::GetSoundVolume(), 42);
  EXPECT_EQ(Facade::GetMusicVolume(), 100);
}

TEST_F(AudioTest, AnEqualVolumeWritesNoPreferenceButSetsTheParameter) {
  Package();
  Register();
  Facade::SetMusicVolume(80);
  EXPECT_EQ(engine::Preferences::GetInt("music_volume"), 80);
  // Removing the key makes a second write visible: if the equal value were stored again, the key
  // would be back.
  engine::Preferences::DeleteKey("music_volume");
  sim->TakeCalls();
  Facade::SetMusicVolume(80);
  EXPECT_FALSE(engine::Preferences::HasKey("music_volume"));
  EXPECT_TRUE(Called("SetRTPCValue music_volume 80"));
}

TEST_F(AudioTest, InitMakesTheGlobalObjectTheListenerAndAppliesTheVolumes) {
  Package();
  Init();
  GameObj g = Facade::GetWwiseGlobal();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Name(), "WwiseGlobalSet");
  EXPECT_NE(g->GetComponent<AkAudioListener>(), nullptr);
  EXPECT_EQ(Facade::GetMainAudioListenerObject(), g);
  EXPECT_EQ(g->GetScene()->Name(), "DontDestroyOnLoad");
  EXPECT_TRUE(Called("SetRTPCValue music_volume 100"));
  EXPECT_TRUE(Called("SetRTPCValue sfx_volume 100"));
  EXPECT_EQ(sim->LoadedMemoryBanks(), 1u);  // Init
  EXPECT_TRUE(WasLogged(LogType::Log, "WwiseGlobal != null-----000"));
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().timerRunning);

  // A second Init keeps the object, takes the listener role back and loads Init once.
  engine::SceneObject* camera = engine::SceneObject::Create("Main Camera");
  // Without this hand-over the listener check after the second Init would hold even if Init left
  // the role alone.
  Facade::SetMainAudioListenerObject(GameObj(camera));
  Facade::Init(true);
  EXPECT_EQ(Facade::GetWwiseGlobal(), g);
  EXPECT_EQ(Facade::GetMainAudioListenerObject(), g);
  EXPECT_EQ(CountCalls("LoadBank memory"), 1u);
}

TEST_F(AudioTest, AnEmptyPathAndAMissingTemplateLeaveNoGlobalObject) {
  Package(true, false);
  Register();
  SDKWwiseMgr::EnableLog = true;
  Facade::WwiseABPath = "";
  // The bad path is reported but does not stop Init, which still looks for the catalogue and the
  // prefab.
  Facade::Init(true);
  EXPECT_TRUE(WasLogged(LogType::Error, "SDKWwise-Init Error:初始化路径不合法-IsNullOrEmpty,请输入正确的路径:"));
  EXPECT_TRUE(WasLogged(LogType::Log, "SoundbanksInfo not find:SoundbanksInfo.bytes"));
  EXPECT_TRUE(WasLogged(LogType::Log, "WwiseABPath:WwiseGlobal.prefab"));
  // The path is usable now, but the package has no template, so neither a global object nor a
  // listener appears.
  Facade::WwiseABPath = "Assets/Res/Audio/";
  Facade::Init(true);
  EXPECT_FALSE(Facade::GetWwiseGlobal());
  EXPECT_FALSE(Facade::GetMainAudioListenerObject());
  Facade::AddWwiseGlobalListener();
  EXPECT_EQ(engine::SceneObject::FindFirstOfType<AkAudioListener>(), nullptr);
  EXPECT_EQ(sim->LoadedMemoryBanks(), 1u);  // the Init bank all the same
}

TEST_F(AudioTest, TheCatalogueMapsEventsBanksLanguagesAndDependencies) {
  Package();
  Init();
  auto v = SDKWwiseMgr::ViewForTests();
  // An event listed by several banks stays with the first in document order. Without a
  // MaxAttenuation the value is -1, which keeps such events apart from Play_zero with its real 0.
  EXPECT_EQ(v.events["Play_dup"].bankName, "UI");
  EXPECT_FLOAT_EQ(v.events["Play_dup"].maxAttenuation, -1.0f);
  EXPECT_FLOAT_EQ(v.events["Play_click"].maxAttenuation, -1.0f);
  EXPECT_FLOAT_EQ(v.events["Play_zero"].maxAttenuation, 0.0f);
  EXPECT_EQ(v.multilingual["French(France)/Hero_VO"], "Hero_VO");
  EXPECT_EQ(Facade::GetBankByEventName("Play_music", ","), "Music,UI,Common");
  // Common excludes a file that no other bank includes, so it has an entry with an empty list and
  // only the separator follows its name. UI has no entry at all and comes back bare.
  EXPECT_EQ(Facade::GetBankByEventName("Play_common", ","), "Common,");
  EXPECT_EQ(Facade::GetBankByEventName("Play_click", ","), "UI");
  EXPECT_EQ(Facade::GetBankByEventName("Play_none", ","), "");
  EXPECT_EQ(Facade::GetBankByEventName("", ","), "");
  std::string resolved;
  EXPECT_TRUE(SDKWwiseMgr::CheckMultilingual("Hero_VO", resolved));
  EXPECT_EQ(resolved, "English(US)/Hero_VO");
  Facade::SetCurrentLanguage("French(France)");
  EXPECT_EQ(Facade::GetBankByEventName("Play_hero", ","), "French(France)/Hero_VO");
  // No folder exists for this language, so the lookup falls back to English(US).
  Facade::SetCurrentLanguage("German");
  EXPECT_EQ(Facade::GetBankByEventName("Play_hero", ","), "English(US)/Hero_VO");
  // UI is in no language folder: the answer is false, yet the name still replaces the earlier
  // result in the output.
  EXPECT_FALSE(SDKWwiseMgr::CheckMultilingual("UI", resolved));
  EXPECT_EQ(resolved, "UI");
}

// One broken catalogue with the label that names it in the trace of a failed check.
struct BadCatalogue {
  const char* what;
  std::string xml;
};

TEST_F(AudioTest, AnUnreadableCatalogueKeepsTheOldTablesAndInitGoesOn) {
  // The outer elements stay open so that the last case can append a second bank with the same key.
  // Play_new has then been read before the error, which shows that half-built tables are thrown
  // away.
  const std::string bank = "<SoundBanksInfo><SoundBanks><SoundBank><Path>UI.bnk</Path><ShortName>UI</ShortName>"
                           "<IncludedEvents><Event Name=\"Play_new\"/></IncludedEvents></SoundBank>";
  const BadCatalogue cases[] = {
      {"not XML", "<SoundBanksInfo><SoundBanks>"},
      {"no Path", "<SoundBanksInfo><SoundBanks><SoundBank><ShortName>X</ShortName></SoundBank></SoundBanks></SoundBanksInfo>"},
      {"no ShortName", "<SoundBanksInfo><SoundBanks><SoundBank><Path>X.bnk</Path></SoundBank></SoundBanks></SoundBanksInfo>"},
      {"File without Id",
           "<SoundBanksInfo><SoundBanks><SoundBank><Path>X.bnk</Path><ShortName>X</ShortName>"
           "<IncludedMemoryFiles><File/></IncludedMemoryFiles></SoundBank></SoundBanks></SoundBanksInfo>"},
      {"bad attenuation", "<SoundBanksInfo><SoundBanks><SoundBank><Path>X.bnk</Path><ShortName>X</ShortName>"
                          "<IncludedEvents><Event Name=\"Play_new\" MaxAttenuation=\"far\"/></IncludedEvents>"
                          "</SoundBank></SoundBanks></SoundBanksInfo>"},
      {"repeated key", bank + "<SoundBank><Path>UI.bnk</Path><ShortName>UI</ShortName></SoundBank></SoundBanks></SoundBanksInfo>"},
  };
  std::vector<std::string> xml;
  for (const BadCatalogue& c : cases) xml.push_back(c.xml);
  // The good catalogue is read first to fill the tables; each broken one is then reached through
  // its own folder, from Cat0 to Cat5.
  Package(true, true, xml);
  Init();
  for (size_t i = 0; i < xml.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    logged.clear();
    sim->TakeCalls();
    Facade::WwiseABPath = "Assets/Res/Cat" + std::to_string(i) + "/";
    Facade::Init(true);
    EXPECT_TRUE(WasLogged(LogType::Error, "SoundbanksInfo unreadable:"));
    auto v = SDKWwiseMgr::ViewForTests();
    EXPECT_FALSE(v.events.contains("Play_new"));
    EXPECT_TRUE(v.events.contains("Play_music"));
    // The two entries are Music and Common, left from the good catalogue.
    EXPECT_EQ(v.dependences.size(), 2u);
    // The record was emptied before this Init, so the call proves that Init still applied the
    // volumes after the error.
    EXPECT_TRUE(Called("SetRTPCValue sfx_volume 100"));
  }
}

TEST_F(AudioTest, ASecondInitWithoutTheCatalogueKeepsTheTables) {
  Package();
  Init();
  const size_t before = SDKWwiseMgr::ViewForTests().events.size();
  EXPECT_EQ(before, 10u);
  // This folder holds no catalogue, so reading stops before any table is touched and all 10 events
  // stay.
  Facade::WwiseABPath = "Assets/Res/Other/";
  Facade::Init(true);
  EXPECT_TRUE(WasLogged(LogType::Log, "SoundbanksInfo not find:Assets/Res/Other/Android/SoundbanksInfo.bytes"));
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().events.size(), before);
}

}  // namespace
}  // namespace KXW::Wwise
