#pragma once
// The object layers: a data half that owns the layer's records and decides
// which are active, and a view half that follows its callbacks with one view
// per object ever shown. Ownership, alike for every object layer: a layer
// owns its data and its view, the data owns its records, the view its object
// views; the map's registry only refers to them, and views reach records by id.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "map/core/CrossfadeModel.h"
#include "map/core/FrameAction.h"
#include "map/core/IMapObjectData.h"
#include "map/core/MapLayerData.h"
#include "map/core/ObjectPool.h"

namespace KXW::Map {

class MapObjectLayerData : public MapLayerData {
 public:
  using ActiveStateChangeCallback = std::function<void(IMapObjectData* object, int32_t lod)>;
  using ScaleChangeCallback = std::function<void(IMapObjectData* object)>;

  MapObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                     std::shared_ptr<ModelLODGroupManager> groupManager);

  // Retires every record through the registry, then drops them.
  void OnDestroy() override;
  bool Contains(int32_t objectID) const override { return mObjects.count(objectID) != 0; }
  // Only while the map switches LODs.
  bool SetZoom(float zoom) override;

  // False for a refused record or a held id; the caller makes the view.
  bool AddObjectData(std::shared_ptr<IMapObjectData> data);
  // True, with an error naming the id, when a map file gives an id this layer holds already:
  // the loader then makes no object for it (a new object would take the held one's registry entry).
  bool RefusesFileObjectID(int32_t id) const;
  bool RemoveObjectData(int32_t objectDataID);
  virtual void SetObjectActive(IMapObjectData* objectData, bool active, int32_t lod);
  bool SetObjectActiveFromAction(IMapObjectData* objectData, bool active, int32_t lod);
  bool SetObjectActiveImpl(IMapObjectData* objectData, bool newActiveState);

  IMapObjectData* GetObjectData(int32_t objectID) const;
  size_t objectCount() const { return mObjects.size(); }
  const std::map<int32_t, std::shared_ptr<IMapObjectData>>& objects() const { return mObjects; }
  // Shown and hidden in bulk by the front grid every frame: its nodes are recycled.
  using VisibleObjectMap =
      std::map<int32_t, IMapObjectData*, std::less<int32_t>, RecyclingAllocator<std::pair<const int32_t, IMapObjectData*>>>;
  const VisibleObjectMap& visibleObjects() const { return mVisibleObjects; }
  // Appends, in id order.
  void GetAllObjects(std::vector<IMapObjectData*>& list) const;

  // Unknown ids are ignored.
  void SetObjectPosition(int32_t objectID, const engine::Vector3& pos);
  virtual void SetObjectScale(int32_t objectID, const engine::Vector3& scale);
  virtual void SetObjectRotation(int32_t objectID, const engine::Quaternion& rotation);
  virtual IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) = 0;

  void SetObjectActiveStateChangeCallback(ActiveStateChangeCallback callback) {
    mOnActiveStateChangeCallback = std::move(callback);
  }
  void SetObjectScaleChangeCallback(ScaleChangeCallback callback) { mOnObjectScaleChangeCallback = std::move(callback); }
  void AddModelLODGroup(const std::shared_ptr<ModelLODGroup>& group);
  ModelLODGroupManager* lodGroupManager() const { return mGroupManager.get(); }
  int32_t frameActionQueueIndex() const { return mFrameActionQueueIndex; }

  bool isLoading = false;

 protected:
  virtual void OnPositionChange(IMapObjectData*) {}
  virtual void OnRotationChange(IMapObjectData*) {}
  virtual void OnScaleChange(IMapObjectData*) {}
  virtual void OnAddObjectData(IMapObjectData* objectData) = 0;
  virtual void OnRemoveObjectData(IMapObjectData* objectData) = 0;
  virtual bool IsAbleToAdd(IMapObjectData* objectData) = 0;

  ScaleChangeCallback mOnObjectScaleChangeCallback;

 private:
  void BroadcastTransformChange(IMapObjectData* object);
  template <class Apply>
  void ChangeTransform(int32_t objectID, Apply apply, void (MapObjectLayerData::*hook)(IMapObjectData*));

  std::shared_ptr<ModelLODGroupManager> mGroupManager;
  int32_t mFrameActionQueueIndex = 0;
  bool mUseFrameAction = false;
  ActiveStateChangeCallback mOnActiveStateChangeCallback;
  VisibleObjectMap mVisibleObjects;
  std::map<int32_t, std::shared_ptr<IMapObjectData>> mObjects;
};

namespace config {
struct MapLayerLODConfig;
}
// A layer's runtime LOD table from its configuration; none for an empty one.
std::shared_ptr<MapLayerLODConfig> ToRuntimeLODConfig(const config::MapLayerLODConfig& lodConfig);

// Activates or deactivates one object later, from the shared queue.
class FrameActionSetObjectActive : public FrameAction {
 public:
  static std::shared_ptr<FrameActionSetObjectActive> Require(MapObjectLayerData* layerData,
                                                             IMapObjectData* objectData, bool visible);
  static ObjectPool<FrameActionSetObjectActive>& Pool();

  void Init(MapObjectLayerData* layerData, IMapObjectData* objectData, bool visible);
  void DoImpl() override;
  void OnDestroyImpl() override;
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::SetObjectActive; }
  std::string debugInfo() const override { return "FrameActionSetObjectActive"; }
  std::string name() const override { return "Set Object Active"; }
  bool visible() const { return mVisible; }
  void SetVisible(bool visible) { mVisible = visible; }

 private:
  MapObjectLayerData* mLayerData = nullptr;
  IMapObjectData* mObjectData = nullptr;
  bool mVisible = false;
  int64_t mKey = 0;
};

}  // namespace KXW::Map
