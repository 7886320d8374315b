#pragma once
// Components that the map assets carry but that have no effect of their own.
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

class ModelLayer;

class PreviewCulling : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "PreviewCulling";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PreviewCulling>(); }
};

namespace KXW::Map {

// Only stores the zoom and layer id it is given.
class MapZoom : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Map.MapZoom";
  float CurrentZoom = 0.0f;
  int layerID = 0;

  virtual void SetZoom(float zoom) { CurrentZoom = zoom; }
  void SetMapLayerID(int id) { layerID = id; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapZoom>(); }
};

class MapCircleBorderCreator : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Map.MapCircleBorderCreator";
  // Empty.
  void Create(const std::vector<std::string>& sliceAssetPaths, const engine::Vector3& position, ModelLayer* layer) {
    (void)sliceAssetPaths;
    (void)position;
    (void)layer;
  }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapCircleBorderCreator>(); }
};

}  // namespace KXW::Map
