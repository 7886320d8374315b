/*
 * Tests how sound banks are loaded for plays, counted down by a heartbeat and released, driving
 * the manager through its facade against a simulated engine. The fixture packages the assets and
 * runs Init, so one bank is already loaded when a test body begins. Plays fill the manager's
 * tables and ticks take time off the countdowns. The checks compare snapshots from ViewForTests
 * with the calls and banks the simulator has recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/AudioTesting.h"
#include "engine/runtime/Errors.h"

namespace KXW::Wwise {
namespace {

using engine::LogType;
using Facade = KXW::SDKWwiseMgr;
using testing::AudioTest;

class BanksTest : public AudioTest {
 protected:
  BanksTest() {
    Package();
    Init();
    // Init's own bank load must leave the record here, or the exact LoadBank counts in the tests
    // would be one too high.
    sim->TakeCalls();
  }
  static bool Loaded(const std::string& bank) {
    auto v = SDKWwiseMgr::ViewForTests();
    return std::find(v.loaded.begin(), v.loaded.end(), bank) != v.loaded.end();
  }
  // A loaded bank may have no countdown: when it is in the never-release set, or when it was
  // played with the heartbeat off.
  static bool Counting(const std::string& bank) { return SDKWwiseMgr::ViewForTests().timers.contains(bank); }
};

TEST_F(BanksTest, ABankIsReleasedAtTheSecondTickAfterItsLastPlay) {
  // The first tick falls 20 seconds after Init, so with 5 gone the next 15 reach it. The tick
  // takes off a full 20000 although the play was only 15 seconds earlier: 40000 - 20000 = 20000.
  Advance(5, 0);
  Facade::PlayEvent("Play_click", {});
  EXPECT_TRUE(Loaded("UI"));
  EXPECT_DOUBLE_EQ(SDKWwiseMgr::ViewForTests().timers["UI"], 40000);
  Advance(15, 1);  // first tick
  EXPECT_TRUE(Loaded("UI"));
  EXPECT_DOUBLE_EQ(SDKWwiseMgr::ViewForTests().timers["UI"], 20000);
  Facade::PlayEvent("Play_click", {});  // a replay puts the countdown back
  EXPECT_DOUBLE_EQ(SDKWwiseMgr::ViewForTests().timers["UI"], 40000);
  // Two more ticks use up the renewed 40000: 20000 is left after the first and nothing after the
  // second, which releases the bank.
  Advance(20, 1);
  EXPECT_TRUE(Loaded("UI"));
  Advance(20, 1);
  EXPECT_FALSE(Loaded("UI"));
  EXPECT_FALSE(Counting("UI"));
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().bankCache, 0u);
  EXPECT_EQ(sim->LoadedMemoryBanks(), 1u);  // Init stays
  EXPECT_EQ(sim->Violations(), 0u);
  EXPECT_EQ(CountCalls("LoadBank memory"), 1u);
  EXPECT_EQ(CountCalls("UnloadBank id"), 1u);
}

TEST_F(BanksTest, ALongerPeriodKeepsTheCountdownSoTheEighthTickReleases) {
  // Only the period changes; the 0 leaves the countdown at 40000. Each tick now takes off 5000, so
  // 5000 is left after the seventh.
  Facade::SetFreeMemoryHeartBeatInterval(5000, 0);
  Facade::PlayEvent("Play_click", {});
  for (int tick = 1; tick <= 7; ++tick) {
    Advance(5, 1);
    EXPECT_TRUE(Loaded("UI")) << tick;
  }
  Advance(5, 1);
  EXPECT_FALSE(Loaded("UI"));
  EXPECT_DOUBLE_EQ(SDKWwiseMgr::ViewForTests().longInterval, 40000);
}

TEST_F(BanksTest, TheNeverReleaseSetTakesListsOrOneName) {
  // Play_music brings in UI and Common besides Music, so three countdowns run before two of the
  // names are exempted.
  Facade::PlayEvent("Play_music", {});
  Facade::PlayEvent("Play_click", {});
  Facade::SetDontFreeMemoryBank("UI;Music", true, ";");
  auto v = SDKWwiseMgr::ViewForTests();
  EXPECT_TRUE(v.dontFree.contains("UI") && v.dontFree.contains("Music"));
  EXPECT_FALSE(v.timers.contains("UI") || v.timers.contains("Music"));
  EXPECT_TRUE(v.timers.contains("Common"));
  // Common runs out at the second of these three ticks; the exempted banks have no countdown that
  // could run out.
  Advance(60, 3);
  EXPECT_TRUE(Loaded("UI") && Loaded("Music"));
  EXPECT_FALSE(Loaded("Common"));
  Facade::SetDontFreeMemoryBank("ui;MUSIC", false, ";");  // names are case-sensitive, the pattern is not
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().dontFree.size(), 2u);
  // A loaded bank that leaves the set starts again with a full countdown.
  Facade::SetDontFreeMemoryBank("UI;Music", false, ";");
  v = SDKWwiseMgr::ViewForTests();
  EXPECT_TRUE(v.dontFree.empty());
  EXPECT_DOUBLE_EQ(v.timers["UI"], 40000);
  EXPECT_DOUBLE_EQ(v.timers["Music"], 40000);
  Facade::SetDontFreeMemoryBank("Music", true, ";");
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().dontFree.contains("Music"));
  // Splitting at the pattern gives A and B, which join the Music already in the set.
  Facade::SetDontFreeMemoryBank("A.;B", true, ".;");  // the pattern is a regular expression
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().dontFree.size(), 1u + 2u);
}

TEST_F(BanksTest, APatternThatIsNoRegularExpressionReachesTheCaller) {
  SDKWwiseMgr::EnableLog = false;  // as in a release build
  // Both patterns leave a group open, and both occur literally in the list, so a plain text split
  // would have succeeded instead of throwing.
  for (const std::string pattern : {"a(b", "("}) {
    SCOPED_TRACE(pattern);
    EXPECT_THROW(Facade::SetDontFreeMemoryBank("UIa(bMusic(", true, pattern), engine::ArgumentError);
  }
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().dontFree.empty());
}

TEST_F(BanksTest, AMissingAssetAndARefusedLoad) {
  logged.clear();
  Facade::AKLoadBankFromBundle("Nowhere");
  EXPECT_TRUE(WasLogged(LogType::Log, "DoLoadBankFromBundle not find:Assets/Res/Audio/Android/Nowhere.bytes"));
  EXPECT_TRUE(WasLogged(LogType::Error, "AKLoadBankFromBundle:Nowhere,result:AK_PathNotFound"));
  EXPECT_FALSE(Loaded("Nowhere"));
  // The engine refuses after the bytes were read, so a cache entry exists although the bank does
  // not count as loaded. The event is still posted, on the global object because the play named
  // none.
  sim->Fail("LoadBank");
  Facade::PlayEvent("Play_click", {});
  EXPECT_TRUE(WasLogged(LogType::Error, "AKLoadBankFromBundle:UI,result:AK_Fail"));
  EXPECT_FALSE(Loaded("UI"));
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().bankCache, 1u);  // the record and its bytes stay
  EXPECT_TRUE(Called("PostEvent Play_click #" + std::to_string(Facade::GetWwiseGlobal().InstanceID())));
  // The next play must try the load again and not take the kept record for a loaded bank. Init and
  // UI are then the two banks held.
  sim->Fail("LoadBank", false);
  Facade::PlayEvent("Play_click", {});
  EXPECT_TRUE(Loaded("UI"));
  EXPECT_EQ(sim->LoadedMemoryBanks(), 2u);
}

TEST_F(BanksTest, TheHeartBeatSwitchesOffAfterInitOnly) {
  // The fixture has already run Init, so the manager is reset and the engine and hook are put back
  // to reach the state before it.
  SDKWwiseMgr::ResetForTests();
  ISoundEngine::SetCurrent(sim);
  Register();
  Facade::SetFreeMemoryHeartBeatIsOpenOrNot(false);
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().openHeartBeat);
  Facade::Init(true);
  Facade::SetFreeMemoryHeartBeatIsOpenOrNot(false);
  auto v = SDKWwiseMgr::ViewForTests();
  EXPECT_FALSE(v.openHeartBeat);
  EXPECT_FALSE(v.timerRunning);
  Facade::PlayEvent("Play_click", {});
  EXPECT_TRUE(Loaded("UI"));
  EXPECT_FALSE(Counting("UI"));
  Facade::SetFreeMemoryHeartBeatIsOpenOrNot(true);
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().timerRunning);
}

TEST_F(BanksTest, DependenciesLoadFirstOneLevelDeep) {
  Facade::PlayEvent("Play_music", {});
  const auto calls = sim->TakeCalls();
  ASSERT_GE(calls.size(), 4u);
  // The simulator derives the id of a memory bank from its bytes, and the number before the id is
  // their size: "bank UI" has 7.
  const auto id = [](const std::string& text) {
    return std::to_string(SimulatedSoundEngine::Fnv1a(text.data(), text.size()));
  };
  EXPECT_EQ(calls[0], "LoadBank memory 7 id " + id("bank UI"));
  EXPECT_EQ(calls[1], "LoadBank memory 11 id " + id("bank Common"));
  EXPECT_EQ(calls[2], "LoadBank memory 10 id " + id("bank Music"));
  EXPECT_TRUE(calls[3].starts_with("PostEvent Play_music"));
  // Common's own missing medium is stored nowhere: nothing more is loaded.
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().loaded, (std::vector<std::string>{"Common", "Music", "UI"}));
}

TEST_F(BanksTest, ClearBanksThenAPlayReadsTheBankAgain) {
  Facade::PlayEvent("Play_click", {});
  Facade::ClearBanks();
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().loaded.empty());
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().bankCache, 0u);
  EXPECT_TRUE(Counting("UI"));  // countdowns stay
  Facade::PlayEvent("Play_click", {});
  EXPECT_EQ(CountCalls("LoadBank memory"), 2u);
  EXPECT_TRUE(Loaded("UI"));
}

TEST_F(BanksTest, LoadingByNameAndTheInitBankFile) {
  Facade::AkSoundEngineLoadBank("Named");
  Facade::AkBankManagerLoadBank("Managed", true, false);
  EXPECT_TRUE(Loaded("Named") && Loaded("Managed"));
  EXPECT_TRUE(Called("LoadBank Named pool -1"));
  EXPECT_TRUE(Called("BankManagerLoadBank Managed 1 0"));
  Facade::AkSoundEngineUnloadBank("Named", 0);
  Facade::AkBankManagerUnLoadBank("Managed");
  EXPECT_TRUE(SDKWwiseMgr::ViewForTests().loaded.empty());

  const std::string file = engine::Application::PersistentDataPath() + "/Wwise/Init.bnk";
  SDKWwiseMgr::CopyInitBankToPersistentDataPath();
  EXPECT_EQ(engine::File::ReadAllText(file), "bank Init");
  EXPECT_TRUE(WasLogged(LogType::Log, "write_file::True"));
  logged.clear();
  SDKWwiseMgr::CopyInitBankToPersistentDataPath();
  EXPECT_TRUE(WasLogged(LogType::Log, "write_file::False"));
  engine::File::WriteAllText(file, "stale");
  SDKWwiseMgr::CopyInitBankToPersistentDataPath();
  EXPECT_EQ(engine::File::ReadAllText(file), "bank Init");
}

// Uses AudioTest directly, since BanksTest would already have run Init with its default package.
// Three loads may leave only one Init bank held, so each repeat has to give back the one before.
TEST_F(AudioTest, RepeatedInitsWithoutAGlobalObjectKeepOneInitBank) {
  Package(true, false);
  for (int i = 0; i < 3; ++i) Init();
  EXPECT_EQ(SDKWwiseMgr::WwiseGlobal.Get(), nullptr);
  EXPECT_EQ(CountCalls("LoadBank memory"), 3u);  // loaded again each time, as before
  EXPECT_EQ(SDKWwiseMgr::ViewForTests().uncachedBanks, 1u);
  EXPECT_EQ(sim->LoadedMemoryBanks(), 1u);
  EXPECT_EQ(sim->Violations(), 0u);
}

// Ticks on the timer thread race plays on this one; bankLock keeps the tables whole.
TEST_F(BanksTest, TicksRacingPlays) {
  SDKWwiseMgr::EnableLog = false;
  // With both intervals at 1, releases can fall among the plays. Even turns play music and odd
  // ones click, and both need UI, so a bank may be wanted again just as a tick drops it.
  Facade::SetFreeMemoryHeartBeatInterval(1, 1);
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) engine::Clock::Advance(1'000'000);
  });
  for (int i = 0; i < 2000; ++i) Facade::PlayEvent(i % 2 ? "Play_click" : "Play_music", {});
  done = true;
  clock.join();
  // The clock thread has ended and the timer must come to rest before the counts are compared, or
  // a tick could release a bank between the two reads. The extra 1 is the Init bank, which the
  // cache does not count.
  engine::Clock::AwaitIdleWaiters(1);
  EXPECT_EQ(sim->Violations(), 0u);
  EXPECT_EQ(sim->LoadedMemoryBanks(), 1u + SDKWwiseMgr::ViewForTests().bankCache);
}

}  // namespace
}  // namespace KXW::Wwise
