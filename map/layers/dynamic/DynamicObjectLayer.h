#pragma once
// A layer of objects added and removed at run time. Its area is cut into
// regions of 60 x 60; each object is filed under the region of its position,
// and a viewport slide visits only the strips of regions that enter or leave
// the view, so an update costs what the move covers, not what the layer holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "map/core/BaseObject.h"
#include "map/core/MapLayerBase.h"
#include "map/core/MapLayerData.h"
#include "map/core/PairedMapLayer.h"
#include "map/core/SceneObjectPool.h"

class MapCamera;

class IDynamicObjectData {
 public:
  virtual ~IDynamicObjectData() = default;
  virtual int32_t GetEntityID() const = 0;
  virtual int32_t GetModelTemplateID() const = 0;
  virtual int32_t GetGridIndex() const = 0;
  virtual void SetGridIndex(int32_t index) = 0;
  virtual std::string GetAssetPath(int32_t lod) const = 0;
  virtual engine::Rect GetBounds() const = 0;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual engine::Vector3 GetScale() const = 0;
  virtual engine::Quaternion GetRotation() const = 0;
  virtual void SetPosition(const engine::Vector3& position) = 0;
  virtual void SetScale(const engine::Vector3& scale) = 0;
  virtual void SetRotation(const engine::Quaternion& rotation) = 0;
  virtual bool IsObjActive() const = 0;
  // True when the flag changed.
  virtual bool SetObjActive(bool active) = 0;
};

namespace KXW::Map {

class DynamicEntity : public BaseObject, public IDynamicObjectData {
 public:
  // The bounds are the template's, placed once; template 0 gives the zero rectangle.
  DynamicEntity(int32_t id, ObjectFlag flag, const engine::Vector3& position, const engine::Quaternion& rotation,
                const engine::Vector3& scale, int32_t modelTemplateID);

  void OnDestroy() override {}
  int32_t GetEntityID() const override { return id(); }
  int32_t GetModelTemplateID() const override { return mModelTemplateID; }
  int32_t GetGridIndex() const override { return mGridIndex; }
  void SetGridIndex(int32_t index) override { mGridIndex = index; }
  std::string GetAssetPath(int32_t lod) const override;
  engine::Rect GetBounds() const override { return mBounds; }
  engine::Vector3 GetPosition() const override { return mPosition; }
  engine::Vector3 GetScale() const override { return mScale; }
  engine::Quaternion GetRotation() const override { return mRotation; }
  // Stored only: the bounds keep their placement of construction.
  void SetPosition(const engine::Vector3& position) override { mPosition = position; }
  void SetScale(const engine::Vector3& scale) override { mScale = scale; }
  void SetRotation(const engine::Quaternion& rotation) override { mRotation = rotation; }
  bool IsObjActive() const override { return mIsActive; }
  bool SetObjActive(bool active) override;

 private:
  int32_t mModelTemplateID;
  int32_t mGridIndex = -1;
  engine::Rect mBounds;
  engine::Vector3 mPosition;
  engine::Vector3 mScale;
  engine::Quaternion mRotation;
  bool mIsActive = false;
};

}  // namespace KXW::Map

class DynamicObjectRegion {
 public:
  const std::vector<IDynamicObjectData*>& objects() const { return mObjects; }
  void AddObject(IDynamicObjectData* object) { mObjects.push_back(object); }
  void RemoveObject(IDynamicObjectData* object);

 private:
  std::vector<IDynamicObjectData*> mObjects;
};

class DynamicObjectLayerData : public KXW::Map::MapLayerData {
 public:
  static constexpr float kRegionSize = 60;
  using ActiveStateChangeCallback = std::function<void(IDynamicObjectData* object, int32_t lod)>;

  DynamicObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<KXW::Map::MapLayerLODConfig> config);

  void OnDestroy() override;
  // Regions follow the viewport updates alone; the map asks every layer, so this answers quietly.
  void RefreshObjectsInViewport() override {}
  // True when the LOD changed.
  bool UpdateViewport(const engine::Rect& viewport, float zoom) override;
  bool Contains(int32_t objectID) const override { return mAllObjects.count(objectID) != 0; }
  bool isGameLayer() const override { return true; }

  // False for null or an id the layer holds.
  bool AddObject(const std::shared_ptr<IDynamicObjectData>& object);
  // Hidden first, so the view lets go of its scene object.
  bool RemoveObject(IDynamicObjectData* object);
  void SetObjectActive(IDynamicObjectData* object, bool active, int32_t lod);
  void SetGridActive(int32_t cell, bool active, int32_t lod);
  // The viewport's own cell rule (offset, floor); -1 outside the grid.
  int32_t GetRegionIndex(const engine::Vector3& position) const;
  engine::Vector2Int GetRegionCoordinate(const engine::Vector3& position) const {
    return FromWorldPositionToCoordinate(position);
  }
  static bool IsInViewRange(const IDynamicObjectData& object, const engine::Rect& viewport);
  void GetOverlappedRegions(const engine::Vector3& center, float radius, std::vector<DynamicObjectRegion*>& list);
  void GetOverlappedObjects(const engine::Vector3& center, float radius, std::vector<IDynamicObjectData*>& list);
  void ToggleOverlappedObjectsVisibility(const engine::Vector3& center, float radius, bool visible);

  void SetObjectActiveStateChangeCallback(ActiveStateChangeCallback callback) {
    mObjectActionStateChangeCallback = std::move(callback);
  }
  const DynamicObjectRegion* region(int32_t index) const;
  const DynamicObjectRegion& invalidRegion() const { return mInvalidRegion; }
  IDynamicObjectData* GetObject(int32_t id) const;
  size_t objectCount() const { return mAllObjects.size(); }

 private:
  bool HideObjects(int32_t lod) const;
  bool ValidCell(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < horizontalTileCount() && y < verticalTileCount();
  }
  void UpdateRegions(bool lodChanged, const engine::Rect& oldViewport, const engine::Rect& newViewport);
  // Cells of [x0, x1] x [y0, y1] inside the grid; rowsOuter picks the loop order, marked ones are skipped or marked.
  void CollectStrip(int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool rowsOuter, bool mark,
                    std::vector<int32_t>& list);

  ActiveStateChangeCallback mObjectActionStateChangeCallback;
  std::vector<DynamicObjectRegion> mRegions;
  std::vector<bool> mVisibilityCheck;
  DynamicObjectRegion mInvalidRegion;
  float mLastZoom = 0;
  engine::Rect mLastViewport;
  std::vector<int32_t> mNextVisibleGrids;
  std::vector<int32_t> mNextInvisibleGrids;
  std::vector<IDynamicObjectData*> mOverlappedObjects;
  std::vector<DynamicObjectRegion*> mOverlappedRegions;
  std::unordered_map<int32_t, std::shared_ptr<IDynamicObjectData>> mAllObjects;
};

class DynamicObjectLayerView : public MapLayerView {
 public:
  DynamicObjectLayerView(DynamicObjectLayerData* layerData, bool asyncLoading);

  void OnDestroy() override;
  void SetZoom(float, bool) override {}
  void ReloadVisibleViews() override {}

  static engine::SceneObject* OnCreateSceneObject(int32_t modelTemplateID, int32_t lod);
  void OnObjectActiveStateChange(IDynamicObjectData* object, int32_t lod);
  void ShowObject(IDynamicObjectData* object, int32_t lod);
  void HideObject(IDynamicObjectData* object, int32_t lod);
  void OnObjectScaleChange(IDynamicObjectData* object);
  engine::SceneObject* GetSceneObject(int32_t id) const;
  size_t viewCount() const { return mViews.size(); }

 private:
  std::unordered_map<int32_t, engine::SceneObject*> mViews;
  std::unordered_map<int32_t, engine::SceneObject*> mObstacles;
  OptimizedSceneObjectPool mObjectPool;
};

class DynamicObjectLayer : public PairedMapLayer<DynamicObjectLayerData, DynamicObjectLayerView> {
 public:
  void OnDestroy() override;
  void Load(KXW::Map::config::MapLayerData* layerData) override;
  void Unload() override;
  void RefreshObjectsInViewport() override {}

  bool AddObject(const std::shared_ptr<IDynamicObjectData>& object) { return mLayerData && mLayerData->AddObject(object); }
  // False unless the id names a dynamic object of this layer.
  bool RemoveObject(int32_t entityID);
};
