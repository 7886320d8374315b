#pragma once
// The scripts' way to change scenes: one level scene loaded singly, extra
// scenes added and removed beside it, with five events. Main thread only.
#include <memory>
#include <string>

#include "engine/collections/Event.h"

namespace KXW {

// (first scene name, second scene name, progress)
class SceneLoadingEvent : public engine::Event<std::string, std::string, float> {};

class GameSceneMgr {
 public:
  static constexpr const char* kRoutineName = "GameSceneLoading";

  static void Init();
  static bool LoadScene(const std::string& sceneName, bool async, const std::string& assetPath);
  static bool LoadAdditiveSceneAsync(const std::string& sceneName, const std::string& assetPath);
  static bool LoadAdditiveSceneSync(const std::string& sceneName, const std::string& assetPath);
  static void UnloadAdditiveSceneAsync(const std::string& sceneName);
  static void UnloadAdditiveSceneSync(const std::string& sceneName);

  static bool IsLoading() { return sIsLoading; }
  static float LoadingProgress() { return sLoadingProgress; }
  static const std::string& CurrentLevelScene() { return m_CurrentLevelScene; }
  static const std::string& TargetLevelScene() { return m_TargetLevelScene; }

  static void AddListener();
  static void RemoveListener();
  // Empty in this build: it exists for a patch to give it a body.
  static void DestroyAll();

  // Build-list scenes need no bundle.
  static bool IsInBuildSetting(const std::string& assetPath);

  // Scripts may replace these.
  static inline std::shared_ptr<SceneLoadingEvent> onSceneStartLoading;
  static inline std::shared_ptr<SceneLoadingEvent> onSceneLoading;
  static inline std::shared_ptr<SceneLoadingEvent> onSceneLoaded;
  static inline std::shared_ptr<SceneLoadingEvent> onSceneUnloading;
  static inline std::shared_ptr<SceneLoadingEvent> onSceneUnloaded;

  static void ResetForTests();

 private:
  friend struct GameSceneMgrRoutines;
  static bool Refused(const std::string& sceneName);
  static void EndFailedLoad();

  static inline std::string m_CurrentLevelScene;
  static inline std::string m_TargetLevelScene;
  static inline std::string m_AdditiveScene;
  static inline bool m_IsAsync = true;
  static inline bool sIsLoading = false;
  static inline float sLoadingProgress = 0.0f;
};

}  // namespace KXW
