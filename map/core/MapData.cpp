/*
 * Assembles the loaded map's state from managers built beforehand, shifts its view centre, and
 * shuts the managers down.
 */
#include "map/core/MapData.h"

namespace KXW::Map {

// The minimum height is stored twice, so the original survives later changes. The terrain asset
// manager is no parameter: it starts default-built and is filled through its accessor.
MapData::MapData(const engine::Vector3& viewCenter, float viewWidth, float viewHeight, float mapWidth, float mapHeight,
                 float borderHeight, std::vector<std::shared_ptr<ModelTemplate>> modelTemplates,
                 const engine::Vector2& cameraHeightRange, MapLODManager lodManager,
                 std::unique_ptr<MapLocalObstacleManager> localObstacleManager,
                 std::unique_ptr<MapGlobalObstacleManager> globalObstacleManager, bool isCircleMap)
    : cameraMinHeight(cameraHeightRange.x),
      cameraMaxHeight(cameraHeightRange.y),
      cameraOriginalMinHeight(cameraHeightRange.x),
      borderHeight(borderHeight),
      isCircleMap(isCircleMap),
      mViewCenter(viewCenter),
      mMapWidth(mapWidth),
      mMapHeight(mapHeight),
      mLODManager(std::move(lodManager)),
      mModelTemplateManager(std::move(modelTemplates)),
      mLocalObstacleManager(std::move(localObstacleManager)),
      mGlobalObstacleManager(std::move(globalObstacleManager)) {
  (void)viewWidth;
  (void)viewHeight;
}

// Either obstacle manager may be null; the template registry is a direct member and needs no
// check.
void MapData::OnDestroy() {
  mModelTemplateManager.OnDestroy();
  if (mGlobalObstacleManager) mGlobalObstacleManager->OnDestroy();
  if (mLocalObstacleManager) mLocalObstacleManager->OnDestroy();
}

// An offset of {5, 9, -3} turns {500, 0, 400} into {505, 0, 397}.
void MapData::MoveViewport(const engine::Vector3& offset) {
  mViewCenter.x += offset.x;
  mViewCenter.z += offset.z;
}

}  // namespace KXW::Map
