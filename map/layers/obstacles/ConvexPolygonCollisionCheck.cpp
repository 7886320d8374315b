/*
 * Overlap here is disproved rather than proved: the edge normals of both polygons are tried in
 * turn, and one axis on which the projections leave a gap ends the test with no hit. Each axis
 * starts at a polygon's own corner, and both point lists are projected from that same origin. The
 * normals have y 0, so height plays no part.
 */
#include "map/layers/obstacles/ConvexPolygonCollisionCheck.h"

#include <algorithm>
#include <limits>

using engine::Vector3;

namespace {
// Whether some edge normal of a separates the two.
bool SeparatedByEdgesOf(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    const Vector3 edge = a[(i + 1) % a.size()] - a[i];
    // The normal in x/z: two convex shapes apart are apart along one of these.
    const Vector3 normal = Vector3(-edge.z, 0.0f, edge.x).Normalized();
    if (!ConvexPolygonCollisionCheck::IsObbIntersectedOnAxis(a, b, a[i], normal)) return true;
  }
  return false;
}
}  // namespace

bool ConvexPolygonCollisionCheck::ConvexPolygonHit2D(const std::vector<Vector3>* obb0,
                                                     const std::vector<Vector3>* obb1) {
  if (!obb0 || !obb1) return true;
  // Both passes are needed, as the gap may show only along a normal of the second polygon.
  return !SeparatedByEdgesOf(*obb0, *obb1) && !SeparatedByEdgesOf(*obb1, *obb0);
}

bool ConvexPolygonCollisionCheck::IsObbIntersectedOnAxis(const std::vector<Vector3>& obb0,
                                                         const std::vector<Vector3>& obb1, const Vector3& axisOrigin,
                                                         const Vector3& axisDir) {
  const Vector3 r0 = GetProjectRange(obb0, axisOrigin, axisDir), r1 = GetProjectRange(obb1, axisOrigin, axisDir);
  // Ranges 0..2 and 2..5 overlap; 0..2 and 2.1..5 do not.
  return !(r0.x > r1.z || r0.z < r1.x);
}

Vector3 ConvexPolygonCollisionCheck::GetProjectRange(const std::vector<Vector3>& points, const Vector3& axisOrigin,
                                                     const Vector3& axisDir) {
  // An empty list keeps this inverted range, which reads as a gap against any real range.
  float min = std::numeric_limits<float>::max(), max = -std::numeric_limits<float>::max();
  for (const Vector3& p : points) {
    const float d = Vector3::Dot(p - axisOrigin, axisDir);
    min = std::min(min, d);
    max = std::max(max, d);
  }
  return {min, 0.0f, max};
}
