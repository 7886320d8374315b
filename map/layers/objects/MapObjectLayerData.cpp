/*
 * Owns the records of an object layer and tracks which are active. Adding or removing a record
 * updates the id map, the visible map and, through hooks, the derived class's own index.
 * Activation flips the record's flag first, then the visible map, then calls the callback that
 * lets the view follow. Placement changes go out as a broadcast message instead. Activation can
 * also be deferred through pooled frame actions, which end in the same SetObjectActiveFromAction.
 */
#include "map/layers/objects/MapObjectLayerData.h"

#include "core/log/D.h"
#include "map/core/GameMessage.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace KXW::Map {

namespace {
// One message object for every transform broadcast.
GMMapObjectTransformChange& TransformChangeEvent() {
  // The object is never deleted, so it stays usable while other statics are being destroyed.
  static GMMapObjectTransformChange* e = new GMMapObjectTransformChange();
  return *e;
}
}  // namespace

MapObjectLayerData::MapObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                                       std::shared_ptr<ModelLODGroupManager> groupManager)
    : MapLayerData(header, std::move(config)), mGroupManager(std::move(groupManager)) {
  if (::Map* map = ::Map::currentMap) mFrameActionQueueIndex = map->AddFrameActionQueue("terrain tile queue");
}

void MapObjectLayerData::OnDestroy() {
  if (::Map* map = ::Map::currentMap) {
    // The registry is told while the records still exist; clearing the map first would leave no
    // ids to retire.
    for (const auto& [id, o] : mObjects) map->DestroyObject(o->GetEntityID());
  }
  mObjects.clear();
  mVisibleObjects.clear();
}

bool MapObjectLayerData::SetZoom(float zoom) {
  ::Map* map = ::Map::currentMap;
  // Returning false here keeps the current LOD as it is, whatever the zoom.
  if (map && !map->enableLOD) return false;
  return MapLayerData::SetZoom(zoom);
}

bool MapObjectLayerData::AddObjectData(std::shared_ptr<IMapObjectData> data) {
  if (!data || !IsAbleToAdd(data.get())) return false;
  const int32_t id = data->GetEntityID();
  if (mObjects.count(id)) return false;
  // The raw pointer is taken before the move, which leaves data empty for the lines below.
  IMapObjectData* o = data.get();
  mObjects.emplace(id, std::move(data));
  ::Map* map = ::Map::currentMap;
  if (map && map->data()) map->data()->GetOrCreateModelTemplate(id, o->GetAssetPath(0), false, false, false);
  // The hook runs with the record already in mObjects, and it may set the active state itself.
  OnAddObjectData(o);
  // Needed for a record that arrives active: SetObjectActiveImpl sees no flip and skips the
  // visible map. If the hook has already entered the id, emplace changes nothing.
  if (o->IsObjActive()) mVisibleObjects.emplace(id, o);
  return true;
}

bool MapObjectLayerData::RefusesFileObjectID(int32_t id) const {
  if (!mObjects.count(id)) return false;
  D::Error("map layer {0}: object id {1} is given twice in the map file; the second is dropped", name(), id);
  return true;
}

bool MapObjectLayerData::RemoveObjectData(int32_t objectDataID) {
  auto it = mObjects.find(objectDataID);
  if (it == mObjects.end()) return false;
  // This copy keeps the record alive after the erase, so that its id can still be read for the
  // registry. The hook comes before the erase, while the record is still held by the layer.
  std::shared_ptr<IMapObjectData> o = it->second;
  OnRemoveObjectData(o.get());
  mObjects.erase(it);
  mVisibleObjects.erase(objectDataID);
  if (::Map* map = ::Map::currentMap) map->DestroyObject(o->GetEntityID());
  return true;
}

void MapObjectLayerData::SetObjectActive(IMapObjectData* objectData, bool active, int32_t lod) {
  // The direct path changes flag, visible map and view before the call returns.
  if (!mUseFrameAction) {
    SetObjectActiveFromAction(objectData, active, lod);
    return;
  }
  if (::Map* map = ::Map::currentMap) {
    map->AddFrameAction(mFrameActionQueueIndex, FrameActionSetObjectActive::Require(this, objectData, active), false);
  }
}

bool MapObjectLayerData::SetObjectActiveFromAction(IMapObjectData* objectData, bool active, int32_t lod) {
  // No flip, no callback: activating an object that is already active stops here, and its view is
  // not shown again.
  if (!SetObjectActiveImpl(objectData, active)) return false;
  if (mOnActiveStateChangeCallback) mOnActiveStateChangeCallback(objectData, lod);
  return true;
}

bool MapObjectLayerData::SetObjectActiveImpl(IMapObjectData* objectData, bool newActiveState) {
  // SetObjActive both stores the state and reports whether it changed, so the visible map is
  // touched only on a change.
  if (!objectData || !objectData->SetObjActive(newActiveState)) return false;
  if (newActiveState) {
    mVisibleObjects[objectData->GetEntityID()] = objectData;
  } else {
    mVisibleObjects.erase(objectData->GetEntityID());
  }
  return true;
}

IMapObjectData* MapObjectLayerData::GetObjectData(int32_t objectID) const {
  auto it = mObjects.find(objectID);
  return it == mObjects.end() ? nullptr : it->second.get();
}

void MapObjectLayerData::GetAllObjects(std::vector<IMapObjectData*>& list) const {
  for (const auto& [id, o] : mObjects) list.push_back(o.get());
}

void MapObjectLayerData::BroadcastTransformChange(IMapObjectData* object) {
  GMMapObjectTransformChange& e = TransformChangeEvent();
  e.Set(object, id());
  if (::Map* map = ::Map::currentMap) map->BroadcastMessage(e);
  // Empties the shared message so that it holds no pointer to a record that may be removed later.
  // Handlers must therefore read it during the broadcast and not keep it.
  e.Set(nullptr, 0);
}

// Common path of the three transform setters. The record changes first, then the hook lets the
// derived class react, and the broadcast comes last, so listeners read the new placement.
template <class Apply>
void MapObjectLayerData::ChangeTransform(int32_t objectID, Apply apply, void (MapObjectLayerData::*hook)(IMapObjectData*)) {
  IMapObjectData* o = GetObjectData(objectID);
  if (!o) return;
  apply(*o);
  (this->*hook)(o);
  BroadcastTransformChange(o);
}

void MapObjectLayerData::SetObjectPosition(int32_t objectID, const engine::Vector3& pos) {
  ChangeTransform(objectID, [&](IMapObjectData& o) { o.SetPosition(pos); }, &MapObjectLayerData::OnPositionChange);
}

void MapObjectLayerData::SetObjectScale(int32_t objectID, const engine::Vector3& scale) {
  ChangeTransform(objectID, [&](IMapObjectData& o) { o.SetScale(scale); }, &MapObjectLayerData::OnScaleChange);
}

void MapObjectLayerData::SetObjectRotation(int32_t objectID, const engine::Quaternion& rotation) {
  ChangeTransform(objectID, [&](IMapObjectData& o) { o.SetRotation(rotation); }, &MapObjectLayerData::OnRotationChange);
}

std::shared_ptr<MapLayerLODConfig> ToRuntimeLODConfig(const config::MapLayerLODConfig& lodConfig) {
  if (lodConfig.lodConfigs.empty()) return nullptr;
  std::vector<MapLayerLODConfig::LOD> lods;
  // The order of the entries is kept, so an LOD index means the same entry in both tables.
  for (const auto& c : lodConfig.lodConfigs) lods.push_back({c.changeZoom, c.changeZoomThreshold, c.hideObject});
  return std::make_shared<MapLayerLODConfig>(std::move(lods));
}

void MapObjectLayerData::AddModelLODGroup(const std::shared_ptr<ModelLODGroup>& group) {
  // A layer may be built without a manager; the first group creates it.
  if (!mGroupManager) mGroupManager = std::make_shared<ModelLODGroupManager>();
  mGroupManager->AddGroup(group);
}

// ---- deferred activation ----

ObjectPool<FrameActionSetObjectActive>& FrameActionSetObjectActive::Pool() {
  static auto* pool = new ObjectPool<FrameActionSetObjectActive>(
      1000, [] { return std::make_shared<FrameActionSetObjectActive>(); });
  return *pool;
}

std::shared_ptr<FrameActionSetObjectActive> FrameActionSetObjectActive::Require(MapObjectLayerData* layerData,
                                                                                IMapObjectData* objectData,
                                                                                bool visible) {
  // A pooled action may have served another object, so Init overwrites all of its fields before it
  // is handed out.
  auto action = Pool().Require();
  action->Init(layerData, objectData, visible);
  return action;
}

void FrameActionSetObjectActive::Init(MapObjectLayerData* layerData, IMapObjectData* objectData, bool visible) {
  InitAction();
  mLayerData = layerData;
  mObjectData = objectData;
  mVisible = visible;
  // The key is built from the object's id and the action type but not from the visible flag, so
  // showing and hiding the same object give the same key. A null object counts as id 0.
  mKey = MakeKeyHelper(objectData ? objectData->GetEntityID() : 0, FrameActionType::SetObjectActive);
}

void FrameActionSetObjectActive::DoImpl() {
  if (mLayerData) mLayerData->SetObjectActiveFromAction(mObjectData, mVisible, 0);
}

void FrameActionSetObjectActive::OnDestroyImpl() {
  mLayerData = nullptr;
  mObjectData = nullptr;
  // The action returns itself to the pool, which works only because the pool creates it under a
  // shared_ptr. The pointers are cleared first so that an idle action refers to no layer or
  // record.
  Pool().Release(std::static_pointer_cast<FrameActionSetObjectActive>(shared_from_this()));
}

}  // namespace KXW::Map
