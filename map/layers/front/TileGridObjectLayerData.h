#pragma once
// The data half of the front decoration grid: big square tiles, each naming a
// tile template whose children are the decorations of each LOD. Viewport and
// zoom changes become one deferred viewport action that shows and hides big
// tiles and creates or removes their decorations a few at a time; every big
// tile in view keeps an update action that re-checks its decorations against
// the viewport and against NPC circles. A decoration's id is fixed per
// (big tile, LOD, child index), allocated when the tile first needs one, so
// an NPC can cover an id whose decoration does not exist yet.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "map/core/ModelTemplate.h"
#include "map/core/ObjectPool.h"
#include "map/core/Rect2D.h"
#include "map/layers/front/TileObjectData.h"
#include "map/layers/front/TileQuadTree.h"
#include "map/layers/objects/MapObjectLayerData.h"
#include "map/layers/scale/KeepScale.h"

namespace KXW::Map {

class TileGridObjectLayerData : public MapObjectLayerData {
 public:
  static constexpr int32_t kMaxActionTimeStamp = 10000;
  static constexpr const char* kFrontTileQueue = "front tile queue";
  static constexpr const char* kUpdateTileObjectQueue = "update tile object queue";
  static constexpr const char* kOverlapCheckQueue = "front tile overlap check queue";

  TileGridObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                          const std::vector<std::shared_ptr<KeepScaleConfig>>& scaleConfig);

  // Takes the layer's own actions out of the shared queues before anything else goes.
  void OnDestroy() override;
  // For an owner whose view goes before this data: its queued actions go at once and nothing
  // reaches the view any more.
  void DetachFromView();
  void RefreshObjectsInViewport() override;
  // Replaces a pending viewport action; always false.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  bool isGameLayer() const override { return true; }
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) override;
  using MapObjectLayerData::GetObjectData;
  // Null outside the grid.
  IMapObjectData* GetObjectData(int32_t x, int32_t y) const;

  void UpdateObjectScaleAtHeight();
  void OnShowNPC(int64_t npcID, const engine::Vector3& center, float radius);
  void OnHideNPC(int64_t npcID);
  // The big tiles of the cells under the map's viewport, bounds included; appends.
  void GetTilesInViewport(std::vector<IMapObjectData*>& tiles) const;
  // Truncated toward zero, so points less than a tile before the origin fall into cell 0.
  engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const;
  // Stored and read back only: the LOD switch is always spread over frames.
  bool disableLODFlicker() const { return mAlwaysDisableLODFlicker; }
  void SetDisableLODFlicker(bool disable) { mAlwaysDisableLODFlicker = disable; }

  // Steps of the frame actions.
  bool SetZoomFromAction(FrameAction* parentAction, float oldZoom, const engine::Rect& oldViewport, float newZoom,
                         const engine::Rect& newViewport);
  void UpdateViewportFromAction(FrameAction* parentAction, bool lodChanged, const engine::Rect& oldViewport,
                                const engine::Rect& newViewport);
  using MapObjectLayerData::SetObjectActiveFromAction;
  void SetObjectActiveFromAction(FrameAction* parentAction, int32_t oldLOD, int32_t newLOD, IMapObjectData* objectData,
                                 bool active, bool instant, bool hasInstantAction);
  void HideDecorationObject(int64_t npcID, const engine::Vector3& center, float radius);
  void SetObjectActiveOnly(IMapObjectData* data, bool active, int32_t lod);
  void AddTileObject(const std::shared_ptr<TileObjectData>& tileObject);
  void RemoveTileObject(TileObjectData* tileObject);
  bool HasTileObject(int32_t id) const { return mActiveTileChildren.ContainsKey(id); }
  TileObjectData* GetTileObject(int32_t id) const;
  std::shared_ptr<TileObjectData> GetTileObjectShared(int32_t id) const;
  // 0 for a LOD or child index without an id.
  int32_t GetObjectID(int32_t lodLevel, const ModelTemplate* modelTemplate, int32_t tileIndex, int32_t index);
  bool IsIDTaken(int32_t tileObjectID) const;
  void TakeID(int64_t npcID, int32_t id);
  void HideVisibleObject(int32_t tileObjectID);
  void RemoveInvaderID(int32_t tileObjectID, int64_t npcID);
  float objectScale() const { return mScaleFactorAtCameraHeight; }
  bool hasScaleObject() const { return mHasScaleObject; }
  void SetHasScaleObject(bool has) { mHasScaleObject = has; }
  // What decorations raise on a rescale: the layer's scale callback as it is when raised.
  const TileObjectData::ScaleChangeCallback& decorationScaleCallback() const { return mDecorationScaleCallback; }

  const std::vector<std::shared_ptr<IMapObjectData>>& gridObjects() const { return mBigTiles; }
  TileQuadTree* GetTileQuadTree(int32_t modelTemplateID) const;
  // Inclusive cell bounds: the cell of the minimum corner to the cell of the maximum corner.
  Rect2D GetViewRect(const engine::Rect& viewport) const;
  bool IsInViewRange(IMapObjectData* data) const;
  // The maximum row and column excluded.
  bool IsInViewRange(IMapObjectData* data, const engine::Rect& viewport) const;
  bool IsBoundsTile(int32_t x, int32_t y) const;
  int32_t GetSubRegionIndex(float x, float z) const;
  int32_t GetCurrentLOD() const { return currentLOD() < 0 ? 0 : currentLOD(); }
  // x + y * columns of the cell of the tile's position.
  int32_t TileIndexOf(const IMapObjectData* tile) const;

  const engine::Rect& lastViewport() const { return mLastViewport; }
  float lastCameraZoom() const { return mLastCameraZoom; }
  int32_t actionQueueIndex() const { return mActionQueueIndex; }
  int32_t updateActionQueueIndex() const { return mUpdateActionQueueIndex; }
  int32_t overlapActionQueueIndex() const { return mOverlapActionQueueIndex; }
  const engine::Dictionary<int32_t, TileObjectData*>& visibleTileChildren() const { return mVisibleTileChildren; }
  const engine::Dictionary<int32_t, std::shared_ptr<TileObjectData>>& activeTileChildren() const {
    return mActiveTileChildren;
  }
  const std::vector<int32_t>* npcTakenIDs(int64_t npcID) const;
  // Decoration ids that some NPC circle covers.
  size_t takenIDCount() const;

  static int32_t actionTimeStamp() { return mActionTimeStamp; }
  static void ResetActionTimeStampForTests() { mActionTimeStamp = 0; }

 protected:
  void OnAddObjectData(IMapObjectData* objectData) override;
  void OnRemoveObjectData(IMapObjectData* objectData) override;
  bool IsAbleToAdd(IMapObjectData*) override { return true; }
  // Empty: a refresh changes nothing.
  virtual void SetObjectsActiveStateInRange(int32_t, int32_t, int32_t, int32_t, bool) {}

 private:
  void SetObjectActiveTop(FrameAction* parentAction, IMapObjectData* tile, bool active,
                          bool changeLODInCurrentFrame, int32_t x, int32_t y);
  void AddChildren(FrameAction* parentAction, int32_t lastLOD, int32_t newLOD, IMapObjectData* tile);
  void RemoveChildren(FrameAction* parentAction, int32_t currentLOD, int32_t nextLOD, IMapObjectData* tile);
  void UpdateViewRect(FrameAction* parentAction, const Rect2D& oldRect, const Rect2D& newRect);
  void CreateQuadTree(IMapObjectData* tile);
  // Calls f(tile, x, y) for the cells of r that lie in the grid and hold a tile, rows outer.
  template <class F>
  void ForEachTile(const Rect2D& r, F&& f) const;
  int32_t tileCount() const;
  // Destroys every queued action of this layer in the queue (a predicate may narrow it).
  template <class Pred>
  void RemoveOwnActions(int32_t queueIndex, Pred&& pred);
  void RemoveQueuedActions();

  std::vector<std::shared_ptr<IMapObjectData>> mBigTiles;
  engine::Rect mLastViewport{-10000, -10000, 0, 0};
  float mLastCameraZoom = 0;
  float mScaleFactorAtCameraHeight = 1;
  KeepScaleUpdater mScaleUpdater;
  engine::Dictionary<int64_t, std::shared_ptr<std::vector<int32_t>>> mNPCTakenIDs;
  engine::Dictionary<int32_t, std::vector<int64_t>> mTileObjectsInvaderIDs;
  engine::Dictionary<int32_t, std::unique_ptr<TileQuadTree>> mModelTemplateQuadTrees;
  std::vector<TileObjectInfo> mIntersectedTileObjects;
  std::vector<std::shared_ptr<FrameAction>> mSortedActions;
  // By big-tile index, the decorations that exist.
  std::vector<std::vector<std::shared_ptr<TileObjectData>>> mTileChildren;
  engine::Dictionary<int32_t, std::shared_ptr<TileObjectData>> mActiveTileChildren;
  engine::Dictionary<int32_t, TileObjectData*> mVisibleTileChildren;
  int32_t mActionQueueIndex = 0;
  int32_t mOverlapActionQueueIndex = 0;
  int32_t mUpdateActionQueueIndex = 0;
  bool mHasScaleObject = false;
  bool mIsLODChanged = false;
  bool mAlwaysDisableLODFlicker = true;
  static inline int32_t mActionTimeStamp = 0;
  // By big-tile index: one id array per LOD, one id per child; empty until first asked.
  std::vector<std::vector<std::vector<int32_t>>> mTileObjectIDs;
  ObjectPool<std::vector<int32_t>> mIDPool;
  TileObjectData::ScaleChangeCallback mDecorationScaleCallback;
  // Templates whose children beyond their LOD count were reported.
  std::unordered_set<int32_t> mReportedTemplates;
};

}  // namespace KXW::Map
