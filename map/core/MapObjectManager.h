#pragma once
// The map's registry of identified objects: found by id, destroyed in a
// deferred pass. An object marked destroyed is not found any more at once,
// keeps its entry until the pass, and gets its OnDestroy there. The registry
// refers to objects; one marked destroyed is kept alive (when shared-owned)
// until its OnDestroy has run. An object that dies leaves the registry (see
// Forget), and a registry that dies first unlinks the objects it refers to.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "map/core/BaseObject.h"

class MapObjectManager {
 public:
  MapObjectManager() = default;
  ~MapObjectManager();
  MapObjectManager(const MapObjectManager&) = delete;
  MapObjectManager& operator=(const MapObjectManager&) = delete;

  // Replaces an entry with the same id.
  void AddObject(KXW::Map::BaseObject* obj);
  // Removes the entry of obj's id, whichever object it names.
  void RemoveObject(KXW::Map::BaseObject* obj);
  // Null for id 0, an unknown id and an object marked destroyed.
  KXW::Map::BaseObject* FindObject(int32_t id) const;
  void DestroyObject(KXW::Map::BaseObject* obj);
  void DestroyObject(int32_t objectID) { DestroyObject(FindObject(objectID)); }
  // The destruction pass; objects marked by an OnDestroy during it are handled in it too.
  void Update();
  void OnDestroy() { Update(); }
  // Called by a dying object: drops its entry (when it still names it) and its place in the queue.
  void Forget(KXW::Map::BaseObject* obj);

  int32_t objectCount() const { return mAllObjects.Count(); }
  bool HasEntry(int32_t id) const { return mAllObjects.ContainsKey(id); }

 private:
  struct Destroyed {
    KXW::Map::BaseObject* object;
    std::shared_ptr<KXW::Map::BaseObject> keepAlive;
  };
  bool Queued(const KXW::Map::BaseObject* obj) const;
  void Link(KXW::Map::BaseObject* obj);
  // obj has no entry here any more; it stays linked while it waits in the queue.
  void Unlink(KXW::Map::BaseObject* obj);

  engine::Dictionary<int32_t, KXW::Map::BaseObject*> mAllObjects;
  std::vector<Destroyed> mDestroyedObjects;
  std::vector<Destroyed> mPassing;  // the batch the destruction pass is working through
  bool mUpdating = false;
};
