/*
 * Describes small steps on front tiles that can be queued, found again by a 64-bit key and reused.
 * TileFrameAction holds the layer pointer and the key layout, and PooledTileFrameAction adds one
 * pool per concrete kind. Callers obtain an action through its static Require, and can work out
 * the same key with MakeActionKey when they hold just the ids, for example to cancel a step. Tile,
 * template and transform pointers are borrowed, so their targets must outlive the queued action.
 */
#pragma once
// The deferred work of the front tile grid: one decoration created, removed
// or re-checked per step, a big tile shown or hidden, a viewport change, an
// NPC overlap check. Every kind comes from a process-wide pool of its own and
// returns to it when destroyed; every kind knows its layer, so a layer that
// goes away can take its own actions out of the shared queues.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/scene/BlockArena.h"
#include "map/core/FrameAction.h"
#include "map/core/ModelTemplate.h"
#include "map/core/ObjectPool.h"
#include "map/layers/front/TileObjectData.h"

class IMapObjectData;

namespace KXW::Map {

class TileGridObjectLayerData;

// Common base that lets a queue's owner ask which layer an action belongs to, whatever its kind.
class TileFrameAction : public FrameAction {
 public:
  // Null once an action has been destroyed, except for the overlap check, which keeps its pointer.
  TileGridObjectLayerData* layerData() const { return mLayerData; }
  // (id << 32) | (lod or stamp << 16) | type.
  static int64_t MakeKey(int32_t id, int32_t lodOrStamp, FrameActionType type) {
    // Going through uint32_t stops a negative id or LOD from spreading its sign over the other
    // fields. Id 105 at LOD 1 gives 105 in the upper 32 bits, 1 in bits 16 to 31 and the type
    // below. The fields stay apart while the LOD or stamp is within 0 to 65535 and the type fits
    // in 16 bits.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(lodOrStamp)) << 16) |
                                static_cast<uint64_t>(type));
  }

 protected:
  // Not owned: the layer has to withdraw its waiting actions before it goes away.
  TileGridObjectLayerData* mLayerData = nullptr;
};

// The pool of one kind; T names its capacity.
template <class T>
class PooledTileFrameAction : public TileFrameAction {
 public:
  // The static lives in a template function, so each kind T gets its own pool, made on first use.
  // It is not deleted, so actions can still be returned late in shutdown.
  static ObjectPool<T>& Pool() {
    // Made by the thousand in a frame and kept: cut from the block arena.
    static auto* pool = new ObjectPool<T>(T::kPoolCapacity, [] { return engine::MakeInArena<T>(); });
    return *pool;
  }

 protected:
  // Gives back an action that may hold values from earlier use, so a Require function has to set
  // its fields again.
  static std::shared_ptr<T> Take() { return Pool().Require(); }
  // The cast relies on a kind passing itself as T. shared_from_this works because actions come
  // from the pool as shared pointers.
  void ReturnToPool() { Pool().Release(std::static_pointer_cast<T>(shared_from_this())); }
};

// Creates one decoration of a big tile when it runs, placing it from the child transform and the
// tile's position. Visibility is decided at that moment, not when the action is queued.
class FrameActionAddTileObject : public PooledTileFrameAction<FrameActionAddTileObject> {
 public:
  static constexpr int kPoolCapacity = 30000;
  static std::shared_ptr<FrameActionAddTileObject> Require(FrameAction* parent, TileGridObjectLayerData* layerData,
                                                           IMapObjectData* tileData,
                                                           const ModelTemplate* childAssetModelTemplate,
                                                           const ChildAssetTransform* transform, int32_t objectDataID,
                                                           int32_t localIndex, int32_t lod,
                                                           const TileObjectData::ScaleChangeCallback& callback);
  // The decoration's id alone makes the key, so a waiting creation can be found without the
  // action, the tile or the LOD.
  static int64_t MakeActionKey(int32_t objectDataID) { return MakeKeyHelper(objectDataID, FrameActionType::AddTileObject); }

  void DoImpl() override;
  void OnDestroyImpl() override;
  std::string debugInfo() const override { return std::string(); }
  std::string name() const override { return "Add Tile Object"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::AddTileObject; }
  // Relative to the tile's corner; the world position is worked out in DoImpl.
  const engine::Vector3& position() const { return mTilePos; }
  int32_t objectDataID() const { return mObjectDataID; }
  int32_t lod() const { return mLOD; }

 private:
  // Borrowed like the two pointers below it. DoImpl reads the transform and the tile without a
  // null check; a missing child template is allowed and gives template id 0.
  const ModelTemplate* mChildAssetModelTemplate = nullptr;
  const ChildAssetTransform* mChildAssetTransform = nullptr;
  IMapObjectData* mTileData = nullptr;
  int32_t mObjectDataID = 0;
  int32_t mLocalIndex = 0;
  int32_t mLOD = 0;
  int64_t mKey = 0;
  engine::Vector3 mTilePos{0, 0, 0};
  TileObjectData::ScaleChangeCallback mOnObjectScaleChangeCallback;
};

// Hides one decoration, gives its data back to the pool and takes it out of the layer.
class FrameActionRemoveTileObject : public PooledTileFrameAction<FrameActionRemoveTileObject> {
 public:
  static constexpr int kPoolCapacity = 30000;
  static std::shared_ptr<FrameActionRemoveTileObject> Require(FrameAction* parent, TileGridObjectLayerData* layerData,
                                                              std::shared_ptr<TileObjectData> tileObject);
  static int64_t MakeActionKey(int32_t objectDataID) {
    return MakeKeyHelper(objectDataID, FrameActionType::RemoveTileObject);
  }

  void DoImpl() override;
  void OnDestroyImpl() override;
  std::string debugInfo() const override { return std::string(); }
  std::string name() const override { return "Remove Tile Object"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::RemoveTileObject; }
  // Null after the action has been destroyed.
  TileObjectData* tileObject() const { return mTileObject.get(); }

 private:
  // Shared ownership keeps the decoration's data alive while the removal waits in the queue.
  std::shared_ptr<TileObjectData> mTileObject;
  int64_t mKey = 0;
};

// Compares one decoration with the current viewport and the ids taken by NPCs, and switches it on
// or off if needed. It creates and deletes nothing.
class FrameActionUpdateTileObject : public PooledTileFrameAction<FrameActionUpdateTileObject> {
 public:
  static constexpr int kPoolCapacity = 1000;
  static std::shared_ptr<FrameActionUpdateTileObject> Require(TileGridObjectLayerData* layerData, int32_t tileObjectID);
  static int64_t MakeActionKey(int32_t tileObjectID) {
    return MakeKeyHelper(tileObjectID, FrameActionType::UpdateTileObject);
  }

  void DoImpl() override;
  void OnDestroyImpl() override;
  std::string debugInfo() const override { return std::string(); }
  std::string name() const override { return "Update Tile Object"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::UpdateTileObject; }
  int32_t tileObjectID() const { return mTileObjectID; }

 private:
  // Looked up anew on each run, so a missing decoration is skipped instead of leaving a dangling
  // pointer.
  int32_t mTileObjectID = 0;
  int64_t mKey = 0;
};

// Kept alive: re-checks the decorations of one big tile at one LOD, one per step, until removed by key.
class FrameActionUpdateTileObjects : public PooledTileFrameAction<FrameActionUpdateTileObjects> {
 public:
  static constexpr int kPoolCapacity = 1000;
  static std::shared_ptr<FrameActionUpdateTileObjects> Require(TileGridObjectLayerData* layerData,
                                                               IMapObjectData* tileData, int32_t lod);
  // Takes the tile's entity id, not its index in the grid, together with the LOD whose decorations
  // are checked.
  static int64_t MakeActionKey(int32_t tileEntityID, int32_t lod) {
    return MakeKey(tileEntityID, lod, FrameActionType::UpdateTileObjects);
  }

  // Empty because the work lies in the child actions that Require adds, one for each decoration.
  void DoImpl() override {}
  void OnDestroyImpl() override;
  std::string debugInfo() const override;
  std::string name() const override { return "Update Tile Objects"; }
  bool isEnabled() const override { return true; }
  // Keeps the action in its queue after a pass, which is how decorations go on following a moving
  // viewport.
  bool keepAlive() const override { return true; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::UpdateTileObjects; }
  IMapObjectData* tileData() const { return mTileData; }
  int32_t lod() const { return mLOD; }

 private:
  IMapObjectData* mTileData = nullptr;
  int32_t mLOD = 0;
  // Position in the grid, used to build the children's ids and shown in debugInfo.
  int32_t mTileIndex = 0;
  engine::Vector2Int mTileCoord;
  int64_t mKey = 0;
};

// Asks the layer to hide the decorations within a circle around one NPC.
class FrameActionCheckDecorationObjectOverlap : public PooledTileFrameAction<FrameActionCheckDecorationObjectOverlap> {
 public:
  static constexpr int kPoolCapacity = 1000;
  static std::shared_ptr<FrameActionCheckDecorationObjectOverlap> Require(TileGridObjectLayerData* layerData,
                                                                          int64_t npcID,
                                                                          const engine::Vector3& center, float radius);
  // The 64-bit NPC id is the whole key, without type bits, since it would not fit into the 32 bits
  // that MakeKey leaves for an id. Two checks for the same NPC therefore have equal keys.
  static int64_t MakeActionKey(int64_t id) { return id; }

  void DoImpl() override;
  // Keeps its references: only back to the pool.
  void OnDestroyImpl() override { ReturnToPool(); }
  std::string debugInfo() const override { return "check overlap"; }
  std::string name() const override { return "Check Decoration Object Overlap"; }
  int64_t key() const override { return mNPCID; }
  FrameActionType type() const override { return FrameActionType::CheckDecorationObjectOverlap; }
  int64_t npcID() const { return mNPCID; }

 private:
  float mRadius = 0;
  engine::Vector3 mCenter{0, 0, 0};
  int64_t mNPCID = 0;
};

// Shows or hides one big tile at a LOD. The class serves several action types, so the type is a
// stored value and forms part of the key.
class FrameActionSetFrontTileVisibility : public PooledTileFrameAction<FrameActionSetFrontTileVisibility> {
 public:
  static constexpr int kPoolCapacity = 3000;
  static std::shared_ptr<FrameActionSetFrontTileVisibility> Require(TileGridObjectLayerData* layerData, int32_t oldLOD,
                                                                    int32_t newLOD, IMapObjectData* objectData,
                                                                    bool visible, FrameActionType type, bool instant,
                                                                    bool changeLODInCurrentFrameForThisTile, int32_t x,
                                                                    int32_t y);
  // The caller must pass the LOD that Require would choose, the new one for showing and the old
  // one for hiding, or the key will not match.
  static int64_t MakeActionKey(int32_t tileEntityID, int32_t lod, FrameActionType type) {
    return MakeKey(tileEntityID, lod, type);
  }

  void DoImpl() override;
  void OnDestroyImpl() override;
  std::string debugInfo() const override;
  std::string name() const override { return mVisible ? "Show Front Tile" : "Hide Front Tile"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return mType; }
  // The tile's world position, or the origin once the tile pointer has been cleared.
  engine::Vector3 position() const;
  bool changeLODInCurrentFrameForThisTile() const { return mChangeLODInCurrentFrameForThisTile; }
  bool visible() const { return mVisible; }
  IMapObjectData* objectData() const { return mObjectData; }

 private:
  IMapObjectData* mObjectData = nullptr;
  bool mVisible = false;
  int64_t mKey = 0;
  // Both LODs are kept because the layer needs them in a switch, although the key holds just one.
  int32_t mOldLOD = 0;
  int32_t mNewLOD = 0;
  FrameActionType mType = FrameActionType::ShowFrontTile;
  bool mInstant = false;
  bool mChangeLODInCurrentFrameForThisTile = false;
  int32_t mTileIndex = 0;
};

// Carries one change of viewport and zoom, from the old state to the new, for the layer to apply
// when it runs.
class FrameActionUpdateFrontLayerViewport : public PooledTileFrameAction<FrameActionUpdateFrontLayerViewport> {
 public:
  static constexpr int kPoolCapacity = 1000;
  static std::shared_ptr<FrameActionUpdateFrontLayerViewport> Require(TileGridObjectLayerData* layerData,
                                                                      int32_t timeStamp,
                                                                      const engine::Rect& oldViewport, float oldZoom,
                                                                      const engine::Rect& newViewport, float newZoom);
  // The stamp separates successive changes of the same layer, whose keys would otherwise be equal.
  static int64_t MakeActionKey(int32_t layerID, int32_t timeStamp) {
    return MakeKey(layerID, timeStamp, FrameActionType::UpdateFrontLayerViewport);
  }

  void DoImpl() override;
  void OnDestroyImpl() override;
  std::string debugInfo() const override;
  std::string name() const override { return "Update Front Layer Viewport"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::UpdateFrontLayerViewport; }

 private:
  // Copies, so the change stays as it was even if the map's viewport has moved on by the time it
  // runs.
  engine::Rect mOldViewport;
  float mOldZoom = 0;
  engine::Rect mNewViewport;
  float mNewZoom = 0;
  int64_t mKey = 0;
};

}  // namespace KXW::Map
