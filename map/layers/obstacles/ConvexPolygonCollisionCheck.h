#pragma once
// Separating-axis overlap test of two convex polygons in the ground plane.
#include <vector>

#include "engine/math/Vector3.h"

class ConvexPolygonCollisionCheck {
 public:
  // Touching counts as overlapping; a null polygon always overlaps.
  static bool ConvexPolygonHit2D(const std::vector<engine::Vector3>* obb0, const std::vector<engine::Vector3>* obb1);
  static bool ConvexPolygonHit2D(const std::vector<engine::Vector3>& obb0, const std::vector<engine::Vector3>& obb1) {
    return ConvexPolygonHit2D(&obb0, &obb1);
  }
  static bool IsObbIntersectedOnAxis(const std::vector<engine::Vector3>& obb0, const std::vector<engine::Vector3>& obb1,
                                     const engine::Vector3& axisOrigin, const engine::Vector3& axisDir);
  // (min, 0, max) of dot(point - origin, direction).
  static engine::Vector3 GetProjectRange(const std::vector<engine::Vector3>& points, const engine::Vector3& axisOrigin,
                                         const engine::Vector3& axisDir);
};
