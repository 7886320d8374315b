/*
 * Builds a layer of big tiles from a map file record and joins its two halves: the data object,
 * which holds the tiles and answers coordinate questions, and the view, which follows it through
 * callbacks. Load creates the data, then the view that borrows it, connects the two, fills in the
 * tiles and at last adds the layer to the current map. OnDestroy takes this apart with the view
 * going before the data. While there is no data, queries return default values instead of failing.
 * Single tiles cannot be added or removed here; both calls throw.
 */
#include "map/layers/front/GridModelLayer.h"

#include <cmath>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/runtime/Errors.h"
#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/MapLayerType.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/MapObjectData.h"

using KXW::Map::TileGridObjectLayerData;
using KXW::Map::TileGridObjectLayerView;

void GridModelLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kGridModelLayer, [] { return std::make_shared<GridModelLayer>(); });
}

namespace {
// The comma expression runs the registration during static initialisation and gives the constant
// its value. Nothing reads it, hence maybe_unused.
[[maybe_unused]] const bool gGridModelLayerMaker = (GridModelLayer::RegisterLayerMaker(), true);

// Infinity would pass the comparison alone, so it needs the finite test as well.
bool ValidTileSize(float v) { return std::isfinite(v) && v > 0; }
}  // namespace

void GridModelLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::GridObjectLayerData*>(layerData);
  // A record of another kind leaves the layer without data or view, and the null checks in the
  // other methods cover that state.
  if (!record) return;
  const bool valid = ValidTileSize(record->tileWidth) && ValidTileSize(record->tileHeight) &&
                     record->xTileCount >= 1 && record->zTileCount >= 1;
  if (!valid) {
    D::Error("front grid layer {0} refused: tile size {1} x {2} and {3} x {4} tiles; it stays empty", record->name,
             record->tileWidth, record->tileHeight, record->xTileCount, record->zTileCount);
  }
  // A refused layer keeps its id and name, as one tile of unit size without objects.
  const MapLayerDataHeader header(record->id(), record->name, valid ? record->zTileCount : 1,
                                  valid ? record->xTileCount : 1, valid ? record->tileWidth : 1,
                                  valid ? record->tileHeight : 1, record->gridType, record->offset);
  KXW::Map::Utils::CreateLODGroupManager(*record);
  std::vector<std::shared_ptr<KeepScaleConfig>> scaleConfigs{ResourceMgr::LoadResource<KeepScaleConfig>(kKeepScaleAsset),
                                                             ResourceMgr::LoadResource<KeepScaleConfig>(kKeepScaleAsset1)};
  mLayerData = std::make_shared<TileGridObjectLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config),
                                                         scaleConfigs);
  // The view keeps a raw pointer to the data, so the data must outlive it. OnDestroy relies on the
  // same order.
  mLayerView = std::make_unique<TileGridObjectLayerView>(mLayerData.get(), true);
  mLayerView->SetActive(record->active);
  TileGridObjectLayerView* view = mLayerView.get();
  // The callbacks capture the raw view pointer and are valid only until the view is dropped, which
  // is why OnDestroy detaches the data first. They are connected before the first tile goes in, so
  // changes reported during the fill reach the view.
  mLayerData->SetObjectActiveStateChangeCallback(
      [view](IMapObjectData* o, int32_t lod) { view->OnObjectActiveStateChange(o, lod); });
  mLayerData->SetObjectScaleChangeCallback([view](IMapObjectData* o) { view->OnObjectScaleChange(o); });
  mLayerData->isLoading = true;
  if (valid) {
    // The counts are known to be at least 1 here, so the cast loses nothing, and the index is then
    // computed in size_t, where a large grid does not overflow 32 bits.
    const size_t cols = static_cast<size_t>(record->xTileCount);
    const size_t count = record->objects.size();
    // An array shorter than the grid is read as far as it goes.
    for (size_t z = 0; z < static_cast<size_t>(record->zTileCount); ++z) {
      for (size_t x = 0; x < cols; ++x) {
        // Cells are stored row by row: with 5 columns, x = 3 and z = 2 is entry 13. The break
        // leaves just this row, and later rows start at a higher index and end at once.
        const size_t i = z * cols + x;
        if (i >= count) break;
        auto* m = dynamic_cast<const KXW::Map::config::GridModelData*>(record->objects[i].get());
        // An empty or foreign entry leaves its cell without a tile but still takes up its index,
        // so the tiles after it keep their places.
        if (!m || mLayerData->RefusesFileObjectID(m->id())) continue;
        mLayerData->AddObjectData(std::make_shared<KXW::Map::ModelData>(
            m->id(), static_cast<KXW::Map::ObjectFlag>(m->flag), m->position, m->rotation, m->scale,
            m->modelTemplateID));
      }
    }
  }
  mLayerData->isLoading = false;
  // Registered last, so the map receives a layer that is already filled. Without a current map the
  // layer is loaded but not registered.
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
}

void GridModelLayer::OnDestroy() {
  // The data goes with the registry's next pass; until then nothing of it may reach the view.
  if (mLayerData) mLayerData->DetachFromView();
  if (mLayerView) mLayerView->OnDestroy();
  mLayerView.reset();
  if (mLayerData) {
    // The map's registry is told before this layer gives up its own reference. Members are checked
    // and then cleared, so a second call does nothing.
    if (Map* map = Map::currentMap) map->DestroyObject(mLayerData.get());
  }
  mLayerData.reset();
}

void GridModelLayer::Unload() {
  if (Map* map = Map::currentMap) map->RemoveMapLayerByID(id());
}

bool GridModelLayer::AddObject(IMapObjectData*) {
  throw engine::NotSupportedError("GridModelLayer.AddObject is not implemented: big tiles come from the map file");
}

bool GridModelLayer::RemoveObject(int32_t) {
  throw engine::NotSupportedError("GridModelLayer.RemoveObject is not implemented: big tiles come from the map file");
}

void GridModelLayer::ShowObstacles(bool visible) {
  if (!mLayerView) return;
  if (!visible) {
    mLayerView->HideObstacles();
    return;
  }
  // The list is a member so that its storage is reused between calls. It is cleared after use
  // because its raw pointers would go stale once tiles are destroyed.
  if (mLayerData) mLayerData->GetTilesInViewport(mBigTilesInViewport);
  mLayerView->ShowObstacles(mBigTilesInViewport);
  mBigTilesInViewport.clear();
}

// 0 means no tile: no data, a position outside the grid or an empty cell. Positions are cut toward
// zero, so with 100-unit tiles and no offset x = -50 still finds column 0.
int32_t GridModelLayer::GetModelTemplateID(float x, float z) const {
  if (!mLayerData) return 0;
  const engine::Vector2Int c = mLayerData->FromWorldPositionToCoordinate(engine::Vector3(x, 0, z));
  IMapObjectData* tile = mLayerData->GetObjectData(c.x, c.y);
  return tile ? tile->GetModelTemplateID() : 0;
}

engine::Vector2Int GridModelLayer::FromWorldPositionToCoordinate(const engine::Vector3& position) const {
  return mLayerData ? mLayerData->FromWorldPositionToCoordinate(position) : engine::Vector2Int();
}
engine::Vector2Int GridModelLayer::FromScreenToCoordinate(const engine::Vector3& screenPos, MapCamera& camera) const {
  return mLayerData ? mLayerData->FromScreenToCoordinate(screenPos, camera) : engine::Vector2Int();
}
// Without data the answer is the origin, which looks like a real position, so a caller cannot tell
// the two apart from the result.
engine::Vector3 GridModelLayer::FromCoordinateToWorldPosition(int32_t x, int32_t y) const {
  return mLayerData ? mLayerData->FromCoordinateToWorldPosition(x, y) : engine::Vector3(0, 0, 0);
}
engine::Vector3 GridModelLayer::FromCoordinateToWorldPositionCenter(int32_t x, int32_t y) const {
  return mLayerData ? mLayerData->FromCoordinateToWorldPositionCenter(x, y) : engine::Vector3(0, 0, 0);
}
engine::Vector3 GridModelLayer::FromCoordinateToWorldPositionCenter(int32_t x, int32_t y, int32_t width,
                                                                    int32_t height) const {
  return mLayerData ? mLayerData->FromCoordinateToWorldPositionCenter(x, y, width, height) : engine::Vector3(0, 0, 0);
}
