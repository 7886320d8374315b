#pragma once
// Unloading what bundles loaded: one asset at once, or every loaded asset
// that nothing holds any more, as an operation that routines can wait on.
#include <memory>
#include <string>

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

  // Built-in resources: objects the program carries, found by name. A later
  // entry under a name replaces the earlier one.
  static void AddBuiltIn(const std::string& name, std::shared_ptr<Object> asset);
  static void RemoveBuiltIn(const std::string& name);
  // The built-in resource of that name; null when there is none or it was destroyed.
  static Object* Load(const std::string& name);
  template <class T>
  static T* Load(const std::string& name) {
    return dynamic_cast<T*>(Load(name));
  }
  static void ResetForTests();
};

}  // namespace engine
