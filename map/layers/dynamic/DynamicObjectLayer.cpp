/*
 * Keeps dynamic objects filed in a coarse grid of regions and gives scene objects to those in the
 * viewport's cells. The layer data shares ownership of the objects by id, while the regions hold
 * bare pointers to them. UpdateViewport compares the old and new cell ranges and switches whole
 * cells on or off; a real change of an object's active state fires a callback, through which the
 * view takes a scene object from its pool or returns it. Load wires this chain up, and the view
 * has to outlive the data's use of that callback.
 */
#include "map/layers/dynamic/DynamicObjectLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/MapLayerLODConfig.h"
#include "map/core/MapView.h"
#include "map/core/ModelTemplate.h"
#include "map/core/Utils.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/MapObjectLayerData.h"

namespace KXW::Map {

DynamicEntity::DynamicEntity(int32_t id, ObjectFlag flag, const engine::Vector3& position,
                             const engine::Quaternion& rotation, const engine::Vector3& scale, int32_t modelTemplateID)
    : BaseObject(id, flag),
      mModelTemplateID(modelTemplateID),
      mBounds(0, 0, 0, 0),
      mPosition(position),
      mScale(scale),
      mRotation(rotation) {
  if (ModelTemplate* t = ModelTemplate::Find(modelTemplateID)) {
    mBounds = Utils::TransformRect(t->bounds(), position, scale, rotation);
  }
}

std::string DynamicEntity::GetAssetPath(int32_t lod) const {
  ModelTemplate* t = ModelTemplate::Find(mModelTemplateID);
  return t ? t->GetLODAssetPath(lod) : std::string();
}

// The result tells whether the state really changed; SetObjectActive relies on it to raise the
// callback once per change.
bool DynamicEntity::SetObjActive(bool active) {
  if (mIsActive == active) return false;
  mIsActive = active;
  return true;
}

}  // namespace KXW::Map

void DynamicObjectRegion::RemoveObject(IDynamicObjectData* object) {
  auto it = std::find(mObjects.begin(), mObjects.end(), object);
  if (it != mObjects.end()) mObjects.erase(it);
}

// ---- the data ----

DynamicObjectLayerData::DynamicObjectLayerData(const MapLayerDataHeader& header,
                                               std::shared_ptr<KXW::Map::MapLayerLODConfig> config)
    : MapLayerData(header, std::move(config)) {
  mNextVisibleGrids.reserve(2000);
  mNextInvisibleGrids.reserve(2000);
  mAllObjects.reserve(1000);
  // Negative counts become 0, since a cast to size_t would turn them into huge sizes; casting
  // before the multiplication keeps the product out of int32_t.
  const size_t cells = static_cast<size_t>(std::max(horizontalTileCount(), 0)) *
                       static_cast<size_t>(std::max(verticalTileCount(), 0));
  mRegions.resize(cells);
  // Parallel to mRegions by cell index. The marks are false between updates; UpdateRegions clears
  // those it sets.
  mVisibilityCheck.assign(cells, false);
}

void DynamicObjectLayerData::OnDestroy() {
  mRegions.clear();
  mVisibilityCheck.clear();
  mInvalidRegion = DynamicObjectRegion();
}

const DynamicObjectRegion* DynamicObjectLayerData::region(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(mRegions.size()) ? &mRegions[index] : nullptr;
}

IDynamicObjectData* DynamicObjectLayerData::GetObject(int32_t id) const {
  auto it = mAllObjects.find(id);
  return it == mAllObjects.end() ? nullptr : it->second.get();
}

// Cells are numbered row by row: with 10 columns, cell (3, 2) has index 23. Outside the grid the
// result is -1.
int32_t DynamicObjectLayerData::GetRegionIndex(const engine::Vector3& position) const {
  const engine::Vector2Int c = GetRegionCoordinate(position);
  return ValidCell(c.x, c.y) ? c.x + c.y * horizontalTileCount() : -1;
}

bool DynamicObjectLayerData::HideObjects(int32_t lod) const {
  const KXW::Map::MapLayerLODConfig* config = lodConfig();
  return config && lod >= 0 && lod < static_cast<int32_t>(config->lodConfigs.size()) &&
         config->lodConfigs[lod].hideObject;
}

// Strict comparisons make touching edges count as in view: bounds that start at x 100 pass the x
// test against a viewport that ends at 100.
bool DynamicObjectLayerData::IsInViewRange(const IDynamicObjectData& object, const engine::Rect& viewport) {
  const engine::Rect b = object.GetBounds();
  return !(b.XMax() < viewport.XMin() || b.YMax() < viewport.YMin() || b.XMin() > viewport.XMax() ||
           b.YMin() > viewport.YMax());
}

bool DynamicObjectLayerData::AddObject(const std::shared_ptr<IDynamicObjectData>& object) {
  if (!object || mAllObjects.count(object->GetEntityID())) return false;
  // Objects outside the grid go to mInvalidRegion, which viewport updates and overlap searches do
  // not visit.
  const int32_t r = GetRegionIndex(object->GetPosition());
  (r < 0 ? mInvalidRegion : mRegions[r]).AddObject(object.get());
  object->SetGridIndex(r);
  mAllObjects.emplace(object->GetEntityID(), object);
  const Map* map = Map::currentMap;
  // The first state comes from the object's own bounds; later viewport changes go by the cell it
  // is filed in, so the two can differ near the edges.
  const bool active = !HideObjects(currentLOD()) && map && IsInViewRange(*object, map->viewport());
  SetObjectActive(object.get(), active, currentLOD());
  return true;
}

bool DynamicObjectLayerData::RemoveObject(IDynamicObjectData* object) {
  auto it = object ? mAllObjects.find(object->GetEntityID()) : mAllObjects.end();
  // The pointer must match as well as the id, so a different object with the same id is left
  // alone.
  if (it == mAllObjects.end() || it->second.get() != object) return false;
  // Hidden while still held, because the callback reads the object and the erase below may release
  // its last owner.
  SetObjectActive(object, false, currentLOD());
  const int32_t r = object->GetGridIndex();
  (r >= 0 && r < static_cast<int32_t>(mRegions.size()) ? mRegions[r] : mInvalidRegion).RemoveObject(object);
  mAllObjects.erase(it);
  return true;
}

void DynamicObjectLayerData::SetObjectActive(IDynamicObjectData* object, bool active, int32_t lod) {
  if (object->SetObjActive(active) && mObjectActionStateChangeCallback) mObjectActionStateChangeCallback(object, lod);
}

void DynamicObjectLayerData::SetGridActive(int32_t cell, bool active, int32_t lod) {
  if (cell < 0 || cell >= static_cast<int32_t>(mRegions.size())) return;
  // At a level that hides objects, a request to show the cell becomes a hide.
  const bool show = active && !HideObjects(lod);
  // Indexed: a callback may not change the region, yet the list is the region's own.
  const std::vector<IDynamicObjectData*>& objects = mRegions[cell].objects();
  for (size_t i = 0; i < objects.size(); ++i) SetObjectActive(objects[i], show, lod);
}

bool DynamicObjectLayerData::UpdateViewport(const engine::Rect& viewport, float zoom) {
  bool lodChanged = false;
  // Zoom comes first, so currentLOD() already holds the new level when the regions are switched.
  if (!engine::Mathf::Approximately(zoom, mLastZoom)) {
    mLastZoom = zoom;
    lodChanged = SetZoom(zoom);
  }
  const engine::Rect& last = mLastViewport;
  if (viewport.x == last.x && viewport.y == last.y && viewport.width == last.width && viewport.height == last.height) {
    return lodChanged;
  }
  UpdateRegions(lodChanged, mLastViewport, viewport);
  // Stored after the call, since UpdateRegions gets mLastViewport by reference and must still see
  // the old one.
  mLastViewport = viewport;
  return lodChanged;
}

// Appends the cells of an inclusive rectangle to list, dropping those off the grid. A marking pass
// flags what it takes; a pass without marking skips flagged cells, so the corners are not listed
// twice. rowsOuter affects the order alone.
void DynamicObjectLayerData::CollectStrip(int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool rowsOuter, bool mark,
                                          std::vector<int32_t>& list) {
  const int32_t cols = horizontalTileCount();
  auto visit = [&](int32_t x, int32_t y) {
    if (!ValidCell(x, y)) return;
    const int32_t cell = x + y * cols;
    if (mark) {
      mVisibilityCheck[cell] = true;
    } else if (mVisibilityCheck[cell]) {
      return;
    }
    list.push_back(cell);
  };
  if (rowsOuter) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) visit(x, y);
  } else {
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y) visit(x, y);
  }
}

// Without an LOD change, collects the cells that left or entered the view and leaves the shared
// ones untouched. Say columns 2 to 5 and rows 1 to 4 become columns 3 to 6 and rows 2 to 5: column
// 2 is hidden for rows 1 to 4 and column 6 shown for rows 2 to 5. Row 1 then hides columns 3 to 5,
// and row 5 shows columns 3 to 5, as the corners (2, 1) and (6, 5) are marked. Nine cells keep
// their state.
void DynamicObjectLayerData::UpdateRegions(bool lodChanged, const engine::Rect& o, const engine::Rect& n) {
  const engine::Vector2Int oMin = FromWorldPositionToCoordinate({o.XMin(), 0, o.YMin()});
  const engine::Vector2Int oMax = FromWorldPositionToCoordinate({o.XMax(), 0, o.YMax()});
  const engine::Vector2Int nMin = FromWorldPositionToCoordinate({n.XMin(), 0, n.YMin()});
  const engine::Vector2Int nMax = FromWorldPositionToCoordinate({n.XMax(), 0, n.YMax()});
  const int32_t cols = horizontalTileCount();
  if (lodChanged) {
    // Hidden at the last level, so each scene object returns to the pool key it came from.
    for (int32_t y = oMin.y; y <= oMax.y; ++y)
      for (int32_t x = oMin.x; x <= oMax.x; ++x)
        if (ValidCell(x, y)) SetGridActive(x + y * cols, false, lastLOD());
    for (int32_t y = nMin.y; y <= nMax.y; ++y)
      for (int32_t x = nMin.x; x <= nMax.x; ++x)
        if (ValidCell(x, y)) SetGridActive(x + y * cols, true, currentLOD());
    return;
  }
  // Inclusive cell counts that cap the strips. On a jump from columns 2 to 5 to columns 10 to 13
  // the edge moves by 8, but the cap of 4 hides just the old columns.
  const int32_t oW = oMax.x - oMin.x + 1;
  const int32_t oH = oMax.y - oMin.y + 1;
  const int32_t nW = nMax.x - nMin.x + 1;
  const int32_t nH = nMax.y - nMin.y + 1;
  std::vector<int32_t>& show = mNextVisibleGrids;
  std::vector<int32_t>& hide = mNextInvisibleGrids;
  // Columns first, marked; then rows, skipping the corners the columns took.
  if (int32_t d = nMin.x - oMin.x; d < 0) {
    CollectStrip(nMin.x, nMin.x + std::min(-d, nW) - 1, nMin.y, nMax.y, true, true, show);
  } else if (d > 0) {
    CollectStrip(oMin.x, oMin.x + std::min(d, oW) - 1, oMin.y, oMax.y, true, true, hide);
  }
  if (int32_t d = nMax.x - oMax.x; d > 0) {
    CollectStrip(nMax.x - std::min(d, nW) + 1, nMax.x, nMin.y, nMax.y, true, true, show);
  } else if (d < 0) {
    CollectStrip(oMax.x - std::min(-d, oW) + 1, oMax.x, oMin.y, oMax.y, true, true, hide);
  }
  if (int32_t d = nMin.y - oMin.y; d < 0) {
    CollectStrip(nMin.x, nMax.x, nMin.y, nMin.y + std::min(-d, nH) - 1, false, false, show);
  } else if (d > 0) {
    CollectStrip(oMin.x, oMax.x, oMin.y, oMin.y + std::min(d, oH) - 1, false, false, hide);
  }
  if (int32_t d = nMax.y - oMax.y; d > 0) {
    CollectStrip(nMin.x, nMax.x, nMax.y - std::min(d, nH) + 1, nMax.y, false, false, show);
  } else if (d < 0) {
    CollectStrip(oMin.x, oMax.x, oMax.y - std::min(-d, oH) + 1, oMax.y, false, false, hide);
  }
  // Hides first, so a scene object going back to the pool can serve a cell coming in.
  for (int32_t cell : hide) {
    // Marked cells are in one of the two lists, so resetting while draining leaves no mark behind
    // for the next update.
    mVisibilityCheck[cell] = false;
    SetGridActive(cell, false, currentLOD());
  }
  for (int32_t cell : show) {
    mVisibilityCheck[cell] = false;
    SetGridActive(cell, true, currentLOD());
  }
  hide.clear();
  show.clear();
}

void DynamicObjectLayerData::GetOverlappedRegions(const engine::Vector3& center, float radius,
                                                  std::vector<DynamicObjectRegion*>& list) {
  const int32_t cols = horizontalTileCount();
  const int32_t rows = verticalTileCount();
  // std::clamp needs its lower bound not above the upper, which an empty grid would break.
  if (cols <= 0 || rows <= 0) return;
  engine::Vector2Int a = GetRegionCoordinate({center.x - radius, 0, center.z - radius});
  engine::Vector2Int b = GetRegionCoordinate({center.x + radius, 0, center.z + radius});
  // One cell wider on each side, because an object is filed by its position but its bounds may
  // reach into a neighbouring cell. Clamping means a circle off the grid still returns edge cells,
  // so the result is a set of candidates.
  const int32_t x0 = std::clamp(a.x - 1, 0, cols - 1);
  const int32_t y0 = std::clamp(a.y - 1, 0, rows - 1);
  const int32_t x1 = std::clamp(b.x + 1, 0, cols - 1);
  const int32_t y1 = std::clamp(b.y + 1, 0, rows - 1);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) list.push_back(&mRegions[x + y * cols]);
}

void DynamicObjectLayerData::GetOverlappedObjects(const engine::Vector3& center, float radius,
                                                  std::vector<IDynamicObjectData*>& list) {
  mOverlappedRegions.clear();
  GetOverlappedRegions(center, radius, mOverlappedRegions);
  for (DynamicObjectRegion* r : mOverlappedRegions) {
    for (IDynamicObjectData* o : r->objects()) {
      // Half the bounds' width serves as the object's radius: width 4 and radius 10 accept
      // distances up to 12, height difference included.
      const float limit = o->GetBounds().width / 2 + radius;
      if ((o->GetPosition() - center).Magnitude() <= limit) list.push_back(o);
    }
  }
}

void DynamicObjectLayerData::ToggleOverlappedObjectsVisibility(const engine::Vector3& center, float radius,
                                                               bool visible) {
  mOverlappedObjects.clear();
  GetOverlappedObjects(center, radius, mOverlappedObjects);
  // Bypasses the viewport and the LOD's hide flag. Nothing remembers the choice, so the next
  // switch of the object's cell overrides it.
  for (IDynamicObjectData* o : mOverlappedObjects) SetObjectActive(o, visible, currentLOD());
}

// ---- the view ----

DynamicObjectLayerView::DynamicObjectLayerView(DynamicObjectLayerData* layerData, bool asyncLoading)
    : MapLayerView(layerData, asyncLoading),
      mObjectPool(&DynamicObjectLayerView::OnCreateSceneObject, Map::currentMap && Map::currentMap->isEditorMode()) {}

// Factory for the pool; null without a map or view, in which case ShowObject records nothing.
engine::SceneObject* DynamicObjectLayerView::OnCreateSceneObject(int32_t modelTemplateID, int32_t lod) {
  Map* map = Map::currentMap;
  auto* t = KXW::Map::ModelTemplate::Find(modelTemplateID);
  MapView* view = map ? map->view() : nullptr;
  return view ? view->LoadSceneObject(t ? t->GetLODAssetPath(lod) : std::string()) : nullptr;
}

void DynamicObjectLayerView::OnObjectActiveStateChange(IDynamicObjectData* object, int32_t lod) {
  if (object->IsObjActive()) {
    ShowObject(object, lod);
  } else {
    HideObject(object, lod);
  }
}

void DynamicObjectLayerView::ShowObject(IDynamicObjectData* object, int32_t lod) {
  // Template id and level form the pool key, and HideObject must be given the same level to return
  // the object there.
  engine::SceneObject* o = mObjectPool.Require(object->GetModelTemplateID(), lod);
  if (!o) return;
  mViews[object->GetEntityID()] = o;
  o->SetActive(true);
  engine::Transform* t = o->GetTransform();
  t->SetLocalPosition(object->GetPosition());
  t->SetLocalRotation(object->GetRotation());
  // A zero x marks a scale never set: the pooled object keeps its own.
  if (object->GetScale().x != 0) t->SetLocalScale(object->GetScale());
}

void DynamicObjectLayerView::HideObject(IDynamicObjectData* object, int32_t lod) {
  auto it = mViews.find(object->GetEntityID());
  if (it == mViews.end()) return;
  engine::SceneObject* o = it->second;
  mViews.erase(it);
  mObjectPool.Release(object->GetModelTemplateID(), lod, o);
}

void DynamicObjectLayerView::OnObjectScaleChange(IDynamicObjectData* object) {
  if (engine::SceneObject* o = GetSceneObject(object->GetEntityID())) o->GetTransform()->SetLocalScale(object->GetScale());
}

engine::SceneObject* DynamicObjectLayerView::GetSceneObject(int32_t id) const {
  auto it = mViews.find(id);
  return it == mViews.end() ? nullptr : it->second;
}

void DynamicObjectLayerView::OnDestroy() {
  MapLayerView::OnDestroy();
  mObjectPool.OnDestroy();
  for (const auto& [id, o] : mViews) {
    // Shown objects have left the pool, so they are destroyed separately; DestroyImmediate is
    // skipped for ones already gone.
    if (engine::Object::IsAlive(o)) engine::Object::DestroyImmediate(o);
  }
  mViews.clear();
}

// ---- the layer ----

void DynamicObjectLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::MapObjectLayerData*>(layerData);
  if (!record) return;
  // Rounded up, so a width of 2.5 regions gets 3 columns and the outer strip is covered.
  const int32_t cols = static_cast<int32_t>(std::ceil(record->width / DynamicObjectLayerData::kRegionSize));
  const int32_t rows = static_cast<int32_t>(std::ceil(record->height / DynamicObjectLayerData::kRegionSize));
  const MapLayerDataHeader header(record->id(), record->name, rows, cols, DynamicObjectLayerData::kRegionSize,
                                  DynamicObjectLayerData::kRegionSize, GridType::Rectangle, record->offset);
  // The groups register themselves with the map; the layer keeps none.
  KXW::Map::Utils::CreateLODGroupManager(*record);
  mLayerData = std::make_shared<DynamicObjectLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config));
  mLayerView = std::make_unique<DynamicObjectLayerView>(mLayerData.get(), true);
  mLayerView->SetActive(record->active);
  DynamicObjectLayerView* view = mLayerView.get();
  mLayerData->SetObjectActiveStateChangeCallback(
      [view](IDynamicObjectData* o, int32_t lod) { view->OnObjectActiveStateChange(o, lod); });
  // No object is added in Load; the data starts empty and fills through AddObject.
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
}

void DynamicObjectLayer::Unload() {
  if (Map* map = Map::currentMap) map->RemoveMapLayerByID(id());
}

void DynamicObjectLayer::OnDestroy() {
  // The view goes before the data, whose callback points at it, so no object's state may change
  // from here on.
  if (mLayerView) mLayerView->OnDestroy();
  mLayerView.reset();
  if (mLayerData) {
    if (Map* map = Map::currentMap) map->DestroyObject(mLayerData.get());
  }
  mLayerData.reset();
}

bool DynamicObjectLayer::RemoveObject(int32_t entityID) {
  Map* map = Map::currentMap;
  auto* object = map ? dynamic_cast<IDynamicObjectData*>(map->FindObject(entityID)) : nullptr;
  return object && mLayerData && mLayerData->RemoveObject(object);
}
