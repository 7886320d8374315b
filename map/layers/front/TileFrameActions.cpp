/*
 * Carries out the front grid's queued steps against TileGridObjectLayerData. A Require function
 * takes a pooled action, initialises it, stores what the step needs and fixes its key; DoImpl does
 * the step later by calling into the layer; OnDestroyImpl drops borrowed pointers and gives the
 * action back for reuse. Viewport and visibility steps leave the decisions to the layer, while the
 * add, remove and update steps handle one decoration themselves. Decorations are tested against
 * the current map's viewport when the step runs, so a step that waited some frames still uses the
 * latest view.
 */
#include "map/layers/front/TileFrameActions.h"

#include "engine/math/Mathf.h"
#include "engine/text/Format.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/layers/front/TileGridObjectLayerData.h"

namespace KXW::Map {

namespace {

// Returns a default Rect when there is no current map, so callers need no null check of their own.
engine::Rect CurrentViewport() {
  // The facade's viewport: its map is the current one.
  ::Map* map = ::Map::currentMap;
  return map ? map->viewport() : engine::Rect();
}

}  // namespace

// ---- add ----

std::shared_ptr<FrameActionAddTileObject> FrameActionAddTileObject::Require(
    FrameAction* parent, TileGridObjectLayerData* layerData, IMapObjectData* tileData,
    const ModelTemplate* childAssetModelTemplate, const ChildAssetTransform* transform, int32_t objectDataID,
    int32_t localIndex, int32_t lod, const TileObjectData::ScaleChangeCallback& callback) {
  // The pooled object may have served before, so it is initialised first and the fields below are
  // all written again.
  auto a = Take();
  a->InitAction();
  // Without a parent the action stands alone, and it is up to the caller to queue it.
  if (parent) parent->AddChildAction(a);
  a->mLayerData = layerData;
  a->mChildAssetModelTemplate = childAssetModelTemplate;
  a->mChildAssetTransform = transform;
  a->mTileData = tileData;
  a->mObjectDataID = objectDataID;
  a->mLocalIndex = localIndex;
  a->mLOD = lod;
  a->mOnObjectScaleChangeCallback = callback;
  // This is the child's offset from its tile's corner, not a world position.
  a->mTilePos = transform->position;
  a->mKey = MakeActionKey(objectDataID);
  return a;
}

void FrameActionAddTileObject::DoImpl() {
  TileGridObjectLayerData& layer = *mLayerData;
  const ChildAssetTransform& tr = *mChildAssetTransform;
  const engine::Rect viewport = CurrentViewport();
  // Child transforms are relative to the tile's minimum corner, but the tile's position is its
  // centre. A 100 m tile at (150, 0, 50) has its corner at (100, 0, 0), so a child at (20, 0, 20)
  // ends up at (120, 0, 20).
  const engine::Vector3 corner =
      mTileData->GetPosition() - engine::Vector3(layer.tileWidth() * 0.5f, 0, layer.tileHeight() * 0.5f);
  const int32_t tileIndex = layer.TileIndexOf(mTileData);
  const engine::Rect& local = tr.localBoundsInAsset;
  // Asset bounds are shifted in the ground plane: the rectangle's y axis takes the corner's z.
  const engine::Rect bounds = engine::Rect::MinMaxRect(local.XMin() + corner.x, local.YMin() + corner.z,
                                                       local.XMax() + corner.x, local.YMax() + corner.z);
  // Edges that only touch count here; the first update check decides again with positive area.
  const bool visible = bounds.XMin() <= viewport.XMax() && bounds.YMin() <= viewport.YMax() &&
                       bounds.XMax() >= viewport.XMin() && bounds.YMax() >= viewport.YMin() &&
                       !layer.IsIDTaken(mObjectDataID);
  engine::Vector3 scaling = tr.scaling;
  // Kept unscaled beside the final scale, so that later updates can multiply the layer's current
  // scale by it without compounding.
  const float baseScale = tr.scaling.x;
  // Scale decorations follow the layer's scale uniformly, based on the x component. With a layer
  // scale of 1.5 and a child x scale of 2, all three axes become 3.
  if (tr.objectType == TileObjectType::ScaleDecorationObject) {
    layer.SetHasScaleObject(true);
    const float s = layer.objectScale() * tr.scaling.x;
    scaling = engine::Vector3(s, s, s);
  }
  auto decoration = TileObjectDataPool::Require(
      mObjectDataID, layer.id(), tr.objectType, mChildAssetModelTemplate ? mChildAssetModelTemplate->id() : 0, bounds,
      tr.position + corner, scaling, tr.rotation, mLocalIndex, tileIndex, mLOD, baseScale,
      mOnObjectScaleChangeCallback);
  // The child template is the one the decoration names; its path is read in place.
  if (::Map* map = ::Map::currentMap; map && map->data() && mChildAssetModelTemplate) {
    map->data()->GetOrCreateModelTemplate(decoration->id(), mChildAssetModelTemplate->GetLODAssetPath(0), false, false,
                                          false);
  }
  // Works on the object itself rather than its id, since the layer is not given the object until
  // the next line.
  layer.SetObjectActiveOnly(decoration.get(), visible, mLOD);
  layer.AddTileObject(decoration);
}

// The borrowed pointers are cleared before the return to the pool, because from then on another
// Require may take this action.
void FrameActionAddTileObject::OnDestroyImpl() {
  mLayerData = nullptr;
  mChildAssetModelTemplate = nullptr;
  mChildAssetTransform = nullptr;
  mTileData = nullptr;
  ReturnToPool();
}

// ---- remove ----

std::shared_ptr<FrameActionRemoveTileObject> FrameActionRemoveTileObject::Require(
    FrameAction* parent, TileGridObjectLayerData* layerData, std::shared_ptr<TileObjectData> tileObject) {
  auto a = Take();
  a->InitAction();
  if (parent) parent->AddChildAction(a);
  a->mLayerData = layerData;
  // The id has to be read before the move on the next line, which leaves the parameter empty.
  a->mKey = MakeActionKey(tileObject ? tileObject->id() : 0);
  a->mTileObject = std::move(tileObject);
  return a;
}

void FrameActionRemoveTileObject::DoImpl() {
  TileObjectData* d = mTileObject.get();
  // Hidden at the LOD stored in the object, which need not be the layer's present one.
  mLayerData->SetObjectActiveOnly(d, false, d->lod());
  TileObjectDataPool::Release(mTileObject);
  mLayerData->RemoveTileObject(d);
}

void FrameActionRemoveTileObject::OnDestroyImpl() {
  mLayerData = nullptr;
  mTileObject.reset();
  ReturnToPool();
}

// ---- update one ----

std::shared_ptr<FrameActionUpdateTileObject> FrameActionUpdateTileObject::Require(TileGridObjectLayerData* layerData,
                                                                                  int32_t tileObjectID) {
  auto a = Take();
  a->InitAction();
  a->mLayerData = layerData;
  // The id is stored instead of a pointer because this check can run before the decoration has
  // been created or after it has been removed.
  a->mTileObjectID = tileObjectID;
  a->mKey = MakeActionKey(tileObjectID);
  return a;
}

void FrameActionUpdateTileObject::DoImpl() {
  TileGridObjectLayerData& layer = *mLayerData;
  TileObjectData* d = layer.GetTileObject(mTileObjectID);
  // Not created yet or already gone: the check does nothing this time.
  if (!d) return;
  // A taken id overrides the view test, so a decoration under an NPC stays hidden even in the
  // middle of the viewport.
  if (layer.IsIDTaken(mTileObjectID)) {
    layer.SetObjectActiveOnly(d, false, d->lod());
    return;
  }
  const engine::Rect viewport = CurrentViewport();
  const engine::Rect b = d->GetBounds();
  // The comparisons are strict, so the overlap needs a positive area. Bounds from 18 to 22 against
  // a viewport that ends at 18 count as outside.
  const bool visible = b.XMax() > viewport.XMin() && b.XMin() < viewport.XMax() && b.YMax() > viewport.YMin() &&
                       b.YMin() < viewport.YMax();
  // Without a change the layer is not called, which keeps repeated checks cheap.
  if (visible == d->IsObjActive()) return;
  layer.SetObjectActiveOnly(d, visible, d->lod());
  // Hidden during a keep-scale update, it shows the current scale.
  if (visible && d->objectType() == TileObjectType::ScaleDecorationObject) d->SetScale(layer.objectScale() * d->baseScale());
}

void FrameActionUpdateTileObject::OnDestroyImpl() {
  mLayerData = nullptr;
  ReturnToPool();
}

// ---- update a tile ----

std::shared_ptr<FrameActionUpdateTileObjects> FrameActionUpdateTileObjects::Require(TileGridObjectLayerData* layerData,
                                                                                    IMapObjectData* tileData,
                                                                                    int32_t lod) {
  auto a = Take();
  a->InitAction();
  a->mLayerData = layerData;
  a->mTileData = tileData;
  a->mLOD = lod;
  // The LOD is part of the key, so checks of one tile at two LODs can be told apart and removed
  // separately.
  a->mKey = MakeActionKey(tileData->GetEntityID(), lod);
  const auto* t = ModelTemplate::Find(tileData->GetModelTemplateID());
  a->mTileCoord = layerData->FromWorldPositionToCoordinate(tileData->GetPosition());
  a->mTileIndex = layerData->TileIndexOf(tileData);
  // An unknown template gives no children, and the action is then empty.
  const size_t n = t ? t->GetChildrenModelTemplates(lod).size() : 0;
  for (size_t i = 0; i < n; ++i) {
    // One child action per decoration. The ids come from GetObjectID with the same LOD, template,
    // tile index and child index, so they can be worked out even before the decorations exist.
    a->AddChildAction(FrameActionUpdateTileObject::Require(
        layerData, layerData->GetObjectID(lod, t, a->mTileIndex, static_cast<int32_t>(i))));
  }
  return a;
}

std::string FrameActionUpdateTileObjects::debugInfo() const {
  return engine::text::Format("Tile Index: {0}, LOD: {1}, Enabled: {2}", mTileIndex, mLOD, isEnabled());
}

void FrameActionUpdateTileObjects::OnDestroyImpl() {
  mLayerData = nullptr;
  mTileData = nullptr;
  ReturnToPool();
}

// ---- NPC overlap ----

std::shared_ptr<FrameActionCheckDecorationObjectOverlap> FrameActionCheckDecorationObjectOverlap::Require(
    TileGridObjectLayerData* layerData, int64_t npcID, const engine::Vector3& center, float radius) {
  auto a = Take();
  a->InitAction();
  a->mLayerData = layerData;
  a->mNPCID = npcID;
  a->mCenter = center;
  a->mRadius = radius;
  return a;
}

// Uses the circle as it was when the check was requested; a later move of the NPC needs a new
// check.
void FrameActionCheckDecorationObjectOverlap::DoImpl() { mLayerData->HideDecorationObject(mNPCID, mCenter, mRadius); }

// ---- big-tile visibility ----

std::shared_ptr<FrameActionSetFrontTileVisibility> FrameActionSetFrontTileVisibility::Require(
    TileGridObjectLayerData* layerData, int32_t oldLOD, int32_t newLOD, IMapObjectData* objectData, bool visible,
    FrameActionType type, bool instant, bool changeLODInCurrentFrameForThisTile, int32_t x, int32_t y) {
  auto a = Take();
  a->InitAction();
  a->mLayerData = layerData;
  a->mOldLOD = oldLOD;
  a->mNewLOD = newLOD;
  a->mObjectData = objectData;
  a->mVisible = visible;
  a->mType = type;
  a->mInstant = instant;
  a->mChangeLODInCurrentFrameForThisTile = changeLODInCurrentFrameForThisTile;
  // Row by row: with 4 columns, x 3 and y 2 give 11.
  a->mTileIndex = x + y * layerData->horizontalTileCount();
  // The key carries the LOD the action is about: the new one when showing, the old one when
  // hiding. In a switch from 0 to 1 the show key holds 1 and the hide key 0.
  a->mKey = MakeActionKey(objectData->GetEntityID(), visible ? newLOD : oldLOD, type);
  return a;
}

void FrameActionSetFrontTileVisibility::DoImpl() {
  mLayerData->SetObjectActiveFromAction(this, mOldLOD, mNewLOD, mObjectData, mVisible, mInstant,
                                        mChangeLODInCurrentFrameForThisTile);
}

std::string FrameActionSetFrontTileVisibility::debugInfo() const {
  return engine::text::Format("TileIndex: {0}, Old LOD: {1}, New LOD: {2}, Child: {3}", mTileIndex, mOldLOD, mNewLOD,
                        static_cast<int32_t>(childActions.size()));
}

engine::Vector3 FrameActionSetFrontTileVisibility::position() const {
  // The tile pointer is cleared on destruction, and the position then reads as the origin.
  return mObjectData ? mObjectData->GetPosition() : engine::Vector3(0, 0, 0);
}

void FrameActionSetFrontTileVisibility::OnDestroyImpl() {
  mLayerData = nullptr;
  mObjectData = nullptr;
  ReturnToPool();
}

// ---- viewport ----

std::shared_ptr<FrameActionUpdateFrontLayerViewport> FrameActionUpdateFrontLayerViewport::Require(
    TileGridObjectLayerData* layerData, int32_t timeStamp, const engine::Rect& oldViewport, float oldZoom,
    const engine::Rect& newViewport, float newZoom) {
  // The old and new states are stored by value, so several waiting changes each keep the step they
  // describe.
  auto a = Take();
  a->InitAction();
  a->mLayerData = layerData;
  a->mOldViewport = oldViewport;
  a->mOldZoom = oldZoom;
  a->mNewViewport = newViewport;
  a->mNewZoom = newZoom;
  a->mKey = MakeActionKey(layerData->id(), timeStamp);
  return a;
}

// Zoom is handled before movement, because the viewport update has to know whether the LOD has
// just changed. If neither the zoom nor the rectangle differs, nothing happens.
void FrameActionUpdateFrontLayerViewport::DoImpl() {
  bool lodChanged = false;
  if (!engine::Mathf::Approximately(mNewZoom, mOldZoom)) {
    lodChanged = mLayerData->SetZoomFromAction(this, mOldZoom, mOldViewport, mNewZoom, mNewViewport);
  }
  if (!(mOldViewport == mNewViewport)) mLayerData->UpdateViewportFromAction(this, lodChanged, mOldViewport, mNewViewport);
}

std::string FrameActionUpdateFrontLayerViewport::debugInfo() const {
  return engine::text::Format("Update Front Layer Viewport old Zoom {0}, new Zoom {1}", mOldZoom, mNewZoom);
}

void FrameActionUpdateFrontLayerViewport::OnDestroyImpl() {
  mLayerData = nullptr;
  ReturnToPool();
}

}  // namespace KXW::Map
