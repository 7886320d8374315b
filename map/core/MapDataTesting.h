/*
 * Builds one complete VarnholtData in memory. FullMapData fills it section by section, using
 * Children for the tile template's child lists and Placed for the id and transform of
 * free-standing objects, then moves each finished list into its layer. The records refer to each
 * other by id, so an id changed in one place must be changed wherever it is named. The caller owns
 * the result.
 */
#pragma once
// A map configuration that uses every record kind of the map data file, for
// tests, benchmarks and fuzz seeds. Include it from those only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "map/core/VarnholtData.h"

namespace KXW::Map::testing {

// Fills parallel arrays: index i in each one describes child i, so all must grow together.
// Children(2, 10) puts deco_0, grass, at x 10, z 0 and deco_1, rock, at x 11, z 1.5. Paths restart
// at deco_0 on each call, so two LODs share their first assets.
inline config::ModelTemplateChildrenAssetInfo Children(int n, float base) {
  config::ModelTemplateChildrenAssetInfo c;
  for (int i = 0; i < n; ++i) {
    c.childrenAssetPaths.push_back("Assets/map/deco_" + std::to_string(i));
    c.childrenAssetTags.push_back(i % 2 ? "rock" : "grass");
    c.childrenAssetBounds.push_back({base + i, 2.0f * i, 4, 3});
    c.childrenAssetPosition.push_back({base + i, 0, 1.5f * i});
    c.childrenAssetScaling.push_back({1, 2, 1});
    c.childrenAssetRotation.push_back(engine::Quaternion::Euler(0, 90.0f * i, 0));
  }
  return c;
}

// Takes ownership of a ModelData or a type derived from it and returns it as the base pointer the
// layers store. Id 0 keeps the default transform. Otherwise an odd id adds a 45 degree turn and a
// multiple of 3 doubles the scale: 201 gets both, 202 neither, 203 the turn, 204 the scale.
inline std::unique_ptr<config::MapObjectData> Placed(std::unique_ptr<config::ModelData> o, int32_t id,
                                                     int32_t templateId, float x) {
  o->SetID(id);
  o->modelTemplateID = templateId;
  if (id != 0) {
    o->position = {x, 0, x * 2};
    if (id % 2) o->rotation = engine::Quaternion::Euler(0, 45, 0);
    if (id % 3 == 0) o->scale = {2, 2, 2};
  }
  return o;
}

// Ids: templates 1-2, grid objects 100+, model objects 200+, tiles 300+,
// rail objects 400+, LOD groups 450+, border pieces 500+, layers 10-15.
inline std::unique_ptr<config::VarnholtData> FullMapData() {
  using namespace config;
  auto d = std::make_unique<VarnholtData>(1200, 1100, 5, true);
  d->setting.cameraMoveRange = {10, 800};
  d->setting.dataFolder = "Assets/Res/Map/MapData";

  auto tree = std::make_unique<config::ModelTemplate>();
  tree->SetID(1);
  tree->assetPath = "Assets/map/tree";
  tree->bounds = engine::Bounds::FromMinMax({-1, 0, -1}, {1, 6, 1});
  tree->lodInfo = config::ModelTemplateLODInfo{{0, 1}, {"Assets/map/tree_lod0", "Assets/map/tree_lod1"}};
  tree->preload = true;
  d->modelTemplates.modelTemplates.push_back(std::move(tree));
  auto tile = std::make_unique<config::ModelTemplate>();
  tile->SetID(2);
  tile->assetPath = "Assets/map/tile";
  tile->bounds = engine::Bounds::FromMinMax({0, 0, 0}, {60, 2, 60});
  tile->isTileModelTemplate = true;
  tile->childrenAssets = std::vector<config::ModelTemplateChildrenAssetInfo>{Children(3, 0), Children(2, 10)};
  d->modelTemplates.modelTemplates.push_back(std::move(tile));

  d->terrainAssetManager.groups = {{"", {}, {"Assets/terrain/a0", "Assets/terrain/a1"}},
                                   {"", {}, {"Assets/terrain/b0"}}};
  d->map.camera.position = {600, 300, 500};
  d->map.camera.rotation = engine::Quaternion::Euler(50, 10, 0);
  d->map.camera.verticalFov = 40;
  d->map.camera.orthongonalSize = 12;

  config::MapLayerLODConfig lod;
  lod.lodConfigs = {{0, 0.1f, false}, {2, 0.2f, true}};

  // Six cells match the 2 by 3 grid given to the layer below; the ones not filled stay null. Cell
  // 1 becomes id 101 at x 30, unturned and flagged as default position; cell 4 becomes id 104 at x
  // 120, turned by 30 degrees and not flagged.
  std::vector<std::unique_ptr<config::GridMapObjectData>> cells(6);
  for (int i : {1, 4}) {
    auto o = std::make_unique<config::GridModelData>();
    o->SetID(100 + i);
    o->position = {30.0f * i, 0, 15};
    o->rotation = i == 1 ? engine::Quaternion::Identity() : engine::Quaternion::Euler(0, 30, 0);
    o->isDefaultPosition = i == 1;
    o->modelTemplateID = 2;
    cells[static_cast<size_t>(i)] = std::move(o);
  }
  d->map.mapLayers.push_back(std::make_unique<config::GridModelLayerData>(10, "LayerFrontTile", engine::Vector3{0, 0, 0}, lod,
                                                                  2, 3, 60.0f, 60.0f, GridType::Rectangle,
                                                                  std::move(cells)));

  std::vector<std::unique_ptr<config::MapObjectData>> models;
  models.push_back(Placed(std::make_unique<config::ModelData>(), 0, 1, 0));
  for (int i = 1; i <= 4; ++i) models.push_back(Placed(std::make_unique<config::ModelData>(), 200 + i, 1, 10.0f * i));
  d->map.mapLayers.push_back(std::make_unique<config::ModelLayerData>(11, "LayerFreeObject", engine::Vector3{1, 0, 2}, lod,
                                                              nullptr, 1200.0f, 1100.0f, std::move(models)));

  // Four slots for a 2 by 2 grid, with the first and last filled and the two between left null.
  std::vector<std::unique_ptr<config::BlendTerrainTileData>> tiles(4);
  tiles[0] = std::make_unique<config::BlendTerrainTileData>(301, 12, 3, 7, 2);
  tiles[3] = std::make_unique<config::BlendTerrainTileData>(304, 12, 1, 2, 1);
  d->map.mapLayers.push_back(std::make_unique<config::BlendTerrainLayerData>(12, "LayerBlendTerrain", engine::Vector3{0, 0, 0},
                                                                     lod, 2, 2, 30.0f, 30.0f, std::move(tiles)));

  std::vector<std::unique_ptr<config::MapObjectData>> rails;
  for (int i = 1; i <= 3; ++i) {
    // The type-specific fields are set before Placed takes the object, because r is empty after
    // the move.
    auto r = std::make_unique<config::RailObjectData>();
    r->type = i == 2 ? RailObjectType::Tunnel : RailObjectType::Rail;
    r->isGroupLeader = i == 1;
    r->groupID = 450;
    r->railIndex = i;
    r->segmentIndex = i * 2;
    rails.push_back(Placed(std::move(r), 400 + i, 1, 5.0f * i));
  }
  auto groups = std::make_unique<config::ModelLODGroupManager>();
  auto g = std::make_unique<config::ModelLODGroup>();
  // 450 is the groupID of the three rails, and 401 is the id of the first one, which has
  // isGroupLeader set; the three places must agree.
  g->SetID(450);
  g->combineModels = true;
  g->leaderObjectID = 401;
  g->lod = 1;
  groups->groups.push_back(std::move(g));
  d->map.mapLayers.push_back(std::make_unique<config::RailwayLayerData>(13, "LayerRailway", engine::Vector3{0, 1, 0}, lod,
                                                                std::move(groups), 1200.0f, 1100.0f, std::move(rails),
                                                                3, 4.0f, 300.0f, engine::Vector3{600, 0, 550}, 40.0f));

  d->map.mapLayers.push_back(
      std::make_unique<config::LODLayerData>(14, "LayerLOD", engine::Vector3{0, 0, 0}, lod, 1200.0f, 1100.0f));

  std::vector<std::unique_ptr<config::MapObjectData>> borders;
  for (int i = 1; i <= 2; ++i) {
    auto b = std::make_unique<config::CircleBorderData>();
    b->isAlwaysVisibleAtHigherLODs = i == 2;
    borders.push_back(Placed(std::move(b), 500 + i, 1, 7.0f * i));
  }
  d->map.mapLayers.push_back(std::make_unique<config::CircleBorderLayerData>(
      15, "LayerBorder", engine::Vector3{0, 0, 0}, lod, 1200.0f, 1100.0f, std::move(borders), 3));
  // The list ends with a null layer, so code that walks mapLayers has to check each entry.
  d->map.mapLayers.push_back(nullptr);

  d->map.lodConfig.lods.assign(4, MapLOD());
  const float heights[] = {0, 60, 200, 500};
  for (size_t i = 0; i < 4; ++i) d->map.lodConfig.lods[i].cameraHeight = heights[i];

  d->localObstacleManager.regionWidth = 600;
  d->localObstacleManager.regionHeight = 550;
  // Regions of 600 by 550 cut the 1200 by 1100 map into 2 by 2 tiles. The second one names
  // obstacle 7, the id of the obstacle added next.
  d->localObstacleManager.tiles = {0, 7, 0, 0};
  d->localObstacleManager.obstacles = {{7, {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 2}}};
  d->localObstacleManager.obstacleMaterialPath = "Assets/map/obstacle.mat";
  d->globalObstacleManager.obstacleVertices = {{100, 0, 100}, {140, 0, 100}, {100, 0, 140}, {140, 0, 140}};
  // Two triangles, (0, 1, 2) and (2, 1, 3), share the edge between vertices 1 and 2 and cover a 40
  // by 40 square. Each index must stay below the vertex count of 4.
  d->globalObstacleManager.obstacleIndices = {0, 1, 2, 2, 1, 3};
  d->globalObstacleManager.obstacleMaterialPath = "Assets/map/global.mat";
  return d;
}

}  // namespace KXW::Map::testing
