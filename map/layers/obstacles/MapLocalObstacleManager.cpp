/*
 * Tells whether a circle or a convex polygon hits obstacles on a map cut into equal regions, each
 * naming an obstacle id. Regions with the same id share one mesh and one quad tree in region-local
 * coordinates. A query therefore collects the regions its shape may touch, shifts the shape into
 * each one's frame and asks that tree, stopping at the first hit. The region list and the shifted
 * polygon are members reused between queries, so two queries on one manager must not overlap.
 * Views are separate: they are pooled per id and built from the same tile data.
 */
#include "map/layers/obstacles/MapLocalObstacleManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"

using engine::Vector2;
using engine::Vector3;

namespace {
const char* OutlineTypeName(AssetOutlineType t) {
  return t == AssetOutlineType::NavMeshObstacle ? "NavMeshObstacle" : "ObjectPlacementObstacle";
}
// NaN and infinity fail as well as zero and negatives.
bool PositiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

// ---- tile data ----

MapLocalObstacleTileData::MapLocalObstacleTileData(std::vector<Vector3> vertices, std::vector<int32_t> indices,
                                                   AssetOutlineType outlineType, float tileSize)
    : mOutlineType(outlineType), mTriangleIndices(std::move(indices)), mVertices(std::move(vertices)), mTileSize(tileSize) {
  CalculateUVs();
}

MapLocalObstacleTileData::MapLocalObstacleTileData(float tileX, float tileZ, const std::vector<int32_t>& triangleIndices,
                                                   const std::vector<Vector3>& vertices, AssetOutlineType outlineType,
                                                   float tileSize)
    : mOutlineType(outlineType), mTileSize(tileSize) {
  std::vector<Vector3> flat;
  flat.reserve(triangleIndices.size());
  for (int32_t i : triangleIndices)
    if (i >= 0 && static_cast<size_t>(i) < vertices.size()) flat.push_back(vertices[static_cast<size_t>(i)]);
  flat.resize(flat.size() - flat.size() % 3);
  CreateMeshData(tileX, tileZ, flat);
  CalculateUVs();
}

// Turns loose triangle corners into an indexed mesh: corners A B C, A C D become vertices A B C D
// with indices 0 1 2, 0 2 3. The search is linear, so the cost grows with corners times distinct
// vertices.
void MapLocalObstacleTileData::CreateMeshData(float tileX, float tileZ, const std::vector<Vector3>& triangleVertices) {
  mVertices.clear();
  mTriangleIndices.clear();
  for (const Vector3& v : triangleVertices) {
    auto it = std::find_if(mVertices.begin(), mVertices.end(), [&](const Vector3& k) { return k == v; });
    if (it == mVertices.end()) {
      mVertices.push_back(v);
      it = mVertices.end() - 1;
    }
    mTriangleIndices.push_back(static_cast<int32_t>(it - mVertices.begin()));
  }
  // Shifting waits until the indices are set, so corners are matched by their original positions.
  // With tileX 30, x 34 becomes 4 and the height is dropped. A vertex out of range is logged but
  // kept.
  for (Vector3& v : mVertices) {
    v = {v.x - tileX, 0.0f, v.z - tileZ};
    if (v.x < 0 || v.x > mTileSize || v.z < 0 || v.z > mTileSize)
      engine::Log::Error(std::string(OutlineTypeName(mOutlineType)) + " outline vertex is out of range!");
  }
}

// Fills mUVs in step with mVertices, one UV unit per unit of length from the smallest x and z:
// vertices at x 2 and 5 get u 0 and 3.
void MapLocalObstacleTileData::CalculateUVs() {
  mUVs.clear();
  if (mVertices.empty()) return;
  float minX = std::numeric_limits<float>::max(), minZ = std::numeric_limits<float>::max();
  for (const Vector3& v : mVertices) {
    minX = std::min(minX, v.x);
    minZ = std::min(minZ, v.z);
  }
  for (const Vector3& v : mVertices) mUVs.push_back({v.x - minX, v.z - minZ});
}

// ---- viewer ----

MapLocalObstacleViewer::MapLocalObstacleViewer(const std::string& materialPath)
    : mObstacleMaterialPath(materialPath.empty() ? kDefaultMaterialPath : materialPath) {}

// Hands out the view released last under this id, or builds one. A pooled view comes back inactive
// and without a parent, as Release left it, so the caller has to place and activate it. tileData
// is used only when a new view is built.
engine::SceneObject* MapLocalObstacleViewer::Require(int32_t modelTemplateID, const MapLocalObstacleTileData& tileData) {
  auto& idle = mPoolObjects[modelTemplateID];
  while (!idle.empty()) {
    engine::Ref<engine::SceneObject> last = idle.back();
    idle.pop_back();
    if (last) return last.Get();  // one destroyed meanwhile is forgotten
  }
  return CreateObstacleView(tileData);
}

// Each view must come back once, under the id it was required with: Require returns whatever lies
// under an id without comparing its mesh.
void MapLocalObstacleViewer::Release(int32_t modelTemplateID, engine::SceneObject* view) {
  if (!view) return;
  view->SetActive(false);
  view->GetTransform()->SetParent(nullptr);
  mPoolObjects[modelTemplateID].emplace_back(view);
}

engine::SceneObject* MapLocalObstacleViewer::CreateObstacleView(const MapLocalObstacleTileData& tileData) {
  engine::SceneObject* view = engine::SceneObject::Create(kViewName);
  view->hideFlags = engine::HideFlags::HideInHierarchy;
  auto* renderer = view->AddComponent<engine::MeshRenderer>();
  auto* filter = view->AddComponent<engine::MeshFilter>();
  renderer->SetSharedMaterial(ResourceMgr::LoadMaterial(mObstacleMaterialPath));
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->vertices = tileData.vertices();
  mesh->uv = tileData.uvs();
  mesh->SetIndices(tileData.triangles(), engine::MeshTopology::Triangles);
  filter->SetMesh(std::move(mesh));
  // Views in use are not in the pool, so this list is what lets OnDestroy reach them too.
  mCreated.emplace_back(view);
  return view;
}

// Also destroys views that callers still hold, so their pointers must not be used afterwards. A
// view already destroyed elsewhere is skipped.
void MapLocalObstacleViewer::OnDestroy() {
  for (auto& view : mCreated)
    if (view) engine::Object::Destroy(view.Get());
  mCreated.clear();
  mPoolObjects.clear();
}

// ---- manager ----

namespace KXW::Map {

// True when a circle of radius r crosses the border; touching it from inside does not count. On a
// map 100 wide with r 5, x may run from 5 to 95. A circle map has its radius from mapWidth alone,
// so there the centre may lie up to 45 from the middle; mapHeight only places that middle.
bool IsOutsideMapBorder(float mapWidth, float mapHeight, bool isCircleMap, float x, float z, float r) {
  if (isCircleMap) {
    const float dx = x - mapWidth / 2, dz = z - mapHeight / 2, inner = mapWidth / 2 - r;
    return dx * dx + dz * dz > inner * inner;
  }
  return x < r || x > mapWidth - r || z < r || z > mapHeight - r;
}

// Drops whole triangles, never single indices, so the remaining ones stay grouped in threes. With
// 4 vertices, indices 0 1 2, 0 2 4 leave 0 1 2, because 4 is one past the last vertex.
std::vector<int32_t> ValidTriangleIndices(const std::vector<Vector3>& vertices, const std::vector<int32_t>& indices,
                                          const std::string& what) {
  std::vector<int32_t> out;
  out.reserve(indices.size());
  size_t dropped = 0;
  // Signed, so that a negative index compares correctly.
  const auto count = static_cast<int64_t>(vertices.size());
  // One or two indices left over at the end are ignored and not counted as dropped: 7 indices give
  // triangles at 0 and 3.
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    const bool valid = std::all_of(indices.begin() + static_cast<std::ptrdiff_t>(k),
                                   indices.begin() + static_cast<std::ptrdiff_t>(k + 3),
                                   [&](int32_t i) { return i >= 0 && i < count; });
    if (valid) {
      out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(k),
                 indices.begin() + static_cast<std::ptrdiff_t>(k + 3));
    } else {
      ++dropped;
    }
  }
  if (dropped > 0)
    D::Warning("{0}: {1} triangles point outside its {2} vertices and are left out", what, static_cast<int64_t>(dropped),
               count);
  return out;
}

MapLocalObstacleManager::MapLocalObstacleManager(float mapWidth, float mapHeight, float regionWidth,
                                                 float regionHeight, std::optional<std::vector<int32_t>> tiles,
                                                 std::map<int32_t, ObstacleMesh> meshes,
                                                 const std::string& obstacleMaterialPath, bool circleMap)
    : mObstacleViewer(std::make_unique<MapLocalObstacleViewer>(obstacleMaterialPath)),
      mRegionWidth(regionWidth),
      mRegionHeight(regionHeight),
      mMapWidth(mapWidth),
      mMapHeight(mapHeight),
      mIsCircleMap(circleMap) {
  // Must come before the divisions below. Returning here leaves mTiles empty, which makes both
  // obstacle queries return false, border included.
  if (!PositiveFinite(regionWidth) || !PositiveFinite(regionHeight) || !PositiveFinite(mapWidth) ||
      !PositiveFinite(mapHeight)) {
    D::Error("MapLocalObstacleManager: regions of {0} x {1} on a map of {2} x {3} cannot be laid out; no local obstacles",
             regionWidth, regionHeight, mapWidth, mapHeight);
    return;
  }
  // Rounded up so that a partial region at the far edge counts: a width of 100 in regions of 30
  // gives 4 columns.
  mHorizontalRegionCount = engine::Mathf::CeilToInt(mapWidth / regionWidth);
  mVerticalRegionCount = engine::Mathf::CeilToInt(mapHeight / regionHeight);
  mTiles = std::move(tiles);
  // The tiles are already stored, so without meshes circle queries still apply the border rule.
  if (!mTiles || meshes.empty()) return;
  std::set<int32_t> missing;
  for (int32_t id : *mTiles) {
    // Many regions may repeat an id; its data and tree are built once, and a missing mesh is
    // reported once.
    if (id <= 0 || mAssetTileDatas.contains(id) || missing.contains(id)) continue;
    auto mesh = meshes.find(id);
    if (mesh == meshes.end()) {
      D::Error("MapLocalObstacleManager: obstacle {0} has no mesh", id);
      missing.insert(id);
      continue;
    }
    // Needs the vertices in place, so it runs before they are moved into the tile data below.
    std::vector<int32_t> indices =
        ValidTriangleIndices(mesh->second.vertices, mesh->second.triangleIndices, "obstacle " + std::to_string(id));
    auto& data = mAssetTileDatas
                     .try_emplace(id, std::move(mesh->second.vertices), std::move(indices),
                                  AssetOutlineType::ObjectPlacementObstacle, regionWidth)
                     .first->second;
    // Built from the stored vertices, since the mesh's own have been moved away. They are not
    // shifted here, so they must already be relative to the region's corner.
    mQuadTrees[id].Create({regionWidth, regionHeight}, data.vertices(), data.triangles(), 4, false);
  }
}

// Floor, not truncation: with regions 10 wide, x -5 lies in column -1, not 0. The result may be
// outside the grid.
MapLocalObstacleManager::Region MapLocalObstacleManager::GetRegionIndex(float posX, float posZ) const {
  return {engine::Mathf::FloorToInt(posX / mRegionWidth), engine::Mathf::FloorToInt(posZ / mRegionHeight)};
}

// Shrinks the region by the radius on each side: for column 1 of width 10 and radius 2, the centre
// must lie in 12..18. A radius above half the region leaves an empty range, so the answer is
// false.
bool MapLocalObstacleManager::IsInsideRegion(const Region& region, float centerX, float centerZ, float radius) const {
  const float cx = (static_cast<float>(region.first) + 0.5f) * mRegionWidth;
  const float cz = (static_cast<float>(region.second) + 0.5f) * mRegionHeight;
  const float hx = mRegionWidth / 2 - radius, hz = mRegionHeight / 2 - radius;
  return centerX >= cx - hx && centerX <= cx + hx && centerZ >= cz - hz && centerZ <= cz + hz;
}

// Edges are inclusive: a box from x 10 to 20 fits column 1 of width 10.
bool MapLocalObstacleManager::IsInsideRegion(const Region& region, float minX, float minZ, float maxX, float maxZ) const {
  const float x0 = static_cast<float>(region.first) * mRegionWidth, z0 = static_cast<float>(region.second) * mRegionHeight;
  return minX >= x0 && maxX <= x0 + mRegionWidth && minZ >= z0 && maxZ <= z0 + mRegionHeight;
}

// Appends the block of regions between two corners, leaving out first, which the callers have
// already added. From (-1, 0) to (1, 1) with first (0, 0), a grid of at least 2 x 2 yields (1, 0),
// (0, 1) and (1, 1).
void MapLocalObstacleManager::AddRegionRange(const Region& first, const Region& from, const Region& to) {
  // Regions outside the grid hold nothing, so the walk keeps to the grid.
  const int32_t c0 = std::max(from.first, 0), c1 = std::min(to.first, mHorizontalRegionCount - 1);
  const int32_t r0 = std::max(from.second, 0), r1 = std::min(to.second, mVerticalRegionCount - 1);
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c)
      if (Region(c, r) != first) mIntersectedRegions.emplace_back(c, r);
}

void MapLocalObstacleManager::GetIntersectedRegions(float centerX, float centerZ, float radius) {
  const Region centre = GetRegionIndex(centerX, centerZ);
  // Added without a grid check; TreeOf answers null for a region outside.
  mIntersectedRegions.push_back(centre);
  if (IsInsideRegion(centre, centerX, centerZ, radius)) return;
  // Covers the circle's bounding box, so a corner region the circle misses may be listed; its tree
  // then settles the matter.
  AddRegionRange(centre, GetRegionIndex(centerX - radius, centerZ - radius),
                 GetRegionIndex(centerX + radius, centerZ + radius));
}

// The box counterpart: the region of the box's middle goes first, and the others follow only if
// the box leaves it.
void MapLocalObstacleManager::GetIntersectedRegions(float minX, float minZ, float maxX, float maxZ) {
  const Region centre = GetRegionIndex((minX + maxX) / 2, (minZ + maxZ) / 2);
  mIntersectedRegions.push_back(centre);
  if (IsInsideRegion(centre, minX, minZ, maxX, maxZ)) return;
  AddRegionRange(centre, GetRegionIndex(minX, minZ), GetRegionIndex(maxX, maxZ));
}

TriangleQuadTree* MapLocalObstacleManager::TreeOf(const Region& region) {
  if (!mTiles || region.first < 0 || region.second < 0 || region.first >= mHorizontalRegionCount ||
      region.second >= mVerticalRegionCount)
    return nullptr;
  // Row by row: with 4 columns, region (1, 2) is entry 9. The 64-bit product cannot overflow.
  const int64_t index = int64_t{region.first} + int64_t{region.second} * mHorizontalRegionCount;
  // The tile list may be shorter than the grid; regions past its end count as empty.
  if (index >= static_cast<int64_t>(mTiles->size())) return nullptr;
  const int32_t id = (*mTiles)[static_cast<size_t>(index)];
  if (id == 0) return nullptr;
  // An id that got no mesh, or a negative one, has no tree and so blocks nothing.
  auto it = mQuadTrees.find(id);
  return it == mQuadTrees.end() ? nullptr : &it->second;
}

bool MapLocalObstacleManager::IsIntersectedWithRegionObstacles(const Region& region, float localX, float localZ,
                                                               float radius) {
  TriangleQuadTree* tree = TreeOf(region);
  return tree && tree->IsTriangleIntersectedWithCircle(localX, localZ, radius);
}

bool MapLocalObstacleManager::IsIntersectedWithRegionObstacles(const Region& region,
                                                               const std::vector<Vector3>& localPolygon,
                                                               const engine::Rect& localBounds) {
  TriangleQuadTree* tree = TreeOf(region);
  return tree && tree->IsTriangleIntersectedWithConvexPolygon(localPolygon, localBounds);
}

bool MapLocalObstacleManager::IsIntersectedWithObstacles(float centerX, float centerZ, float radius) {
  // Comes before the border test, so without tiles even a circle off the map is no hit.
  if (!mTiles) return false;
  if (IsOutsideMapBorder(mMapWidth, mMapHeight, mIsCircleMap, centerX, centerZ, radius)) return true;
  // GetIntersectedRegions only appends, so regions of the last query would otherwise stay in.
  mIntersectedRegions.clear();
  GetIntersectedRegions(centerX, centerZ, radius);
  for (const Region& r : mIntersectedRegions) {
    // Into the region's own frame: a centre at x 23 in column 2 of width 10 becomes 3. The radius
    // needs no change.
    const float localX = centerX - mRegionWidth * static_cast<float>(r.first);
    const float localZ = centerZ - mRegionHeight * static_cast<float>(r.second);
    if (IsIntersectedWithRegionObstacles(r, localX, localZ, radius)) return true;
  }
  return false;
}

// Appends to the scratch list, so the caller clears it before each region.
void MapLocalObstacleManager::CreateLocalPolygonVertices(const Region& region, const std::vector<Vector3>& polygon) {
  const Vector3 corner(mRegionWidth * static_cast<float>(region.first), 0,
                       mRegionHeight * static_cast<float>(region.second));
  for (const Vector3& p : polygon) mLocalConvexPolygonVertices.push_back(p - corner);
}

// polygonBounds is in world space, with z in its Y range, and alone decides which regions are
// looked at, so it has to enclose the polygon. There is no border test, unlike for circles.
bool MapLocalObstacleManager::IsIntersectedWithObstacles(const std::vector<Vector3>& convexPolygons,
                                                         const engine::Rect& polygonBounds) {
  if (!mTiles) return false;
  mIntersectedRegions.clear();
  GetIntersectedRegions(polygonBounds.XMin(), polygonBounds.YMin(), polygonBounds.XMax(), polygonBounds.YMax());
  for (const Region& r : mIntersectedRegions) {
    mLocalConvexPolygonVertices.clear();
    CreateLocalPolygonVertices(r, convexPolygons);
    // The tree works in local coordinates, so the world bounds passed in do not fit; they are
    // taken again from the shifted points.
    float minX = std::numeric_limits<float>::max(), minZ = minX, maxX = -minX, maxZ = -minX;
    for (const Vector3& p : mLocalConvexPolygonVertices) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z);
      maxZ = std::max(maxZ, p.z);
    }
    if (IsIntersectedWithRegionObstacles(r, mLocalConvexPolygonVertices, engine::Rect(minX, minZ, maxX - minX, maxZ - minZ)))
      return true;
  }
  return false;
}

// Null for an id without tile data, and for every id after OnDestroy.
engine::SceneObject* MapLocalObstacleManager::RequireObstacleView(int32_t modelTemplateID) {
  auto it = mAssetTileDatas.find(modelTemplateID);
  if (it == mAssetTileDatas.end() || !mObstacleViewer) return nullptr;
  return mObstacleViewer->Require(modelTemplateID, it->second);
}

void MapLocalObstacleManager::ReleaseObstacleView(int32_t modelTemplateID, engine::SceneObject* view) {
  // After OnDestroy this does nothing, as the viewer has already destroyed its views.
  if (mObstacleViewer) mObstacleViewer->Release(modelTemplateID, view);
}

const std::string& MapLocalObstacleManager::obstacleMaterialPath() const {
  // Static because a reference is returned, which must outlive the call.
  static const std::string kNone;
  return mObstacleViewer ? mObstacleViewer->obstacleMaterialPath() : kNone;
}

// Trees go before the tile data they were built from. mTiles stays, so later circle queries still
// report the border but find no obstacles. A second call is harmless, as the viewer is checked for
// null.
void MapLocalObstacleManager::OnDestroy() {
  mQuadTrees.clear();
  for (auto& [id, data] : mAssetTileDatas) data.OnDestroy();
  mAssetTileDatas.clear();
  if (mObstacleViewer) mObstacleViewer->OnDestroy();
  mObstacleViewer.reset();
}

}  // namespace KXW::Map
