/*
 * Boots the game against a local content server and checks which resources it loads, which boxes
 * it shows, what it records and when the root script runs. A test packs bundles for the package
 * and the server, writes the entrance answer, creates the boot object and then pumps frames until
 * a box opens or the root script logs. Taps on the box buttons steer the boot from there. Results
 * are read from the captured logs, the server's hit counts and the stored entrance values. The
 * second fixture ends a start and begins another on the same data folder, often after damaging a
 * cached file, to show that the next start recovers. Much of the state is static, so the fixtures
 * reset it around tests and between table rows.
 */
#include "startup/logo/Logo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boot/entrance/Entrance.h"
#include "boot/identity/AnalyticsSettings.h"
#include "boot/identity/AppInfos.h"
#include "boot/resources/ResourceMgr.h"
#include "startup/logo/LogoTesting.h"
#include "core/log/D.h"
#include "core/routine/CoroutineMgr.h"
#include "core/script/LuaHost.h"
#include "devtools/DevelopTools.h"
#include "engine/assets/BundleCache.h"
#include "engine/io/File.h"
#include "engine/io/Preferences.h"
#include "engine/net/Reachability.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/LaunchIntent.h"
#include "platform/host/SDKMgr.h"
#include "platform/services/Names.h"

namespace {

using engine::NetworkReachability;
using KXW::Entrance;
using Mode = testing_fixtures::ContentServer::Mode;

// This text belongs to a failed entrance request with no usable stored data. Being offline, a
// failed download and a change list that cannot be built show kUnavailable instead, so the text
// tells which step opened the box.
constexpr const char* kFailure = "Failed to get server information, please check the network and try again";
constexpr const char* kUnavailable = "Current Network Unavailable!";

// The boot on a package of 1.0.0 against a content server of 1.0.1 that is
// also the entrance service, with a script host whose root script logs.
class LogoTest : public KXW::testing::LogoLoadingTest {
 protected:
  // Statics left by an earlier test go first, since the calls below fill the same ones again.
  LogoTest() {
    Reset();
    engine::Application::SetVersion("1.0.0");
    AppInfosSettings::SetEntranceUrl(AppInfos::EntranceType::Gold, server.Url("/entrance"));
    AppInfos::CheckInstance();
    Entrance::CheckInstance();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    // The build channel is "master": without the switch the engine log would let only errors through.
    engine::File::WriteAllText(root / "data/force_open_log.txt", "");
    // The map is searched at each load and not copied, so a script added or replaced later in a
    // test is what the next load finds. A path that is not in the map gives nullopt, meaning there
    // is no such script.
    LuaHost::SetScriptSource([this](const std::string& path) -> std::optional<std::string> {
      auto it = scripts.find(path);
      if (it == scripts.end()) return std::nullopt;
      return it->second;
    });
    LuaHost::CheckInstance();
    scripts["Assets/LuaCode/LuaRoot.lua"] = "function main() D.Log('main ran') end";
    AnalyticsSettings::SetBootEventTokens({});
  }
  // Reset runs in the destructor body, while the members still exist; the script source set in the
  // constructor reaches the scripts map through this.
  ~LogoTest() override {
    // A failing boot is read from its log.
    if (HasFailure())
      for (const auto& m : logged) std::fprintf(stderr, "  log %d: %s\n", static_cast<int>(m.type), m.message.c_str());
    Reset();
  }

  // Both the constructor and the destructor call it, because these settings and singletons are
  // static and would otherwise carry over from one test to the next.
  static void Reset() {
    Logo::ResetForTests();
    LuaHost::ResetForTests();
    CoroutineMgr::ResetForTests();
    KXW::DevelopTools::ResetForTests();
    engine::Reachability::ResetForTests();
    AppInfo::appInfo.reset();
    AppInfosSettings::ResetForTests();
    AnalyticsSettings::ResetForTests();
    KXW::SDKMgr::ResetForTests();
    KX::Names::ResetForTests();
    engine::patch::PatchRegistry::ResetForTests();
  }

  struct Packed {
    std::string name;
    size_t bytes;  // the bundle file's size
    // Another fill gives different content at the same size, so a bundle can count as changed
    // without its length changing.
    char fill = 'x';
  };
  // Packs the bundles, each with one text asset padded to its file size; the
  // resource version.
  std::string PackBundles(const std::string& version, const std::vector<Packed>& bundles, bool toPackage) {
    // Folders of an earlier call would otherwise stay, so each call starts from an empty tree and
    // the result depends on its arguments alone.
    engine::Directory::Delete(root / "assets", true);
    std::string layout = R"({"version": ")" + version + R"(", "bundles": [)";
    for (size_t i = 0; i < bundles.size(); ++i) {
      const Packed& b = bundles[i];
      const std::string folder = "F" + std::to_string(i);
      // The text is the wanted file size less the fixed overhead of 75 bytes: 300 asks for 225
      // characters. A size of 75 or less still gets one character, which makes a file of 76 bytes,
      // and the comparison keeps the unsigned subtraction from wrapping.
      Write(folder + "/data.txt", std::string(b.bytes > kOverhead ? b.bytes - kOverhead : 1, b.fill));
      // A delivery build ships nothing in the package.
      layout += std::string(i ? "," : "") + R"({"name": ")" + b.name + R"(", "assets": [")" + folder + R"("], "inPack": )" +
                (toPackage ? "true" : "false") + "}";
    }
    return Pack(layout + "]}", toPackage);
  }
  // A delivery build of one bundle of `bytes` characters and a patch that logs its version.
  std::string PackWithPatch(const std::string& version, size_t bytes) {
    // The Patch folder of an earlier version goes here too, so the patch that is packed names this
    // version only.
    engine::Directory::Delete(root / "assets", true);
    Write("F0/data.txt", std::string(bytes, 'y'));
    // A patch runs in every environment as it is made, before its root script.
    Write("Patch/kxw.patch.bytes", "D.Log('patch " + version + " applied')");
    return Pack(R"({"version": ")" + version + R"(", "bundles": [{"name": "a.ab", "assets": ["F0"], "inPack": false},
        {"name": "patch.ab", "assets": ["Patch"], "inPack": false}]})",
                false);
  }
  // The package's bundles, then the server's; the entrance answers with them.
  std::string Serve(const std::vector<Packed>& package, const std::vector<Packed>& remote, int hotfix = 2,
                    const std::string& extra = "") {
    // The order matters: each packing wipes the asset folder, and the version handed to the
    // entrance has to be the server's, which is packed second.
    PackBundles("1.0.0", package, true);
    const std::string resVersion = PackBundles("1.0.1", remote, false);
    // The tests use three hotfix values: 2 leads to the comparison with the server's bundles, 4
    // opens the store box, and 1 goes on to the root script without a download.
    Answer(resVersion, hotfix, extra);
    return resVersion;
  }
  // The string extra is placed straight after the quoted hotfix value and before the closing
  // brace, so it has to begin with a comma to keep the JSON valid. A later call overwrites the
  // file, which is how a test changes the answer while the game runs.
  void Answer(const std::string& resVersion, int hotfix, const std::string& extra = "") {
    engine::Directory::Create(root / "cdn");
    engine::File::WriteAllText(root / "cdn/entrance", R"({"gate_addr": "127.0.0.1:1", "res_version": ")" + resVersion +
                                                          R"(", "cdn_url": ")" + server.Url("/") + R"(", "hotfix": ")" +
                                                          std::to_string(hotfix) + "\"" + extra + "}");
  }

  // The loading screen and the boot object; the boot starts at the next frame.
  Logo* Boot() {
    // FreshDevice destroys the boot object but leaves the loading screen, so later rows of a table
    // find it here and use it again. A second screen is built only after the first one is gone.
    if (!LogoLoading::ins) BuildScreen();
    logo = engine::SceneObject::Create("Boot")->AddComponent<Logo>();
    return logo;
  }
  // Frames until done(): game time stands still while requests are in flight,
  // so loopback answers beat the engine-clock time-outs.
  template <class F>
  bool Until(F done, int rounds = 3000) {
    // The limit on rounds turns a boot that hangs into a failed assertion instead of an endless
    // test. The condition is evaluated once more after the loop, so it must bear being called
    // again after it has become true.
    for (int i = 0; i < rounds && !done(); ++i) Pump();
    return done();
  }
  void Pump() {
    engine::WebRequests::Update(5);
    // The count is taken after the update, so a request that finished in this round lets game time
    // move on at once.
    if (engine::WebRequests::ActiveCount() > 0) {
      player.Step(0);
    } else {
      Frame();
    }
  }
  // Used where nothing should happen: a fixed number of rounds gives an unwanted step the chance
  // to show itself.
  void Settle(int frames) {
    for (int i = 0; i < frames; ++i) Pump();
  }
  // The next case of a table: no boot object, an empty data folder, no quit request.
  void FreshDevice() {
    // The boot object goes first and a frame passes, so that its chain is not still waiting when
    // the requests, caches and files it uses are cleared. The logo pointer is stale from here
    // until the next Boot.
    engine::Object::Destroy(logo->GetSceneObject());
    Frame();
    engine::WebRequests::ResetForTests();
    AB::Bundles::ResetForTests();
    AB::Assets::ResetForTests();
    engine::Directory::Delete(root / "data", true);
    engine::Directory::Create(root / "data");
    engine::File::WriteAllText(root / "data/force_open_log.txt", "");
    engine::Preferences::ResetForTests();
    engine::Application::ResetForTests();
    // The application reset above also drops the two paths, so they are set again before the next
    // boot looks for its files. The package folder, the server and its hit counts are kept.
    engine::Application::SetPersistentDataPath(root / "data");
    engine::Application::SetPackagePath(root / "package");
    engine::Reachability::ResetForTests();
    dcapture.TakeMessages();
    dmessages.clear();
    logged.clear();
  }
  // The delivery path of the server's version of a bundle (the biggest one of that name).
  std::string ServerPath(const std::string& bundle) {
    // Older versions stay in the delivery folder under the same prefix and the size alone decides
    // between them, so the version a test means must be the larger one. Starting from -1 lets even
    // an empty file be chosen, of two equal files the first one met stays, and without a match the
    // result is an empty string.
    std::string best;
    int64_t size = -1;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(root / "cdn/android"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(bundle + "_", 0) != 0 || static_cast<int64_t>(entry.file_size()) <= size) continue;
      size = static_cast<int64_t>(entry.file_size());
      best = "/android/" + name;
    }
    return best;
  }
  bool Logged(const std::string& text) { return WasLogged(engine::LogType::Log, text); }
  int MainRuns() {
    // The returned value is dropped: the call is there to bring newly captured script output into
    // dmessages before it is counted. The count runs from the last clearing of the messages, so a
    // second boot in the same test makes it 2.
    DLogged("");
    int n = 0;
    for (const auto& m : dmessages) n += m.find("main ran") != std::string::npos;
    return n;
  }
  int EntranceRequests() { return server.Hits("/entrance"); }

  // Bytes of a one-asset bundle beyond its text: header, one index entry for "assets/fN/data.txt".
  static constexpr size_t kOverhead = 24 + 1 + 4 + 22 + 4 + 4 + 8 + 8;

  std::map<std::string, std::string> scripts;
  Logo* logo = nullptr;
};

// The zero hit count is the point: an offline start has to ask the player before it sends any
// request, and confirming while still offline opens the box again without sending one either.
TEST_F(LogoTest, OfflineAtStartAsksWithoutRequestingAndCancelQuits) {
  engine::Reachability::Set(NetworkReachability::NotReachable);
  Boot();
  Settle(3);
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 5);
  ASSERT_TRUE(BoxShown());
  EXPECT_EQ(Content(), kUnavailable);
  ClickYes();  // asks again
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(EntranceRequests(), 0);
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  ClickNo();
  EXPECT_TRUE(engine::Application::IsQuitRequested());
  EXPECT_EQ(EntranceRequests(), 0);
}

TEST_F(LogoTest, AFailedEntranceRequestFallsBackOnCachedDataYoungerThanItsExpiry) {
  struct Case {
    const char* what;
    int64_t age;  // seconds since the last success; negative: in the future
    bool continues;
  };
  // The first two ages lie one second either side of 3600, which pins the limit to about an hour.
  // The third puts the last success 60 seconds ahead of the clock, and such a time is not accepted
  // as recent.
  for (const Case& c : {Case{"3599 s ago", 3599, true}, Case{"3601 s ago", 3601, false}, Case{"in the future", -60, false}}) {
    SCOPED_TRACE(c.what);
    server.Set("/entrance", Mode::Fail);
    const int64_t now = engine::Clock::UtcEpochMs() / 1000;
    Entrance::SetEntranceInfo("entrance.local.last_success_time", std::to_string(now - c.age));
    Entrance::SetEntranceInfo("data_expires", "");
    Entrance::SetEntranceInfo("hotfix", "1");
    // The server's hit count goes on across the rows, so each row compares with the count at its
    // own start.
    const int before = EntranceRequests();
    logo = Boot();
    // Either outcome ends the wait, so a row that goes the wrong way fails on the checks below and
    // does not run into the round limit.
    ASSERT_TRUE(Until([&] { return BoxShown() || Logged("LoadRes fromServer: False, isCached: False"); }));
    EXPECT_EQ(EntranceRequests(), before + 1);
    EXPECT_EQ(Logged("InitVerRes begin"), c.continues);
    if (!c.continues) {
      EXPECT_TRUE(Logged("ShowNetworkError begin"));
      EXPECT_EQ(Content(), kFailure);
      ClickYes();  // the entrance step again, and only that
      // The hit count must be part of the condition: a box alone could be the first one, still
      // open from before the answer.
      ASSERT_TRUE(Until([&] { return EntranceRequests() == before + 2 && BoxShown(); }));
      ClickNo();
      EXPECT_TRUE(engine::Application::IsQuitRequested());
    }
    FreshDevice();
  }
}

TEST_F(LogoTest, AStoreUpdateStopsTheChainUnlessUpdatesAreSwitchedOff) {
  // The bundles are the same on both sides, so the box can only come from the hotfix value 4 and
  // not from a pending download.
  Serve({{"a.ab", 300}}, {{"a.ab", 300}}, 4);
  Boot();
  ASSERT_TRUE(Until([] { return BoxShown(); }));
  EXPECT_EQ(LogoLoading::ins->m_PopTitle->GetText(), "UPDATE");
  Settle(10);
  EXPECT_FALSE(Logged("InitVerRes begin"));
  // The store box is answered at the centre of the row, where the two-button boxes have nothing to
  // press. One tap both opens the store page and requests the quit.
  ClickCentre();
  ASSERT_EQ(engine::Application::OpenedURLs().size(), 1u);
  EXPECT_EQ(engine::Application::OpenedURLs()[0], "market://details?id=com.orvanta.rustconvoys.gplay");
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

TEST_F(LogoTest, WithUpdatesSwitchedOffTheStoreBoxGivesWayToTheLocalResources) {
  engine::LaunchIntent::SetData("kxw://start?disable_update=true");
  Serve({{"a.ab", 300}}, {{"a.ab", 300}}, 4);
  Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  EXPECT_FALSE(BoxShown());
  // A path that begins with a slash is a local folder; after a download the same log line carries
  // the server's address.
  EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: False, AssetPath: /"));
}

TEST_F(LogoTest, TheStorePageIsTheEntrancesOnlyWhenItIsAWebOrStoreAddress) {
  AppInfos::CheckInstance();
  // An https or market address is used as given. The intent and file rows show that another scheme
  // is replaced by the game's own store page and not passed on.
  for (auto [given, opened] : {std::pair{"", "market://details?id=com.orvanta.rustconvoys.gplay"},
                               std::pair{"https://store.example/kxw", "https://store.example/kxw"},
                               std::pair{"market://details?id=other", "market://details?id=other"},
                               std::pair{"intent://evil#Intent;end", "market://details?id=com.orvanta.rustconvoys.gplay"},
                               std::pair{"file:///data/x", "market://details?id=com.orvanta.rustconvoys.gplay"}}) {
    Entrance::SetEntranceInfo("download_url", given);
    EXPECT_EQ(Logo::StoreAddress(), opened) << given;
  }
}

TEST_F(LogoTest, NoChangedBytesLoadsTheCachedRoadWithoutDownloadOrVersionRecord) {
  // The server's 1.0.1 holds the package's bundles unchanged.
  Serve({{"a.ab", 300}}, {{"a.ab", 300}});
  Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  EXPECT_TRUE(Logged("all in cached"));
  EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: True"));
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), "");
  // Requests for the catalogue are allowed, since the comparison may need it. Only a request for
  // the bundle itself would be a download.
  for (const std::string& path : server.Asked()) EXPECT_EQ(path.find("/android/a.ab_"), std::string::npos) << path;
}

TEST_F(LogoTest, OnCarrierDataTheSizeIsAskedForAndWiFiDownloadsAtOnce) {
  struct Case {
    const char* what;
    NetworkReachability network;
    // On Wi-Fi no box appears, so true in that row only means that the download is expected to go
    // through.
    bool confirm;
  };
  for (const Case& c : {Case{"carrier, confirmed", NetworkReachability::ReachableViaCarrierDataNetwork, true},
                        Case{"carrier, declined", NetworkReachability::ReachableViaCarrierDataNetwork, false},
                        Case{"wifi", NetworkReachability::ReachableViaLocalAreaNetwork, true}}) {
    SCOPED_TRACE(c.what);
    const std::string resVersion = Serve({{"a.ab", 300}}, {{"a.ab", 5000000, 'y'}});
    engine::Reachability::Set(c.network);
    logo = Boot();
    const bool carrier = c.network == NetworkReachability::ReachableViaCarrierDataNetwork;
    if (carrier) {
      ASSERT_TRUE(Until([] { return BoxShown(); }));
      // 5000000 / 1048576 is 4.768, shown here rounded to 4.77, whereas the progress text cuts the
      // same size down to 4.76.
      EXPECT_EQ(Content(), "Current for the operator network, whether to consume traffic download patch?(4.77MB)");
      if (c.confirm) {
        ClickYes();
      } else {
        ClickNo();
      }
    }
    // Declining is no dead end: unlike the network box, No here leads on to the resources at hand,
    // so the root script runs in all three rows.
    ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
    EXPECT_EQ(Logged("network wifi"), !carrier);
    if (c.confirm) {
      EXPECT_TRUE(Logged("LoadRes fromServer: True, isCached: False"));
      EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), resVersion);
      EXPECT_EQ(LogoLoading::ins->m_Label->GetText(), "50%");
    } else {
      // The data folder was empty, so declining falls back on the package's own bundles, and no
      // downloaded version is recorded.
      EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: False"));
      EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), "");
    }
    FreshDevice();
  }
}

TEST_F(LogoTest, DecliningWithANewerCacheKeepsTheCachedResources) {
  // A first boot downloads 1.0.1 on Wi-Fi; the server then offers a bigger 1.0.2.
  Serve({{"a.ab", 300}}, {{"a.ab", 400, 'y'}});
  logo = Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  Answer(PackBundles("1.0.2", {{"a.ab", 5000000, 'z'}}, false), 2);
  engine::Reachability::Set(NetworkReachability::ReachableViaCarrierDataNetwork);
  // ReInit starts the chain again on the same object and the logs are not cleared, so the second
  // run of the root script brings the count to 2.
  logo->ReInit();
  ASSERT_TRUE(Until([] { return BoxShown(); }));
  ClickNo();
  ASSERT_TRUE(Until([&] { return MainRuns() == 2; }));
  // The first boot loaded from the server, so this line can only come from the second one.
  EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: True"));
  // A search from position 0 tests for a prefix. The resource version is the version number, a
  // semicolon and a hash, so this asks for any build of 1.0.1.
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version").rfind("1.0.1;", 0), 0u);
}

TEST_F(LogoTest, AnIncompleteDownloadAsksAndConfirmBeginsTheChainAgain) {
  Serve({{"a.ab", 300}, {"b.ab", 300}}, {{"a.ab", 4000000, 'y'}, {"b.ab", 1000000, 'y'}});
  // The path exists only after packing, so the failure is set after Serve. The first bundle still
  // arrives, which shows that a download that is partly done records no version and runs no
  // script.
  server.Set(ServerPath("b.ab"), Mode::Fail);  // the second bundle fails
  Boot();
  ASSERT_TRUE(Until([] { return BoxShown(); }));
  EXPECT_EQ(Content(), kUnavailable);
  EXPECT_TRUE(Logged("DownloadRes allsize: "));
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), "");
  EXPECT_EQ(MainRuns(), 0);
  ClickYes();
  ASSERT_TRUE(Until([&] { return EntranceRequests() == 2; }));
}

TEST_F(LogoTest, ATamperedBundleIsAFailedDownload) {
  Serve({{"a.ab", 300}}, {{"a.ab", 500, 'y'}});
  // The replacement is also 500 bytes, the size of the packed file, so a comparison of lengths
  // would accept it; the content has to be checked for this to fail.
  server.Override(ServerPath("a.ab"), std::vector<uint8_t>(500, 'q'));
  Boot();
  ASSERT_TRUE(Until([] { return BoxShown(); }));
  EXPECT_EQ(Content(), kUnavailable);
  EXPECT_EQ(MainRuns(), 0);
}

TEST_F(LogoTest, AChangeListThatCannotBeBuiltIsANetworkError) {
  const std::string resVersion = Serve({{"a.ab", 300}}, {{"a.ab", 500, 'y'}});
  // No catalogue from the server, and no package manifest to compare the package's with.
  server.Set("/android/AssetBundles_size_" + resVersion.substr(resVersion.find(';') + 1), Mode::Fail);
  engine::File::Delete(root / "package/AssetBundles/AssetBundles");
  Boot();
  ASSERT_TRUE(Until([] { return BoxShown(); }));
  EXPECT_EQ(Content(), kUnavailable);
  EXPECT_FALSE(Logged("all in cached"));
  EXPECT_EQ(MainRuns(), 0);
  ClickYes();  // the chain from its start
  // The catalogue still fails, so the chain ends in the same box again. Waiting for the second
  // entrance request proves that this is the new box and that the chain began at its first step.
  ASSERT_TRUE(Until([&] { return EntranceRequests() == 2 && BoxShown(); }));
  ClickNo();
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

TEST_F(LogoTest, TheWholeRoadThenAnInGameUpdateReplacesTheEnvironmentAfterTheCall) {
  PackBundles("1.0.0", {{"a.ab", 300}}, true);
  const std::string resVersion = PackWithPatch("1.0.1", 600);
  Answer(resVersion, 2);
  Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  EXPECT_TRUE(DLogged("patch 1.0.1 applied"));
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), resVersion);
  EXPECT_TRUE(Logged("LoadRes fromServer: True, isCached: False, AssetPath: " + server.Url("/")));

  // A newer version, fetched by the scripts while the game runs.
  const std::string newer = PackWithPatch("1.0.2", 700);
  Answer(newer, 2);
  // An update in the game does not ask the entrance again, so the test itself stores the new
  // version where the update reads it.
  Entrance::SetEntranceInfo("res_version", newer);
  engine::lua::LuaEnv* env = LuaHost::Env();
  // The assignment after the call runs in the old environment, which therefore has to survive
  // until the whole string has finished. The global it sets also marks that environment, so its
  // absence later shows that another one took its place.
  LuaMgr::DoString("Logo.LogoRoot:GetComponent('Logo'):InGameUpdateRes() stillHere = true");
  EXPECT_EQ(LuaHost::Env(), env) << "not replaced inside the call";
  ASSERT_TRUE(Until([&] { return MainRuns() == 2; }));
  // By its globals: the new environment may sit where the old one was freed.
  EXPECT_EQ(LuaHost::Env()->GetPath("stillHere").Type(), engine::lua::LuaType::Nil) << "a new environment";
  EXPECT_TRUE(DLogged("patch 1.0.2 applied"));
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), newer);
}

TEST_F(LogoTest, NothingToDownloadIsASuccessWithoutABarUpdate) {
  PackBundles("1.0.0", {{"a.ab", 300}}, true);
  const std::string resVersion = PackWithPatch("1.0.1", 600);
  Answer(resVersion, 2);
  Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  // The same version again: the loader reports (0, 0).
  LuaMgr::DoString("Logo.LogoRoot:GetComponent('Logo'):InGameUpdateRes()");
  bool sizeShown = false;
  ASSERT_TRUE(Until([&] {
    // The label is looked at in each round, because a size text could be shown for a few frames
    // and then be replaced. The "m/" between the two amounts marks such a text.
    sizeShown = sizeShown || LogoLoading::ins->m_Label->GetText().find("m/") != std::string::npos;
    return MainRuns() == 2;
  }));
  EXPECT_FALSE(sizeShown);
  // The log still holds the first boot, so its successful download did not write this line either;
  // it shows up in the tests where a download failed.
  EXPECT_FALSE(Logged("DownloadRes allsize"));
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), resVersion);
}

TEST_F(LogoTest, ALaunchUrlHandedToTheOverlayRestartsTheBootOfItsParent) {
  Serve({{"a.ab", 300}}, {{"a.ab", 300}}, 1);
  Boot();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  engine::SceneObject* child = engine::SceneObject::Create("Overlay");
  // The overlay restarts the boot it finds on its parent, so it has to hang under the boot object
  // before an address is handed to it.
  child->GetTransform()->SetParent(logo->GetSceneObject()->GetTransform());
  auto* tools = child->AddComponent<KXW::DevelopTools>();
  tools->SetDataFromIOSURL("");
  Settle(20);
  EXPECT_EQ(EntranceRequests(), 1);
  tools->SetDataFromIOSURL("kxw://start?env=dev");
  // Checked before another frame runs: the restart puts the bar back within the call itself.
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 5);  // the bar starts again
  ASSERT_TRUE(Until([&] { return MainRuns() == 2; }));
  EXPECT_EQ(EntranceRequests(), 2);
}

TEST_F(LogoTest, AReInitWhileABoxIsOpenLeavesItsAnswerOnlyClosingIt) {
  engine::Reachability::Set(NetworkReachability::NotReachable);
  Logo* boot = Boot();
  Settle(2);
  ASSERT_TRUE(BoxShown());
  Serve({{"a.ab", 300}}, {{"a.ab", 300}}, 1);
  engine::Reachability::Set(NetworkReachability::ReachableViaLocalAreaNetwork);
  boot->ReInit();
  ASSERT_TRUE(Until([&] { return MainRuns() == 1; }));
  EXPECT_TRUE(BoxShown()) << "open boxes stay open";
  ClickYes();  // the replaced chain's box
  EXPECT_FALSE(BoxShown());
  Settle(20);
  // The offline start sent nothing, so the single request belongs to the new chain. A replaced
  // chain that woke on the click would have made it two.
  EXPECT_EQ(EntranceRequests(), 1);
  EXPECT_EQ(MainRuns(), 1);
}

TEST_F(LogoTest, AReInitStopsTheAnalyticsSequenceAndPresetTokensSendNothing) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 20; ++i) tokens.push_back("tok" + std::to_string(100 + i));
  AnalyticsSettings::SetBootEventTokens(tokens);
  engine::Reachability::Set(NetworkReachability::NotReachable);  // the chain waits in its box
  Logo* boot = Boot();
  Frame();
  // Steps of 1/16 second add up exactly in binary, so this is eleven seconds without drift, enough
  // for the first two events and too early for the third.
  player.StepFrames(11 * 16, 1.0 / 16);
  EXPECT_TRUE(Logged("SendAdjustEvent tok100"));
  EXPECT_TRUE(Logged("SendAdjustEvent tok101"));
  EXPECT_FALSE(Logged("SendAdjustEvent tok102"));
  boot->ReInit();
  // A hundred more seconds would be ample for the third event if the old sequence were still
  // running.
  player.StepFrames(100 * 16, 1.0 / 16);
  EXPECT_FALSE(Logged("SendAdjustEvent tok102"));

  // Tokens given by the scene: none is sent.
  logged.clear();
  engine::Object::Destroy(boot->GetSceneObject());
  Frame();
  auto* preset = engine::SceneObject::Create("Boot2");
  // An inactive object does not wake its components, so the tokens can be set before the boot
  // first looks at them. Activating it afterwards starts the boot with the list already filled.
  preset->SetActive(false);
  Logo* second = preset->AddComponent<Logo>();
  second->m_AdjustEventConfig = {"mine01"};
  preset->SetActive(true);
  player.StepFrames(30 * 16, 1.0 / 16);
  EXPECT_FALSE(Logged("SendAdjustEvent"));
}

TEST_F(LogoTest, TheSwitchFileAloneDecidesWhetherTheMasterChannelFiltersTheLog) {
  engine::LaunchIntent::SetData("open_log=true");
  engine::File::Delete(root / "data/force_open_log.txt");
  logo = Boot();
  EXPECT_FALSE(D::ForceOpenLog) << "the launch parameter is overruled";
  EXPECT_EQ(engine::Log::Level(), 0);
  // The level is set to something other than 0 so that the next call can be seen to leave it
  // alone. With the switch file present the filter is not applied; without it the level went to 0
  // above.
  engine::Log::SetLevel(static_cast<int>(engine::LogType::Exception));
  engine::File::WriteAllText(root / "data/force_open_log.txt", "");
  logo->SetupXFlags();
  EXPECT_TRUE(D::ForceOpenLog);
  EXPECT_EQ(engine::Log::Level(), static_cast<int>(engine::LogType::Exception));
}

TEST_F(LogoTest, TheFinalStepStopsAtTheCeilingTheScriptsSet) {
  LogoLoading::SetDlcMaxProgress(3);
  BuildScreen();
  logo = engine::SceneObject::Create("Boot")->AddComponent<Logo>();
  logo->StartCoroutine(logo->OnDownloadOver());
  // The coroutine runs up to its first wait inside StartCoroutine, so the bar already stands at
  // the ceiling of 3, while the root script starts only in the next frame.
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 3);
  EXPECT_EQ(LogoLoading::ins->m_Label->GetText(), "5%");
  EXPECT_EQ(MainRuns(), 0);
  Frame();
  EXPECT_EQ(MainRuns(), 1);

  LogoLoading::SetDlcMaxProgress(50);
  logo->StartCoroutine(logo->OnDownloadOver());
  int frames = 0;
  while (LogoLoading::Progress < 50 && frames < 20) {
    Frame();
    ++frames;
  }
  // The bar has 47 points to go from 3 to 50, so nine frames mean more than 5 points a frame on
  // average. The limit of 20 in the loop only keeps a bar that stands still from hanging the test.
  EXPECT_LE(frames, 9);
  EXPECT_EQ(LogoLoading::ins->m_Label->GetText(), "50%");
}

TEST_F(LogoTest, ARootScriptThatFailsIsReportedToWhoeverDrivesTheFrames) {
  std::vector<std::string> failures;
  // The event is static while the handler refers to a local vector, so the handle is kept to
  // remove the handler again at the end.
  const auto watch = Logo::RootScriptFailed().Add([&failures](const std::string& what) { failures.push_back(what); });
  BuildScreen();
  logo = engine::SceneObject::Create("Boot")->AddComponent<Logo>();
  logo->StartCoroutine(logo->OnDownloadOver());
  for (int i = 0; i < 20 && MainRuns() == 0; ++i) Frame();
  EXPECT_EQ(MainRuns(), 1);
  EXPECT_TRUE(failures.empty());

  // The final step loads the root script anew each time, so the replaced text is what runs. The
  // good run before it shows that the event stays silent on success.
  scripts["Assets/LuaCode/LuaRoot.lua"] = "function main() error('no main today') end";
  logo->StartCoroutine(logo->OnDownloadOver());
  for (int i = 0; i < 20 && failures.empty(); ++i) Frame();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("no main today"), std::string::npos) << failures[0];
  Logo::RootScriptFailed().Remove(watch);
}

TEST_F(LogoTest, DownloadTextsAndTheStartGuards) {
  EXPECT_EQ(Logo::DownloadText(1572864, 10485760), "1.50m/10.00m");
  // The amounts are cut after two digits and not rounded: 5000000 bytes are 4.768 and read 4.76.
  EXPECT_EQ(Logo::DownloadText(4000000, 5000000), "3.81m/4.76m");
  EXPECT_EQ(Logo::DownloadText(0, 0), "0.00m/0.00m");
  // Far past what 100 times a count of bytes holds in 64 bits.
  EXPECT_EQ(Logo::DownloadText(int64_t{1} << 62, 1572864), "4398046511104.00m/1.50m");

  // The device library is missing: the identifier check fails, is logged, and the chain starts.
  engine::Reachability::Set(NetworkReachability::NotReachable);
  Boot();
  Settle(2);
  EXPECT_GT(CountLogged(engine::LogType::Exception), 0u);
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  EXPECT_TRUE(engine::Application::RunInBackground());
  EXPECT_EQ(engine::Application::SleepTimeout(), engine::Application::kNeverSleep);
  EXPECT_EQ(Logo::LogoRoot(), logo->GetSceneObject());
}

TEST_F(LogoTest, RefreshEntranceReportsEachOutcome) {
  auto refresh = [&] {
    // The start value of -1 lies outside the reported codes 0 to 3, so the wait can tell that no
    // answer has come yet.
    int32_t code = -1;
    Logo::RefreshEntrance([&](int32_t c) { code = c; });
    EXPECT_TRUE(Until([&] { return code >= 0; }));
    return code;
  };
  engine::Reachability::Set(NetworkReachability::NotReachable);
  EXPECT_EQ(refresh(), 2);
  engine::Reachability::Set(NetworkReachability::ReachableViaLocalAreaNetwork);
  Answer("1.0.0;00000000000000000000000000000000", 1);
  EXPECT_EQ(refresh(), 0);
  server.Set("/entrance", Mode::Fail);
  // This depends on the call before it, whose success stored the time that is now young enough.
  // Setting that time to 5 seconds after the epoch makes it long expired and turns the same
  // failure into code 3.
  EXPECT_EQ(refresh(), 1) << "the success a moment ago is still valid";
  Entrance::SetEntranceInfo("entrance.local.last_success_time", "5");
  EXPECT_EQ(refresh(), 3);
}

// Starts after a first one on the same device: the data folder, the bundle
// cache and the preferences file stay; what lived in memory goes. Each root
// script and the patch come from the bundles, as on a device.
class LogoRecoveryTest : public LogoTest {
 protected:
  // Replaces the map of scripts the base fixture installed, so which version runs depends on the
  // bundles actually loaded.
  LogoRecoveryTest() { ServeBundleScripts(); }

  static void ServeBundleScripts() {
    LuaHost::SetScriptSource([](const std::string& path) -> std::optional<std::string> {
      auto bytes = ResourceMgr::LoadLuaOnly(path);
      if (!bytes) return std::nullopt;
      return std::string(bytes->begin(), bytes->end());
    });
    LuaHost::CheckInstance();
  }

  // The package's 1.0.0 and the server's 1.0.1, each with a root script that
  // says its version; the server's also with a patch. The resource version.
  std::string ServeVersions() {
    engine::Directory::Delete(root / "assets", true);
    Write("LuaCode/LuaRoot.lua", "function main() D.Log('main of 1.0.0 ran') end");
    Pack(R"({"version": "1.0.0", "bundles": [{"name": "assets.luacode.ab", "assets": ["LuaCode"], "inPack": true}]})",
         true);
    // Wiping the folder between the two packings keeps the versions apart, so the root script's
    // message tells which bundle was loaded.
    engine::Directory::Delete(root / "assets", true);
    Write("LuaCode/LuaRoot.lua", "function main() D.Log('main of 1.0.1 ran') end");
    Write("Patch/kxw.patch.bytes", "D.Log('patch 1.0.1 applied')");
    const std::string resVersion =
        Pack(R"({"version": "1.0.1", "bundles": [{"name": "assets.luacode.ab", "assets": ["LuaCode"], "inPack": false},
        {"name": "patch.ab", "assets": ["Patch"], "inPack": false}]})",
             false);
    Answer(resVersion, 2);
    return resVersion;
  }

  // The boot until the root script of 1.0.1 ran, or a box or the script of 1.0.0 ended it.
  void BootToTheEnd() {
    Boot();
    // The wait also ends on the wrong outcomes, so the caller can check which one came. A failed
    // ASSERT here leaves only this helper, and the caller's own checks still run.
    ASSERT_TRUE(Until([&] { return BoxShown() || DLogged("main of 1.0.0 ran") || DLogged("main of 1.0.1 ran"); }));
  }
  // The process ends; the next start finds what it left on the device.
  void Restart() {
    engine::Object::Destroy(logo->GetSceneObject());
    // The screen goes as well, unlike in FreshDevice, so Boot builds a new one as a new process
    // would.
    if (LogoLoading::ins) engine::Object::Destroy(LogoLoading::ins->GetSceneObject());
    Frame();
    LogoLoading::ResetForTests();
    LuaHost::ResetForTests();
    engine::patch::PatchRegistry::ResetForTests();
    engine::WebRequests::ResetForTests();
    AB::Bundles::ResetForTests();
    AB::Assets::ResetForTests();
    // Only the values in memory are dropped. The next read goes to the file, which is how damage
    // done to it takes effect.
    engine::Preferences::ResetForTests();
    ServeBundleScripts();
    dcapture.TakeMessages();
    dmessages.clear();
    logged.clear();
  }
  // The next case of a table: a new device.
  void NewDevice() {
    FreshDevice();
    LuaHost::ResetForTests();
    engine::patch::PatchRegistry::ResetForTests();
    ServeBundleScripts();
  }
  // Gives a path only when the bundle's folder holds exactly one file. With several versions, or
  // none, the result is empty, because it would be unclear which one to damage.
  std::string CachedFile(const std::string& bundle) {
    const std::vector<std::string> files = engine::Directory::GetFiles(root / ("data/BundleCache/" + bundle));
    return files.size() == 1 ? files[0] : std::string();
  }
  std::string CatalogueFile(const std::string& resVersion) {
    return root / ("data/AssetBundles_size_" + resVersion.substr(resVersion.find(';') + 1));
  }
  // What the next start runs: the downloaded version, its patch included, and nothing of the package's.
  void ExpectTheDownloadedVersionRuns(const std::string& resVersion) {
    EXPECT_TRUE(DLogged("main of 1.0.1 ran"));
    EXPECT_FALSE(DLogged("main of 1.0.0 ran"));
    EXPECT_TRUE(DLogged("patch 1.0.1 applied"));
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), resVersion);
  }
};

TEST_F(LogoRecoveryTest, ABundleTheCacheCannotStoreIsAFailedDownloadAndTheNextStartFetchesIt) {
  const std::string resVersion = ServeVersions();
  // A file where the root script bundle's cache folder must go: its store fails, as on a full disk.
  engine::Directory::Create(root / "data/BundleCache");
  engine::File::WriteAllText(root / "data/BundleCache/assets.luacode.ab", "");
  BootToTheEnd();
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "bundle cache: "));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "Obtain Bundle error: " + server.Url(ServerPath("assets.luacode.ab"))));
  EXPECT_TRUE(Logged("DownloadRes allsize: "));
  ASSERT_TRUE(BoxShown());
  EXPECT_EQ(Content(), kUnavailable);
  EXPECT_EQ(Entrance::GetEntranceInfo("local_res_version"), "") << "nothing recorded";
  EXPECT_FALSE(DLogged("main of 1.0.1 ran"));

  // Space again: the next start downloads what was not kept.
  Restart();
  engine::File::Delete(root / "data/BundleCache/assets.luacode.ab");
  // Counted just before the start, so the check below sees only what this start fetched and not
  // the failed attempt before it.
  const int fetched = server.Hits(ServerPath("assets.luacode.ab"));
  BootToTheEnd();
  EXPECT_EQ(server.Hits(ServerPath("assets.luacode.ab")), fetched + 1);
  ExpectTheDownloadedVersionRuns(resVersion);
}

TEST_F(LogoRecoveryTest, EachDamagedCacheFileIsFoundAndTheNextStartMendsIt) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;  // the file named in the error
    bool downloadsAgain;
  };
  auto flipByte = [this](const std::string&) {
    const std::string file = CachedFile("assets.luacode.ab");
    engine::Bytes bytes = engine::File::ReadAllBytes(file);
    // One bit changes in the middle and the length stays the same, so only a check of the content
    // can find it.
    bytes[bytes.size() / 2] ^= 1;
    engine::File::WriteAllBytes(file, bytes);
    return file;
  };
  auto truncateTo = [this](size_t size) {
    return [this, size](const std::string&) {
      const std::string file = CachedFile("assets.luacode.ab");
      std::filesystem::resize_file(file, size);
      return file;
    };
  };
  auto deleteBundle = [this](const std::string&) {
    engine::File::Delete(CachedFile("assets.luacode.ab"));
    return std::string("assets.luacode.ab");
  };
  auto catalogue = [this](std::string text) {
    return [this, text](const std::string& resVersion) {
      const std::string file = CatalogueFile(resVersion);
      // An empty text stands for cutting the file to half its size; any other text replaces its
      // contents.
      if (text.empty()) {
        std::filesystem::resize_file(file, engine::File::Size(file) / 2);
      } else {
        engine::File::WriteAllText(file, text);
      }
      return file;
    };
  };
  auto hashFile = [this](const std::string&) {
    engine::File::WriteAllText(root / "data/AssetBundles_hash.txt", "garbage");
    return std::string(root / "data/AssetBundles_hash.txt");
  };
  const Case cases[] = {
      {"a byte of the root script bundle flipped", flipByte, true},
      {"the root script bundle cut short", truncateTo(40), true},
      {"the root script bundle emptied", truncateTo(0), true},
      {"the root script bundle deleted", deleteBundle, true},
      {"the cached catalogue cut short", catalogue(""), false},
      {"garbage in the cached catalogue", catalogue("garbage"), false},
      {"garbage in the catalogue hash file", hashFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string resVersion = ServeVersions();
    BootToTheEnd();
    ASSERT_TRUE(DLogged("main of 1.0.1 ran")) << "a complete first start";
    // The returned text is searched for in the error log of the next start, so the report has to
    // name the file that was damaged and not merely say that something failed.
    const std::string named = c.damage(resVersion);

    Restart();
    const int fetched = server.Hits(ServerPath("assets.luacode.ab"));
    BootToTheEnd();
    EXPECT_TRUE(WasLogged(engine::LogType::Error, named));
    // A damaged bundle costs exactly one new download. When only the catalogue or its hash file is
    // damaged the bundles are still whole, so none is fetched.
    EXPECT_EQ(server.Hits(ServerPath("assets.luacode.ab")), fetched + (c.downloadsAgain ? 1 : 0));
    ExpectTheDownloadedVersionRuns(resVersion);

    // Mended for good: the start after it takes the cached road without an error.
    Restart();
    // A third start shows that the second one wrote the repaired file back and did not just work
    // around it in memory.
    BootToTheEnd();
    EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: True"));
    // The service locator's missing cache aside.
    for (const auto& m : logged)
      if (m.type == engine::LogType::Error && m.message.find("pfName.txt") == std::string::npos) ADD_FAILURE() << m.message;
    ExpectTheDownloadedVersionRuns(resVersion);
    NewDevice();
  }
}

// A start killed after its bundles reached the cache but before the version
// record, or preferences lost: the bundles of 1.0.1 are all cached, no version
// is recorded. The next start must not load the package's catalogue with them.
TEST_F(LogoRecoveryTest, AVersionFoundWholeInTheCacheIsRecordedAndItsOwnCatalogueLoaded) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"killed before the version record",
       [] {
         engine::Preferences::DeleteKey(Entrance::ToEntranceInfoKey("local_res_version"));
         // Restart drops the values in memory, so the deletion counts only once it has reached the
         // file.
         ASSERT_TRUE(engine::Preferences::Save());
       }},
      {"preferences cut short",
       [] {
         const std::string file = engine::Preferences::FilePath();
         std::filesystem::resize_file(file, engine::File::Size(file) / 2);
       }},
      {"garbage preferences", [] { engine::File::WriteAllText(engine::Preferences::FilePath(), "xx{"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string resVersion = ServeVersions();
    BootToTheEnd();
    ASSERT_TRUE(DLogged("main of 1.0.1 ran")) << "a complete first start";
    c.damage();

    Restart();
    const int fetched = server.Hits(ServerPath("assets.luacode.ab"));
    BootToTheEnd();
    EXPECT_TRUE(Logged("all in cached"));
    EXPECT_TRUE(Logged("LoadRes fromServer: False, isCached: True, AssetPath: /"));
    EXPECT_EQ(server.Hits(ServerPath("assets.luacode.ab")), fetched) << "nothing downloaded";
    // This includes the version record, which has to be made again without a download. Where the
    // server merely matches the package, as in the test with no changed bytes, none is written.
    ExpectTheDownloadedVersionRuns(resVersion);
    NewDevice();
  }
}

}  // namespace
