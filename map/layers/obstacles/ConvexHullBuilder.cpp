/*
 * Computes the convex hull of points in the XZ plane, either given directly or gathered from the
 * meshes and sprites below an object. Near duplicates are dropped and the rest sorted by x, then
 * one sweep to the right builds the upper chain and one back to the left the lower. Joined, they
 * run clockwise from the lowest leftmost point. The chains live in members that each hull clears
 * first.
 */
#include "map/layers/obstacles/ConvexHullBuilder.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

using engine::Vector3;

std::vector<Vector3> ConvexHullBuilder::CreateSceneObject2DConvexHullInXZPlane(engine::SceneObject* obj,
                                                                               bool worldSpace) {
  std::vector<Vector3> points;
  if (obj) {
    for (const engine::MeshFilter* f : obj->GetComponentsInChildren<engine::MeshFilter>()) {
      if (auto p = ConvertToWorldSpacePosition(*f, worldSpace)) points.insert(points.end(), p->begin(), p->end());
    }
    for (const engine::SpriteRenderer* s : obj->GetComponentsInChildren<engine::SpriteRenderer>()) {
      const auto corners = GetBoundsVertices(s->WorldBounds());
      points.insert(points.end(), corners.begin(), corners.end());
    }
  }
  return Create2DConvexHullInXZPlane(points);
}

// Gives nothing for a filter without a mesh. In the mesh's own space the heights are kept; in
// world space they are set to 0.
std::optional<std::vector<Vector3>> ConvexHullBuilder::ConvertToWorldSpacePosition(const engine::MeshFilter& filter,
                                                                                     bool worldSpace) {
  const auto& mesh = filter.SharedMesh();
  if (!mesh) return std::nullopt;
  mMeshVertices = mesh->vertices;
  if (!worldSpace) return mMeshVertices;
  std::vector<Vector3> out;
  out.reserve(mMeshVertices.size());
  for (const Vector3& v : mMeshVertices) {
    Vector3 w = filter.GetTransform()->TransformPoint(v);
    w.y = 0.0f;
    out.push_back(w);
  }
  return out;
}

std::vector<Vector3> ConvexHullBuilder::GetBoundsVertices(const engine::Bounds& b) {
  const Vector3 min = b.Min(), max = b.Max();
  return {{min.x, 0, min.z}, {max.x, 0, min.z}, {max.x, 0, max.z}, {min.x, 0, max.z}};
}

// The first of several close points wins: of x 3 and 3.05 only 3 stays. The distance includes y,
// so points above one another both remain.
std::vector<Vector3> ConvexHullBuilder::RemoveDuplicatedVertices(const std::vector<Vector3>& vertices) {
  std::vector<Vector3> kept;
  for (const Vector3& p : vertices) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Vector3& k) { return Vector3::Distance(p, k) < 0.1f; });
    if (!near) kept.push_back(p);
  }
  return kept;
}

void ConvexHullBuilder::SortPoints(std::vector<Vector3>& points) {
  // A merge sort: it stays within the list even where approximate equality is not transitive.
  std::stable_sort(points.begin(), points.end(), [](const Vector3& a, const Vector3& b) {
    return engine::Mathf::Approximately(a.x, b.x) ? a.z < b.z : a.x < b.x;
  });
}

// Turns the direction clockwise and projects pos onto it. From (0, 0) to (0, 1), the point (1, 1)
// gives 1 and passes; a point on the line gives 0 and fails, which drops collinear points from the
// hull.
bool ConvexHullBuilder::IsOnOrRight(const Vector3& start, const Vector3& end, const Vector3& pos) {
  const Vector3 d = end - start;
  const Vector3 right(d.z, 0.0f, -d.x);
  return Vector3::Dot(right, pos - start) > 0.01f;
}

std::vector<Vector3> ConvexHullBuilder::Create2DConvexHullInXZPlane(const std::vector<Vector3>& vertices) {
  std::vector<Vector3> points = RemoveDuplicatedVertices(vertices);
  mUpperHull.clear();
  mLowerHull.clear();
  SortPoints(points);
  if (points.size() < 3) return points;

  mUpperHull.push_back(points[0]);
  mUpperHull.push_back(points[1]);
  for (size_t i = 2; i < points.size(); ++i) {
    const Vector3& p = points[i];
    // Removes earlier points until the turn towards p is to the right. Since p is added in either
    // case, the chain ends with the last sorted point.
    while (mUpperHull.size() > 1) {
      if (IsOnOrRight(mUpperHull[mUpperHull.size() - 2], mUpperHull.back(), p)) {
        mUpperHull.push_back(p);
        break;
      }
      mUpperHull.pop_back();
    }
    if (mUpperHull.size() == 1) mUpperHull.push_back(p);
  }

  mLowerHull.push_back(mUpperHull.back());
  mLowerHull.push_back(mUpperHull[mUpperHull.size() - 2]);
  // Starts at the second-last point, as the last one already opens the lower chain.
  for (size_t i = points.size() - 1; i-- > 0;) {
    const Vector3& p = points[i];
    for (size_t n = mLowerHull.size(); n > 1; --n) {
      // The chain's second seed comes up again during the sweep; comparing it with itself would
      // remove it.
      if (p != mLowerHull[n - 1]) {
        if (IsOnOrRight(mLowerHull[n - 2], mLowerHull[n - 1], p)) {
          mLowerHull.push_back(p);
          break;
        }
        mLowerHull.pop_back();
      }
    }
    if (mLowerHull.size() == 1) mLowerHull.push_back(p);
  }
  return CreateConvexHullPolygon();
}

std::vector<Vector3> ConvexHullBuilder::CreateConvexHullPolygon() {
  std::vector<Vector3> out(mUpperHull);
  // The lower chain's two ends are already in the upper chain, so only the points between them are
  // added.
  for (size_t i = 1; i + 1 < mLowerHull.size(); ++i) out.push_back(mLowerHull[i]);
  return out;
}
