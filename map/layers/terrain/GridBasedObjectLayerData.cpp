/*
 * Turns a viewport in world units into an inclusive rectangle of grid cells and switches objects
 * on or off by comparing it with the rectangle of the last viewport. Both layers run the same
 * path: UpdateViewport settles the zoom, converts the old and new viewports, and passes the two
 * rectangles to UpdateViewRect before it stores the new viewport. The dense layer asks a subclass
 * for the object of a cell, while the sparse one looks it up in its own map, which also decides
 * whether a cell is taken. The rest is a pooled action that switches one object, and plain
 * comparisons of cell rectangles.
 */
#include "map/layers/terrain/GridBasedObjectLayerData.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/runtime/Errors.h"
#include "engine/text/Format.h"
#include "map/core/Map.h"

using KXW::Map::ForEachCell;
using KXW::Map::MapLayerData;
using KXW::Map::MapLayerLODConfig;
using KXW::Map::ModelLODGroupManager;
using KXW::Map::MapObjectLayerData;
using KXW::Map::ObjectPool;
using KXW::Map::Rect2D;

namespace {
// Both corners are cells that belong to the result. With 10-unit cells and no offset, a viewport
// from 12 to 27 gives cells 1 to 2, and one from 20 to 40 gives cells 2 to 4.
Rect2D ViewRectOf(const MapLayerData& layer, const engine::Rect& viewport) {
  const engine::Vector2Int lo = layer.FromWorldPositionToCoordinate(engine::Vector3(viewport.XMin(), 0, viewport.YMin()));
  const engine::Vector2Int hi = layer.FromWorldPositionToCoordinate(engine::Vector3(viewport.XMax(), 0, viewport.YMax()));
  return Rect2D(lo.x, lo.y, hi.x, hi.y);
}

}  // namespace

GridBasedObjectLayerData::GridBasedObjectLayerData(const MapLayerDataHeader& header,
                                                   std::shared_ptr<MapLayerLODConfig> config,
                                                   std::shared_ptr<ModelLODGroupManager> groupManager)
    : MapObjectLayerData(header, std::move(config), std::move(groupManager)) {}

bool GridBasedObjectLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  bool lodChanged = false;
  // mLastZoom starts at 0, so a first update at zoom 0 does not call SetZoom and reports no LOD
  // change.
  if (!engine::Mathf::Approximately(newZoom, mLastZoom)) {
    mLastZoom = newZoom;
    lodChanged = SetZoom(newZoom);
  }
  // The old rectangle is worked out again from the stored viewport, so mLastViewport may be
  // overwritten only after this call. Doing it earlier would make both rectangles equal and leave
  // the objects as they were.
  if (!(newViewport == mLastViewport)) UpdateViewRect(GetViewRect(mLastViewport), GetViewRect(newViewport));
  mLastViewport = newViewport;
  return lodChanged;
}

void GridBasedObjectLayerData::RefreshObjectsInViewport() {
  // Zoom 0 is also stored as the last zoom, so a following update at 1.5 runs SetZoom again.
  // Without a current map nothing changes.
  if (::Map* map = ::Map::currentMap) UpdateViewport(map->viewport(), 0);
}

Rect2D GridBasedObjectLayerData::GetViewRect(const engine::Rect& viewport) const { return ViewRectOf(*this, viewport); }

bool GridBasedObjectLayerData::UpdateViewRect(const Rect2D& oldViewRect, const Rect2D& newViewRect) {
  if (oldViewRect == newViewRect) return false;
  // Going from cells (1,1)-(2,2) to (2,1)-(3,2) hides (1,1) and (1,2), then shows (3,1) and (3,2).
  // Column 2 lies in both rectangles and gets no call, so its objects keep the LOD they were shown
  // with.
  KXW::Map::ForEachDeltaCell(oldViewRect, newViewRect, horizontalTileCount(), verticalTileCount(),
                             [&](int32_t x, int32_t y, bool visible) { SetObjectVisibility(x, y, visible, currentLOD()); });
  return true;
}

void GridBasedObjectLayerData::SetObjectVisibility(int32_t x, int32_t y, bool visible, int32_t lod) {
  if (IMapObjectData* o = GetObject(x, y)) SetObjectActive(o, visible, lod);
}

// ---- sparse grid ----

void SparseGridObjectLayerData::OnDestroy() {
  MapObjectLayerData::OnDestroy();
  if (::Map* map = ::Map::currentMap) {
    // The entity ids are read through the stored pointers, so the objects must still exist after
    // the base class's OnDestroy. The loop walks the member map itself, so the current entry must
    // not be erased during DestroyObject.
    for (const auto& [cell, o] : mGridObjects) {
      // Resize can leave entries with a null object, hence the check.
      if (o) map->DestroyObject(o->GetEntityID());
    }
  }
  mGridObjects.clear();
}

void SparseGridObjectLayerData::RefreshObjectsInViewport() {
  if (::Map* map = ::Map::currentMap) UpdateViewport(map->viewport(), 0);
}

bool SparseGridObjectLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  bool lodChanged = false;
  if (!engine::Mathf::Approximately(newZoom, mLastCameraZoom)) {
    mLastCameraZoom = newZoom;
    lodChanged = SetZoom(newZoom);
  }
  // Equal rectangles are caught inside UpdateViewRect, so an unchanged viewport costs two
  // conversions and no cell walk.
  UpdateViewRect(GetViewRect(mLastViewport), GetViewRect(newViewport));
  mLastViewport = newViewport;
  return lodChanged;
}

IMapObjectData* SparseGridObjectLayerData::FindObjectAtPosition(const engine::Vector3&) {
  throw engine::NotSupportedError("SparseGridObjectLayerData.FindObjectAtPosition is not implemented");
}

// Null means either no entry or an entry without an object. Code that must tell the two apart has
// to look at the map itself, as IsEmpty does.
IMapObjectData* SparseGridObjectLayerData::GetObjectData(int32_t x, int32_t y) const {
  auto it = mGridObjects.find({x, y});
  return it == mGridObjects.end() ? nullptr : it->second;
}

bool SparseGridObjectLayerData::IsEmpty(int32_t x, int32_t y, int32_t width, int32_t height) const {
  if (x < 0 || y < 0 || width < 1 || height < 1) return false;
  // The sums are 64-bit because x + width can pass the int32 range: 1 + 2147483647 would overflow
  // before the 1 is taken off. Once the grid check below has passed, both values fit int32 again
  // and the casts lose nothing.
  const int64_t lastX = int64_t{x} + width - 1, lastY = int64_t{y} + height - 1;
  if (lastX >= horizontalTileCount() || lastY >= verticalTileCount()) return false;
  bool empty = true;
  ForEachCell(Rect2D(x, y, static_cast<int32_t>(lastX), static_cast<int32_t>(lastY)), [&](int32_t cx, int32_t cy) {
    // The entry counts, not the object, so a cell with a null entry is taken. ForEachCell has no
    // early exit; the flag simply stays false after the first hit.
    if (mGridObjects.count({cx, cy})) empty = false;
  });
  return empty;
}

// An object claims the single cell under its position, and a position outside the grid is refused
// because IsEmpty returns false there.
bool SparseGridObjectLayerData::IsAbleToAdd(IMapObjectData* objectData) {
  const engine::Vector2Int c = GetObjectCoordinate(objectData);
  return IsEmpty(c.x, c.y, 1, 1);
}

engine::Vector2Int SparseGridObjectLayerData::GetObjectCoordinate(const IMapObjectData* objectData) const {
  return FromWorldPositionToCoordinate(objectData->GetPosition());
}

bool SparseGridObjectLayerData::IsInViewRange(const IMapObjectData* objectData) const {
  ::Map* map = ::Map::currentMap;
  // Tests against the map's live viewport, not the one stored by the last UpdateViewport. Without
  // a current map nothing is in view.
  return map && IsInViewRange(objectData, map->viewport());
}

bool SparseGridObjectLayerData::IsInViewRange(const IMapObjectData* objectData, const engine::Rect& viewport) const {
  const engine::Vector2Int c = GetObjectCoordinate(objectData);
  return GetViewRect(viewport).Contains(c.x, c.y);
}

void SparseGridObjectLayerData::OnAddObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = GetObjectCoordinate(objectData);
  mGridObjects[{c.x, c.y}] = objectData;
  // While loading, the view test is skipped and the object starts inactive; a later viewport delta
  // that brings in its cell shows it.
  SetObjectActiveImpl(objectData, !isLoading && IsInViewRange(objectData));
}

void SparseGridObjectLayerData::OnRemoveObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = GetObjectCoordinate(objectData);
  mGridObjects.erase({c.x, c.y});
}

void SparseGridObjectLayerData::SetObjectsActiveStateInRange(int32_t x, int32_t y, int32_t width, int32_t height,
                                                            bool active) {
  if (width < 1 || height < 1) return;
  // The far edges are capped at INT32_MAX before the cast. No lower cap is needed, since a size of
  // at least 1 keeps the far edge at or above the start. In a 4x4 grid, x = -5 with width 6 ends
  // at 0 and clips to column 0.
  const Rect2D block(x, y, static_cast<int32_t>(std::min<int64_t>(int64_t{x} + width - 1, INT32_MAX)),
                     static_cast<int32_t>(std::min<int64_t>(int64_t{y} + height - 1, INT32_MAX)));
  ForEachCell(KXW::Map::ClipToGrid(block, horizontalTileCount(), verticalTileCount()), [&](int32_t cx, int32_t cy) {
    if (IMapObjectData* o = GetObjectData(cx, cy)) SetObjectActive(o, active, currentLOD());
  });
}

Rect2D SparseGridObjectLayerData::GetViewRect(const engine::Rect& viewport) const { return ViewRectOf(*this, viewport); }

void SparseGridObjectLayerData::UpdateViewRect(const Rect2D& oldViewRect, const Rect2D& newViewRect) {
  if (oldViewRect == newViewRect) return;
  KXW::Map::ForEachDeltaCell(oldViewRect, newViewRect, horizontalTileCount(), verticalTileCount(),
                             [&](int32_t x, int32_t y, bool visible) {
                               IMapObjectData* o = GetObjectData(x, y);
                               // Objects that ignore the viewport keep their state here, whereas
                               // SetObjectsActiveStateInRange switches them too.
                               if (o && !o->IgnoreViewport()) SetObjectActive(o, visible, currentLOD());
                             });
}

void SparseGridObjectLayerData::Resize(int32_t newSize) {
  if (newSize < 0) return;
  // The old side comes from the column count alone and is used for both axes, so the grid has to
  // be square already.
  const int32_t old = horizontalTileCount();
  GridObjects resized;
  if (old < newSize) {
    // Rounds up when growing: 4 to 7 gives ceil(1.5) = 2, so old cells 0..3 land on 2..5.
    const int32_t a = static_cast<int32_t>(std::ceil((newSize - old) * 0.5));
    ForEachCell(Rect2D(0, 0, old - 1, old - 1),
                [&](int32_t x, int32_t y) { resized[{x + a, y + a}] = GetObjectData(x, y); });
  } else {
    // Rounds down when shrinking: 7 to 4 gives 3 / 2 = 1, so old cells 1..4 become 0..3 and
    // entries outside that window leave the map. An equal size comes here with shift 0.
    const int32_t a = (old - newSize) / 2;
    ForEachCell(Rect2D(0, 0, newSize - 1, newSize - 1),
                [&](int32_t x, int32_t y) { resized[{x, y}] = GetObjectData(x + a, y + a); });
  }
  // GetObjectData reads mGridObjects, so the new map is filled separately and moved in only when
  // complete.
  mGridObjects = std::move(resized);
  SetGridSize(newSize, newSize);
  ::Map* map = ::Map::currentMap;
  const float mapWidth = map ? map->mapWidth() : 0, mapHeight = map ? map->mapHeight() : 0;
  // Centres the grid on the map: width 1000 with seven 10-unit tiles gives (1000 - 70) / 2 = 465.
  // Without a map the width counts as 0 and the offset is -35.
  SetLayerOffset(engine::Vector3((mapWidth - tileWidth() * static_cast<float>(newSize)) * 0.5f, 0,
                                 (mapHeight - tileHeight() * static_cast<float>(newSize)) * 0.5f));
}

// ---- the visibility action ----

ObjectPool<FrameActionSetGridObjectVisibility>& FrameActionSetGridObjectVisibility::Pool() {
  // Created on first use and not deleted, so actions released during program shutdown still find
  // their pool.
  static auto* pool = new ObjectPool<FrameActionSetGridObjectVisibility>(
      1000, [] { return std::make_shared<FrameActionSetGridObjectVisibility>(); });
  return *pool;
}

std::shared_ptr<FrameActionSetGridObjectVisibility> FrameActionSetGridObjectVisibility::Require(
    GridBasedObjectLayerData* layerData, IMapObjectData* objectData, bool visible) {
  auto action = Pool().Require();
  // A pooled action still carries the flag and key of its former use, so Init must run before it
  // is handed out.
  action->Init(layerData, objectData, visible);
  return action;
}

void FrameActionSetGridObjectVisibility::Init(GridBasedObjectLayerData* layerData, IMapObjectData* objectData,
                                              bool visible) {
  InitAction();
  mLayerData = layerData;
  mObjectData = objectData;
  mVisible = visible;
  // The key depends on the entity id and the action type but not on visibility, so showing and
  // hiding one object share a key. A null object counts as id 0.
  mKey = MakeKeyHelper(objectData ? objectData->GetEntityID() : 0, FrameActionType::SetGridObjectVisibility);
}

void FrameActionSetGridObjectVisibility::DoImpl() {
  if (mLayerData) mLayerData->SetObjectActive(mObjectData, mVisible, 0);
}

void FrameActionSetGridObjectVisibility::OnDestroyImpl() {
  // The pointers are cleared before the release, so an idle action does not hold on to a layer or
  // object. After Release it may be handed out again and must not be touched here.
  // shared_from_this needs an action owned by a shared_ptr, which the pool's factory provides.
  mLayerData = nullptr;
  mObjectData = nullptr;
  Pool().Release(std::static_pointer_cast<FrameActionSetGridObjectVisibility>(shared_from_this()));
}

std::string FrameActionSetGridObjectVisibility::debugInfo() const {
  int64_t index = 0;
  if (mLayerData && mObjectData) {
    const engine::Vector2Int c = mLayerData->FromWorldPositionToCoordinate(mObjectData->GetPosition());
    // Row-major index: cell (2,1) in a grid of 4 columns is 2 + 1 * 4 = 6. It stays 0 when the
    // layer or object is missing, the same as for cell (0,0).
    index = int64_t{c.x} + int64_t{c.y} * mLayerData->horizontalTileCount();
  }
  return engine::text::Format("Index: {0}, Visible: {1}", index, mVisible);
}

// ---- predicates ----

bool GridObjectIntersectionTest::LeftCondition(int32_t, int32_t tileObjMinY, int32_t tileObjMaxX, int32_t tileObjMaxY,
                                               int32_t x, int32_t y, int32_t maxX, int32_t maxY) {
  // The object's last column must lie in the view's columns and the rows must overlap. An object
  // over columns 2..12 spans a view of 5..9 entirely, yet fails both this test and RightCondition.
  return x <= tileObjMaxX && tileObjMaxX <= maxX && tileObjMinY <= maxY && tileObjMaxY >= y;
}

bool GridObjectIntersectionTest::RightCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t, int32_t tileObjMaxY,
                                                int32_t x, int32_t y, int32_t maxX, int32_t maxY) {
  return x <= tileObjMinX && tileObjMinX <= maxX && tileObjMinY <= maxY && tileObjMaxY >= y;
}

bool GridObjectIntersectionTest::TopCondition(int32_t tileObjMinX, int32_t, int32_t tileObjMaxX, int32_t tileObjMaxY,
                                              int32_t x, int32_t y, int32_t maxX, int32_t maxY) {
  // The object's last row must lie in the view's rows and the columns must overlap, so rows 2..5
  // touch a view of 5..9.
  return y <= tileObjMaxY && tileObjMaxY <= maxY && tileObjMinX <= maxX && tileObjMaxX >= x;
}

bool GridObjectIntersectionTest::BottomCondition(int32_t tileObjMinX, int32_t tileObjMinY, int32_t tileObjMaxX,
                                                 int32_t, int32_t x, int32_t y, int32_t maxX, int32_t maxY) {
  return y <= tileObjMinY && tileObjMinY <= maxY && tileObjMinX <= maxX && tileObjMaxX >= x;
}
