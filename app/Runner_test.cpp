/*
 * Runs app::Run in this process and judges it by its exit code, the frame count, captured stdout
 * and the engine's log lines in logged. Small packages written into a temporary folder cover
 * options, errors and signals, while RunSample boots the shipped sample against a local backend.
 * The singletons outlive a run, so RunSample resets them around it, and NextProcess resets the
 * engine between two runs of one test. What a later run still finds then comes from the data
 * folder, which is how the cache, the UDID and the quality tier are tested.
 */
#include "app/Runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "startup/logo/Logo.h"
#include "startup/logo/LogoLoading.h"
#include "core/l10n/LocalizationMgr.h"
#include "scene/helpers/GameFileUtil.h"
#include "core/script/LuaHost.h"
#include "engine/input/Input.h"
#include "engine/io/Preferences.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/LaunchIntent.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/net/WebRequest.h"
#include "engine/patch/PatchRegistry.h"
#include "map/camera/facade/MapMgr.h"
#include "net/proto/ProtoMgr.h"
#include "platform/services/Names.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/TranslationMgr.h"
#include "scene/rendering/GameQuality.h"
#include "tools/kxw-sample-backend/SampleBackend.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class RunnerTest : public engine::testing::EngineTest {
 protected:
  // The process id and the test's name keep tests that run side by side out of each other's
  // folders, and remove_all clears what an earlier process with the same id may have left. The
  // data folder is not made here: the run creates it, as the first test checks.
  RunnerTest() {
    root = fs::temp_directory_path() / ("kxw_runner_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "package");
  }
  ~RunnerTest() override {
    // A run leaves its map loaded, as the process would until it ends; the next run starts without it.
    KXW::Map::MapMgr::ResetForTests();
    fs::remove_all(root);
  }

  // The description and an empty first scene "Boot".
  void WritePackage(const std::string& text) {
    // The temporary stream closes at the end of its statement, so the text is on disk before a run
    // reads it.
    std::ofstream(root / "package" / "package.json") << text;
    fs::create_directories(root / "package" / "Scenes");
    std::ofstream(root / "package" / "Scenes" / "Boot.scene") << R"({"objects": []})";
  }
  RunnerOptions Options(long frames) {
    RunnerOptions o;
    o.packageDir = (root / "package").string();
    o.dataDir = (root / "data").string();
    o.frameLimit = frames;
    return o;
  }

  // The shipped sample's boot against its backend over the server content,
  // with what it printed. The boot takes as many frames as its answers take to
  // arrive (a stepped frame waits only so long for the network), so the frame
  // limit counts from where the boot ends: the root script started, or the
  // loading screen asking something.
  std::string RunSample(RunnerOptions options, int& code, int hotfix = 2) {
    // These are process-wide, so what an earlier run left in them would carry over. The hotfix
    // value picks what the backend offers: with the default 2 the boot goes on to the scripts,
    // with 4 it stops at the store box unless updates are disabled.
    LuaHost::ResetForTests();
    KXW::Localization::LocalizationMgr::ResetForTests();
    KXW::GameFileUtil::ResetForTests();  // the data folder is this run's
    AB::Bundles::ResetForTests();
    AB::Assets::ResetForTests();
    KXW::SDKAuth::ResetForTests();
    KXW::TranslationMgr::ResetForTests();
    sample_backend::SampleBackend backend({KXW_SAMPLE_SERVER_DIR, "", 120, hotfix});
    backend.Start();
    options.packageDir = KXW_SAMPLE_DIR;
    options.entranceUrl = backend.Url("/entrance");
    // The platform services' face, as `make run` hands it over.
    std::vector<std::string> face = {"--ca-file", backend.Face().CaFile()};
    for (const std::string& m : backend.Face().HostMappings()) face.insert(face.end(), {"--map-host", m});
    EXPECT_EQ(ParseOptions(face, options), std::nullopt);
    fs::create_directories(options.dataDir);
    std::ofstream(fs::path(options.dataDir) / "force_open_log.txt").flush();
    // The caller's limit becomes the number of frames after the boot. With Options(100) the
    // engine's own limit is 3100 and the hook quits on the 101st frame it counts, so a slow boot
    // does not eat into the frames the scripts get.
    const long afterBoot = options.frameLimit;
    options.frameLimit = afterBoot + kBootFrames;
    long settledFrames = 0;
    // Counting starts once the script host exists or the pop-up is showing, and the test for
    // settledFrames > 0 keeps it going if either goes away again. The increment sits behind the
    // &&, so frames of the boot itself are not counted.
    const int settle = engine::Player::AddHook(engine::Player::Hook::Input, [&settledFrames, afterBoot] {
      // The screen and its box may not exist yet in early frames, so both are checked before the
      // box is asked whether it shows.
      const LogoLoading* screen = LogoLoading::ins.Get();
      const bool asks = screen && screen->m_Popbox && screen->m_Popbox->ActiveInHierarchy();
      if ((LuaHost::Env() || asks || settledFrames > 0) && ++settledFrames > afterBoot) engine::Application::Quit();
    });
    ::testing::internal::CaptureStdout();
    code = app::Run(options);
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The hook holds a reference to the local counter, so it must go before this function returns;
    // a later run would otherwise write through a dangling reference.
    engine::Player::RemoveHook(settle);
    EXPECT_GT(settledFrames, 0) << "the boot did not end within " << kBootFrames << " frames";
    engine::WebRequests::ResetForTests();  // kept-open connections go before the backend
    // This run's script host, bundles and patches must not reach the next one. LogoLoading is not
    // reset here: callers read the text of its box after the return.
    LuaHost::ResetForTests();
    AB::Bundles::ResetForTests();
    Google::Protobuf::ProtoMgr::ResetForTests();
    engine::patch::PatchRegistry::ResetForTests();
    KX::Names::ResetForTests();
    return out;
  }
  // The most frames a boot may take over loopback, however slow the machine.
  static constexpr long kBootFrames = 3000;

  // A second process on the same data folder, as far as the engine goes.
  static void NextProcess() {
    // Files on disk stay as they are, which lets the next run find what the last one saved. Tests
    // that look for a log line from the new run clear logged themselves.
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
  }

  fs::path root;
};

TEST_F(RunnerTest, RunsTheFirstSceneForTheFrameLimitOnASteppedClock) {
  WritePackage(R"({"firstScene": "Boot", "version": "2.3.4"})");
  int before = 0, after = 0;
  std::string sceneAtHook;
  std::optional<std::string> linkAtHook;
  engine::StartupHook early(engine::StartupPhase::BeforeFirstScene, "early", [&] {
    ++before;
    linkAtHook = engine::LaunchIntent::Data();
  });
  engine::StartupHook late(engine::StartupPhase::AfterFirstScene, "late", [&] {
    ++after;
    sceneAtHook = engine::SceneManager::ActiveScene()->Name();
  });

  RunnerOptions options = Options(300);
  options.launchLink = "kxw://start?env=dev&open_log=true";
  EXPECT_EQ(app::Run(options), 0);
  EXPECT_EQ(engine::Time::FrameCount(), 300);
  EXPECT_NEAR(engine::Time::GameTime(), 10.0f, 1e-4f);  // 300 frames at 30 per second, no wall time
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(sceneAtHook, "Boot");
  EXPECT_EQ(linkAtHook, "kxw://start?env=dev&open_log=true");  // there for the earliest hook
  EXPECT_TRUE(fs::is_directory(root / "data"));
  EXPECT_EQ(engine::Application::PersistentDataPath(), (root / "data").string());
  EXPECT_EQ(engine::Application::PackagePath(), (root / "package").string());
  EXPECT_EQ(engine::Application::Version(), "2.3.4");
  // The hooks refer to locals that end with this test, so they are taken out before a later run
  // could call them.
  engine::StartupHooks::Unregister(early.id);
  engine::StartupHooks::Unregister(late.id);
}

// A path below the start is shown relative to it, once dots and trailing slashes are resolved:
// /work/kxw/./a/../sample becomes sample. The start itself shows as a dot and a path outside stays
// absolute. /work/kxw-other checks that whole path parts are compared, since as plain text it does
// begin with /work/kxw.
TEST(RunnerPaths, TheRunnersLinesShowPathsFromWhereItStarted) {
  struct Case {
    const char* path;
    const char* start;
    const char* shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/work/kxw/sample", "/work/kxw", "sample"},
           {"/work/kxw/sample/", "/work/kxw/", "sample"},
           {"/work/kxw/./a/../sample", "/work/kxw", "sample"},
           {"/work/kxw", "/work/kxw", "."},
           {"/root/.local/state/kxw", "/work/kxw", "/root/.local/state/kxw"},
           {"/work/kxw-other", "/work/kxw", "/work/kxw-other"},
       }) {
    EXPECT_EQ(ShownPath(c.path, c.start), c.shown) << c.path << " from " << c.start;
  }
}

// The shipped sample boots as `make run` shows it: the entrance answer of its
// backend, the server content's changed bundles downloaded, its patch applied
// and its root script (which runs the package's) started, then pumped every frame.
TEST_F(RunnerTest, TheSampleBootsFromItsBackendAndRunsTheDownloadedRootScript) {
  int code = -1;
  const std::string out = RunSample(Options(100), code);

  EXPECT_EQ(code, 0);
  for (const auto& m : logged) {
    if (m.message.find("/Names//pfName.txt") != std::string::npos) continue;  // no locator cache on a first start
    EXPECT_TRUE(m.type != engine::LogType::Exception && m.type != engine::LogType::Error) << m.message;
  }
  // A line is searched for anywhere in the output; its place does not matter here. The counters
  // end in a newline because #1 alone would also match #10. The nine languages form one string, so
  // they must follow each other with nothing in between.
  for (const char* line : {"LuaRoot: the downloaded root script of resources 1.0.1 runs the package's main",
                           "Patch: KXW.NetMsgMgr.Init replaced by the downloaded patch",
                           "LuaRoot: main", "LuaRoot: Hello kxw level 3 ids 7,9 from",
                           "LuaRoot: RenderingUpdate #1\n", "LuaRoot: FixedUpdate #1\n", "LuaRoot: LateUpdate #1\n",
                           "MediaSample: mesh Outlined quad, 4 vertices, 2 sub-meshes, line indices 0,1,1,2,2,3,3,0",
                           "MediaSample: Video/intro.mp4 reached its end at 2.00 s, playing false",
                           "QualitySample: tier ", "NavSample: route of ",
                           "CarouselSample: frame 10: angle 0.00, x -200 -100 0 100 200 -99999",
                           "ControlWidgetsSample: tab clicked: Army",
                           "ChatSample: filtered text \"first line / a *** second line\", hasDirty true",
                           "LoginSample: signed in anonymously as guest10001 (account 10001), a token of 48 characters",
                           "LoginSample: \"a & b\" in de: \"a und b\"\nLoginSample: \"a & b\" in en: \"a and b\"\n"
                           "LoginSample: \"a & b\" in es: \"a y b\"\nLoginSample: \"a & b\" in fr: \"a et b\"\n"
                           "LoginSample: \"a & b\" in it: \"a e b\"\nLoginSample: \"a & b\" in pt: \"a e b\"\n"
                           "LoginSample: \"a & b\" in ru: \"a и b\"\nLoginSample: \"a & b\" in vi: \"a và b\"\n"
                           "LoginSample: \"a & b\" in zh-CN: \"a 和 b\"\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " missing from:\n" << out;
  // Both lines were found above, which this needs: a missing second line gives npos, the largest
  // value, and the comparison would pass.
  EXPECT_LT(out.find("LuaRoot: the downloaded root script"), out.find("Patch: KXW.NetMsgMgr.Init")) << out;
  // Here fromServer True with an http path marks resources that were downloaded, against the
  // cached and package-local forms that later runs expect.
  for (const char* line : {"EntranceReq: http://127.0.0.1:", "InitVerRes begin", "DefaultCache path: ",
                           "LoadRes fromServer: True, isCached: False, AssetPath: http://127.0.0.1:"})
    EXPECT_TRUE(WasLogged(engine::LogType::Log, line)) << line;
  EXPECT_EQ(out.find("PlatformSample: ShareText answered"), std::string::npos);  // a device has no share kit

  // Again on that data folder: the cached road.
  NextProcess();
  // Without this the first run's lines would still be there to satisfy the check on the second.
  logged.clear();
  const std::string again = RunSample(Options(60), code);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "LoadRes fromServer: False, isCached: True")) << again;
  EXPECT_NE(again.find("LuaRoot: the downloaded root script"), std::string::npos) << again;
}

// In the first two runs the boot ends at a question box and the scripts do not start. RunSample
// takes the visible box as the end of the boot, so those runs stop about 30 frames later instead
// of using up the whole limit.
TEST_F(RunnerTest, TheSampleStopsAtTheNetworkBoxOfflineAndAtTheStoreBoxForAStoreUpdate) {
  int code = -1;
  RunnerOptions offline = Options(30);
  offline.network = 0;
  std::string out = RunSample(offline, code);
  EXPECT_EQ(out.find("LuaRoot: main"), std::string::npos) << out;
  ASSERT_TRUE(LogoLoading::ins);
  EXPECT_EQ(LogoLoading::ins->m_PopContent->GetText(), "Current Network Unavailable!");
  EXPECT_FALSE(WasLogged(engine::LogType::Log, "EntranceReq"));

  NextProcess();
  fs::remove_all(root / "data");
  out = RunSample(Options(30), code, 4);
  EXPECT_EQ(out.find("LuaRoot: main"), std::string::npos) << out;
  ASSERT_TRUE(LogoLoading::ins);
  EXPECT_EQ(LogoLoading::ins->m_PopTitle->GetText(), "UPDATE");

  NextProcess();
  logged.clear();
  RunnerOptions noUpdate = Options(60);
  // The backend still offers the store update, but the link turns updating off. The resources then
  // come from the package, seen by an asset path that begins with a slash and not with http, and
  // the package's own root script runs.
  noUpdate.launchLink = "kxw://start?disable_update=true";
  out = RunSample(noUpdate, code, 4);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "LoadRes fromServer: False, isCached: False, AssetPath: /"));
  EXPECT_NE(out.find("LuaRoot: main"), std::string::npos) << out;
  EXPECT_EQ(out.find("LuaRoot: the downloaded root script"), std::string::npos) << "the package's own";
}

TEST_F(RunnerTest, TheSamplesPlatformServicesAnswerOnTheMainThread) {
  int code = -1;
  const std::string out = RunSample(Options(100), code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "RegisterSDK... [SDKAnalytics]"));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "CopyRes cacert.pem Success!!!!!!!!"));
  EXPECT_NE(out.find("PlatformSample: PictureCode answered AUTH2_PICTURE_CODE"), std::string::npos) << out;
  EXPECT_NE(out.find("(main thread: true)"), std::string::npos);
  EXPECT_EQ(out.find("PlatformSample: ShareText answered"), std::string::npos);  // a device has no share kit
  // The map cut-scene: played, its trigger, then its end reported before its stop.
  size_t at = 0;
  // Each search starts where the previous line was found, so the four must come in this order.
  // After a miss the position is npos and the later searches fail as well, so the first failure
  // reported is the one to look at.
  for (const char* line : {"CutSceneSample: play intro", "CutSceneSample: trigger 3", "CutSceneSample: complete intro",
                           "CutSceneSample: stop intro"}) {
    at = out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " missing or out of order in:\n" << out;
  }
  // Night lighting from its documented starting values, and a 2D unit walking.
  EXPECT_NE(out.find("LightingSample: frame 1: _NightColor 0.5750 0.5375 0.6000 1.0000"), std::string::npos) << out;
  EXPECT_NE(out.find("LightingSample: soldier walk##64 frame 2"), std::string::npos) << out;
  EXPECT_NE(out.find("LightingSample: SHADOW_ON true, shadow map published, _ShadowIntensity 0.15"), std::string::npos)
      << out;
}

TEST_F(RunnerTest, TheSamplesUdidSurvivesRunsAndLostPreferences) {
  auto udid = [this] {
    NextProcess();
    int code = -1;
    const std::string out = RunSample(Options(60), code);
    EXPECT_EQ(code, 0);
    const std::string tag = "PlatformSample: UDID ";
    const size_t at = out.find(tag);
    EXPECT_NE(at, std::string::npos) << out;
    // Without this, npos + 21 would wrap round to 20 and the slice below would return unrelated
    // text from near the start.
    if (at == std::string::npos) return std::string();
    EXPECT_NE(out.find("PlatformSample: DeviceInfo {\"model\":"), std::string::npos) << out;
    // The id runs from the end of the 21-character tag to the end of the line: with the tag at 100
    // and the newline at 150 it starts at 121 and has 29 characters.
    return out.substr(at + tag.size(), out.find('\n', at) - at - tag.size());
  };
  const std::string first = udid();
  // An empty id from a run without the line fails here too, so two empty strings cannot pass as
  // the same UDID.
  EXPECT_NE(first.find('$'), std::string::npos) << first;
  EXPECT_EQ(udid(), first);
  // A reinstall: the preferences are gone, the file on shared storage is not.
  fs::remove(root / "data" / engine::Preferences::kFileName);
  engine::Preferences::ResetForTests();
  EXPECT_EQ(udid(), first);
}

// The device file stands for the hardware. The six-core ARM device gets tier 0, which is saved;
// the second device would default to 4, yet the saved 0 stays in force.
TEST_F(RunnerTest, TheSamplesTierIsChosenOnTheFirstRunAndKeptWhateverTheDevice) {
  auto run = [this](const std::string& device) {
    // Each run a fresh process: the tier and the preferences come from the data folder.
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::Preferences::ResetForTests();
    KXW::GameQuality::ResetForTests();
    std::ofstream(root / "device.json") << device;
    RunnerOptions options = Options(60);  // the boot first, then the scripts
    options.deviceFile = (root / "device.json").string();
    int code = -1;
    const std::string out = RunSample(options, code);
    EXPECT_EQ(code, 0);
    return out;
  };
  std::string out = run(R"({"processorCount": 6, "processorFrequency": 2400, "graphicsDeviceVendor": "ARM"})");
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "SetQuality:0"));
  EXPECT_NE(out.find("QualitySample: tier 0 (LowestQuality), this device's default 0, rendering 889x500 of 1280x720"),
            std::string::npos)
      << out;
  out = run(R"({"processorCount": 8, "processorFrequency": 2400, "graphicsDeviceVendor": "Qualcomm"})");
  EXPECT_NE(out.find("QualitySample: tier 0 (LowestQuality), this device's default 4"), std::string::npos) << out;
  KXW::GameQuality::ResetForTests();
}

// The counterpart of the device runs above, where no answer to the share may appear: with the
// editor flag it is answered. The platform reads as the Windows editor even though these tests use
// POSIX calls.
TEST_F(RunnerTest, InTheEditorTheSamplesShareIsAnsweredAtOnce) {
  RunnerOptions options = Options(60);
  options.editor = true;
  int code = -1;
  const std::string out = RunSample(options, code);

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(engine::Application::IsEditor());
  EXPECT_EQ(engine::Application::Platform(), engine::RuntimePlatform::WindowsEditor);
  EXPECT_NE(out.find("PlatformSample: ShareText answered (1, \"{}\")"), std::string::npos) << out;
}

// Names its scene through the options and goes without RunSample, so there is no backend and no
// script host. Key presses come from a prepared file, and the log lines show what they did. The
// 900 frames are 30 seconds of game time at 30 per second.
TEST_F(RunnerTest, TheOfflineMapSceneRunsWithoutScriptsOverItsKeys) {
  AB::Bundles::ResetForTests();
  AB::Assets::ResetForTests();
  RunnerOptions options = Options(900);
  options.packageDir = KXW_SAMPLE_DIR;
  options.scene = "MapOffline";
  options.inputScript = KXW_SAMPLE_DIR "/input/offline_keys.json";
  EXPECT_EQ(app::Run(options), 0);
  EXPECT_FALSE(LuaHost::Env()) << "no script host";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "kxw: starting the scene MapOffline"));
  for (const char* line : {"MapOffline: key C: curve zoom in to height 4.36", "MapOffline: key C: curve zoom out",
                           "MapOffline: zoom out finished", "MapOffline: key M: move to (200, 200)",
                           "MapOffline: key P: camera shake", "MapOffline: key V: switched to the overridden camera",
                           "MapOffline: key V: back to the map camera", "MapOffline: key B: first-time camera table",
                           "MapOffline: key B: back to the normal camera table", "MapOffline: key G: obstacles shown",
                           "MapOffline: key G: obstacles hidden", "test city created", "test city removed"})
    EXPECT_TRUE(WasLogged(engine::LogType::Log, line)) << line;
  for (const auto& m : logged)
    EXPECT_TRUE(m.type != engine::LogType::Exception && m.type != engine::LogType::Error) << m.message;
  AB::Bundles::ResetForTests();
  AB::Assets::ResetForTests();
}

TEST_F(RunnerTest, ASceneThePackageLacksStopsTheRunner) {
  WritePackage(R"({"firstScene": "Boot"})");
  // The second name leads back to a scene file that does exist, so it shows that the option takes
  // a scene's name and not a path.
  for (const char* name : {"Nowhere", "../Scenes/Boot", "."}) {
    RunnerOptions options = Options(10);
    options.scene = name;
    EXPECT_EQ(app::Run(options), 1) << name;
    std::string text = "kxw: the package has no scene \"";
    text += name;
    EXPECT_TRUE(WasLogged(engine::LogType::Error, text)) << name;
  }
}

TEST_F(RunnerTest, AFirstSceneThatDoesNotLoadStopsTheRunnerBeforeItsFrames) {
  WritePackage(R"({"firstScene": "NoSuch"})");
  EXPECT_EQ(app::Run(Options(10)), 1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "kxw: the first scene NoSuch could not be loaded"));
  EXPECT_EQ(engine::Time::FrameCount(), 0);

  NextProcess();
  WritePackage(R"({"firstScene": "Boot"})");
  // Overwrites the good scene WritePackage has just made, so it has to come after it. The file now
  // exists but cannot be parsed, another way for a first scene to fail.
  std::ofstream(root / "package" / "Scenes" / "Boot.scene") << "{not a scene";
  EXPECT_EQ(app::Run(Options(10)), 1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "kxw: the first scene Boot could not be loaded"));
  EXPECT_EQ(engine::Time::FrameCount(), 0);
}

TEST_F(RunnerTest, APictureFolderThatIsAFileStopsTheRunnerBeforeItsFrames) {
  WritePackage(R"({"firstScene": "Boot"})");
  // A file in the folder's place: the path exists but cannot take pictures. The run must refuse it
  // before its first frame and not at the first picture.
  std::ofstream(root / "taken") << "a file";
  RunnerOptions options = Options(60);
  options.mapPngDir = (root / "taken").string();
  EXPECT_EQ(app::Run(options), 1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "kxw: --map-png " + options.mapPngDir + ": not a folder"));
  EXPECT_EQ(engine::Time::FrameCount(), 0);
}

// The scripts never start, so the run would go on showing nothing: it ends there, failed.
TEST_F(RunnerTest, ARootScriptThatFailsEndsTheRunWithALineAndAFailure) {
  WritePackage(R"({"firstScene": "Boot"})");
  // Fails the script start in frame 5 of 300 by raising the event by hand. The message has two
  // lines, of which the run's report keeps the first.
  const int fail = engine::Player::AddHook(engine::Player::Hook::Input, [] {
    if (engine::Time::FrameCount() == 5) Logo::RootScriptFailed().Invoke("LuaRoot:1: module 'LuaRoot.lua' not found:\n\tmore");
  });
  const int code = app::Run(Options(300));
  engine::Player::RemoveHook(fail);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(engine::Time::FrameCount(), 5) << "the frame it failed in was the last";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "kxw: 5 frames"));
  const std::string last = "kxw: the run failed: the root script did not start: LuaRoot:1: module 'LuaRoot.lua' not found:";
  EXPECT_TRUE(WasLogged(engine::LogType::Error, last));
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().message, last) << "the run's last line";
}

TEST_F(RunnerTest, AnInterruptedRunClosesAsAtItsLimitWithTheSignalsStatus) {
  WritePackage(R"({"firstScene": "Boot"})");
  // The exit status is 128 plus the signal's number: 130 for SIGINT (2) and 143 for SIGTERM (15).
  // The run must close in an orderly way, with its frame count logged, and not be killed.
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    NextProcess();
    logged.clear();
    const int stop = engine::Player::AddHook(engine::Player::Hook::Input, [signal] {
      // raise returns after the handler has run, so the signal arrives in the middle of frame 7,
      // and that frame is the last one counted.
      if (engine::Time::FrameCount() == 7) std::raise(signal);
    });
    const int code = app::Run(Options(1000));
    engine::Player::RemoveHook(stop);
    EXPECT_EQ(code, 128 + signal);
    EXPECT_EQ(engine::Time::FrameCount(), 7);
    EXPECT_TRUE(WasLogged(engine::LogType::Log, "kxw: 7 frames"));
  }
  // The handlers last as long as the run.
  struct sigaction now {};
  // With a null new action the call changes nothing and just reports the handler now in place.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(RunnerTest, BadPackageDescriptionsFailWithAClearError) {
  struct Case {
    const char* text;  // null: no file
    const char* error;
  } cases[] = {
      {nullptr, "cannot read"},
      {"{not json", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {R"({"version": "1"})", "names no \"firstScene\""},
      {R"({"firstScene": ""})", "names no \"firstScene\""},
      {R"({"firstScene": 3})", "names no \"firstScene\""},
      {R"({"firstScene": "Boot", "videos": {"a.mp4": {"length": 2}}})", "video \"a.mp4\" needs"},
      {R"({"firstScene": "Boot", "videos": {"a.mp4": {"length": 2, "frameRate": 0}}})", "video \"a.mp4\" needs"},
  };
  // Each text is checked twice: ReadPackageInfo must return nothing and explain why, and a whole
  // run must log the reason and exit with 1. Of the two video cases, one leaves the frame rate out
  // and the other gives it as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    fs::remove(root / "package" / "package.json");
    if (c.text) WritePackage(c.text);
    std::string error;
    EXPECT_FALSE(ReadPackageInfo((root / "package").string(), error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(app::Run(Options(1)), 1);
    EXPECT_TRUE(WasLogged(engine::LogType::Error, c.error));
  }
}

TEST_F(RunnerTest, AnInputScriptFeedsItsFramesAndABadOneStopsTheRunner) {
  WritePackage(R"({"firstScene": "Boot"})");
  std::ofstream(root / "taps.json") << R"([{"frame": 2, "type": "mouseDown", "x": 7, "y": 8}])";
  bool pressedInFrame2 = false;
  engine::Player::AddHook(engine::Player::Hook::Input, [&] {
    if (engine::Time::FrameCount() == 2) pressedInFrame2 = engine::Input::GetMouseButtonDown(0);
  });
  RunnerOptions options = Options(3);
  options.inputScript = (root / "taps.json").string();
  EXPECT_EQ(app::Run(options), 0);
  EXPECT_TRUE(pressedInFrame2);

  // Events are numbered from 0, so the unknown type in the second entry is reported as event 1.
  // The first entry has no position and is not complained about.
  std::ofstream(root / "bad.json") << R"([{"frame": 2, "type": "mouseDown"}, {"frame": 3, "type": "fly"}])";
  options.inputScript = (root / "bad.json").string();
  EXPECT_EQ(app::Run(options), 1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "event 1 (frame 3): has the unknown type \"fly\""));
}

TEST_F(RunnerTest, ADeviceFileSetsTheFactsAndABadOneStopsTheRunner) {
  WritePackage(R"({"firstScene": "Boot"})");
  std::ofstream(root / "phone.json") << R"({"processorCount": 6, "deviceModel": "KX Phone 6"})";
  RunnerOptions options = Options(1);
  options.deviceFile = (root / "phone.json").string();
  EXPECT_EQ(app::Run(options), 0);
  EXPECT_EQ(engine::Device::Facts().processorCount, 6);
  EXPECT_EQ(engine::Device::Facts().deviceModel, "KX Phone 6");

  std::ofstream(root / "bad.json") << R"({"processorCount": "six"})";
  options.deviceFile = (root / "bad.json").string();
  EXPECT_EQ(app::Run(options), 1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "bad.json: device facts: \"processorCount\" must be a whole number"));
}

}  // namespace
}  // namespace app
