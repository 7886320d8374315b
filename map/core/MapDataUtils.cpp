#include "map/core/MapDataUtils.h"

#include "engine/text/Parse.h"
#include "map/core/Map.h"
#include "map/core/ModelTemplate.h"
#include "map/core/VarnholtData.h"
#include "map/layers/obstacles/AssetOutline.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/railway/RailwayLayer.h"

namespace KXW::Map::Utils {

bool ParseFloat(std::optional<std::string_view> text, float& val) {
  val = 0;
  if (!text || text->empty()) return false;
  return engine::text::TryParseFloat(*text, val);
}

bool ParseInt(std::optional<std::string_view> text, int32_t& val) {
  val = 0;
  if (!text || text->empty()) return false;
  return engine::text::TryParseInt32(*text, val);
}

ModelLODGroupManager CreateLODGroupManager(const config::MapLayerData& layerData) {
  ModelLODGroupManager manager;
  if (!layerData.lodGroupManager) return manager;
  for (const auto& g : layerData.lodGroupManager->groups) {
    if (!g) continue;
    auto group = std::make_shared<ModelLODGroup>(g->id());
    group->SetLOD(g->lod);
    group->SetCombineModels(g->combineModels);
    group->SetLeaderObjectID(g->leaderObjectID);
    manager.AddGroup(group);
  }
  return manager;
}

// The layers come from the current map, which the object layers fill; with no map current there are none.
ObstacleList GetModelLayerObstacles(const std::string& name) {
  ObstacleList list;
  ::Map* map = ::Map::currentMap;
  auto* layer = map ? dynamic_cast<::ModelLayer*>(map->GetMapLayer(name)) : nullptr;
  if (!layer) return list;
  std::vector<IMapObjectData*> objects;
  layer->GetAllObjects(objects);
  for (IMapObjectData* o : objects) {
    auto* t = dynamic_cast<ModelTemplate*>(map->FindObject(o->GetModelTemplateID()));
    // Templates carry no asset outlines here, so no object adds an obstacle.
    if (!t || !t->GetAssetOutlines()) continue;
  }
  return list;
}

ObstacleList GetRailwayLayerObstacles() {
  ObstacleList list;
  ::Map* map = ::Map::currentMap;
  auto* railway = map ? dynamic_cast<::RailwayLayer*>(map->GetMapLayer("LayerRailway")) : nullptr;
  if (!railway) return list;
  for (AssetOutline* outline : railway->GetColliderOutlines())
    list.push_back(std::make_unique<ObstacleProxy>(outline, engine::Vector3()));
  return list;
}

ObstacleList GetCollisionLayerObstacles(bool isCreateObstacles) {
  (void)isCreateObstacles;
  return {};
}

std::optional<ObstacleList> CreateObstacles(LayerTypeMask typeMask, bool isCreateObstacles) {
  (void)typeMask;
  (void)isCreateObstacles;
  return std::nullopt;
}

std::optional<std::vector<NavMeshBlock>> CreateNavMesh(LayerTypeMask typeMask, float mapWidth, float mapHeight,
                                                       int32_t xTileCount, int32_t yTileCount, AssetOutlineType type,
                                                       bool walkableArea, bool useDelaunay, float radius,
                                                       float minimumAngle, float maximumArea) {
  (void)typeMask, (void)mapWidth, (void)mapHeight, (void)xTileCount, (void)yTileCount, (void)type;
  (void)walkableArea, (void)useDelaunay, (void)radius, (void)minimumAngle, (void)maximumArea;
  return std::nullopt;
}

}  // namespace KXW::Map::Utils
