#pragma once
// Brings the engine up the way the runner does, and resets every
// process-wide engine state for tests.
#include <functional>
#include <optional>
#include <string>

namespace engine {

class Scene;

struct EngineOptions {
  std::string packageDir;
  std::string dataDir;
  std::string projectDir;  // empty: the package directory
  std::string version;     // empty: keep the default
  std::string firstScene;
  int logLevel = 3;
  bool manualClock = true;  // stepped frames: the engine clock moves only when advanced
  bool isEditor = false;
  std::optional<std::string> launchData;  // the launching link's data text; nothing: left as it is
};

class Engine {
 public:
  // Fills a scene that is loading with its objects; false when it cannot.
  using SceneLoader = std::function<bool(Scene& scene, const std::string& name)>;
  // Without a loader a scene loads empty.
  static void SetSceneLoader(SceneLoader loader);
  // Loads a scene by name, singly or beside the others; its objects wake when it is done.
  static Scene* LoadScene(const std::string& name, bool additive);

  // Application paths, the engine log's main thread (the calling thread) and
  // level, the "before the first scene" hooks, the first scene, then the
  // "after the first scene has loaded" hooks. Returns the first scene.
  static Scene* Start(const EngineOptions& options);

  // Every process-wide engine state back to its start (not the clock and the log).
  static void ResetForTests();
};

}  // namespace engine
