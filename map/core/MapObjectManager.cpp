#include "map/core/MapObjectManager.h"

using KXW::Map::BaseObject;
using KXW::Map::ObjectFlag;

void MapObjectManager::AddObject(BaseObject* obj) {
  if (obj) mAllObjects.Set(obj->id(), obj);
}

void MapObjectManager::RemoveObject(BaseObject* obj) {
  if (obj) mAllObjects.Remove(obj->id());
}

BaseObject* MapObjectManager::FindObject(int32_t id) const {
  if (id == 0) return nullptr;
  BaseObject* const* found = mAllObjects.Find(id);
  if (!found || (*found)->HasObjectFlag(ObjectFlag::kObjectDestroyed)) return nullptr;
  return *found;
}

void MapObjectManager::DestroyObject(BaseObject* obj) {
  if (!obj || obj->HasObjectFlag(ObjectFlag::kObjectDestroyed)) return;
  obj->AddObjectFlag(ObjectFlag::kObjectDestroyed);
  mDestroyedObjects.push_back({obj, obj->weak_from_this().lock()});
}

void MapObjectManager::Update() {
  while (!mDestroyedObjects.empty()) {
    std::vector<Destroyed> batch;
    batch.swap(mDestroyedObjects);
    for (Destroyed& d : batch) {
      d.object->OnDestroy();
      // Only the entry that names this object: a newer object may hold the id by now.
      BaseObject* const* held = mAllObjects.Find(d.object->id());
      if (held && *held == d.object) mAllObjects.Remove(d.object->id());
    }
  }
}
