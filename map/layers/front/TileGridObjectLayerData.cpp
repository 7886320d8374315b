/*
 * Drives a grid of big tiles and their decorations by queueing frame actions and offering the
 * steps those actions work through. A viewport change is stored as one pending action; the zoom
 * step and then the viewport step turn it into a show or hide action per tile, and
 * SetObjectActiveFromAction turns each of those into decorations to add or remove. The zoom step
 * comes first because the viewport step needs to know whether the LOD changed. Decorations are
 * indexed by tile, by id and by visibility, while two mirrored tables record which NPC covers
 * which id.
 */
#include "map/layers/front/TileGridObjectLayerData.h"

#include <algorithm>
#include <string>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Errors.h"
#include "map/core/Map.h"
#include "map/layers/front/TileFrameActions.h"

namespace KXW::Map {

namespace {

constexpr int32_t kQuadTreeDepth = 4;

// Toward zero, saturating; NaN gives 0.
int32_t TruncToInt(float v) { return v >= 0 ? engine::Mathf::FloorToInt(v) : engine::Mathf::CeilToInt(v); }

}  // namespace

// Sizes the per-cell arrays up front, because later code indexes them by x + y * columns without
// growing them. The three queue indices stay 0 when no map is current.
TileGridObjectLayerData::TileGridObjectLayerData(const MapLayerDataHeader& header,
                                                 std::shared_ptr<MapLayerLODConfig> config,
                                                 const std::vector<std::shared_ptr<KeepScaleConfig>>& scaleConfig)
    : MapObjectLayerData(header, std::move(config), nullptr),
      mScaleUpdater(scaleConfig),
      mIDPool(1000, [] {
        auto list = std::make_shared<std::vector<int32_t>>();
        list->reserve(5);
        return list;
      }) {
  // Decorations hold this wrapper rather than the layer's callback itself, so replacing or
  // clearing the layer's callback also takes effect for decorations that already exist.
  mDecorationScaleCallback = [this](IMapObjectData* o) {
    if (mOnObjectScaleChangeCallback) mOnObjectScaleChangeCallback(o);
  };
  mActiveTileChildren.Reserve(2000);
  mVisibleTileChildren.Reserve(1000);
  mBigTiles.resize(static_cast<size_t>(tileCount()));
  if (::Map* map = ::Map::currentMap) {
    mActionQueueIndex = map->AddFrameActionQueue(kFrontTileQueue);
    mUpdateActionQueueIndex = map->AddFrameActionQueue(kUpdateTileObjectQueue);
    mOverlapActionQueueIndex = map->AddFrameActionQueue(kOverlapCheckQueue);
  }
  mTileChildren.resize(static_cast<size_t>(tileCount()));
  mTileObjectIDs.resize(static_cast<size_t>(tileCount()));
}

// Negative dimensions count as zero, and the product is formed in 64 bits and then capped. For
// example, 50000 by 50000 is 2500000000, which does not fit an int32_t and becomes 2147483647.
int32_t TileGridObjectLayerData::tileCount() const {
  const int64_t n = int64_t{std::max(horizontalTileCount(), 0)} * std::max(verticalTileCount(), 0);
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

// The queues are shared through the map, so an action goes only if it is a TileFrameAction,
// belongs to this layer and satisfies the predicate. Without a map or a queue nothing happens.
template <class Pred>
void TileGridObjectLayerData::RemoveOwnActions(int32_t queueIndex, Pred&& pred) {
  ::Map* map = ::Map::currentMap;
  FrameActionQueue* q = map ? map->frameActionManager().GetActionQueue(queueIndex) : nullptr;
  if (!q) return;
  for (FrameActionNode* n = q->frameActions().First(); n;) {
    // The successor is read before the node can be unlinked and released, since the walk could not
    // continue from a node that has left the list.
    FrameActionNode* next = n->Next();
    auto* a = dynamic_cast<TileFrameAction*>(n->Value.get());
    if (a && a->layerData() == this && pred(*a)) q->ReleaseAction(q->Unlink(n));
    n = next;
  }
}

void TileGridObjectLayerData::RemoveQueuedActions() {
  const auto all = [](const TileFrameAction&) { return true; };
  RemoveOwnActions(mActionQueueIndex, all);
  RemoveOwnActions(mUpdateActionQueueIndex, all);
  RemoveOwnActions(mOverlapActionQueueIndex, all);
}

// Clearing the scale callback also silences existing decorations, because their wrapper looks the
// callback up each time it is raised.
void TileGridObjectLayerData::DetachFromView() {
  RemoveQueuedActions();
  SetObjectActiveStateChangeCallback(nullptr);
  SetObjectScaleChangeCallback(nullptr);
}

// Queued actions refer to this layer, so they leave the queues before any tile or decoration goes.
// Big tiles are destroyed through the map by entity id, while decorations go back to their pool.
// The visible table holds plain pointers and has to be emptied along with the owners.
void TileGridObjectLayerData::OnDestroy() {
  RemoveQueuedActions();
  MapObjectLayerData::OnDestroy();
  if (::Map* map = ::Map::currentMap) {
    for (const auto& tile : mBigTiles) {
      if (tile) map->DestroyObject(tile->GetEntityID());
    }
  }
  mBigTiles.clear();
  for (auto& list : mTileChildren) {
    for (const auto& d : list) TileObjectDataPool::Release(d);
    list.clear();
  }
  mTileChildren.clear();
  mActiveTileChildren.Clear();
  mVisibleTileChildren.Clear();
}

void TileGridObjectLayerData::RefreshObjectsInViewport() {
  ::Map* map = ::Map::currentMap;
  if (!map) return;
  const Rect2D r = GetViewRect(map->viewport());
  SetObjectsActiveStateInRange(r.minX, r.minY, r.maxX - r.minX, r.maxY - r.minY, true);
}

// Defers the work: the action carries the last applied viewport and zoom as its starting point.
// Those two values change only in the steps that apply an action, so dropping a pending action
// loses nothing, as its replacement spans the whole distance from the last applied state.
bool TileGridObjectLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  ::Map* map = ::Map::currentMap;
  if (!map) return false;
  map->RemoveFrameActionsOfType(mActionQueueIndex, FrameActionType::UpdateFrontLayerViewport);
  // The counter is shared by all layers of this class and stops at kMaxActionTimeStamp instead of
  // wrapping. It advances even when the viewport turns out to be unchanged.
  if (mActionTimeStamp < kMaxActionTimeStamp) ++mActionTimeStamp;
  // Checked after the pending action was removed: if the camera moved away and came back before
  // that action ran, nothing is left to do and the queue stays without one.
  if (newViewport == mLastViewport && engine::Mathf::Approximately(newZoom, mLastCameraZoom)) return false;
  map->AddFrameAction(mActionQueueIndex,
                      FrameActionUpdateFrontLayerViewport::Require(this, mActionTimeStamp, mLastViewport,
                                                                   mLastCameraZoom, newViewport, newZoom),
                      false);
  return false;
}

// Callers must not rely on a null result here: the call throws for every position.
IMapObjectData* TileGridObjectLayerData::FindObjectAtPosition(const engine::Vector3&) {
  throw engine::NotSupportedError("TileGridObjectLayerData.FindObjectAtPosition is not implemented");
}

IMapObjectData* TileGridObjectLayerData::GetObjectData(int32_t x, int32_t y) const {
  // Both coordinates are tested separately because the flat index alone would hide an error: with
  // 10 columns, cell (10, 0) would read index 10, which belongs to cell (0, 1).
  if (x < 0 || x >= horizontalTileCount() || y < 0 || y >= verticalTileCount()) return nullptr;
  return mBigTiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(horizontalTileCount())].get();
}

// World x selects the column and world z the row. With tiles 100 wide and no offset, x = 250 gives
// column 2, x = -50 gives 0 and x = -150 gives -1, which the bounds checks of the callers then
// refuse.
engine::Vector2Int TileGridObjectLayerData::FromWorldPositionToCoordinate(const engine::Vector3& p) const {
  return {TruncToInt((p.x - layerOffset().x) / tileWidth()), TruncToInt((p.z - layerOffset().z) / tileHeight())};
}

// The result is not checked against the grid, so callers test it before indexing. With 10 columns,
// a tile in cell (3, 2) has index 23.
int32_t TileGridObjectLayerData::TileIndexOf(const IMapObjectData* tile) const {
  const engine::Vector2Int c = FromWorldPositionToCoordinate(tile->GetPosition());
  return static_cast<int32_t>(int64_t{c.x} + int64_t{c.y} * horizontalTileCount());
}

// The bounds are not clamped to the grid; ForEachTile does that. With tiles 100 wide and no
// offset, a viewport from x = 150 to 420 covers columns 1 to 4.
Rect2D TileGridObjectLayerData::GetViewRect(const engine::Rect& r) const {
  const engine::Vector2Int lo = FromWorldPositionToCoordinate({r.XMin(), 0, r.YMin()});
  const engine::Vector2Int hi = FromWorldPositionToCoordinate({r.XMax(), 0, r.YMax()});
  return {lo.x, lo.y, hi.x, hi.y};
}

template <class F>
void TileGridObjectLayerData::ForEachTile(const Rect2D& r, F&& f) const {
  // Cells outside the grid hold nothing, so the walk keeps to it.
  const int32_t x0 = std::max(r.minX, 0);
  const int32_t y0 = std::max(r.minY, 0);
  // The upper bounds are inclusive, hence the minus one. A grid without columns or rows gives -1
  // here and the loops do not run.
  const int32_t x1 = std::min(r.maxX, horizontalTileCount() - 1);
  const int32_t y1 = std::min(r.maxY, verticalTileCount() - 1);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      if (IMapObjectData* tile = GetObjectData(x, y)) f(tile, x, y);
    }
  }
}

bool TileGridObjectLayerData::IsInViewRange(IMapObjectData* data) const {
  ::Map* map = ::Map::currentMap;
  return map && IsInViewRange(data, map->viewport());
}

bool TileGridObjectLayerData::IsInViewRange(IMapObjectData* data, const engine::Rect& viewport) const {
  const engine::Vector2Int c = FromWorldPositionToCoordinate(data->GetPosition());
  const Rect2D r = GetViewRect(viewport);
  // For a view rectangle with columns 1 to 4, a tile in column 4 is out of range here, although
  // ForEachTile over the same rectangle visits it.
  return c.x >= r.minX && c.x < r.maxX && c.y >= r.minY && c.y < r.maxY;
}

// True for cells on the edge of the view rectangle and also for those beyond it. With columns 1 to
// 4 and a row well inside, columns 2 and 3 give false, while 1, 4 and 7 give true.
bool TileGridObjectLayerData::IsBoundsTile(int32_t x, int32_t y) const {
  ::Map* map = ::Map::currentMap;
  const Rect2D r = GetViewRect(map ? map->viewport() : engine::Rect());
  return x <= r.minX || x >= r.maxX || y <= r.minY || y >= r.maxY;
}

// Expects coordinates measured from the tile's minimum corner and numbers the quarters by x first,
// then z. In a 100 by 100 tile, (60, 20) is quarter 1 and (20, 60) is quarter 2; a point exactly
// on a middle line belongs to the higher side. Only a NaN passes all four tests and reaches the
// log.
int32_t TileGridObjectLayerData::GetSubRegionIndex(float x, float z) const {
  const float hw = tileWidth() * 0.5f;
  const float hh = tileHeight() * 0.5f;
  if (z < hh && x < hw) return 0;
  if (z < hh && x >= hw) return 1;
  if (z >= hh && x < hw) return 2;
  if (z >= hh && x >= hw) return 3;
  D::Log("invalid subregion");
  return 0;
}

void TileGridObjectLayerData::GetTilesInViewport(std::vector<IMapObjectData*>& tiles) const {
  ::Map* map = ::Map::currentMap;
  if (!map) return;
  ForEachTile(GetViewRect(map->viewport()), [&tiles](IMapObjectData* tile, int32_t, int32_t) { tiles.push_back(tile); });
}

// ---- big tiles ----

void TileGridObjectLayerData::OnAddObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = FromWorldPositionToCoordinate(objectData->GetPosition());
  // A tile outside the grid gets no cell, no active state and no quad tree from this hook.
  if (c.x < 0 || c.x >= horizontalTileCount() || c.y < 0 || c.y >= verticalTileCount()) return;
  // The hook receives a plain pointer, so the shared owner is looked up in the base layer's table.
  // The object has to be in that table already, or the cell stays null.
  const auto& held = objects();
  auto it = held.find(objectData->GetEntityID());
  mBigTiles[static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(horizontalTileCount())] =
      it != held.end() ? it->second : nullptr;
  SetObjectActiveImpl(objectData, IsInViewRange(objectData));
  // The tree depends on the template and not on the tile's place, so one tree serves all tiles of
  // that template.
  if (!mModelTemplateQuadTrees.ContainsKey(objectData->GetModelTemplateID())) CreateQuadTree(objectData);
}

// Only the cell is emptied. The quad tree stays, since other tiles may use the same template.
void TileGridObjectLayerData::OnRemoveObjectData(IMapObjectData* objectData) {
  const engine::Vector2Int c = FromWorldPositionToCoordinate(objectData->GetPosition());
  if (c.x < 0 || c.x >= horizontalTileCount() || c.y < 0 || c.y >= verticalTileCount()) return;
  mBigTiles[static_cast<size_t>(c.x) + static_cast<size_t>(c.y) * static_cast<size_t>(horizontalTileCount())] = nullptr;
}

// The tree covers one tile in local coordinates, from (0, 0) at its minimum corner to the tile's
// width and height. HideDecorationObject shifts its circle into that frame before querying.
void TileGridObjectLayerData::CreateQuadTree(IMapObjectData* tile) {
  const ModelTemplate* t = ModelTemplate::Find(tile->GetModelTemplateID());
  auto tree = std::make_unique<TileQuadTree>(t, 0.f, 0.f, tileWidth(), tileHeight(), kQuadTreeDepth);
  tree->Build();
  mModelTemplateQuadTrees.Set(tile->GetModelTemplateID(), std::move(tree));
}

// The layer keeps ownership of the tree; the result is null for a template for which none was
// created.
TileQuadTree* TileGridObjectLayerData::GetTileQuadTree(int32_t modelTemplateID) const {
  const auto* tree = mModelTemplateQuadTrees.Find(modelTemplateID);
  return tree ? tree->get() : nullptr;
}

// ---- viewport and zoom passes ----

bool TileGridObjectLayerData::SetZoomFromAction(FrameAction* parentAction, float, const engine::Rect& oldViewport,
                                                float newZoom, const engine::Rect& newViewport) {
  // On an LOD change every tile in view needs other decorations, not just those at the edges. So
  // all tiles of the old viewport get a hide action first, and then all tiles of the new one get a
  // show action.
  const bool lodChanged = SetZoom(newZoom);
  if (lodChanged) {
    const auto pass = [this, parentAction](bool active) {
      return [this, parentAction, active](IMapObjectData* tile, int32_t x, int32_t y) {
        // Raised just around this call, so that SetObjectActiveTop records the previous LOD as the
        // old one. Left set, it would make ordinary viewport moves look for decorations of the
        // wrong LOD.
        mIsLODChanged = true;
        SetObjectActiveTop(parentAction, tile, active, false, x, y);
        mIsLODChanged = false;
      };
    };
    ForEachTile(GetViewRect(oldViewport), pass(false));
    ForEachTile(GetViewRect(newViewport), pass(true));
  }
  mLastCameraZoom = newZoom;
  return lodChanged;
}

void TileGridObjectLayerData::UpdateViewportFromAction(FrameAction* parentAction, bool lodChanged,
                                                       const engine::Rect& oldViewport,
                                                       const engine::Rect& newViewport) {
  // After an LOD change the zoom step has already issued actions for all tiles of both viewports,
  // so comparing the rectangles would only queue them twice. The viewport is remembered in either
  // case, as the base for the next change.
  if (!lodChanged) UpdateViewRect(parentAction, GetViewRect(oldViewport), GetViewRect(newViewport));
  mLastViewport = newViewport;
}

// Tiles inside both rectangles get no action, so their decorations stay as they are. Tiles leaving
// the view are queued before those entering it.
void TileGridObjectLayerData::UpdateViewRect(FrameAction* parentAction, const Rect2D& oldRect, const Rect2D& newRect) {
  if (oldRect == newRect) return;
  ForEachTile(oldRect, [&](IMapObjectData* tile, int32_t x, int32_t y) {
    if (!newRect.Contains(x, y)) SetObjectActiveTop(parentAction, tile, false, false, x, y);
  });
  ForEachTile(newRect, [&](IMapObjectData* tile, int32_t x, int32_t y) {
    if (!oldRect.Contains(x, y)) SetObjectActiveTop(parentAction, tile, true, false, x, y);
  });
}

// Changes nothing on the tile itself but adds a child action that will. Outside an LOD switch both
// LODs are the current one, so a hide removes exactly the decorations now in use; in a switch from
// 0 to 1 the action carries 0 and 1.
void TileGridObjectLayerData::SetObjectActiveTop(FrameAction* parentAction, IMapObjectData* tile, bool active,
                                                 bool changeLODInCurrentFrame, int32_t x, int32_t y) {
  const int32_t oldLOD = mIsLODChanged ? lastLOD() : currentLOD();
  const int32_t newLOD = currentLOD();
  parentAction->AddChildAction(FrameActionSetFrontTileVisibility::Require(
      this, oldLOD, newLOD, tile, active, active ? FrameActionType::ShowFrontTile : FrameActionType::HideFrontTile,
      false, changeLODInCurrentFrame, x, y));
}

void TileGridObjectLayerData::SetObjectActiveFromAction(FrameAction* parentAction, int32_t oldLOD, int32_t newLOD,
                                                        IMapObjectData* objectData, bool active, bool, bool) {
  // The tile's own state changes at once, while its decorations follow through further child
  // actions on the parent.
  SetObjectActiveOnly(objectData, active, 0);
  if (active) {
    AddChildren(parentAction, oldLOD, newLOD, objectData);
  } else {
    RemoveChildren(parentAction, oldLOD, newLOD, objectData);
  }
}

void TileGridObjectLayerData::AddChildren(FrameAction* parentAction, int32_t, int32_t newLOD, IMapObjectData* tile) {
  ::Map* map = ::Map::currentMap;
  const ModelTemplate* t = ModelTemplate::Find(tile->GetModelTemplateID());
  if (!map || !t) return;
  const auto& children = t->GetChildrenModelTemplates(newLOD);
  const auto& transforms = t->GetChildAssetTransform(newLOD);
  // Models and transforms are parallel lists, and taking the shorter length keeps every index
  // valid in both.
  const size_t n = std::min(children.size(), transforms.size());
  const int32_t tileIndex = TileIndexOf(tile);
  for (size_t i = 0; i < n; ++i) {
    const int32_t id = GetObjectID(newLOD, t, tileIndex, static_cast<int32_t>(i));
    if (id == 0) {
      // Id 0 names nothing in the registry: such a child cannot be a decoration.
      if (mReportedTemplates.insert(t->id()).second) {
        D::Error("tile template {0} lists children for LOD {1}, beyond its {2} LODs: they are not shown", t->id(),
                 newLOD, t->lodCount());
      }
      continue;
    }
    // A decoration with this id already exists, for instance because its removal has not run yet,
    // and a second one would replace it in the id table.
    if (mActiveTileChildren.ContainsKey(id)) continue;
    mSortedActions.push_back(FrameActionAddTileObject::Require(nullptr, this, tile, children[i].get(), &transforms[i],
                                                               id, static_cast<int32_t>(i), newLOD,
                                                               mDecorationScaleCallback));
  }
  parentAction->AddChildActions(mSortedActions);
  // This buffer is a member reused for each tile; if it kept its entries, the next tile would
  // submit them again.
  mSortedActions.clear();
  if (n >= 1) {
    // Keyed by the tile's entity id and LOD, which is how RemoveChildren finds it again.
    map->AddFrameAction(mUpdateActionQueueIndex, FrameActionUpdateTileObjects::Require(this, tile, newLOD), false);
  }
}

void TileGridObjectLayerData::RemoveChildren(FrameAction* parentAction, int32_t currentLOD, int32_t,
                                             IMapObjectData* tile) {
  const int32_t tileIndex = TileIndexOf(tile);
  if (tileIndex >= 0 && tileIndex < static_cast<int32_t>(mTileChildren.size())) {
    for (const auto& d : mTileChildren[static_cast<size_t>(tileIndex)]) {
      // Only queues the removal. RemoveTileObject erases from the very list walked here, so it
      // must not run inside this loop.
      if (d->lod() == currentLOD) FrameActionRemoveTileObject::Require(parentAction, this, d);
    }
  }
  if (::Map* map = ::Map::currentMap) {
    // The key names the old LOD. In a switch from 0 to 1 this drops the update action for LOD 0
    // and leaves one queued for LOD 1 alone.
    map->RemoveFrameAction(mUpdateActionQueueIndex,
                           FrameActionUpdateTileObjects::MakeActionKey(tile->GetEntityID(), currentLOD));
  }
}

// ---- decorations ----

int32_t TileGridObjectLayerData::GetObjectID(int32_t lodLevel, const ModelTemplate* modelTemplate, int32_t tileIndex,
                                             int32_t index) {
  if (tileIndex < 0 || tileIndex >= static_cast<int32_t>(mTileObjectIDs.size())) return 0;
  auto& ids = mTileObjectIDs[static_cast<size_t>(tileIndex)];
  ::Map* map = ::Map::currentMap;
  // Ids for all LODs are allocated together on the first request, so they do not depend on which
  // LOD is asked for first. A template with two LODs of 3 and 2 transforms takes five ids, three
  // for LOD 0 and then two for LOD 1. Without a template or map the table stays empty and a later
  // call tries again.
  if (ids.empty() && modelTemplate && map) {
    for (int32_t lod = 0; lod < modelTemplate->lodCount(); ++lod) {
      std::vector<int32_t> lodIDs(modelTemplate->GetChildAssetTransform(lod).size());
      for (auto& id : lodIDs) id = map->nextCustomObjectID();
      ids.push_back(std::move(lodIDs));
    }
  }
  // A negative LOD is read as LOD 0, whereas one past the last allocated LOD yields 0.
  const size_t l = static_cast<size_t>(std::max(lodLevel, 0));
  if (l >= ids.size() || index < 0 || static_cast<size_t>(index) >= ids[l].size()) return 0;
  return ids[l][static_cast<size_t>(index)];
}

// Single place where decorations enter and leave the visible table during normal running. Big
// tiles come through here too, but the cast keeps them out of it.
void TileGridObjectLayerData::SetObjectActiveOnly(IMapObjectData* data, bool active, int32_t lod) {
  if (!SetObjectActiveFromAction(data, active, lod)) return;
  if (auto* d = dynamic_cast<TileObjectData*>(data)) {
    if (active) {
      mVisibleTileChildren.Set(d->id(), d);
    } else {
      // The table holds plain pointers and RemoveTileObject does not touch it, so a visible
      // decoration has to be made inactive here before its owners let go.
      mVisibleTileChildren.Remove(d->id());
    }
  }
}

// Stores the decoration twice: by tile, so that RemoveChildren can find all of a tile's
// decorations, and by id for direct lookup.
void TileGridObjectLayerData::AddTileObject(const std::shared_ptr<TileObjectData>& tileObject) {
  const int32_t i = tileObject->tileIndex();
  if (i >= 0 && i < static_cast<int32_t>(mTileChildren.size())) mTileChildren[static_cast<size_t>(i)].push_back(tileObject);
  mActiveTileChildren.Set(tileObject->id(), tileObject);
}

void TileGridObjectLayerData::RemoveTileObject(TileObjectData* tileObject) {
  const int32_t i = tileObject->tileIndex();
  if (i >= 0 && i < static_cast<int32_t>(mTileChildren.size())) {
    auto& list = mTileChildren[static_cast<size_t>(i)];
    auto it = std::find_if(list.begin(), list.end(), [tileObject](const auto& d) { return d.get() == tileObject; });
    if (it != list.end()) list.erase(it);
  }
  // Done last because this table's shared pointer keeps the object alive after the tile's list has
  // dropped its own, and the id is still read from it.
  mActiveTileChildren.Remove(tileObject->id());
}

TileObjectData* TileGridObjectLayerData::GetTileObject(int32_t id) const {
  const auto* d = mActiveTileChildren.Find(id);
  return d ? d->get() : nullptr;
}

// For callers that must keep the decoration alive after it leaves the table; GetTileObject only
// lends it.
std::shared_ptr<TileObjectData> TileGridObjectLayerData::GetTileObjectShared(int32_t id) const {
  const auto* d = mActiveTileChildren.Find(id);
  return d ? *d : nullptr;
}

void TileGridObjectLayerData::UpdateObjectScaleAtHeight() {
  if (!mHasScaleObject) return;
  const float f = mScaleUpdater.UpdateObjectScaleAtHeight();
  // A factor of 0 leaves the stored factor and every decoration unchanged.
  if (f == 0) return;
  mScaleFactorAtCameraHeight = f;
  for (const auto& [id, d] : mVisibleTileChildren) {
    // Multiplies the base scale rather than the present one, so repeated updates do not compound:
    // base 2 with factor 1.5 gives 3, and a later factor of 1 gives 2 again.
    if (d->objectType() == TileObjectType::ScaleDecorationObject) d->SetScale(f * d->baseScale());
  }
}

// ---- NPC circles ----

void TileGridObjectLayerData::OnShowNPC(int64_t npcID, const engine::Vector3& center, float radius) {
  if (::Map* map = ::Map::currentMap) {
    map->AddFrameAction(mOverlapActionQueueIndex,
                        FrameActionCheckDecorationObjectOverlap::Require(this, npcID, center, radius), false);
  }
}

// Gives back every id the NPC took. It does not make the decorations visible itself; it only stops
// IsIDTaken from reporting them on this NPC's account.
void TileGridObjectLayerData::OnHideNPC(int64_t npcID) {
  // A check still queued would take the ids again after this, and nothing would give them back.
  RemoveOwnActions(mOverlapActionQueueIndex, [npcID](const TileFrameAction& a) {
    return a.type() == FrameActionType::CheckDecorationObjectOverlap &&
           static_cast<const FrameActionCheckDecorationObjectOverlap&>(a).npcID() == npcID;
  });
  std::shared_ptr<std::vector<int32_t>> list;
  if (!mNPCTakenIDs.TryGetValue(npcID, list)) return;
  // If two checks took the same id for one NPC, it stands twice in both tables, and each pass
  // removes one entry, so they stay in balance.
  for (int32_t id : *list) RemoveInvaderID(id, npcID);
  // TakeID appends to whatever list the pool hands out, so the list must go back empty.
  list->clear();
  mIDPool.Release(std::move(list));
  mNPCTakenIDs.Remove(npcID);
}

void TileGridObjectLayerData::HideDecorationObject(int64_t npcID, const engine::Vector3& center, float radius) {
  const engine::Vector2Int cell = FromWorldPositionToCoordinate(center);
  // Only the tile under the circle's centre is examined.
  IMapObjectData* tile = GetObjectData(cell.x, cell.y);
  if (!tile) return;
  const ModelTemplate* t = ModelTemplate::Find(tile->GetModelTemplateID());
  TileQuadTree* tree = GetTileQuadTree(tile->GetModelTemplateID());
  if (!tree) return;
  // Moves the circle from world space into the quad tree's frame, treating the tile's position as
  // its middle. For a tile 100 wide at x = 250, a centre at x = 270 becomes 20 + 50 = 70.
  const engine::Vector3 local = center - tile->GetPosition() + engine::Vector3(tileWidth() * 0.5f, 0, tileHeight() * 0.5f);
  mIntersectedTileObjects.clear();
  tree->GetIntersection(local, radius, mIntersectedTileObjects);
  const int32_t tileIndex = cell.x + cell.y * horizontalTileCount();
  for (const TileObjectInfo& e : mIntersectedTileObjects) {
    const int32_t id = GetObjectID(e.lod, t, tileIndex, e.index);
    // The id is recorded before any object is looked up, because hits may belong to another LOD or
    // to decorations not yet created.
    TakeID(npcID, id);
    HideVisibleObject(id);
  }
}

// Writes both directions, NPC to ids and id to NPCs; RemoveInvaderID and OnHideNPC rely on the two
// agreeing.
void TileGridObjectLayerData::TakeID(int64_t npcID, int32_t id) {
  std::shared_ptr<std::vector<int32_t>>* list = mNPCTakenIDs.Find(npcID);
  if (!list) {
    mNPCTakenIDs.Add(npcID, mIDPool.Require());
    list = mNPCTakenIDs.Find(npcID);
  }
  (*list)->push_back(id);
  mTileObjectsInvaderIDs[id].push_back(npcID);
}

void TileGridObjectLayerData::HideVisibleObject(int32_t tileObjectID) {
  ::Map* map = ::Map::currentMap;
  auto* d = map ? dynamic_cast<TileObjectData*>(map->FindObject(tileObjectID)) : nullptr;
  if (!d) return;
  // Other object types under the circle stay visible, although their ids are recorded as taken.
  if (d->objectType() == TileObjectType::NoneScaleDecorationObject ||
      d->objectType() == TileObjectType::ScaleDecorationObject) {
    SetObjectActiveOnly(d, false, d->lod());
  }
}

bool TileGridObjectLayerData::IsIDTaken(int32_t tileObjectID) const {
  const auto* list = mTileObjectsInvaderIDs.Find(tileObjectID);
  // Lists are emptied but not removed from the table, so finding one is not enough.
  return list && !list->empty();
}

void TileGridObjectLayerData::RemoveInvaderID(int32_t tileObjectID, int64_t npcID) {
  auto* list = mTileObjectsInvaderIDs.Find(tileObjectID);
  if (!list) return;
  auto it = std::find(list->begin(), list->end(), npcID);
  // Erases a single entry, so an id covered by NPCs 7 and 9 stays taken after 7 leaves.
  if (it != list->end()) list->erase(it);
}

size_t TileGridObjectLayerData::takenIDCount() const {
  size_t n = 0;
  // Adds 1 for each id that still has an NPC; emptied lists add 0.
  for (const auto& [id, npcs] : mTileObjectsInvaderIDs) n += !npcs.empty();
  return n;
}

// Null for an NPC that holds no ids. The list is only lent: OnHideNPC clears it and returns it to
// the pool.
const std::vector<int32_t>* TileGridObjectLayerData::npcTakenIDs(int64_t npcID) const {
  const auto* list = mNPCTakenIDs.Find(npcID);
  return list ? list->get() : nullptr;
}

}  // namespace KXW::Map
