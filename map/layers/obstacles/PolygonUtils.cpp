/*
 * Tests ground outlines in x/z and ignores height. Convexity checks the turns first, then falls
 * back on the pairwise edge test, which in turn rests on the segment test.
 */
#include "map/layers/obstacles/PolygonUtils.h"

#include "engine/math/Mathf.h"

using engine::Vector3;

bool PolygonUtils::SegmentSegmentIntersection(const Vector3& sa, const Vector3& ea, const Vector3& sb,
                                              const Vector3& eb) {
  const Vector3 d1 = ea - sa, d2 = eb - sb, d3 = sb - sa;
  // Solves sa + t * d1 = sb + h * d2: t is the fraction along the first segment, h along the
  // second. A zero g means parallel, collinear overlap included.
  const float g = d1.z * d2.x - d1.x * d2.z;
  if (engine::Mathf::Approximately(g, 0.0f)) return false;
  const float h = (d1.x * d3.z - d1.z * d3.x) / g;
  const float t = (d2.x * d3.z - d2.z * d3.x) / g;
  return h > 1e-5f && h < 0.99999f && t > 1e-5f && t < 0.99999f;
}

bool PolygonUtils::IsSimplePolygon(const std::vector<Vector3>& outline) {
  const size_t n = outline.size();
  // Neighbouring edges meet at fractions 1 and 0, which the segment test excludes.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (SegmentSegmentIntersection(outline[i], outline[(i + 1) % n], outline[j], outline[(j + 1) % n])) return false;
  return true;
}

bool PolygonUtils::IsConvexPolygon(const std::vector<Vector3>& polygon) {
  const size_t n = polygon.size();
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector3 a = polygon[(i + 1) % n] - polygon[i], b = polygon[(i + 2) % n] - polygon[(i + 1) % n];
    const float cross = a.x * b.z - a.z * b.x;
    const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    // A straight run has no turn and must not set the sign.
    if (s == 0) continue;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  // A star turns one way all along but crosses itself.
  return IsSimplePolygon(polygon);
}
