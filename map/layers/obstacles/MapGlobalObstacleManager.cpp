/*
 * Keeps the map-wide obstacle mesh twice over: as a quad tree that answers overlap queries and as
 * a view object that can be shown or hidden. The constructor filters the triangles once and feeds
 * the result to both. Queries never touch the view, so its visibility has no effect on them. After
 * OnDestroy, circle queries still answer from the map border alone.
 */
#include "map/layers/obstacles/MapGlobalObstacleManager.h"

#include "boot/resources/ResourceMgr.h"
#include "engine/render/Renderer.h"
#include "map/core/Utils.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"

namespace KXW::Map {

using engine::Vector3;

MapGlobalObstacleManager::MapGlobalObstacleManager(float mapWidth, float mapHeight, bool isCircleMap,
                                                   const std::string& obstacleMaterialPath,
                                                   std::optional<std::vector<Vector3>> obstacleVertices,
                                                   std::vector<int32_t> obstacleIndices, engine::Transform* mapRoot)
    : mMapWidth(mapWidth), mMapHeight(mapHeight), mObstacleViewMaterialPath(obstacleMaterialPath), mIsCircleMap(isCircleMap) {
  // With no tree, polygon queries return false and circle queries test only the border.
  if (!obstacleVertices) return;
  mVertices = std::move(*obstacleVertices);
  // Filtering comes before both the view and the tree, so they work from the same triangles and no
  // index points past the vertices.
  mIndices = ValidTriangleIndices(mVertices, obstacleIndices, "the global obstacle mesh");
  CreateObstacleView(obstacleMaterialPath, mVertices, mIndices, mapRoot);
  mQuadTree = std::make_unique<TriangleQuadTree>();
  mQuadTree->Create({mapWidth, mapHeight}, mVertices, mIndices, 4, false);
}

void MapGlobalObstacleManager::CreateObstacleView(const std::string& mtlPath, const std::vector<Vector3>& vertices,
                                                  const std::vector<int32_t>& indices, engine::Transform* mapRoot) {
  engine::MeshFilter* filter = nullptr;
  if (!mObstacleObject) {
    engine::SceneObject* view = engine::SceneObject::Create(kViewName);
    view->hideFlags = engine::HideFlags::HideInHierarchy;
    // The view starts hidden until SetGlobalObstaclesVisible(true).
    view->SetActive(false);
    if (mapRoot) view->GetTransform()->SetParent(mapRoot, false);
    auto* renderer = view->AddComponent<engine::MeshRenderer>();
    filter = view->AddComponent<engine::MeshFilter>();
    renderer->SetSharedMaterial(
        ResourceMgr::LoadMaterial(mtlPath.empty() ? MapLocalObstacleViewer::kDefaultMaterialPath : mtlPath));
    mObstacleObject = engine::Ref<engine::SceneObject>(view);
  } else {
    // A repeated call keeps the object, its parent and its material, ignores mtlPath and mapRoot,
    // and swaps only the mesh. The quad tree is not rebuilt.
    filter = mObstacleObject->GetComponent<engine::MeshFilter>();
    if (filter && filter->SharedMesh()) engine::Object::DestroyImmediate(filter->SharedMesh().get());
  }
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->vertices = vertices;
  mesh->SetIndices(indices, engine::MeshTopology::Triangles);
  // UVs are ground offsets from the minimum corner of the bounds: with that corner at x 10, z 20,
  // a vertex at x 13, z 25 gets (3, 5).
  const Vector3 min = mesh->bounds.Min();
  for (const Vector3& v : vertices) mesh->uv.push_back({v.x - min.x, v.z - min.z});
  if (filter) filter->SetSharedMesh(std::move(mesh));
}

bool MapGlobalObstacleManager::IsIntersectedWithObstacles(float centerX, float centerZ, float radius) const {
  if (IsOutsideMapBorder(mMapWidth, mMapHeight, mIsCircleMap, centerX, centerZ, radius)) return true;
  return mQuadTree && mQuadTree->IsTriangleIntersectedWithCircle(centerX, centerZ, radius);
}

bool MapGlobalObstacleManager::IsIntersectedWithObstacles(const std::vector<Vector3>& convexPolygons,
                                                          const engine::Rect& polygonBounds) {
  // No border test here, unlike the circle query: a polygon off the map can only hit triangles.
  return mQuadTree && mQuadTree->IsTriangleIntersectedWithConvexPolygon(convexPolygons, polygonBounds);
}

bool MapGlobalObstacleManager::IsGlobalObstaclesVisible() const { return mObstacleObject && mObstacleObject->ActiveSelf(); }

void MapGlobalObstacleManager::SetGlobalObstaclesVisible(bool visible) {
  if (mObstacleObject) mObstacleObject->SetActive(visible);
}

std::shared_ptr<engine::Mesh> MapGlobalObstacleManager::obstacleMesh() const {
  const engine::MeshFilter* filter = mObstacleObject ? mObstacleObject->GetComponent<engine::MeshFilter>() : nullptr;
  return filter ? filter->SharedMesh() : nullptr;
}

void MapGlobalObstacleManager::OnDestroy() {
  mQuadTree.reset();
  if (mObstacleObject) Utils::DestroySceneObject(mObstacleObject.Get());
  mObstacleObject = nullptr;
}

}  // namespace KXW::Map
