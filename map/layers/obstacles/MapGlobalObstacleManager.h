#pragma once
// One map-wide obstacle mesh in world coordinates, one triangle quad tree
// over the whole map, and one view object under the map's root.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/layers/obstacles/TriangleQuadTree.h"

namespace KXW::Map {

class MapGlobalObstacleManager {
 public:
  static constexpr const char* kViewName = "Global Obstacle View";

  // Without vertices there is no view and no tree. The view goes under
  // mapRoot when one is given; triangles with an index outside the vertices
  // are dropped (one warning).
  MapGlobalObstacleManager(float mapWidth, float mapHeight, bool isCircleMap, const std::string& obstacleMaterialPath,
                           std::optional<std::vector<engine::Vector3>> obstacleVertices,
                           std::vector<int32_t> obstacleIndices, engine::Transform* mapRoot = nullptr);

  // The border rule first, also without a mesh.
  bool IsIntersectedWithObstacles(float centerX, float centerZ, float radius) const;
  bool IsIntersectedWithObstacles(const std::vector<engine::Vector3>& convexPolygons, const engine::Rect& polygonBounds);

  void CreateObstacleView(const std::string& mtlPath, const std::vector<engine::Vector3>& vertices,
                          const std::vector<int32_t>& indices, engine::Transform* mapRoot = nullptr);
  engine::SceneObject* GetObstacleView() const { return mObstacleObject.Get(); }
  bool IsGlobalObstaclesVisible() const;
  void SetGlobalObstaclesVisible(bool visible);
  std::shared_ptr<engine::Mesh> obstacleMesh() const;
  const std::string& obstacleMaterialPath() const { return mObstacleViewMaterialPath; }
  void CreateObstacles() {}
  const TriangleQuadTree* quadTree() const { return mQuadTree.get(); }

  void OnDestroy();

 private:
  std::unique_ptr<TriangleQuadTree> mQuadTree;
  engine::Ref<engine::SceneObject> mObstacleObject;
  float mMapWidth, mMapHeight;
  std::string mObstacleViewMaterialPath;
  bool mIsCircleMap;
  // What the tree indexes.
  std::vector<engine::Vector3> mVertices;
  std::vector<int32_t> mIndices;
};

}  // namespace KXW::Map
