/*
 * Keeps the grid and LOD state of a layer and gives its view a root scene object. Coordinate calls
 * are passed to the converter made for the grid type, and SetZoom asks the LOD table for a level
 * and tells the current map when it changes. The view settles its root once, in its constructor,
 * by finding or creating it. Data and view both reach the map through Map::currentMap and cope
 * with there being none.
 */
#include "map/core/MapLayerData.h"

#include "engine/runtime/Log.h"
#include "engine/scene/Transform.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"

namespace KXW::Map {

MapLayerData::MapLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> lodConfig)
    : BaseObject(header.layerID, ObjectFlag::kAddToObjectList),
      mName(header.name),
      mRows(header.rows),
      mCols(header.cols),
      mTileWidth(header.tileWidth),
      mTileHeight(header.tileHeight),
      mGridType(header.gridType),
      mConverter(Utils::GetMapLayerCoordinateConverter(header.gridType)),
      mLayerOffset(header.offset),
      mLODConfig(std::move(lodConfig)) {
  // Binding waits for the constructor body because the hexagonal converter reads the tile size
  // from this object at once.
  if (mConverter) mConverter->SetLayerData(this);
}

bool MapLayerData::SetZoom(float zoom) {
  if (!mLODConfig) return false;
  bool changed = false;
  // The current level goes in with the zoom, so the table can hold on to it near a threshold
  // instead of flickering.
  const int32_t lod = mLODConfig->GetLODLevel(mCurrentLOD, zoom);
  if (lod != mCurrentLOD) {
    mLastLOD = mCurrentLOD;
    mCurrentLOD = lod;
    // The LOD fields are already updated when the map is told, but mCurrentZoom still holds the
    // previous zoom. A jump over several levels is reported once.
    if (::Map* map = ::Map::currentMap) map->OnMapLayerLODChanged(mName, mCurrentLOD);
    changed = true;
  }
  mCurrentZoom = zoom;
  return changed;
}

int32_t MapLayerData::GetLODFromCameraHeight(float cameraHeight) const {
  const ::Map* map = ::Map::currentMap;
  // Also 0 without a current map, which is needed to turn the height into a zoom.
  if (!mLODConfig || !map) return 0;
  return mLODConfig->GetLODFromZoom(map->CalculateCameraZoom(cameraHeight));
}

engine::Vector2Int MapLayerData::FromWorldPositionToCoordinate(const engine::Vector3& position) const {
  // Without a converter the answer looks like an ordinary cell; a caller that must tell them apart
  // checks converter().
  return mConverter ? mConverter->FromWorldPositionToCoordinate(position) : engine::Vector2Int();
}
engine::Vector2Int MapLayerData::FromWorldPositionToCoordinateUpperBounds(const engine::Vector3& position) const {
  // On a hexagonal layer the converter's NotSupportedError passes through to the caller.
  return mConverter ? mConverter->FromWorldPositionToCoordinateUpperBounds(position) : engine::Vector2Int();
}
engine::Vector2Int MapLayerData::FromScreenToCoordinate(const engine::Vector3& screenPos, MapCamera& camera) const {
  return mConverter ? mConverter->FromScreenToCoordinate(screenPos, camera) : engine::Vector2Int();
}
engine::Vector3 MapLayerData::FromCoordinateToWorldPosition(int x, int y) const {
  return mConverter ? mConverter->FromCoordinateToWorldPosition(x, y) : engine::Vector3(0, 0, 0);
}
engine::Vector3 MapLayerData::FromCoordinateToWorldPositionCenter(int x, int y) const {
  return mConverter ? mConverter->FromCoordinateToWorldPositionCenter(x, y) : engine::Vector3(0, 0, 0);
}
engine::Vector3 MapLayerData::FromCoordinateToWorldPositionCenter(int x, int y, int width, int height) const {
  return mConverter ? mConverter->FromCoordinateToWorldPositionCenter(x, y, width, height) : engine::Vector3(0, 0, 0);
}
float MapLayerData::GetLayerWidthInMeter(int width) const {
  return mConverter ? mConverter->GetLayerWidthInMeter(width) : 0;
}
float MapLayerData::GetLayerHeightInMeter(int height) const {
  return mConverter ? mConverter->GetLayerHeightInMeter(height) : 0;
}

}  // namespace KXW::Map

MapLayerView::MapLayerView(KXW::Map::MapLayerData* layerData, bool asyncLoading)
    : mLayerData(layerData), mAsyncLoading(asyncLoading) {
  const std::string layerName = name();
  const bool editor = Map::currentMap && Map::currentMap->isEditorMode();
  if (layerData && layerData->isGameLayer()) {
    // A root found in the scene is used as it stands, without a new parent.
    if (engine::SceneObject* found = engine::SceneObject::Find(layerName)) {
      mRoot = found;
      return;
    }
    // In editor mode the missing object is created without a warning.
    if (!editor) {
      std::string msg = "Can't find map layer game object ";
      msg += layerName;
      msg += ", create a new one";
      engine::Log::Warning(msg);
    }
  }
  // Reached by non-game layers even if an object of that name exists, and by game layers that
  // found none. Without a map view the new root gets no parent.
  engine::SceneObject* root = engine::SceneObject::Create(layerName);
  if (Map::currentMap && Map::currentMap->view() && Map::currentMap->view()->root()) {
    root->GetTransform()->SetParent(Map::currentMap->view()->root()->GetTransform(), true);
  }
  mRoot = root;
}

void MapLayerView::OnDestroy() {
  if (Map::currentMap && Map::currentMap->isEditorMode() && mRoot) {
    KXW::Map::Utils::DestroySceneObject(mRoot.Get());
    // Clearing the reference makes a second call do nothing.
    mRoot = nullptr;
  }
}

void MapLayerView::SetActive(bool active) {
  if (mRoot) mRoot->SetActive(active);
}

// This is the scene object's own flag, separate from MapLayerData::active(); a view without a root
// counts as inactive.
bool MapLayerView::active() const { return mRoot && mRoot->ActiveSelf(); }
