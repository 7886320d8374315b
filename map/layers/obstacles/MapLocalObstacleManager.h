#pragma once
// Local obstacles: the map cut into regions of one front-grid tile each,
// every region with an obstacle id (0: none), every id with one mesh in
// region-local coordinates and one triangle quad tree over it, and pooled
// views per id. Queries reuse scratch lists: they are not reentrant.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/core/AssetOutlineType.h"
#include "map/layers/obstacles/TriangleQuadTree.h"

// The obstacle mesh of one id, in region-local coordinates.
class MapLocalObstacleTileData {
 public:
  // Keeps the arrays and computes the UVs.
  MapLocalObstacleTileData(std::vector<engine::Vector3> vertices, std::vector<int32_t> indices,
                           AssetOutlineType outlineType, float tileSize);
  // From world triangles: shared vertices rebuilt, moved to the tile's corner
  // at height 0; a vertex outside [0, tile size] is logged and kept.
  MapLocalObstacleTileData(float tileX, float tileZ, const std::vector<int32_t>& triangleIndices,
                           const std::vector<engine::Vector3>& vertices, AssetOutlineType outlineType, float tileSize);

  const std::vector<engine::Vector3>& vertices() const { return mVertices; }
  const std::vector<int32_t>& triangles() const { return mTriangleIndices; }
  const std::vector<engine::Vector2>& uvs() const { return mUVs; }
  // (x - min x, z - min z): world units from the mesh's lower corner.
  void CalculateUVs();
  void CreateMeshData(float tileX, float tileZ, const std::vector<engine::Vector3>& triangleVertices);
  void OnDestroy() {}

 private:
  AssetOutlineType mOutlineType;
  std::vector<int32_t> mTriangleIndices;
  std::vector<engine::Vector3> mVertices;
  std::vector<engine::Vector2> mUVs;
  float mTileSize;
};

// Views of the local obstacle meshes, pooled per id (last released, first out).
class MapLocalObstacleViewer {
 public:
  static constexpr const char* kDefaultMaterialPath = "Assets/Res/map/Materials/obstacle_material.mat";
  static constexpr const char* kViewName = "Obstacle View";

  explicit MapLocalObstacleViewer(const std::string& materialPath);
  engine::SceneObject* Require(int32_t modelTemplateID, const MapLocalObstacleTileData& tileData);
  // Null is ignored; the view goes inactive, without parent, into the id's idle list.
  void Release(int32_t modelTemplateID, engine::SceneObject* view);
  // A new active view without parent, its material loaded from the path.
  engine::SceneObject* CreateObstacleView(const MapLocalObstacleTileData& tileData);
  const std::string& obstacleMaterialPath() const { return mObstacleMaterialPath; }
  // Destroys every view it made, the ones still handed out too.
  void OnDestroy();

 private:
  std::map<int32_t, std::vector<engine::Ref<engine::SceneObject>>> mPoolObjects;
  std::vector<engine::Ref<engine::SceneObject>> mCreated;
  std::string mObstacleMaterialPath;
};

namespace KXW::Map {

// One obstacle mesh as the map file gives it.
struct ObstacleMesh {
  std::vector<engine::Vector3> vertices;
  std::vector<int32_t> triangleIndices;
};

// A circle not fully inside the map (strictly) hits: the rectangle, or the
// disc of radius mapWidth / 2 around the centre.
bool IsOutsideMapBorder(float mapWidth, float mapHeight, bool isCircleMap, float x, float z, float r);
// The triangles whose three indices lie within the vertices; warns once, naming what, when any are dropped.
std::vector<int32_t> ValidTriangleIndices(const std::vector<engine::Vector3>& vertices,
                                          const std::vector<int32_t>& indices, const std::string& what);

class MapLocalObstacleManager {
 public:
  using Region = std::pair<int32_t, int32_t>;  // (column, row)

  // A region size or map size that is not a positive finite number gives a
  // manager without regions (logged). A positive id without a mesh gets no
  // tree (logged once); triangles with an index outside their vertices are
  // dropped (one warning per id).
  MapLocalObstacleManager(float mapWidth, float mapHeight, float regionWidth, float regionHeight,
                          std::optional<std::vector<int32_t>> tiles, std::map<int32_t, ObstacleMesh> meshes,
                          const std::string& obstacleMaterialPath, bool circleMap);

  bool IsIntersectedWithObstacles(float centerX, float centerZ, float radius);
  // The polygon in world x/z; bounds its x/z rectangle. No border rule.
  bool IsIntersectedWithObstacles(const std::vector<engine::Vector3>& convexPolygons, const engine::Rect& polygonBounds);

  void GetIntersectedRegions(float centerX, float centerZ, float radius);
  void GetIntersectedRegions(float minX, float minZ, float maxX, float maxZ);
  Region GetRegionIndex(float posX, float posZ) const;
  bool IsInsideRegion(const Region& region, float centerX, float centerZ, float radius) const;
  bool IsInsideRegion(const Region& region, float minX, float minZ, float maxX, float maxZ) const;
  bool IsIntersectedWithRegionObstacles(const Region& region, float localX, float localZ, float radius);
  bool IsIntersectedWithRegionObstacles(const Region& region, const std::vector<engine::Vector3>& localPolygon,
                                        const engine::Rect& localBounds);
  void CreateLocalPolygonVertices(const Region& region, const std::vector<engine::Vector3>& polygon);

  // Null when the id has no mesh.
  engine::SceneObject* RequireObstacleView(int32_t modelTemplateID);
  void ReleaseObstacleView(int32_t modelTemplateID, engine::SceneObject* view);

  int32_t horizontalRegionCount() const { return mHorizontalRegionCount; }
  int32_t verticalRegionCount() const { return mVerticalRegionCount; }
  float regionWidth() const { return mRegionWidth; }
  float regionHeight() const { return mRegionHeight; }
  const std::optional<std::vector<int32_t>>& tiles() const { return mTiles; }
  const std::map<int32_t, MapLocalObstacleTileData>& assetTileDatas() const { return mAssetTileDatas; }
  const std::string& obstacleMaterialPath() const;
  const std::vector<Region>& intersectedRegions() const { return mIntersectedRegions; }

  void OnDestroy();

 private:
  // The region's tree, or null for id 0, an id without a tree and a region outside the grid or the table.
  TriangleQuadTree* TreeOf(const Region& region);
  void AddRegionRange(const Region& first, const Region& from, const Region& to);

  std::optional<std::vector<int32_t>> mTiles;
  std::map<int32_t, MapLocalObstacleTileData> mAssetTileDatas;
  std::map<int32_t, TriangleQuadTree> mQuadTrees;
  std::unique_ptr<MapLocalObstacleViewer> mObstacleViewer;
  float mRegionWidth = 0, mRegionHeight = 0, mMapWidth = 0, mMapHeight = 0;
  int32_t mHorizontalRegionCount = 0, mVerticalRegionCount = 0;
  bool mIsCircleMap = false;
  std::vector<Region> mIntersectedRegions;
  std::vector<engine::Vector3> mLocalConvexPolygonVertices;
};

}  // namespace KXW::Map
