/*
 * Turns a layer's LOD-group records into runtime groups and optional text into numbers. The
 * remaining builders ignore their arguments and return an empty result. The functions share no
 * state, so they can be called in any order.
 */
#include "map/core/MapDataUtils.h"

#include "engine/text/Parse.h"
#include "map/core/VarnholtData.h"

namespace KXW::Map::Utils {

bool ParseFloat(std::optional<std::string_view> text, float& val) {
  // Cleared before the checks, so a value left by an earlier call does not survive missing or
  // empty text.
  val = 0;
  if (!text || text->empty()) return false;
  return engine::text::TryParseFloat(*text, val);
}

bool ParseInt(std::optional<std::string_view> text, int32_t& val) {
  val = 0;
  // The null test must come first, because text->empty() reads through the optional.
  if (!text || text->empty()) return false;
  return engine::text::TryParseInt32(*text, val);
}

ModelLODGroupManager CreateLODGroupManager(const config::MapLayerData& layerData) {
  ModelLODGroupManager manager;
  if (!layerData.lodGroupManager) return manager;
  for (const auto& g : layerData.lodGroupManager->groups) {
    // A null record is skipped, so the manager can end up with fewer groups than the config has
    // entries.
    if (!g) continue;
    auto group = std::make_shared<ModelLODGroup>(g->id());
    group->SetLOD(g->lod);
    group->SetCombineModels(g->combineModels);
    group->SetLeaderObjectID(g->leaderObjectID);
    manager.AddGroup(group);
  }
  return manager;
}

// The layer obstacles are read beside the layers (map/layers/obstacles/LayerObstacles.cpp).

ObstacleList GetCollisionLayerObstacles(bool isCreateObstacles) {
  (void)isCreateObstacles;
  return {};
}

std::optional<ObstacleList> CreateObstacles(LayerTypeMask typeMask, bool isCreateObstacles) {
  (void)typeMask;
  (void)isCreateObstacles;
  // No value is distinct from an empty list: callers must test the optional before reading through
  // it.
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
