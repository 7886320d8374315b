#pragma once
// Unloading what bundles loaded: one asset at once, or every loaded asset
// that nothing holds any more, as an operation that routines can wait on.
#include <memory>

#include "engine/runtime/AsyncOperation.h"
#include "engine/scene/Object.h"

namespace engine {

// Runs at its first poll after the frame that started it, or at once when asked.
class UnloadUnusedAssetsOperation : public AsyncOperation {
 public:
  UnloadUnusedAssetsOperation();
  void Poll() override;
  // Finishes the unload now: for a caller that cannot wait for a frame.
  void CompleteNow();
  // How many assets it unloaded.
  size_t UnloadedCount() const { return unloaded_; }

 private:
  int startFrame_;
  size_t unloaded_ = 0;
};

class Resources {
 public:
  // Destroys an asset object; its bundle forgets it, so the next load of its
  // path decodes it again. Objects of a scene cannot be unloaded (logged).
  static void UnloadAsset(Object* asset);
  static std::shared_ptr<UnloadUnusedAssetsOperation> UnloadUnusedAssets();
};

}  // namespace engine
