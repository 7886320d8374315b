#pragma once
// The game's own map layers: one per node under the map root's "MapLayer"
// node, made from the facade's layer table. Each owns at most one inner layer
// and folds the facade's look-at and zoom changes into one viewport update per
// frame through its dirty flag.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"

class BlendTerrainLayer;
class GridModelLayer;
class IMapObjectData;
class LODLayer;
class ModelLayer;
namespace engine {
class SceneObject;
}
namespace KXW::Map::config {
class MapLayerData;
}

namespace KXW::Map {

class MapLayer {
 public:
  // Finds the node of that name under the "MapLayer" node; `kind` names the layer in the assertion.
  // With logName, "LayerName:" and the name are logged first, before the assertion.
  MapLayer(std::string name, engine::SceneObject* layerRoot, const char* kind, bool logName = false);
  virtual ~MapLayer() = default;
  MapLayer(const MapLayer&) = delete;
  MapLayer& operator=(const MapLayer&) = delete;

  const std::string& LayerName() const { return mLayerName; }
  void SetLayerName(std::string name) { mLayerName = std::move(name); }
  virtual bool LayerEnable() const;
  virtual void SetLayerEnable(bool enable);
  virtual bool DirtyFlag() const { return mDirty; }
  virtual void SetDirtyFlag(bool dirty) { mDirty = dirty; }

  // A null config is a layer without data, not a failure.
  virtual bool Load(config::MapLayerData* config) = 0;
  virtual void Unload() = 0;
  virtual void SetLookAtPosition(const engine::Vector3& pos) = 0;
  virtual void SetZoom(float zoom) = 0;
  virtual int32_t GetCurrentLOD() = 0;
  virtual void Update() {}

  engine::SceneObject* layerNode() const { return mLayerNode.Get(); }
  virtual const char* className() const = 0;

 protected:
  std::string mLayerName;
  engine::Ref<engine::SceneObject> mLayerNode;
  bool mDirty = false;
};

// A layer without an inner layer: look-at and zoom only mark it, its update only clears the mark.
class MapLayerWithoutImpl : public MapLayer {
 public:
  using MapLayer::MapLayer;
  bool Load(config::MapLayerData*) override { return true; }
  void Unload() override {}
  void SetLookAtPosition(const engine::Vector3&) override { mDirty = true; }
  void SetZoom(float) override { mDirty = true; }
  int32_t GetCurrentLOD() override { return 0; }
  void Update() override { mDirty = false; }
};

class MapLayerGround : public MapLayer {
 public:
  MapLayerGround(std::string name, engine::SceneObject* layerRoot) : MapLayer(std::move(name), layerRoot, "Ground") {}
  // Builds the blend terrain from the config layer; a null config leaves the layer empty.
  bool Load(config::MapLayerData* config) override;
  void Unload() override;
  void SetLookAtPosition(const engine::Vector3&) override { mDirty = true; }
  void SetZoom(float) override { mDirty = true; }
  // The blend terrain's LOD; 0 without one.
  int32_t GetCurrentLOD() override;
  void Update() override;
  const char* className() const override { return "MapLayerGround"; }
  BlendTerrainLayer* layerImpl() const { return mLayerImpl.get(); }

 private:
  std::shared_ptr<BlendTerrainLayer> mLayerImpl;
};

class MapLayerFront : public MapLayer {
 public:
  MapLayerFront(std::string name, engine::SceneObject* layerRoot) : MapLayer(std::move(name), layerRoot, "Front") {}
  // Builds the grid layer from the config layer; a null config leaves the layer empty.
  bool Load(config::MapLayerData* config) override;
  void Unload() override;
  void SetLookAtPosition(const engine::Vector3&) override { mDirty = true; }
  void SetZoom(float) override { mDirty = true; }
  // The grid layer's LOD; 0 without one.
  int32_t GetCurrentLOD() override;
  // The viewport to the grid, then a keep-scale update when the zoom really changed.
  void Update() override;
  const char* className() const override { return "MapLayerFront"; }

  // Without a grid layer these do nothing and answer their nothing values.
  void OnShowNPC(int64_t npcId, const engine::Vector3& center, float radius);
  void OnHideNPC(int64_t npcId);
  void ShowObstacle(bool show);
  int32_t GetModelTemplateID(float x, float z) const;
  bool disableLODFlicker() const;
  void SetDisableLODFlicker(bool disable);
  GridModelLayer* layerImpl() const { return mLayerImpl.get(); }
  float currentZoom() const { return mCurrentZoom; }

 private:
  std::shared_ptr<GridModelLayer> mLayerImpl;
  float mCurrentZoom = 0;
};

class MapLayerCity : public MapLayer {
 public:
  // The zoom from which the city layer is hidden.
  static constexpr float ZOOM_DETAL_HIDE = 5;
  static constexpr const char* mWarning = "[MapLayerCity]";

  MapLayerCity(std::string name, engine::SceneObject* layerRoot) : MapLayer(std::move(name), layerRoot, "City") {}
  bool Load(config::MapLayerData* config) override;
  void Unload() override { ClearObjects(); }
  void SetLookAtPosition(const engine::Vector3& pos) override;
  void SetZoom(float) override { mDirty = true; }
  int32_t GetCurrentLOD() override;
  void Update() override;
  const char* className() const override { return "MapLayerCity"; }

  void ClearObjects();
  void UpdateObject(const engine::Vector3& /*lookAt*/) {}
  float currentZoom() const { return mCurrentZoom; }

 private:
  engine::Vector3 mCurrentPosition{0, 0, 0};
  float mCurrentZoom = 1;
  std::map<std::pair<int32_t, int32_t>, engine::Ref<engine::SceneObject>> mCityObMap;
};

// Entity and free-object layers: a model layer whose objects the game adds and removes.
class MapLayerModelBase : public MapLayer {
 public:
  using MapLayer::MapLayer;
  void Unload() override;
  void SetLookAtPosition(const engine::Vector3&) override { mDirty = true; }
  void SetZoom(float) override { mDirty = true; }
  void Update() override;

  // Replaces any object with the same entity id.
  void AddEntity(const std::shared_ptr<IMapObjectData>& data);
  void AddEntities(const std::vector<std::shared_ptr<IMapObjectData>>& data);
  void RemoveEntity(int32_t id);
  void RemoveAllEntities();
  void ShowEntity(int32_t id);
  void HideEntity(int32_t id);
  ModelLayer* layerImpl() const { return mLayerImpl.get(); }

 protected:
  std::shared_ptr<ModelLayer> mLayerImpl;
};

class MapLayerEntity : public MapLayerModelBase {
 public:
  MapLayerEntity(std::string name, engine::SceneObject* layerRoot)
      : MapLayerModelBase(std::move(name), layerRoot, "Entity") {}
  // Ignores the config: the layer covers the whole map and starts empty.
  bool Load(config::MapLayerData* config) override;
  int32_t GetCurrentLOD() override;
  const char* className() const override { return "MapLayerEntity"; }

 private:
  std::unique_ptr<config::MapLayerData> mRecord;
};

class MapLayerFreeObject : public MapLayerModelBase {
 public:
  MapLayerFreeObject(std::string name, engine::SceneObject* layerRoot)
      : MapLayerModelBase(std::move(name), layerRoot, "FreeObject") {}
  bool Load(config::MapLayerData* config) override;
  // -1 without a model layer.
  int32_t GetCurrentLOD() override;
  const char* className() const override { return "MapLayerFreeObject"; }
};

class MapLayerLOD : public MapLayer {
 public:
  MapLayerLOD(std::string name, engine::SceneObject* layerRoot) : MapLayer(std::move(name), layerRoot, "LOD") {}
  bool Load(config::MapLayerData* config) override;
  void Unload() override;
  void SetLookAtPosition(const engine::Vector3&) override { mDirty = true; }
  void SetZoom(float) override { mDirty = true; }
  int32_t GetCurrentLOD() override;
  void Update() override;
  const char* className() const override { return "MapLayerLOD"; }

  int32_t GetLODFromCameraHeight(float height) const;
  // (new LOD, camera height)
  engine::Event<int32_t, float> OnLODChanged;

 private:
  std::shared_ptr<LODLayer> mLayerImpl;
};

class MapLayerCover : public MapLayer {
 public:
  MapLayerCover(std::string name, engine::SceneObject* layerRoot) : MapLayer(std::move(name), layerRoot, "Cover") {}
  bool Load(config::MapLayerData* config) override;
  void Unload() override;
  void SetLookAtPosition(const engine::Vector3&) override {}
  void SetZoom(float) override {}
  int32_t GetCurrentLOD() override;
  const char* className() const override { return "MapLayerCover"; }
  engine::SceneObject* coverBase() const { return mCoverBase.Get(); }
  engine::SceneObject* coverFront() const { return mCoverFront.Get(); }

 private:
  engine::Ref<engine::SceneObject> mCoverBase;
  engine::Ref<engine::SceneObject> mCoverFront;
};

// The cloud layer is in map/overlays/MapLayerCloud.h, the territory layer in
// map/overlays/MapLayerTerritory.h.

}  // namespace KXW::Map
