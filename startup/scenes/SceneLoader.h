#pragma once
// Loads scenes by name into the engine's scene manager: singly or additively,
// at once or as an operation that takes a few frames, and unloads them. A
// scene comes from a loaded bundle that holds it, else from the package's
// scene folder. Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/runtime/AsyncOperation.h"
#include "engine/scene/Scene.h"

namespace KXW {

class SceneLoader {
 public:
  // Frames an operation takes before it is done.
  static constexpr int kOperationFrames = 3;

  // A loaded bundle or the package holds the scene.
  static bool Has(std::string_view name);

  // Null when no scene of that name can be loaded (logged).
  static engine::Scene* Load(const std::string& name, bool additive);
  static std::shared_ptr<engine::AsyncOperation> LoadAsync(const std::string& name, bool additive);
  // False / null when no loaded scene has that name.
  static bool Unload(const std::string& name);
  static std::shared_ptr<engine::AsyncOperation> UnloadAsync(const std::string& name);

  // Lightmaps and light probes are data the renderer does not hold here;
  // counted so callers can see that the clear happened.
  static void ClearLightmaps();
  static int LightmapClears();

  static void ResetForTests();
};

}  // namespace KXW
