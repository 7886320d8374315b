/*
 * Supplies the map code with plane geometry tests, bounds and rectangle transforms, small
 * conversions, easing curves and camera-to-ground projections. Nearly all of it is stateless and
 * computes from its arguments; the exceptions act on scene objects, the event system or the patch
 * registry. The larger tests build on the smaller ones: triangle against rectangle combines the
 * point and line tests, the bounds and rectangle transforms share one min-max routine, and the
 * viewport size comes from projecting the screen corners onto the ground.
 */
#include "map/core/Utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Parse.h"
#include "engine/ui/EventSystem.h"
#include "map/camera/camera/MapCamera.h"

namespace KXW::Map::Utils {

using engine::Bounds;
using engine::Mathf;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {
// Start value for a running minimum, and negated for a running maximum, so that the first finite
// value replaces it.
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Componentwise minimum and maximum.
Vector3 Min3(const Vector3& a, const Vector3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vector3 Max3(const Vector3& a, const Vector3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
}  // namespace

bool Approximately(float a, float b, float esp) { return std::fabs(a - b) <= esp; }
// For a positive tolerance this means a >= b - esp: with 1e-4, GE(1, 1.00005) holds although a is
// the smaller.
bool GE(float a, float b, float esp) { return Approximately(a, b, esp) || a - b >= esp; }
bool LE(float a, float b, float esp) { return Approximately(a, b, esp) || b - a >= esp; }
// A difference of exactly esp counts, so GT(1, 0.5, 0.5) and Approximately(1, 0.5, 0.5) are both
// true; the two do not exclude each other.
bool GT(float a, float b, float esp) { return a - b >= esp; }
bool LT(float a, float b, float esp) { return b - a >= esp; }
bool GTE(float a, float b, float esp) { return GT(a, b, esp); }
bool LTE(float a, float b, float esp) { return LT(a, b, esp); }

bool FullContains(const Rect& a, const Rect& b) {
  return a.XMin() <= b.XMin() && a.YMin() <= b.YMin() && a.XMax() >= b.XMax() && a.YMax() >= b.YMax();
}

bool RectOverlap(const Rect& a, const Rect& b) {
  return !(a.XMin() > b.XMax() || a.XMax() < b.XMin() || a.YMin() > b.YMax() || a.YMax() < b.YMin());
}

// Uses the engine's comparison, not the one above with its 1e-4 default. One side near zero is
// enough; a clearly negative side does not count as empty.
bool RectEmpty(const Rect& r) { return Mathf::Approximately(r.width, 0.0f) || Mathf::Approximately(r.height, 0.0f); }

bool PointInRect2D(const Vector2& p, const Vector2& rectMin, const Vector2& rectMax) {
  return rectMin.x <= p.x && p.x <= rectMax.x && rectMin.y <= p.y && p.y <= rectMax.y;
}

bool IsInBlock(const Vector3& pos, int32_t x, int32_t y, float blockSize) {
  const float x0 = static_cast<float>(x) * blockSize, y0 = static_cast<float>(y) * blockSize;
  // Strict on both sides, so a point on a grid line belongs to no block: with blockSize 10, x = 20
  // is in neither block 1 (10 to 20) nor block 2 (20 to 30).
  return x0 < pos.x && pos.x < x0 + blockSize && y0 < pos.z && pos.z < y0 + blockSize;
}

bool PointInTriangle(const Vector2& p, const Vector2& a, const Vector2& b, const Vector2& c) {
  const Vector2 d0 = b - a, d1 = c - a, d2 = p - a;
  const float dot00 = Vector2::Dot(d0, d0), dot01 = Vector2::Dot(d0, d1), dot11 = Vector2::Dot(d1, d1);
  const float dot02 = Vector2::Dot(d2, d0), dot12 = Vector2::Dot(d2, d1);
  // Solves p - a = u (b - a) + v (c - a), so u, v and w are the weights of b, c and a. For a
  // (0,0), b (4,0), c (0,4) and p (1,1), den is 256, u and v are 0.25 and w is 0.5: inside. The
  // result does not depend on the winding.
  const float den = dot00 * dot11 - dot01 * dot01;
  const float u = (dot11 * dot02 - dot01 * dot12) / den;
  // Written as a negation so that NaN is rejected too: a triangle without area has den 0, and u <
  // 0 would let a NaN pass.
  if (!(u >= 0.0f)) return false;
  const float v = (dot00 * dot12 - dot01 * dot02) / den;
  const float w = (1.0f - u) - v;
  if (!(w >= 0.0f)) return false;
  return u + w < 1.0f;
}

bool TriangleCircleIntersection2D(float centerX, float centerY, float radius,
                                  const std::array<Vector2, 3>& vertices) {
  // Farther than the radius from the triangle's box: no vertex, edge or inside can be reached.
  const float minX = std::min({vertices[0].x, vertices[1].x, vertices[2].x});
  const float maxX = std::max({vertices[0].x, vertices[1].x, vertices[2].x});
  const float minY = std::min({vertices[0].y, vertices[1].y, vertices[2].y});
  const float maxY = std::max({vertices[0].y, vertices[1].y, vertices[2].y});
  // Distance from the centre to the box along x, 0 within its span: for a box from 0 to 4 and a
  // centre at 6 it is max(-6, 2, 0) = 2.
  const float gapX = std::max({minX - centerX, centerX - maxX, 0.0f});
  const float gapY = std::max({minY - centerY, centerY - maxY, 0.0f});
  if (gapX * gapX + gapY * gapY > radius * radius) return false;
  const Vector2 c(centerX, centerY);
  const float r2 = radius * radius;
  int passed = 0;
  // Against the unnormalised edge e: the projection t|e| lies on the edge when
  // 0 <= t|e|^2 <= |e|^2, and the perpendicular distance h gives h^2 |e|^2 =
  // |v|^2 |e|^2 - (v.e)^2; only comparisons and signs are needed.
  for (int i = 0; i < 3; ++i) {
    const Vector2 v = c - vertices[i];
    const float dist2 = v.SqrMagnitude();
    if (dist2 <= r2) return true;
    const Vector2 e = vertices[i == 2 ? 0 : i + 1] - vertices[i];
    const float len2 = e.SqrMagnitude();
    const float proj = Vector2::Dot(v, e);
    // Positive when the centre lies left of the edge, the inner side for counter-clockwise
    // vertices: e (4,0) and v (1,1) give 4.
    const float cross = v.y * e.x - v.x * e.y;
    if (proj >= 0.0f && proj <= len2) {
      // For the edge (0,0) to (4,0), centre (2,-1) and radius 1.5: dist2 is 5, len2 16 and proj 8,
      // so 80 - 64 = 16 <= 2.25 * 16 = 36, a hit.
      if (dist2 * len2 - proj * proj <= r2 * len2) return true;
      // The centre is straight out from this edge, so the edge holds the triangle's nearest point,
      // and that is beyond the radius. No other edge needs a look.
      if (cross < 0.0f) return false;
      ++passed;
    } else if (cross >= 0.0f) {
      // Here the projection misses the edge, so being on the outer side decides nothing yet: a
      // later edge or vertex may still be within reach. The edge just goes uncounted.
      ++passed;
    }
  }
  // On the inner side of all three edges the centre is inside the triangle, which covers a circle
  // too small to reach any edge.
  return passed == 3;
}

bool TriangleRectangleIntersection2D(float rectMinX, float rectMinY, float rectMaxX, float rectMaxY, float v0X,
                                     float v0Y, float v1X, float v1Y, float v2X, float v2Y) {
  // Boxes apart: neither a corner, a vertex nor an edge can meet.
  if (std::max({v0X, v1X, v2X}) < rectMinX || std::min({v0X, v1X, v2X}) > rectMaxX ||
      std::max({v0Y, v1Y, v2Y}) < rectMinY || std::min({v0Y, v1Y, v2Y}) > rectMaxY)
    return false;
  const Vector2 rmin(rectMinX, rectMinY), rmax(rectMaxX, rectMaxY);
  const Vector2 v0(v0X, v0Y), v1(v1X, v1Y), v2(v2X, v2Y);
  // One vertex inside is enough: with all three the triangle is inside, with
  // fewer an edge from it leaves the rectangle, which the edge test reports.
  if (PointInRect2D(v0, rmin, rmax) || PointInRect2D(v1, rmin, rmax) || PointInRect2D(v2, rmin, rmax)) return true;
  // Catches a rectangle wholly inside the triangle, where no edges cross. Two corners suffice,
  // because a rectangle partly outside is crossed by an edge and found below.
  if (PointInTriangle(rmin, v0, v1, v2) || PointInTriangle(rmax, v0, v1, v2)) return true;
  // No vertex is inside the rectangle at this point, so the line test's blind spot, a segment
  // wholly inside, cannot occur.
  return LineRectIntersectionTest(v0, v1, rmin, rmax) || LineRectIntersectionTest(v1, v2, rmin, rmax) ||
         LineRectIntersectionTest(v2, v0, rmin, rmax);
}

bool LineRectIntersectionTest(const Vector2& lineStart, const Vector2& lineEnd, const Vector2& rectMin,
                              const Vector2& rectMax) {
  const Vector2 d = lineEnd - lineStart;
  // Positions along the line, 0 at lineStart and 1 at lineEnd. The range starts unbounded, and
  // each axis narrows it to the part within the rectangle's band.
  float tEnter = -kMaxFloat, tExit = kMaxFloat;
  for (int axis = 0; axis < 2; ++axis) {
    if (Mathf::Approximately(d[axis], 0.0f)) {
      // Standing still on this axis: outside the rectangle's band it never meets it.
      if (!(lineStart[axis] >= rectMin[axis] && lineStart[axis] <= rectMax[axis])) return false;
      continue;
    }
    const float t1 = (rectMin[axis] - lineStart[axis]) / d[axis];
    const float t2 = (rectMax[axis] - lineStart[axis]) / d[axis];
    // The direction decides which side is entered first. From (-2,1) to (2,1) against (0,0)-(4,4),
    // x gives t1 = 0.5 and t2 = 1.5, y stands still inside its band, and the entry at 0.5 is a
    // hit.
    if (d[axis] > 0.0f) {
      tEnter = std::max(tEnter, t1);
      tExit = std::min(tExit, t2);
    } else {
      tExit = std::min(tExit, t1);
      tEnter = std::max(tEnter, t2);
    }
  }
  // The line leaves one band before it enters the other, so it passes the rectangle by.
  if (tExit < tEnter) return false;
  // A zero-length segment inside the rectangle skips both axes and keeps the start values, so it
  // gives false here.
  return (tEnter >= 0.0f && tEnter <= 1.0f) || (tExit >= 0.0f && tExit <= 1.0f);
}

bool SegmentSegmentIntersectionTest(const Vector2& aStart, const Vector2& aEnd, const Vector2& bStart,
                                    const Vector2& bEnd) {
  const Vector2 r = aEnd - aStart, s = bEnd - bStart;
  // Zero for parallel directions and also when either segment has no length, so both cases are
  // turned away before the division.
  const float den = r.y * s.x - r.x * s.y;
  if (Mathf::Approximately(den, 0.0f)) return false;
  const Vector2 q = bStart - aStart;
  // t runs along a and u along b. For (0,0)-(2,2) and (0,2)-(2,0), den is 8, q is (0,2), and t and
  // u are both 4 / 8 = 0.5.
  const float t = (s.x * q.y - s.y * q.x) / den;
  const float u = (r.x * q.y - r.y * q.x) / den;
  // With half-open ranges, a crossing at the joint of two consecutive segments is counted for the
  // second one and not for both.
  return t >= 0.0f && t < 1.0f && u >= 0.0f && u < 1.0f;
}

namespace {
// The squared distance from the rectangle to the point; 0 inside, edges included.
float RectToPointSqr(const Vector2& rectCenter, const Vector2& rectSize, const Vector2& p) {
  const Vector2 max = rectCenter + rectSize * 0.5f, min = rectCenter - rectSize * 0.5f;
  if (min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y) return 0.0f;
  float sum = 0.0f;
  for (int axis = 0; axis < 2; ++axis) {
    // Stays 0 when the point is within the span of this axis. For centre (0,0), size (4,2) and
    // point (5,5) the gaps are 3 and 4, and the sum is 25.
    float gap = 0.0f;
    if (p[axis] >= max[axis]) {
      gap = p[axis] - max[axis];
    } else if (p[axis] <= min[axis]) {
      gap = min[axis] - p[axis];
    }
    sum += gap * gap;
  }
  return sum;
}
}  // namespace

bool IsRectCircleIntersected(const Vector2& rectCenter, const Vector2& rectSize, const Vector2& circleCenter,
                             float circleRadius) {
  // Comparing squares avoids the root, and equality counts: a circle that just touches the
  // rectangle intersects it.
  return RectToPointSqr(rectCenter, rectSize, circleCenter) <= circleRadius * circleRadius;
}

float GetRectToCircleDistance(const Vector2& rectCenter, const Vector2& rectSize, const Vector2& circleCenter,
                              float circleRadius) {
  (void)circleRadius;
  return std::sqrt(RectToPointSqr(rectCenter, rectSize, circleCenter));
}

float GetAngleBetween(const Vector2& dir0, const Vector2& dir1) {
  const float c = Vector2::Dot(dir0.Normalized(), dir1.Normalized());
  // Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
  // return NaN.
  if (c >= 1.0f) return 0.0f;
  if (c <= -1.0f) return 180.0f;
  return std::acos(c) * 57.29578f;
}

float GetPointToSegmentDistance(const Vector3& point, const Vector3& s, const Vector3& e) {
  const Vector3 d = (e - s).Normalized();
  const Vector3 v = point - s;
  // Removes the part of v along the line and measures the rest. For s (0,0,0) and e (4,0,0), the
  // points (1,3,0) and (9,3,0) both give 3, although the second lies past the end.
  return (v - d * Vector3::Dot(v, d)).Magnitude();
}

int32_t FindNearestEdgeDistance(const Vector3& localPos, const std::vector<Vector3>& polygonVertices) {
  const size_t count = polygonVertices.size();
  if (count == 0) return 0;
  size_t best = 0;
  float bestDistance = kMaxFloat;
  for (size_t i = 0; i < count; ++i) {
    const float d = GetPointToSegmentDistance(localPos, polygonVertices[i], polygonVertices[(i + 1) % count]);
    // Strictly less, so the earliest of several equally near edges wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  // Edge i runs from vertex i to vertex i + 1. The last edge closes the polygon, so with 4
  // vertices a best of 3 gives 0.
  return static_cast<int32_t>((best + 1) % count);
}

// A point at exactly the radius passes here and in the inside test as well, so a polygon with its
// points on the circle satisfies both.
bool IsConvexHullFullOutsideOfCircle(const std::vector<Vector3>& polygon, const Vector3& center, float radius) {
  return std::none_of(polygon.begin(), polygon.end(),
                      [&](const Vector3& p) { return Vector3::Distance(p, center) < radius; });
}

bool IsConvexHullFullInsideOfCircle(const std::vector<Vector3>& polygon, const Vector3& center, float radius) {
  return std::none_of(polygon.begin(), polygon.end(),
                      [&](const Vector3& p) { return Vector3::Distance(p, center) > radius; });
}

namespace {
// Arvo's method: the box around the eight transformed corners, from the axes alone.
void TransformMinMax(const engine::Matrix4x4& m, const Vector3& min, const Vector3& max, Vector3& newMin,
                     Vector3& newMax) {
  // The matrix columns: the images of the three axes and the translation. The bottom row is not
  // read, so the matrix has to be affine.
  const Vector3 X(m.m00, m.m10, m.m20), Y(m.m01, m.m11, m.m21), Z(m.m02, m.m12, m.m22), T(m.m03, m.m13, m.m23);
  const Vector3 a = X * min.x, b = X * max.x, c = Y * min.y, d = Y * max.y, f = Z * min.z, g = Z * max.z;
  // Each axis adds its smaller product to the minimum and its larger to the maximum, which keeps
  // them ordered under negative scale: x from 1 to 3 scaled by -2 gives -2 and -6, and the minimum
  // takes -6.
  newMin = Min3(a, b) + Min3(c, d) + Min3(f, g) + T;
  newMax = Max3(a, b) + Max3(c, d) + Max3(f, g) + T;
}
}  // namespace

Bounds TransformBounds(const Bounds& bounds, const engine::Matrix4x4& mat) {
  Vector3 newMin, newMax;
  TransformMinMax(mat, bounds.Min(), bounds.Max(), newMin, newMax);
  return Bounds::FromMinMax(newMin, newMax);
}

Bounds TransformBounds(const Bounds& bounds, const engine::Transform& transform) {
  return TransformBounds(bounds, transform.LocalToWorldMatrix());
}

Bounds TransformBounds(const Bounds& bounds, const Vector3& position, const Vector3& scale,
                       const engine::Quaternion& rotation) {
  // TRS takes the rotation before the scale, the reverse of this function's parameters.
  return TransformBounds(bounds, engine::Matrix4x4::TRS(position, rotation, scale));
}

Rect TransformRect(const Rect& bounds, const engine::Matrix4x4& mat) {
  Vector3 newMin, newMax;
  // The rectangle's y is world z and it lies at height 0; the height after the transform is
  // dropped. A quarter turn about y makes a 4 by 2 rectangle 2 by 4.
  TransformMinMax(mat, {bounds.XMin(), 0.0f, bounds.YMin()}, {bounds.XMax(), 0.0f, bounds.YMax()}, newMin, newMax);
  return {newMin.x, newMin.z, newMax.x - newMin.x, newMax.z - newMin.z};
}

Rect TransformRect(const Rect& rect, const Vector3& position, const Vector3& scale,
                   const engine::Quaternion& rotation) {
  return TransformRect(rect, engine::Matrix4x4::TRS(position, rotation, scale));
}

Rect TransformRect(const Rect& r, const engine::Transform& transform) {
  return TransformRect(r, transform.LocalToWorldMatrix());
}

Bounds RectToBounds(const Rect& r) { return Bounds({r.Center().x, 0.0f, r.Center().y}, {r.width, 0.0f, r.height}); }

// Undoes RectToBounds, but the height of any other box is lost.
Rect BoundsToRect(const Bounds& b) { return {b.Min().x, b.Min().z, b.Size().x, b.Size().z}; }

Rect CalculateRect(const std::vector<Vector3>& vertices) {
  // Without this the start values would remain, and the size would overflow to negative infinity.
  if (vertices.empty()) return {};
  float minX = kMaxFloat, minZ = kMaxFloat, maxX = -kMaxFloat, maxZ = -kMaxFloat;
  for (const Vector3& v : vertices) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z);
    maxZ = std::max(maxZ, v.z);
  }
  return {minX, minZ, maxX - minX, maxZ - minZ};
}

Bounds CreateBounds(const std::vector<Vector3>& polygon) {
  // Coordinates are expected within these limits: points all beyond 10000000 would leave the
  // minimum stuck there. An empty list passes on a minimum above the maximum.
  Vector3 min(10000000.0f, 10000000.0f, 10000000.0f), max(-10000000.0f, -10000000.0f, -10000000.0f);
  for (const Vector3& p : polygon) {
    min = Min3(min, p);
    max = Max3(max, p);
  }
  return Bounds::FromMinMax(min, max);
}

// The argument's type picks the overload: (5,0,5) and (6,0,6) in a span give a box from 0 to 6 on
// x and z, in a vector one from 5 to 6.
Bounds CreateBounds(std::span<const Vector3> vertices) {
  Bounds b(Vector3::Zero(), Vector3::Zero());
  for (const Vector3& v : vertices) b.Encapsulate(v);
  return b;
}

std::optional<std::vector<Vector3>> ConvertToVector3List(const std::vector<Vector2>* vertices) {
  if (!vertices) return std::nullopt;
  std::vector<Vector3> out;
  out.reserve(vertices->size());
  for (const Vector2& v : *vertices) out.push_back(ToVector3(v));
  return out;
}

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

int32_t MakeInt32Key(int32_t a, int32_t b) {
  // Shifts as unsigned, which keeps the low 16 bits of b: (3, 2) gives 3 + 131072 = 131075. Keys
  // stay distinct while a and b are both within 0 to 65535.
  return static_cast<int32_t>(static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 16));
}

engine::Color32 ConvertToColor32(std::string_view list) {
  // Reads two hex digits at the offset. "FF8000" gives 255, 128, 0; "FF8" is too short for a
  // second pair and gives 255, 0, 0.
  auto pair = [&](size_t at) -> uint8_t {
    if (list.size() < at + 2) return 0;
    uint32_t v = 0;
    return engine::text::TryParseHex(list.substr(at, 2), v) ? static_cast<uint8_t>(v) : 0;
  };
  return {pair(0), pair(2), pair(4), 255};
}

// Keeps the order and the duplicates of a: {1, 2, 2, 3} without {3} is {1, 2, 2}. Each value
// searches b from the start, so the cost grows with the product of the sizes.
std::vector<int32_t> Substract(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  std::vector<int32_t> out;
  for (int32_t v : a)
    if (std::find(b.begin(), b.end(), v) == b.end()) out.push_back(v);
  return out;
}

std::string ConvertToAssetsPath(std::string_view path) {
  const size_t at = path.find("Assets/");
  if (at != std::string_view::npos) return std::string(path.substr(at));
  if (!path.empty()) D::Assert(false, "Invalid engine resource path!");
  return std::string(path);
}

// In these curves s is the start value, e the end value and t the progress from 0 to 1, which is
// not clamped. EaseInQuad(10, 20, 0.5) is 12.5, where EaseOutQuad gives 17.5.
float EaseInQuad(float s, float e, float t) { return (e - s) * t * t + s; }
float EaseInCubic(float s, float e, float t) { return (e - s) * t * t * t + s; }
float EaseInQuart(float s, float e, float t) { return (e - s) * t * t * t * t + s; }
float EaseInQuint(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }
float EaseOutQuad(float s, float e, float t) { return s - (e - s) * t * (t - 2.0f); }
float EaseOutCubic(float s, float e, float t) {
  // Runs from -1 to 0, so the cube plus 1 rises from 0 to 1: from 0 to 8 at t = 0.5, u is -0.5 and
  // the result 0.875 * 8 = 7.
  const float u = t - 1.0f;
  return (e - s) * (u * u * u + 1.0f) + s;
}
float EaseOutQuart(float s, float e, float t) {
  const float u = t - 1.0f;
  // The even power loses the sign of u, hence the subtraction: from 0 to 16 at t = 0.5 it is 16 *
  // 0.9375 = 15.
  return s - (e - s) * (u * u * u * u - 1.0f);
}
// At t = 1 a 1024th of the way is still missing: from 0 to 1024 it ends at 1023.
float EaseOutExpo(float s, float e, float t) { return (e - s) * (1.0f - std::pow(2.0f, -10.0f * t)) + s; }

void SetLayerRecursively(engine::SceneObject* go, int layerNumber) {
  if (!go) return;
  go->GetTransform()->VisitDepthFirst([layerNumber](const engine::Transform* t) {
    t->GetSceneObject()->SetLayer(layerNumber);
    return true;
  });
}

bool IsNotDefaultRotationOrScale(const engine::Quaternion& rotation, const Vector3& scale) {
  return rotation != engine::Quaternion::Identity() || scale != Vector3::One();
}

void DestroySceneObject(engine::Object* obj) { engine::Object::Destroy(obj); }

engine::Transform* GetRootTransform(engine::Transform* t) { return t ? t->Root() : nullptr; }

engine::SceneObject* CreateTextSceneObject(const std::string& name, const std::string& text, int32_t fontSize,
                                           float xRot) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(engine::TextMesh::BuiltinFontMaterial());
  auto* mesh = o->AddComponent<engine::TextMesh>();
  mesh->text = text;
  mesh->fontSize = fontSize;
  o->GetTransform()->SetEulerAngles({xRot, 0, 0});
  return o;
}

void HideSceneObject(engine::SceneObject* obj) {
  // The hook is identified by this string and not by the C++ name, so renaming the function leaves
  // the key as it is.
  engine::patch::PatchRegistry::Run("KXW.Map.Utils.HideSceneObject", engine::Ref<engine::SceneObject>(obj));
}

Vector3 FromScreenToWorldPosition(const Vector3& screenPos, MapCamera& camera, float planeHeight) {
  const engine::Ray ray = camera.ScreenPointToRay(screenPos);
  if (Mathf::Approximately(ray.direction.y, 0.0f)) return Vector3::Zero();
  // The factor solves origin.y + k * direction.y = planeHeight. From (0,10,0) along (0,-0.8,0.6)
  // to height 0, k is 12.5 and the point (0,0,7.5). k may be negative, so a ray pointing away from
  // the plane gives a point behind its origin.
  return ray.origin + ray.direction * ((planeHeight - ray.origin.y) / ray.direction.y);
}

Vector3 FromViewportToWorldPosition(const Vector3& viewportPos, const engine::Camera& camera) {
  if (camera.orthographic) return camera.ViewportToWorldPoint(viewportPos);
  const engine::Ray ray = camera.ViewportPointToRay(viewportPos);
  if (Mathf::Approximately(ray.direction.y, 0.0f)) return Vector3::Zero();
  return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
}

engine::Vector2 GetViewportSizeFromScreen(MapCamera& camera) {
  const float w = static_cast<float>(camera.PixelWidth()), h = static_cast<float>(camera.PixelHeight());
  // A tilted or turned camera sees a skewed patch of ground, so two opposite corners would not
  // bound it.
  const Vector3 corners[4] = {{0, 0, 0}, {w, h, 0}, {w, 0, 0}, {0, h, 0}};
  Vector3 min(kMaxFloat, kMaxFloat, kMaxFloat), max(-kMaxFloat, -kMaxFloat, -kMaxFloat);
  for (const Vector3& c : corners) {
    // A corner whose ray runs parallel to the ground comes back as the zero vector and pulls the
    // world origin into the box.
    const Vector3 p = FromScreenToWorldPosition(c, camera, 0.0f);
    min = Min3(min, p);
    max = Max3(max, p);
  }
  const float m = std::max(max.x - min.x, max.z - min.z);
  return {m, m};
}

Vector3 GetDirectionVectorFromScreenPoint(const engine::Camera& camera, float fov, const engine::Vector2& screenPoint) {
  const float w = static_cast<float>(camera.PixelWidth()), h = static_cast<float>(camera.PixelHeight());
  const float n = camera.nearClipPlane, t = std::tan(fov * Mathf::Deg2Rad * 0.5f), a = camera.Aspect();
  // The pixel's place on the near plane in camera space: the offset from the centre scaled to
  // -1..1, times half the plane's width or height. In a 200 by 100 view the point (200, 50) lies
  // on the right edge at mid height. The fov is the argument, not the camera's own.
  const Vector3 local((screenPoint.x - w / 2) / (w / 2) * n * t * a, (screenPoint.y - h / 2) / (h / 2) * n * t, n);
  const engine::Transform* tr = camera.GetTransform();
  const engine::Quaternion rotation = tr ? tr->Rotation() : engine::Quaternion::Identity();
  return rotation * local.Normalized();
}

// At 30 degrees a height of 5 gives 10. An angle of 0 divides by zero, so a positive height gives
// infinity.
float HeightToViewDistance(float xRot, float height) { return height / std::sin(xRot * Mathf::Deg2Rad); }

float CalculateViewportWidth(float fov, MapCamera* camera) {
  if (!camera) return 1.0f;
  // With fov 90, aspect 2 and a near plane at 0.5 this is 2 * 2 * 1 * 0.5 = 2.
  return camera->Aspect() * 2.0f * std::tan(fov * Mathf::Deg2Rad * 0.5f) * camera->NearClipPlane();
}

float MapTo(float a, float oldMin, float oldMax, float newMin, float newMax) {
  D::Assert(newMin < newMax && oldMin < oldMax, "");
  // MapTo(5, 0, 10, 100, 200) is 150, and a = 20 is clamped to 200.
  return newMin + (newMax - newMin) * Mathf::Clamp01((a - oldMin) / (oldMax - oldMin));
}

bool IsPointerOverUIObject(const engine::Vector2& position) {
  engine::EventSystem* system = engine::EventSystem::current();
  if (!system) return false;
  engine::PointerEventData data(system);
  data.pressPosition = position;
  data.position = position;
  std::vector<engine::RaycastResult> results;
  system->RaycastAll(data, results);
  return !results.empty();
}

bool IsPointerOverUIObjectTmp(const engine::Vector2& position) {
  // The fallback applies when the registry returns no value for this key.
  return engine::patch::PatchRegistry::Call<bool>("KXW.Map.Utils.IsPointerOverUIObjectTmp", position.x, position.y)
      .value_or(false);
}

}  // namespace KXW::Map::Utils
