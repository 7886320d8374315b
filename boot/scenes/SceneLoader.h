#pragma once
// Loads scenes by name into the engine's scene manager: singly or additively,
// at once or as an operation that takes a few frames, and unloads them. A
// scene is known once registered: from the package's build list, or by a
// bundle when that bundle loads. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/runtime/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace KXW {

class SceneLoader {
 public:
  // Builds the scene's objects into the scene being loaded.
  using Builder = std::function<void(engine::Scene*)>;
  // Frames an operation takes before it is done.
  static constexpr int kOperationFrames = 3;

  static void Register(const std::string& name, Builder build);
  static bool Has(std::string_view name);

  // Null when the scene is unknown.
  static engine::Scene* Load(const std::string& name, bool additive);
  static std::shared_ptr<engine::AsyncOperation> LoadAsync(const std::string& name, bool additive);
  // False / null when no loaded scene has that name.
  static bool Unload(const std::string& name);
  static std::shared_ptr<engine::AsyncOperation> UnloadAsync(const std::string& name);

  // Lightmaps and light probes are data the renderer does not hold here;
  // counted so callers can see that the clear happened.
  static void ClearLightmaps();
  static int LightmapClears();

  // Loads the bundle behind an asset path and reports whether it loaded; it
  // stands in for the resource manager's load. By default a bundle loads at
  // once when its scene is known.
  using BundleLoad = std::function<void(const std::string& assetPath, const std::string& scene, std::function<void(bool)> done)>;
  static void SetBundleLoad(BundleLoad load);
  static void LoadBundle(const std::string& assetPath, const std::string& scene, std::function<void(bool)> done);

  static void ResetForTests();
};

}  // namespace KXW
