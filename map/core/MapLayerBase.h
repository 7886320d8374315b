#pragma once
// The contract every map layer fulfils: the handle the map keeps in its layer
// list and drives. The defaults of the geometry properties describe a layer
// that is one tile covering the whole layer.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "map/core/GridType.h"

namespace engine {
class SceneObject;
}
namespace KXW::Map {
class MapLayerData;
namespace config {
class MapLayerData;
}
}  // namespace KXW::Map
class MapLayerView;

// Thresholds of the map's per-frame viewport update.
struct ViewportUpdateSetting {
  float cameraRotationThreshold = 25;
  float cameraHeightThreshold = 10;
  float viewportWidth = 100;
  float viewportHeight = 300;
};

class MapLayerBase : public std::enable_shared_from_this<MapLayerBase> {
 public:
  MapLayerBase() = default;
  virtual ~MapLayerBase() = default;
  MapLayerBase(const MapLayerBase&) = delete;
  MapLayerBase& operator=(const MapLayerBase&) = delete;

  virtual void OnDestroy() = 0;
  virtual void Load(KXW::Map::config::MapLayerData* layerData) = 0;
  virtual void Unload() = 0;
  virtual int32_t id() const = 0;
  virtual bool active() const = 0;
  virtual engine::SceneObject* sceneObject() const = 0;
  virtual bool Contains(int32_t objectID) const = 0;
  virtual int32_t GetCurrentLOD() const = 0;
  virtual KXW::Map::MapLayerData* GetLayerData() const = 0;
  virtual MapLayerView* GetLayerView() const = 0;
  virtual void RefreshObjectsInViewport() {}
  virtual bool UpdateViewport(const engine::Rect& newViewport, float newCameraZoom) = 0;
  virtual float GetTotalWidth() const { return 0; }
  virtual float GetTotalHeight() const { return 0; }
  virtual std::string name() const { return ""; }
  virtual GridType gridType() const { return GridType::Rectangle; }
  virtual int32_t horizontalTileCount() const { return 1; }
  virtual int32_t verticalTileCount() const { return 1; }
  virtual float tileWidth() const { return GetTotalWidth(); }
  virtual float tileHeight() const { return GetTotalHeight(); }
  virtual engine::Vector3 layerOffset() const { return engine::Vector3(0, 0, 0); }
};
