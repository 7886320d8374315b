/*
 * Holds the state of a decoration and recycles decorations through lists of idle objects keyed by
 * id. Require takes an idle object or makes one, overwrites its state and registers it; Release
 * reverses this and keeps the object for the next request with that id.
 */
#include "map/layers/front/TileObjectData.h"

#include "engine/scene/BlockArena.h"
#include "map/core/Map.h"

namespace KXW::Map {

// Overwrites the values a reused object still has from its last use, the callback included. It
// starts inactive, so the next SetObjActive(true) counts as a change.
void TileObjectData::Set(int32_t id, int32_t layerID, TileObjectType type, int32_t modelTemplateID,
                         const engine::Rect& worldBounds, const engine::Vector3& position,
                         const engine::Vector3& scaling, const engine::Quaternion& rotation, int32_t localIndex,
                         int32_t tileIndex, int32_t lod, float baseScale,
                         const ScaleChangeCallback& onObjectScaleChangeCallback) {
  SetId(id);
  mLayerID = layerID;
  mObjectType = type;
  mModelTemplateID = modelTemplateID;
  mWorldBounds = worldBounds;
  mPosition = position;
  mScale = scaling;
  mRotation = rotation;
  mLocalIndex = localIndex;
  mTileIndex = tileIndex;
  mLOD = lod;
  mBaseScale = baseScale;
  mOnObjectScaleChangeCallback = onObjectScaleChangeCallback;
  mIsActive = false;
}

void TileObjectData::SetScale(float scale) {
  mScale = engine::Vector3(scale, scale, scale);
  // Called after mScale is stored, because the view's handler reads the new scale back through
  // GetScale.
  if (mOnObjectScaleChangeCallback) mOnObjectScaleChangeCallback(this);
}

std::string TileObjectData::GetAssetPath(int32_t lod) const {
  auto* t = ModelTemplate::Find(mModelTemplateID);
  return t ? t->GetLODAssetPath(lod) : std::string();
}

// True only when the state really changes, so a caller can act on transitions alone.
bool TileObjectData::SetObjActive(bool active) {
  if (mIsActive == active) return false;
  mIsActive = active;
  return true;
}

engine::Dictionary<int32_t, std::vector<std::shared_ptr<TileObjectData>>>& TileObjectDataPool::Objects() {
  // Allocated once and never deleted, so no destructor runs at exit while other static objects may
  // still use the pool.
  static auto* objects = new engine::Dictionary<int32_t, std::vector<std::shared_ptr<TileObjectData>>>();
  return *objects;
}

std::shared_ptr<TileObjectData> TileObjectDataPool::Require(
    int32_t id, int32_t layerID, TileObjectType objectType, int32_t modelTemplateID, const engine::Rect& worldBounds,
    const engine::Vector3& position, const engine::Vector3& scaling, const engine::Quaternion& rotation,
    int32_t localIndex, int32_t tileIndex, int32_t lod, float baseScale,
    const TileObjectData::ScaleChangeCallback& onObjectScaleChangeCallback) {
  std::shared_ptr<TileObjectData> d;
  // Looked up, not entered: a first decoration of an id leaves no empty list behind.
  if (auto* idle = Objects().Find(id); idle && !idle->empty()) {
    d = std::move(idle->back());
    idle->pop_back();
  }
  if (!d) {
    // Entered below, once it is set.
    BaseObject::sAddObjects = false;
    d = engine::MakeInArena<TileObjectData>(id);
    BaseObject::sAddObjects = true;
  }
  d->Set(id, layerID, objectType, modelTemplateID, worldBounds, position, scaling, rotation, localIndex, tileIndex, lod,
         baseScale, onObjectScaleChangeCallback);
  BaseObject::AddObject(d.get());
  return d;
}

// Release a decoration once per Require: the list is not checked for duplicates, and a second
// entry would hand one object to two users.
void TileObjectDataPool::Release(const std::shared_ptr<TileObjectData>& decoration) {
  if (!decoration) return;
  Objects()[decoration->id()].push_back(decoration);
  decoration->OnDestroy();
  BaseObject::RemoveObject(decoration.get());
}

size_t TileObjectDataPool::IdleCount(int32_t id) {
  const auto* idle = Objects().Find(id);
  return idle ? idle->size() : 0;
}

}  // namespace KXW::Map
