/*
 * Loads and unloads scenes through coroutines and reports progress through five events. A load
 * request first passes Refused, which turns it away while sIsLoading is set; LoadScene and
 * LoadAdditiveSceneAsync then set the flag, raise the start event and leave the rest to routines
 * that read the scene name from static fields. The routine clears the flag when the load ends or
 * fails, which lets the next request in. Init replaces the event objects, so listeners have to be
 * added after it.
 */
#include "startup/scenes/GameSceneMgr.h"

#include "boot/bundles/Assets.h"
#include "boot/resources/ResourceMgr.h"
#include "startup/scenes/SceneLoader.h"
#include "core/log/D.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Scene.h"

namespace KXW {

namespace {

void Raise(const std::shared_ptr<SceneLoadingEvent>& e, const std::string& a, const std::string& b, float p) {
  // A copy: a listener may replace the event it is called from.
  std::shared_ptr<SceneLoadingEvent> keep = e;
  // An event that has not been created, or was dropped by ResetForTests, is skipped.
  if (keep) keep->Invoke(a, b, p);
}

}  // namespace

struct GameSceneMgrRoutines {
  using M = GameSceneMgr;

  static engine::Routine SingleLoad() {
    if (M::m_TargetLevelScene.empty()) {
      M::EndFailedLoad();
      co_return;
    }
    // Progress restarts at 0 here, not when the request is made, so until then it shows the
    // previous load's value.
    M::sLoadingProgress = 0.0f;
    if (!M::m_IsAsync) {
      if (!SceneLoader::Load(M::m_TargetLevelScene, false)) {
        M::EndFailedLoad();
        co_return;
      }
      co_yield engine::NextFrame();
    } else {
      auto op = SceneLoader::LoadAsync(M::m_TargetLevelScene, false);
      if (!op) {
        M::EndFailedLoad();
        co_return;
      }
      // Polls before each test of IsDone, so an operation finished at its first poll raises no
      // loading event. One at 0.4 stores 0.4, reports it and waits a frame.
      for (op->Poll(); !op->IsDone(); op->Poll()) {
        M::sLoadingProgress = op->Progress();
        Raise(M::onSceneLoading, M::m_CurrentLevelScene, M::m_TargetLevelScene, M::sLoadingProgress);
        co_yield engine::NextFrame();
      }
      co_yield engine::NextFrame();
    }
    // Memory is reference-counted here: nothing is left to collect.
    M::sIsLoading = false;
    // The flag is already cleared and the current scene is set before the event, so a listener may
    // request the next scene without being refused, and both names it gets are the new scene.
    M::sLoadingProgress = 1.0f;
    M::m_CurrentLevelScene = M::m_TargetLevelScene;
    Raise(M::onSceneLoaded, M::m_CurrentLevelScene, M::m_TargetLevelScene, 1.0f);
  }

  // The scene's bundle through the asset layer; its handle's completion starts the engine's load.
  static engine::Routine AdditiveBundle(std::string assetPath) {
    M::sLoadingProgress = 0.0f;
    // Only the completion callback starts AdditiveLoad, so the scene load never begins before its
    // bundle has been delivered.
    auto handle = AB::Assets::LoadAsset(
        assetPath, [](const std::shared_ptr<AB::Asset>&) { CoroutineMgr::StartCoroutine(AdditiveLoad()); }, true);
    co_await handle;
  }

  static engine::Routine AdditiveLoad() {
    // A copy, because a listener of the loaded event may start another additive load, which
    // overwrites m_AdditiveScene.
    std::string name = M::m_AdditiveScene;
    auto op = SceneLoader::LoadAsync(name, true);
    if (!op) {
      M::EndFailedLoad();
      co_return;
    }
    for (op->Poll(); !op->IsDone(); op->Poll()) {
      M::sLoadingProgress = op->Progress();
      Raise(M::onSceneLoading, name, name, M::sLoadingProgress);
      co_yield engine::NextFrame();
    }
    co_yield engine::NextFrame();
    M::sIsLoading = false;
    M::sLoadingProgress = 1.0f;
    // The scene is made active before the event, so listeners already find it as the active one.
    engine::SceneManager::SetActiveScene(engine::SceneManager::GetSceneByName(name));
    Raise(M::onSceneLoaded, name, name, 1.0f);
  }

  static engine::Routine ActivateNextFrame(engine::Scene* scene) {
    co_yield engine::NextFrame();
    // Tested after the wait, since the scene may be null from the start or no longer loaded a
    // frame later.
    if (scene && scene->IsValid() && scene->IsLoaded()) engine::SceneManager::SetActiveScene(scene);
  }

  // The name is taken by value: a coroutine keeps its own copy of it, whereas a reference could
  // outlive the caller's string.
  static engine::Routine Unload(std::string name) {
    auto op = SceneLoader::UnloadAsync(name);
    // Without an operation the routine ends quietly, and neither unload event is raised.
    if (!op) co_return;
    for (op->Poll(); !op->IsDone(); op->Poll()) {
      Raise(M::onSceneUnloading, name, name, op->Progress());
      co_yield engine::NextFrame();
    }
    SceneLoader::ClearLightmaps();
    Raise(M::onSceneUnloaded, name, name, 1.0f);
  }
};

void GameSceneMgr::Init() {
  sIsLoading = false;
  onSceneStartLoading = std::make_shared<SceneLoadingEvent>();
  onSceneLoading = std::make_shared<SceneLoadingEvent>();
  onSceneLoaded = std::make_shared<SceneLoadingEvent>();
  onSceneUnloading = std::make_shared<SceneLoadingEvent>();
  onSceneUnloaded = std::make_shared<SceneLoadingEvent>();
}

// True for an empty path or one that starts with "Assets/Scene". "Assets/Scenes/City.unity" starts
// the load at once, while "Assets/Res/City.unity" has its resource loaded first.
bool GameSceneMgr::IsInBuildSetting(const std::string& assetPath) {
  return assetPath.empty() || assetPath.rfind("Assets/Scene", 0) == 0;
}

// Single and additive loads share this one flag. Callers ask before changing any state, so a
// refused request leaves the running load's names untouched.
bool GameSceneMgr::Refused(const std::string& sceneName) {
  if (!sIsLoading) return false;
  D::Warning("场景 {0} 申请加载失败，当前尚未完成 {1} 场景的加载操作.\n", sceneName, m_TargetLevelScene);
  return true;
}

// A load that cannot go on must not leave later loads refused.
void GameSceneMgr::EndFailedLoad() { sIsLoading = false; }

// True means the request was accepted, not that the scene is loaded. A later failure clears
// sIsLoading but raises no event.
bool GameSceneMgr::LoadScene(const std::string& sceneName, bool async, const std::string& assetPath) {
  if (Refused(sceneName)) return false;
  if (sceneName == m_CurrentLevelScene) {
    D::Warning("Load Scene Same scene: " + sceneName);
    // Raised at once without loading anything, so a caller waiting for the loaded event still gets
    // it.
    Raise(onSceneLoaded, m_CurrentLevelScene, m_CurrentLevelScene, 1.0f);
    return true;
  }
  // Set before the start event, so a listener that requests a scene from inside it is refused.
  sIsLoading = true;
  m_TargetLevelScene = sceneName;
  m_IsAsync = async;
  Raise(onSceneStartLoading, m_CurrentLevelScene, m_TargetLevelScene, 0.0f);
  if (IsInBuildSetting(assetPath)) {
    CoroutineMgr::StartCoroutine(GameSceneMgrRoutines::SingleLoad(), kRoutineName);
  } else {
    // Whatever the load delivers (a scene is no object): the routine finds out whether the scene is there.
    ResourceMgr::LoadResourceAsync(
        assetPath,
        [](const std::shared_ptr<engine::Object>&) {
          CoroutineMgr::StartCoroutine(GameSceneMgrRoutines::SingleLoad(), kRoutineName);
        },
        engine::AssetType::Any());
  }
  return true;
}

// The request passes through the resource load, AdditiveBundle and AdditiveLoad, with sIsLoading
// set until the last one ends. The current level scene is left as it is.
bool GameSceneMgr::LoadAdditiveSceneAsync(const std::string& sceneName, const std::string& assetPath) {
  if (Refused(sceneName)) return false;
  sIsLoading = true;
  m_AdditiveScene = sceneName;
  Raise(onSceneStartLoading, sceneName, sceneName, 0.0f);
  ResourceMgr::LoadResourceAsync(
      assetPath,
      [assetPath](const std::shared_ptr<engine::Object>&) {
        CoroutineMgr::StartCoroutine(GameSceneMgrRoutines::AdditiveBundle(assetPath), kRoutineName);
      },
      engine::AssetType::Any());
  return true;
}

// Does everything in one call, without setting sIsLoading or raising the start and progress
// events. The loaded event comes before the scene is made active, the reverse of the async path.
bool GameSceneMgr::LoadAdditiveSceneSync(const std::string& sceneName, const std::string& assetPath) {
  if (Refused(sceneName)) return false;
  m_AdditiveScene = sceneName;
  // Two references to the scene's bundle, and neither is released here.
  ResourceMgr::LoadResource(assetPath, engine::AssetType::Any());
  AB::Assets::LoadAsset(assetPath, nullptr, false);
  sLoadingProgress = 1.0f;
  engine::Scene* scene = SceneLoader::Load(sceneName, true);
  CoroutineMgr::StartCoroutine(GameSceneMgrRoutines::ActivateNextFrame(scene));
  Raise(onSceneLoaded, sceneName, sceneName, 1.0f);
  return true;
}

// Unloading does not ask Refused, so it can run beside a load.
void GameSceneMgr::UnloadAdditiveSceneAsync(const std::string& sceneName) {
  CoroutineMgr::StartCoroutine(GameSceneMgrRoutines::Unload(sceneName));
}

void GameSceneMgr::UnloadAdditiveSceneSync(const std::string& sceneName) {
  SceneLoader::Unload(sceneName);
  SceneLoader::ClearLightmaps();
  Raise(onSceneUnloaded, sceneName, sceneName, 1.0f);
}

void GameSceneMgr::AddListener() {
  // Adds a listener that does nothing to each event that exists; null events are passed over.
  for (auto* e : {&onSceneStartLoading, &onSceneLoading, &onSceneLoaded, &onSceneUnloading, &onSceneUnloaded})
    if (*e) (*e)->Add([](const std::string&, const std::string&, float) {});
}

void GameSceneMgr::RemoveListener() {}

// Has no work of its own: it runs whatever function a hot patch registered under this id. The id
// is a plain string, so it must stay the same if the class or method is renamed.
void GameSceneMgr::DestroyAll() { engine::patch::PatchRegistry::Run("KXW.GameSceneMgr.DestroyAll"); }

void GameSceneMgr::ResetForTests() {
  m_CurrentLevelScene.clear();
  m_TargetLevelScene.clear();
  m_AdditiveScene.clear();
  m_IsAsync = true;
  sIsLoading = false;
  sLoadingProgress = 0.0f;
  for (auto* e : {&onSceneStartLoading, &onSceneLoading, &onSceneLoaded, &onSceneUnloading, &onSceneUnloaded}) e->reset();
}

}  // namespace KXW
