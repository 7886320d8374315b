#pragma once
// The map configuration model: the in-memory form of a map data file, rooted
// at VarnholtData, which owns the whole tree. Identified config objects enter
// one static id registry in which the first holder of an id wins; the
// registry only refers to them (an object leaving memory leaves it too) and
// is emptied by VarnholtData::OnDestroy and by every failed load.
//
// Arrays that the file format can leave "null" and that nothing tells apart
// from empty ones are plain vectors; the template's child assets and LOD info
// are optional, as whether they exist matters.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/core/AssetOutlineType.h"
#include "map/core/GridType.h"
#include "map/core/RailObjectType.h"

namespace KXW::Map::config {

using engine::Bounds;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

class BaseObject {
 public:
  BaseObject() = default;
  explicit BaseObject(int32_t id) { SetID(id); }
  virtual ~BaseObject();
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;

  int32_t id() const { return mID; }
  // Enters this object under id unless the id is registered already; sets the id either way.
  void SetID(int32_t id);

  static BaseObject* FindObject(int32_t id);
  static void Clear();
  static size_t RegisteredCount();

 private:
  int32_t mID = 0;
  int32_t mRegistrations = 0;  // entries of the registry that name this object
};

class NamedObject : public BaseObject {
 public:
  NamedObject() = default;
  NamedObject(int32_t id, std::string name) : BaseObject(id), name(std::move(name)) {}
  std::string name;
};

class ModelLODGroup : public BaseObject {
 public:
  int32_t lod = -1;
  bool combineModels = false;
  int32_t leaderObjectID = 0;
};

// ---- placed objects ----

class MapObjectData : public NamedObject {
 public:
  int32_t flag = 0;
  Vector3 position{0, 0, 0};
  Vector3 scale{1, 1, 1};
  Quaternion rotation = Quaternion::Identity();
};

class GridMapObjectData : public MapObjectData {
 public:
  bool isDefaultPosition = false;
};

class GridModelData : public GridMapObjectData {
 public:
  int32_t modelTemplateID = 0;
};

class ModelData : public MapObjectData {
 public:
  int32_t modelTemplateID = 0;
};

class RailObjectData : public ModelData {
 public:
  RailObjectType type = RailObjectType::Rail;
  int32_t groupID = 0;
  bool isGroupLeader = false;
  int32_t railIndex = 0;
  int32_t segmentIndex = -1;
};

class CircleBorderData : public ModelData {
 public:
  bool isAlwaysVisibleAtHigherLODs = false;
};

class RuinData : public ModelData {
 public:
  int32_t type = 0;
  int32_t level = 1;
  std::string objectType = "Ruin";
};

class MapCollisionData : public NamedObject {
 public:
  std::vector<Vector2> navMeshObstacleOutlines;
  std::vector<Vector2> objectPlacementOutlines;
  float radius = 1;
  bool isExtandable = false;
  bool onlyForCollisionCheck = false;
  bool isCreateObstacle = false;
};

class BlendTerrainTileData : public NamedObject {
 public:
  BlendTerrainTileData(int32_t id, int32_t layerID, int32_t type, int32_t index, int32_t templateID)
      : NamedObject(id, ""), layerID(layerID), index(index), type(type), templateID(templateID) {}
  int32_t layerID;
  int32_t index;
  int32_t type;
  int32_t templateID;
};

// ---- tables and small records ----

struct MapLayerLODConfigItem {
  MapLayerLODConfigItem() = default;
  MapLayerLODConfigItem(float zoom, float zoomThreshold, bool hide)
      : changeZoom(zoom), changeZoomThreshold(zoomThreshold), hideObject(hide) {}
  float changeZoom = 0;
  float changeZoomThreshold = 0.1f;
  bool hideObject = false;
};

struct MapLayerLODConfig {
  std::vector<MapLayerLODConfigItem> lodConfigs{MapLayerLODConfigItem()};
};

struct ModelLODGroupManager {
  std::vector<std::unique_ptr<ModelLODGroup>> groups;
};

struct MapLOD {
  float cameraHeight = 0;
  float viewWidth = 0;
  float viewHeight = 0;
  std::vector<std::string> displayingUnits;
};

struct MapLODConfig {
  std::vector<MapLOD> lods{MapLOD()};
};

struct Camera {
  Vector3 position{0, 50, 0};
  Quaternion rotation = Quaternion::Euler(45, 0, 0);
  bool orthographic = false;
  float verticalFov = 51;
  float orthongonalSize = 0;
};

struct EditorSetting {
  Vector2 cameraMoveRange{1, 500};  // minimum and maximum camera height
  std::string dataFolder = "Assets/Res/map/MapData";
  std::string exportFolder;
};

struct ModelTemplateChildrenAssetInfo {
  std::vector<std::string> childrenAssetPaths;
  std::vector<std::string> childrenAssetTags;
  std::vector<engine::Rect> childrenAssetBounds;
  std::vector<Vector3> childrenAssetPosition;
  std::vector<Vector3> childrenAssetScaling;
  std::vector<Quaternion> childrenAssetRotation;
};

struct ModelTemplateLODInfo {
  std::vector<int32_t> existedLODs;
  std::vector<std::string> lodAssetPaths;
};

class ModelTemplate : public NamedObject {
 public:
  std::string assetPath;
  Bounds bounds;
  bool isTileModelTemplate = false;
  bool generated = false;
  std::optional<std::vector<ModelTemplateChildrenAssetInfo>> childrenAssets;  // one per LOD
  std::optional<ModelTemplateLODInfo> lodInfo;
  bool preload = false;
};

struct ModelTemplates {
  std::vector<std::unique_ptr<ModelTemplate>> modelTemplates;
};

struct AssetGroup {
  std::string name;
  engine::Color32 color{0, 0, 0, 0};
  std::vector<std::string> assetPaths;
};

struct AssetManager {
  std::vector<AssetGroup> groups;
};

struct MapAssetObstacle {
  int32_t id = 0;
  std::vector<Vector3> vertices;
  std::vector<int32_t> triangleIndices;
};

struct MapLocalObstacleManager {
  float regionWidth = 180;
  float regionHeight = 180;
  std::vector<int32_t> tiles;  // the obstacle id of each region
  std::vector<MapAssetObstacle> obstacles;
  std::string obstacleMaterialPath;
};

struct MapGlobalObstacleManager {
  std::vector<Vector3> obstacleVertices;
  std::vector<int32_t> obstacleIndices;
  std::string obstacleMaterialPath;
};

struct PathMapperData {
  std::vector<std::pair<std::string, std::string>> paths;
};

// ---- layer records: active, registered under the layer id ----

class MapLayerData : public NamedObject {
 public:
  MapLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config,
               std::unique_ptr<ModelLODGroupManager> lodGroupManager = nullptr)
      : NamedObject(id, std::move(name)),
        offset(offset),
        config(std::move(config)),
        lodGroupManager(std::move(lodGroupManager)) {}

  Vector3 offset;
  MapLayerLODConfig config;
  std::unique_ptr<ModelLODGroupManager> lodGroupManager;  // railway layers only
  bool active = true;
};

class LODLayerData : public MapLayerData {
 public:
  LODLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, float mapWidth,
               float mapHeight)
      : MapLayerData(id, std::move(name), offset, std::move(config)), mapWidth(mapWidth), mapHeight(mapHeight) {}
  float mapWidth;
  float mapHeight;
};

class GridObjectLayerData : public MapLayerData {
 public:
  GridObjectLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, int32_t rows,
                      int32_t columns, float tileWidth, float tileHeight, GridType gridType,
                      std::vector<std::unique_ptr<GridMapObjectData>> objects)
      : MapLayerData(id, std::move(name), offset, std::move(config)),
        objects(std::move(objects)),
        tileWidth(tileWidth),
        tileHeight(tileHeight),
        xTileCount(columns),
        zTileCount(rows),
        gridType(gridType) {}
  std::vector<std::unique_ptr<GridMapObjectData>> objects;  // row by row; null for an empty cell
  float tileWidth;
  float tileHeight;
  int32_t xTileCount;
  int32_t zTileCount;
  GridType gridType;
};

class GridModelLayerData : public GridObjectLayerData {
 public:
  using GridObjectLayerData::GridObjectLayerData;
};

class MapObjectLayerData : public MapLayerData {
 public:
  MapObjectLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config,
                     std::unique_ptr<ModelLODGroupManager> lodGroupManager, float width, float height,
                     std::vector<std::unique_ptr<MapObjectData>> objects)
      : MapLayerData(id, std::move(name), offset, std::move(config), std::move(lodGroupManager)),
        objects(std::move(objects)),
        width(width),
        height(height) {}
  std::vector<std::unique_ptr<MapObjectData>> objects;
  float width;
  float height;
};

class ModelLayerData : public MapObjectLayerData {
 public:
  using MapObjectLayerData::MapObjectLayerData;
};

class CircleBorderLayerData : public ModelLayerData {
 public:
  CircleBorderLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, float width,
                        float height, std::vector<std::unique_ptr<MapObjectData>> objects, int32_t combineBorderLOD)
      : ModelLayerData(id, std::move(name), offset, std::move(config), nullptr, width, height, std::move(objects)),
        combineBorderLOD(combineBorderLOD) {}
  int32_t combineBorderLOD;
};

class RuinLayerData : public ModelLayerData {
 public:
  RuinLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, float width, float height,
                std::vector<std::unique_ptr<MapObjectData>> objects, float cellWidth, int32_t hordeCount,
                float displayRadius, bool textVisible)
      : ModelLayerData(id, std::move(name), offset, std::move(config), nullptr, width, height, std::move(objects)),
        cellWidth(cellWidth),
        hordeCount(hordeCount),
        displayRadius(displayRadius),
        textVisible(textVisible) {}
  float cellWidth;
  int32_t hordeCount;
  float displayRadius;
  bool textVisible;
};

class RailwayLayerData : public MapObjectLayerData {
 public:
  RailwayLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config,
                   std::unique_ptr<ModelLODGroupManager> lodGroupManager, float width, float height,
                   std::vector<std::unique_ptr<MapObjectData>> objects, int32_t count, float railWidth,
                   float railTotalLength, Vector3 center, float railAssetLength)
      : MapObjectLayerData(id, std::move(name), offset, std::move(config), std::move(lodGroupManager), width, height,
                           std::move(objects)),
        railWidth(railWidth),
        railTotalLength(railTotalLength),
        railAssetLength(railAssetLength),
        count(count),
        center(center) {}
  float railWidth;
  float railTotalLength;
  float railAssetLength;
  int32_t count;
  Vector3 center;
};

class MapCollisionLayerData : public MapLayerData {
 public:
  MapCollisionLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, float width,
                        float height, std::vector<std::unique_ptr<MapCollisionData>> collisions,
                        AssetOutlineType displayType, float displayVertexRadius)
      : MapLayerData(id, std::move(name), offset, std::move(config)),
        width(width),
        height(height),
        displayType(displayType),
        displayVertexRadius(displayVertexRadius),
        collisions(std::move(collisions)) {}
  float width;
  float height;
  AssetOutlineType displayType;
  float displayVertexRadius;
  std::vector<std::unique_ptr<MapCollisionData>> collisions;
};

class BlendTerrainLayerData : public MapLayerData {
 public:
  BlendTerrainLayerData(int32_t id, std::string name, Vector3 offset, MapLayerLODConfig config, int32_t rows,
                        int32_t cols, float tileWidth, float tileHeight,
                        std::vector<std::unique_ptr<BlendTerrainTileData>> tiles)
      : MapLayerData(id, std::move(name), offset, std::move(config)),
        tileWidth(tileWidth),
        tileHeight(tileHeight),
        rows(rows),
        cols(cols),
        tiles(std::move(tiles)) {}
  float tileWidth;
  float tileHeight;
  int32_t rows;
  int32_t cols;
  std::vector<std::unique_ptr<BlendTerrainTileData>> tiles;  // row by row; null for an empty tile
};

// ---- the map and the root ----

class MapData {
 public:
  MapData(float width, float height, float borderHeight, bool isCircle)
      : width(width), height(height), borderHeight(borderHeight), isCircle(isCircle) {}
  // The longest side a map may have: far past the game's maps (1800 a side),
  // while state kept per tile of it (fog of war, regions) still fits in memory.
  static constexpr float kMaxSide = 100000.0f;
  // Why a width or height cannot be a map's ("" when it can): 0 to kMaxSide.
  static std::string CheckSide(float side);
  float width;
  float height;
  float borderHeight;
  bool isCircle;
  std::vector<std::unique_ptr<MapLayerData>> mapLayers;  // null for a layer of a kind without a reader
  MapLODConfig lodConfig;
  Camera camera;
};

class VarnholtData {
 public:
  VarnholtData(float width, float height, float borderHeight, bool isCircle)
      : map(width, height, borderHeight, isCircle) {}
  VarnholtData(const VarnholtData&) = delete;
  VarnholtData& operator=(const VarnholtData&) = delete;

  // The first layer record whose name contains name (ordinal); null when none does, or for a null name.
  MapLayerData* GetMapLayerData(std::string_view name) const;
  MapLayerData* GetMapLayerData(const char* name) const {
    return name ? GetMapLayerData(std::string_view(name)) : nullptr;
  }
  // Empties the id registry; the data itself stays as it is.
  void OnDestroy() { BaseObject::Clear(); }

  EditorSetting setting;
  ModelTemplates modelTemplates;
  AssetManager terrainAssetManager;
  MapLocalObstacleManager localObstacleManager;
  MapGlobalObstacleManager globalObstacleManager;
  std::vector<std::string> ruinObjectTypes{"Ruin"};
  MapData map;
};

}  // namespace KXW::Map::config
