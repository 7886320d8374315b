#pragma once
// Crossing, simple-polygon and convexity tests of ground outlines (x/z).
#include <vector>

#include "engine/math/Vector3.h"

class PolygonUtils {
 public:
  // A crossing strictly inside both segments (beyond 1e-5 of either end); parallel segments never cross.
  static bool SegmentSegmentIntersection(const engine::Vector3& sa, const engine::Vector3& ea,
                                         const engine::Vector3& sb, const engine::Vector3& eb);
  // No two edges cross; edges meeting at a vertex do not count.
  static bool IsSimplePolygon(const std::vector<engine::Vector3>& outline);
  // Every turn between consecutive edges has one sign (straight runs allowed), and no edges cross.
  static bool IsConvexPolygon(const std::vector<engine::Vector3>& polygon);
};
