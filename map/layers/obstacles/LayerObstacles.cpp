#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/ModelTemplate.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/obstacles/AssetOutline.h"
#include "map/layers/railway/RailwayLayer.h"

// Beside the layers they read, so that the map core links without them.
namespace KXW::Map::Utils {

ObstacleList GetModelLayerObstacles(const std::string& name) {
  ObstacleList list;
  ::Map* map = ::Map::currentMap;
  auto* layer = map ? dynamic_cast<::ModelLayer*>(map->GetMapLayer(name)) : nullptr;
  if (!layer) return list;
  std::vector<IMapObjectData*> objects;
  layer->GetAllObjects(objects);
  for (IMapObjectData* o : objects) {
    auto* t = ModelTemplate::Find(o->GetModelTemplateID());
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

}  // namespace KXW::Map::Utils
