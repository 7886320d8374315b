#pragma once
// The runtime description of the loaded map: size, border and shape, the
// view centre, the current zoom, the camera height range, the counter of
// run-time object ids, and the managers built from the map data file. It
// owns its managers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/core/MapLODManager.h"
#include "map/core/ModelTemplateManager.h"
#include "map/layers/obstacles/MapGlobalObstacleManager.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"
#include "map/layers/terrain/TerrainAssetGroup.h"

namespace KXW::Map {

class MapData {
 public:
  // The view width and height are accepted and not kept.
  MapData(const engine::Vector3& viewCenter, float viewWidth, float viewHeight, float mapWidth, float mapHeight,
          float borderHeight, std::vector<std::shared_ptr<ModelTemplate>> modelTemplates,
          const engine::Vector2& cameraHeightRange, MapLODManager lodManager,
          std::unique_ptr<MapLocalObstacleManager> localObstacleManager,
          std::unique_ptr<MapGlobalObstacleManager> globalObstacleManager, bool isCircleMap);
  virtual ~MapData() = default;
  MapData(const MapData&) = delete;
  MapData& operator=(const MapData&) = delete;

  // The template registry, then the global and the local obstacle managers.
  virtual void OnDestroy();
  // The centre moves on the ground (x, z).
  void MoveViewport(const engine::Vector3& offset);

  ModelTemplate* FindModelTemplate(const std::string& assetPath) const {
    return mModelTemplateManager.FindModelTemplate(assetPath);
  }
  void ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath) {
    mModelTemplateManager.ReplaceModelTemplateAsset(oldAssetPath, newAssetPath);
  }
  ModelTemplate* GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath, bool tileModelTemplate,
                                          bool generatedAsset, bool preload) {
    return mModelTemplateManager.GetOrCreateModelTemplate(objectDataID, assetPath, tileModelTemplate, generatedAsset,
                                                          preload);
  }
  void AddModelTemplate(const std::shared_ptr<ModelTemplate>& temp) { mModelTemplateManager.AddModelTemplate(temp); }
  ModelTemplate* GetEntityModelTemplate(int32_t objectDataID) const {
    return mModelTemplateManager.GetEntityModelTemplate(objectDataID);
  }
  std::vector<ModelTemplate*> GetUsedModelTemplates() const { return mModelTemplateManager.GetUsedModelTemplates(); }

  // Each read uses up an id: -1, -2, ... from a new map data.
  int32_t nextCustomObjectID() { return --mCustomObjectID; }
  // The next read answers id - 1.
  void SetNextCustomObjectID(int32_t id) { mCustomObjectID = id; }

  float zoom = -1;
  float cameraMinHeight;
  float cameraMaxHeight;
  float cameraOriginalMinHeight;
  float borderHeight;
  bool isCircleMap;

  float mapWidth() const { return mMapWidth; }
  float mapHeight() const { return mMapHeight; }
  const engine::Vector3& viewCenter() const { return mViewCenter; }
  const std::vector<std::shared_ptr<ModelTemplate>>& modelTemplates() const {
    return mModelTemplateManager.modelTemplates();
  }
  ModelTemplateManager& modelTemplateManager() { return mModelTemplateManager; }
  MapLODManager& lodManager() { return mLODManager; }
  TerrainAssetManager& terrainAssetManager() { return mTerrainAssetManager; }
  MapLocalObstacleManager* localObstacleManager() const { return mLocalObstacleManager.get(); }
  MapGlobalObstacleManager* globalObstacleManager() const { return mGlobalObstacleManager.get(); }

 private:
  int32_t mCustomObjectID = 0;
  engine::Vector3 mViewCenter;
  float mMapWidth;
  float mMapHeight;
  MapLODManager mLODManager;
  ModelTemplateManager mModelTemplateManager;
  TerrainAssetManager mTerrainAssetManager;
  std::unique_ptr<MapLocalObstacleManager> mLocalObstacleManager;
  std::unique_ptr<MapGlobalObstacleManager> mGlobalObstacleManager;
};

}  // namespace KXW::Map
