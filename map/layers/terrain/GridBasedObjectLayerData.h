#pragma once
// Object layers whose objects stand one per grid cell and whose visibility
// follows the viewport as a delta of cell rectangles: cells of the old view
// rectangle that are not in the new one are hidden first, then cells of the
// new one that were not in the old one are shown; nothing else is touched.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/math/Rect.h"
#include "map/core/FrameAction.h"
#include "map/core/ObjectPool.h"
#include "map/core/Rect2D.h"
#include "map/layers/objects/MapObjectLayerData.h"

namespace KXW::Map {
// Cell rectangles walked row by row, columns ascending within a row.
template <class F>
void ForEachCell(const Rect2D& r, F&& f) {
  for (int64_t y = r.minY; y <= r.maxY; ++y)
    for (int64_t x = r.minX; x <= r.maxX; ++x) f(static_cast<int32_t>(x), static_cast<int32_t>(y));
}
// The part of a cell rectangle inside a grid of cols x rows: cells outside it hold nothing.
inline Rect2D ClipToGrid(const Rect2D& r, int32_t cols, int32_t rows) {
  return Rect2D(std::max(r.minX, 0), std::max(r.minY, 0), std::min(r.maxX, cols - 1), std::min(r.maxY, rows - 1));
}
// The delta of two view rectangles over a grid of cols x rows: apply(x, y, false) for the cells of the
// old one outside the new one, then apply(x, y, true) for the cells of the new one outside the old one.
template <class Apply>
void ForEachDeltaCell(const Rect2D& oldRect, const Rect2D& newRect, int32_t cols, int32_t rows, Apply&& apply) {
  ForEachCell(ClipToGrid(oldRect, cols, rows), [&](int32_t x, int32_t y) {
    if (!newRect.Contains(x, y)) apply(x, y, false);
  });
  ForEachCell(ClipToGrid(newRect, cols, rows), [&](int32_t x, int32_t y) {
    if (!oldRect.Contains(x, y)) apply(x, y, true);
  });
}
}  // namespace KXW::Map

class GridBasedObjectLayerData : public KXW::Map::MapObjectLayerData {
 public:
  // Far outside any map, so that the first update shows every cell in view and hides none.
  static constexpr engine::Rect kStartViewport{-100000, -100000, 0, 0};

  GridBasedObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<KXW::Map::MapLayerLODConfig> config,
                           std::shared_ptr<KXW::Map::ModelLODGroupManager> groupManager);

  // The zoom first, so the delta uses the LOD chosen for it; true when the LOD changed.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  // The map's viewport at zoom 0.
  void RefreshObjectsInViewport() override;

  // The cells of the viewport's corners, both by floor: a far edge on a cell border covers the next cell.
  KXW::Map::Rect2D GetViewRect(const engine::Rect& viewport) const;
  // False when the rectangles are equal.
  bool UpdateViewRect(const KXW::Map::Rect2D& oldViewRect, const KXW::Map::Rect2D& newViewRect);
  void SetObjectVisibility(int32_t x, int32_t y, bool visible, int32_t lod);
  bool IsInViewRange(int32_t x, int32_t y, const engine::Rect& viewport) const {
    return GetViewRect(viewport).Contains(x, y);
  }
  const engine::Rect& lastViewport() const { return mLastViewport; }

  // The object of a cell; null outside the grid or for an empty cell.
  virtual IMapObjectData* GetObject(int32_t x, int32_t y) const = 0;

 protected:
  engine::Rect mLastViewport = kStartViewport;
  float mLastZoom = 0;
};

// A grid whose objects are kept by cell in a map; no layer of the game builds one.
class IGridObjectLayerData {
 public:
  virtual ~IGridObjectLayerData() = default;
  virtual IMapObjectData* GetObjectData(int32_t x, int32_t y) const = 0;
};

class SparseGridObjectLayerData : public KXW::Map::MapObjectLayerData, public IGridObjectLayerData {
 public:
  using Cell = std::pair<int32_t, int32_t>;  // (x, y)
  // An entry may hold no object (Resize gives the old area's empty cells entries).
  using GridObjects = std::map<Cell, IMapObjectData*>;

  SparseGridObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<KXW::Map::MapLayerLODConfig> config,
                            std::shared_ptr<KXW::Map::ModelLODGroupManager> groupManager)
      : KXW::Map::MapObjectLayerData(header, std::move(config), std::move(groupManager)) {}

  void OnDestroy() override;
  void RefreshObjectsInViewport() override;
  // The zoom step, then the delta without comparing the viewports.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  bool isGameLayer() const override { return true; }
  // Raises engine::NotSupportedError.
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) override;

  IMapObjectData* GetObjectData(int32_t x, int32_t y) const override;
  using KXW::Map::MapObjectLayerData::GetObjectData;
  // False outside the grid, for an empty block, or when any cell of the block has an entry.
  bool IsEmpty(int32_t x, int32_t y, int32_t width, int32_t height) const;
  engine::Vector2Int GetObjectCoordinate(const IMapObjectData* objectData) const;
  bool IsInViewRange(const IMapObjectData* objectData) const;
  bool IsInViewRange(const IMapObjectData* objectData, const engine::Rect& viewport) const;
  void SetObjectsActiveStateInRange(int32_t x, int32_t y, int32_t width, int32_t height, bool active);
  KXW::Map::Rect2D GetViewRect(const engine::Rect& viewport) const;
  void UpdateViewRect(const KXW::Map::Rect2D& oldViewRect, const KXW::Map::Rect2D& newViewRect);
  // A square resize that keeps the content centred; object positions stay.
  void Resize(int32_t newSize);
  void UpdateCoordinate(IMapObjectData*, int32_t, int32_t, int32_t, int32_t) {}
  const GridObjects& gridObjects() const { return mGridObjects; }

 protected:
  // An object keeps the cell entry it was added under.
  void OnPositionChange(IMapObjectData*) override {}
  void OnRotationChange(IMapObjectData*) override {}
  void OnScaleChange(IMapObjectData*) override {}
  void OnAddObjectData(IMapObjectData* objectData) override;
  void OnRemoveObjectData(IMapObjectData* objectData) override;
  bool IsAbleToAdd(IMapObjectData* objectData) override;

 private:
  GridObjects mGridObjects;
  engine::Rect mLastViewport{-10000, -10000, 0, 0};
  float mLastCameraZoom = 0;
};

// Applies one grid object's visibility from a frame-action queue; nothing in the game queues it.
class FrameActionSetGridObjectVisibility : public FrameAction {
 public:
  static std::shared_ptr<FrameActionSetGridObjectVisibility> Require(GridBasedObjectLayerData* layerData,
                                                                     IMapObjectData* objectData, bool visible);
  static KXW::Map::ObjectPool<FrameActionSetGridObjectVisibility>& Pool();

  void Init(GridBasedObjectLayerData* layerData, IMapObjectData* objectData, bool visible);
  void OnDestroyImpl() override;
  void DoImpl() override;
  // "Index: {0}, Visible: {1}", the index of the cell of the object's position.
  std::string debugInfo() const override;
  std::string name() const override { return "Set Terrain Tile Visibility"; }
  int64_t key() const override { return mKey; }
  FrameActionType type() const override { return FrameActionType::SetGridObjectVisibility; }
  bool visible() const { return mVisible; }
  void SetVisible(bool visible) { mVisible = visible; }

 private:
  GridBasedObjectLayerData* mLayerData = nullptr;
  IMapObjectData* mObjectData = nullptr;
  bool mVisible = false;
  int64_t mKey = 0;
};

// Predicates over an object's cell rectangle and a view rectangle, bounds included; nothing calls them.
struct GridObjectIntersectionTest {
  static bool LeftCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t tileObjMaxX, int32_t tileObjMaxY,
                            int32_t x, int32_t y, int32_t maxX, int32_t maxY);
  static bool RightCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t tileObjMaxX, int32_t tileObjMaxY,
                             int32_t x, int32_t y, int32_t maxX, int32_t maxY);
  static bool TopCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t tileObjMaxX, int32_t tileObjMaxY,
                           int32_t x, int32_t y, int32_t maxX, int32_t maxY);
  static bool BottomCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t tileObjMaxX, int32_t tileObjMaxY,
                              int32_t x, int32_t y, int32_t maxX, int32_t maxY);
  static bool AnyCondition(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return true; }
};

class CheckObjectVisibility {
 public:
  virtual ~CheckObjectVisibility() = default;
};

class CheckGridObjectVisibility : public CheckObjectVisibility {
 public:
  using ConditionCheck = std::function<bool(int32_t objMinX, int32_t objMinY, int32_t objMaxX, int32_t objMaxY,
                                            int32_t x, int32_t y, int32_t maxX, int32_t maxY)>;
  explicit CheckGridObjectVisibility(ConditionCheck checkFunc) : mCheck(std::move(checkFunc)) {}
  bool Check(int32_t objMinX, int32_t objMinY, int32_t objMaxX, int32_t objMaxY, int32_t x, int32_t y, int32_t maxX,
             int32_t maxY) const {
    return mCheck && mCheck(objMinX, objMinY, objMaxX, objMaxY, x, y, maxX, maxY);
  }

 private:
  ConditionCheck mCheck;
};
