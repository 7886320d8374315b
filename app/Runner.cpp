#include "app/Runner.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "act/ActTrace.h"
#include "app/BuiltInResources.h"
#include "boot/bundles/Assets.h"
#include "boot/identity/AppInfos.h"
#include "startup/logo/Logo.h"
#include "startup/logo/LogoLoading.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "core/dispatch/ThreadMgr.h"
#include "core/routine/CoroutineMgr.h"
#include "core/script/LuaHost.h"
#include "engine/gui/Gui.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/platform/NativeLibrary.h"
#include "engine/io/Preferences.h"
#include "engine/prefab/Prefab.h"
#include "engine/runtime/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/threads/ThreadPool.h"
#include "engine/video/VideoPlayer.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/FrameTimes.h"
#include "engine/runtime/HostLine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/Routine.h"
#include "map/camera/facade/MapTrace.h"
#include "map/core/MapViewer.h"
#include "map/overlays/MapLayerTerritory.h"
#include "map/overlays/OverlayImageWriter.h"

namespace app {
namespace {

// The longest a stepped frame waits for the requests in flight to finish: loopback answers come
// well within it, so a run prints the same lines on a slow machine; a peer that never answers
// costs this much a frame until its engine-clock time-out.
constexpr int kSteppedNetworkWaitMs = 250;

// The runner's own lines reach the terminal whatever the game sets the engine log's filter to.
void Say(std::string_view text) { engine::HostLine(engine::LogType::Log, text); }
void SayError(std::string_view text) { engine::HostLine(engine::LogType::Error, text); }

// One line per control of the frame's GUI event.
void LogGui(int64_t frame) {
  const auto& drawn = engine::GUI::Drawn();
  Say("gui: frame " + std::to_string(frame) + ", " + std::to_string(drawn.size()) + " controls");
  for (const engine::GUIRecord& r : drawn) {
    char place[96];
    std::snprintf(place, sizeof place, " at %.0f,%.0f %.0fx%.0f", static_cast<double>(r.rect.x),
                  static_cast<double>(r.rect.y), static_cast<double>(r.rect.width), static_cast<double>(r.rect.height));
    std::string line = r.kind == engine::GUIRecord::Kind::Button ? "gui:   button \"" : "gui:   label \"";
    line += r.text;
    line += "\"";
    line += place;
    Say(line);
  }
}

// SIGINT or SIGTERM asked the run to stop; 0 while none did.
volatile std::sig_atomic_t stopSignal = 0;
void OnStopSignal(int signal) { stopSignal = signal; }

// While it lives, Ctrl-C and a plain kill end the frames after the current one, so the run still
// closes as one that reached its limit does.
class StopOnSignal {
 public:
  StopOnSignal() {
    stopSignal = 0;
    struct sigaction on {};
    on.sa_handler = &OnStopSignal;
    sigemptyset(&on.sa_mask);
    on.sa_flags = SA_RESTART;
    sigaction(SIGINT, &on, &oldInt_);
    sigaction(SIGTERM, &on, &oldTerm_);
  }
  ~StopOnSignal() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
  static int Caught() { return stopSignal; }

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};

}  // namespace

std::optional<PackageInfo> ReadPackageInfo(const std::string& packageDir, std::string& error) {
  const std::filesystem::path file = std::filesystem::path(packageDir) / "package.json";
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file.string() + " is not a JSON object";
    return std::nullopt;
  }
  PackageInfo info;
  auto scene = doc.find("firstScene");
  if (scene == doc.end() || !scene->is_string() || scene->get<std::string>().empty()) {
    error = file.string() + " names no \"firstScene\"";
    return std::nullopt;
  }
  info.firstScene = scene->get<std::string>();
  if (auto v = doc.find("version"); v != doc.end() && v->is_string()) info.version = v->get<std::string>();
  if (auto videos = doc.find("videos"); videos != doc.end() && videos->is_object()) {
    for (const auto& [url, v] : videos->items()) {
      const auto length = v.find("length"), rate = v.find("frameRate");
      if (!v.is_object() || length == v.end() || rate == v.end() || !length->is_number() || !rate->is_number() ||
          length->get<double>() < 0 || rate->get<double>() <= 0) {
        error = file.string() + ": video \"" + url + "\" needs a length of 0 or more and a frame rate above 0";
        return std::nullopt;
      }
      info.videos.push_back({url, length->get<double>(), rate->get<double>()});
    }
  }
  return info;
}

std::string ShownPath(const std::string& path, const std::string& start) {
  namespace fs = std::filesystem;
  auto normal = [](const std::string& p) {
    fs::path n = fs::absolute(p).lexically_normal();
    return n.has_filename() ? n : n.parent_path();  // no trailing separator
  };
  const fs::path whole = normal(path);
  const fs::path relative = whole.lexically_relative(normal(start));
  if (relative.empty() || *relative.begin() == "..") return whole.string();
  return relative.string();
}

// The runner's own empty first scene while it reads the package's catalogue
// for a scene started by name; no package scene can have this name.
constexpr const char* kCatalogueScene = "kxw:catalogue";

// A scene started by name runs without the boot flow, so the runner reads
// the package's catalogue that its assets load through, then loads it.
engine::Routine OpenSceneAfterCatalogue(std::string scene) {
  AB::Assets::AssetPath = "/";
  co_await AB::Assets::Initialize(false, false);
  Say("kxw: starting the scene " + scene);
  engine::Engine::LoadScene(scene, false);
}

// A map to show opens once the boot has loaded the catalogue and started the scripts.
engine::Routine OpenMapWhenBooted(std::string mapAsset, MapViewer* viewer) {
  while (!LuaHost::Env()) co_yield nullptr;
  viewer->Open(mapAsset);
}

int Run(const RunnerOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    SayError("kxw: cannot create the data folder " + options.dataDir + ": " + ec.message());
    return 1;
  }
  std::string error;
  auto package = ReadPackageInfo(options.packageDir, error);
  if (!package) {
    SayError("kxw: " + error);
    return 1;
  }
  if (!options.inputScript.empty()) {
    try {
      engine::Input::SetSource(
          std::make_shared<engine::ScriptedInput>(engine::ScriptedInput::LoadFile(options.inputScript)));
    } catch (const engine::InputScriptError& e) {
      SayError(std::string("kxw: ") + e.what());
      return 1;
    }
  }
  if (!options.deviceFile.empty()) {
    try {
      engine::Device::SetFacts(engine::Device::Load(options.deviceFile));
    } catch (const engine::DeviceFactsError& e) {
      SayError(std::string("kxw: ") + e.what());
      return 1;
    }
  }
  if (!options.mapPngDir.empty()) {
    std::filesystem::create_directories(options.mapPngDir, ec);
    if (ec || !std::filesystem::is_directory(options.mapPngDir)) {
      SayError("kxw: --map-png " + options.mapPngDir + ": not a folder" + (ec ? ": " + ec.message() : std::string()));
      return 1;
    }
  }
  RegisterBuiltInResources();
  // The native libraries are built beside the runner.
  std::error_code exeError;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", exeError);
  if (!exeError) engine::NativeLibrary::SetLibraryFolder(exe.parent_path().string());
  engine::EngineOptions engineOptions;
  engineOptions.packageDir = std::filesystem::absolute(options.packageDir).lexically_normal().string();
  engineOptions.dataDir = std::filesystem::absolute(options.dataDir).lexically_normal().string();
  engineOptions.version = package->version;
  const bool namedScene = !options.scene.empty();
  if (namedScene) {
    const std::string file = engine::prefab::SceneFile(engineOptions.packageDir, options.scene);
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
      std::string text = "kxw: the package has no scene \"";
      text += options.scene;
      text += "\"";
      SayError(text);
      return 1;
    }
  }
  engineOptions.firstScene = namedScene ? kCatalogueScene : package->firstScene;
  for (const PackageInfo::Video& v : package->videos) engine::VideoPlayer::RegisterClip(v.url, v.length, static_cast<float>(v.frameRate));
  engineOptions.logLevel = options.logLevel;
  engineOptions.manualClock = options.frameLimit >= 0 && !options.realTime;
  engineOptions.isEditor = options.editor;
  if (options.editor) engine::Application::SetPlatform(engine::RuntimePlatform::WindowsEditor);
  engine::prefab::InstallSceneLoader();
  // The engine carries on with an empty scene where one fails to load; the first one is the whole run.
  bool firstSceneFailed = false;
  engine::Engine::SetSceneLoader([&firstSceneFailed, first = engineOptions.firstScene](engine::Scene& scene,
                                                                                       const std::string& name) {
    if (name == kCatalogueScene) return true;
    const bool loaded = engine::prefab::LoadPackageScene(scene, name);
    if (!loaded && name == first) firstSceneFailed = true;
    return loaded;
  });
  if (!options.launchLink.empty()) engineOptions.launchData = options.launchLink;
  if (!options.entranceUrl.empty()) {
    for (auto type : {AppInfos::EntranceType::Gold, AppInfos::EntranceType::Beta, AppInfos::EntranceType::Dev})
      AppInfosSettings::SetEntranceUrl(type, options.entranceUrl);
  }
  if (!options.caFile.empty()) engine::WebRequests::SetCaBundle(options.caFile);
  for (const RunnerOptions::HostMapping& m : options.hostMappings)
    engine::WebRequests::MapHost(m.host, m.port, m.toHost, m.toPort);
  engine::Reachability::Set(static_cast<engine::NetworkReachability>(options.network));
  // Stepped frames take no wall time; answers from the network need some.
  if (engineOptions.manualClock) engine::WebRequests::SetFrameWait(kSteppedNetworkWaitMs);
  // The dispatcher's main thread is this one, before any socket thread can touch it.
  KXW::ThreadMgr::Init();
  RegisterRoutineComponents();
  StopOnSignal stopOnSignal;
  // Without its root script the game goes no further: the run ends there, failed.
  std::optional<std::string> rootScriptError;
  const engine::EventToken rootScriptWatch = Logo::RootScriptFailed().Add([&rootScriptError](const std::string& what) {
    rootScriptError = what.substr(0, what.find('\n'));
    engine::Application::Quit();
  });
  struct Unwatch {
    engine::EventToken token;
    ~Unwatch() { Logo::RootScriptFailed().Remove(token); }
  } unwatch{rootScriptWatch};
  // The first scene's boot object takes it from here: logging, the update and the script host.
  engine::Engine::Start(engineOptions);
  if (firstSceneFailed) {
    SayError("kxw: the first scene " + package->firstScene + " could not be loaded");
    return 1;
  }
  engine::SceneObject* runnerObject = engine::SceneObject::Create("KXWRunner");
  engine::SceneManager::DontDestroyOnLoad(runnerObject);
  MapViewer* mapViewer = runnerObject->AddComponent<MapViewer>();
  if (!options.mapAsset.empty()) mapViewer->StartCoroutine(OpenMapWhenBooted(options.mapAsset, mapViewer));
  if (namedScene) mapViewer->StartCoroutine(OpenSceneAfterCatalogue(options.scene));
  OverlayImageWriter* pictures = nullptr;
  if (!options.mapPngDir.empty()) {
    pictures = runnerObject->AddComponent<OverlayImageWriter>();
    pictures->folder = options.mapPngDir;
  }
  const std::string start = std::filesystem::current_path(ec).string();
  Say("kxw: package " + ShownPath(engineOptions.packageDir, start) + ", data " +
                    ShownPath(engineOptions.dataDir, start) + ", first scene " +
                    (namedScene ? options.scene : package->firstScene));
  // The loading screen draws nothing here: its label and the boxes it opens go to the log instead.
  std::string shownLabel, shownBox;
  const int labelHook = engine::Player::AddHook(engine::Player::Hook::Input, [&shownLabel, &shownBox] {
    if (const engine::Text* label = LogoLoading::Label.Get(); label && label->GetText() != shownLabel) {
      shownLabel = label->GetText();
      if (!shownLabel.empty()) Say("kxw: loading " + shownLabel);
    }
    const LogoLoading* screen = LogoLoading::ins.Get();
    std::string box;
    if (screen && screen->m_Popbox && screen->m_Popbox->ActiveInHierarchy()) {
      if (screen->m_PopTitle) box = screen->m_PopTitle->GetText();
      if (screen->m_PopContent) {
        if (!box.empty()) box += ": ";
        box += screen->m_PopContent->GetText();
      }
    }
    if (box == shownBox) return;
    shownBox = box;
    if (!box.empty()) Say("kxw: the loading screen asks: " + box);
  });
  // The facade's map as seen at the end of each frame: a frame's start closes the one before.
  KXW::Map::MapTrace mapTrace;
  if (options.mapTrace) KXW::Map::MapLayerTerritory::TracePasses();
  int64_t mapFrame = 0;
  int mapPictures = 0;
  auto traceMap = [&options, &mapTrace, &mapPictures](int64_t frame, bool last) {
    if (options.mapTrace) mapTrace.Trace(frame);
    if (!options.mapPngDir.empty() && (last || frame % 30 == 0))
      mapPictures += KXW::Map::MapTrace::WritePng(options.mapPngDir, frame);
  };
  const int mapHook = engine::Player::AddHook(engine::Player::Hook::Input, [&mapFrame, &traceMap] {
    if (mapFrame > 0) traceMap(mapFrame, false);
    ++mapFrame;
  });
  // The debug GUI's controls of a frame, read at the start of the next one.
  int64_t guiFrame = 0;
  auto logGui = [&options, &guiFrame] {
    if (options.guiLogEvery > 0 && guiFrame > 0 && guiFrame % options.guiLogEvery == 0) LogGui(guiFrame);
  };
  const int guiHook = engine::Player::AddHook(engine::Player::Hook::Input, [&logGui, &guiFrame] {
    logGui();
    ++guiFrame;
  });
  // What the act run time did in a frame, logged when the next one starts (and after the last).
  KXW::Act::ActTrace::Enabled = options.actTrace;
  int64_t actFrame = 0;
  auto traceActs = [](int64_t frame) {
    for (const std::string& line : KXW::Act::ActTrace::Take()) {
      std::string text = "kxw: frame ";
      text += std::to_string(frame);
      text += ": ";
      text += line;
      Say(text);
    }
  };
  const int actHook = engine::Player::AddHook(engine::Player::Hook::Input, [&actFrame, &traceActs] {
    if (actFrame > 0) traceActs(actFrame);
    ++actFrame;
  });
  const int signalHook = engine::Player::AddHook(engine::Player::Hook::Input, [] {
    if (StopOnSignal::Caught()) engine::Application::Quit();
  });
  engine::FrameTimes frameTimes;
  if (options.slowFrames > 0) frameTimes.Start();
  engine::Player player;
  long frames = player.Run(options.frameLimit, !engineOptions.manualClock, options.frameRate);
  frameTimes.Stop();
  engine::Player::RemoveHook(labelHook);
  engine::Player::RemoveHook(mapHook);
  engine::Player::RemoveHook(guiHook);
  engine::Player::RemoveHook(actHook);
  engine::Player::RemoveHook(signalHook);
  logGui();
  if (actFrame > 0) traceActs(actFrame);
  KXW::Act::ActTrace::Enabled = false;
  if (mapFrame > 0) traceMap(mapFrame, true);
  Say("kxw: " + std::to_string(frames) + " frames");
  if (options.slowFrames > 0)
    Say("kxw: slowest frames: " + engine::FrameTimes::Describe(frameTimes.Slowest(static_cast<size_t>(options.slowFrames))));
  mapViewer->Close();
  // The scripts' registrations with engine and map objects end before static destruction frees those.
  LuaHost::Close();
  if (pictures) {
    pictures->Write();
    Say("kxw: " + std::to_string(mapPictures) + " map pictures and " + std::to_string(pictures->Written()) +
        " overlay pictures in " + options.mapPngDir);
  }
  engine::Preferences::Save();
  engine::ThreadPool::Shared().WaitIdle();
  if (rootScriptError) {
    SayError("kxw: the run failed: the root script did not start: " + *rootScriptError);
    return 1;
  }
  // The status a shell gives a program the signal ended.
  if (const int signal = StopOnSignal::Caught()) return 128 + signal;
  return 0;
}

}  // namespace app
