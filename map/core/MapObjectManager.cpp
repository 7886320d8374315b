#include "map/core/MapObjectManager.h"

using KXW::Map::BaseObject;
using KXW::Map::ObjectFlag;

MapObjectManager::~MapObjectManager() {
  for (BaseObject* obj : mAllObjects.Values()) {
    if (obj->mRegistry == this) obj->mRegistry = nullptr;
  }
  for (const std::vector<Destroyed>* queue : {&mDestroyedObjects, &mPassing}) {
    for (const Destroyed& d : *queue) {
      if (d.object && d.object->mRegistry == this) {
        d.object->mRegistry = nullptr;
        d.object->mQueuedCount = 0;
      }
    }
  }
}

bool MapObjectManager::Queued(const BaseObject* obj) const { return obj->mQueuedCount > 0; }

void MapObjectManager::Link(BaseObject* obj) {
  // An object is known to one registry at a time.
  if (obj->mRegistry && obj->mRegistry != this) obj->mRegistry->Forget(obj);
  obj->mRegistry = this;
}

void MapObjectManager::Unlink(BaseObject* obj) {
  if (obj->mRegistry == this && !Queued(obj)) obj->mRegistry = nullptr;
}

void MapObjectManager::AddObject(BaseObject* obj) {
  if (!obj) return;
  Link(obj);
  // Entered before under another id: that entry goes.
  if (BaseObject* const* old = mAllObjects.Find(obj->mRegisteredID);
      old && *old == obj && obj->mRegisteredID != obj->id()) {
    mAllObjects.Remove(obj->mRegisteredID);
  }
  BaseObject* const* held = mAllObjects.Find(obj->id());
  BaseObject* replaced = held && *held != obj ? *held : nullptr;
  mAllObjects.Set(obj->id(), obj);
  obj->mRegisteredID = obj->id();
  if (replaced) Unlink(replaced);
}

void MapObjectManager::RemoveObject(BaseObject* obj) {
  if (!obj) return;
  BaseObject* const* held = mAllObjects.Find(obj->id());
  if (!held) return;
  BaseObject* removed = *held;
  mAllObjects.Remove(obj->id());
  Unlink(removed);
}

void MapObjectManager::Forget(BaseObject* obj) {
  if (!obj || obj->mRegistry != this) return;
  BaseObject* const* held = mAllObjects.Find(obj->mRegisteredID);
  if (held && *held == obj) mAllObjects.Remove(obj->mRegisteredID);
  if (obj->mQueuedCount > 0) {
    for (std::vector<Destroyed>* queue : {&mDestroyedObjects, &mPassing}) {
      for (Destroyed& d : *queue) {
        if (d.object == obj) d.object = nullptr;
      }
    }
  }
  obj->mQueuedCount = 0;
  obj->mRegistry = nullptr;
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
  if (obj->mRegistry != this) {
    Link(obj);
    obj->mRegisteredID = obj->id();
  }
  mDestroyedObjects.push_back({obj, obj->weak_from_this().lock()});
  ++obj->mQueuedCount;
}

void MapObjectManager::Update() {
  // An OnDestroy that runs the pass again leaves its work to this one.
  if (mUpdating) return;
  mUpdating = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{mUpdating};
  while (!mDestroyedObjects.empty()) {
    mPassing.swap(mDestroyedObjects);
    for (size_t i = 0; i < mPassing.size(); ++i) {
      BaseObject* obj = mPassing[i].object;
      if (!obj) continue;
      obj->OnDestroy();
      // An object that is not shared-owned may have died in its own OnDestroy.
      if (!mPassing[i].object) continue;
      mPassing[i].object = nullptr;
      --obj->mQueuedCount;
      // Only the entry that names this object: a newer object may hold the id by now.
      BaseObject* const* held = mAllObjects.Find(obj->mRegisteredID);
      if (held && *held == obj) mAllObjects.Remove(obj->mRegisteredID);
      Unlink(obj);
    }
    // The batch's objects are let go only now, and off the list a dying object would walk.
    std::vector<Destroyed> handled;
    handled.swap(mPassing);
  }
}
