#pragma once
// Moves a scene-object hierarchy to one render layer for a moment and puts
// every object back on its previous layer afterwards.
#include <unordered_map>

namespace engine {
class SceneObject;
}

class LayerHelper {
 public:
  // Every object of the hierarchy, the root and inactive ones included.
  static void BeginSetLayerRecursively(engine::SceneObject* obj, int layer);
  // Objects without a record go to layer 0; then every record is forgotten.
  static void RestoreLayerRecursively(engine::SceneObject* obj);

  static void ResetForTests() { mLayerCache.clear(); }

 private:
  static inline std::unordered_map<int, int> mLayerCache;  // instance id -> layer
};
