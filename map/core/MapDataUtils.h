#pragma once
// The builders of runtime objects from layer data, and tolerant number
// parsers of the map (plain decimal numbers with optional surrounding white
// space and sign, invariant culture).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/core/AssetOutlineType.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/LayerTypeMask.h"
#include "map/layers/obstacles/IObstacle.h"

namespace KXW::Map::config {
class MapLayerData;
}

namespace KXW::Map::Utils {

// val is 0 unless the text (not null, not empty) parses.
bool ParseFloat(std::optional<std::string_view> text, float& val);
bool ParseInt(std::optional<std::string_view> text, int32_t& val);

// One group per record of the layer's LOD-group manager, in order; empty without one.
ModelLODGroupManager CreateLODGroupManager(const config::MapLayerData& layerData);

using ObstacleList = std::vector<std::unique_ptr<IObstacle>>;
// Outlines of the current map's model layer of that name, moved to each object; empty without one.
ObstacleList GetModelLayerObstacles(const std::string& name);
// Collider outlines of the current map's "LayerRailway"; empty without one.
ObstacleList GetRailwayLayerObstacles();
ObstacleList GetCollisionLayerObstacles(bool isCreateObstacles);
// Empty entry points in this build: no obstacles and no navigation mesh are built.
std::optional<ObstacleList> CreateObstacles(LayerTypeMask typeMask, bool isCreateObstacles);
std::optional<std::vector<NavMeshBlock>> CreateNavMesh(LayerTypeMask typeMask, float mapWidth, float mapHeight,
                                                       int32_t xTileCount, int32_t yTileCount, AssetOutlineType type,
                                                       bool walkableArea, bool useDelaunay, float radius,
                                                       float minimumAngle, float maximumArea);

}  // namespace KXW::Map::Utils
