#pragma once
// The path finder's own geometry kit, in single precision. Everything works
// in the ground plane: a 3D point (x, y, z) is read as (x, z), and a 2D
// vector carries world x in x and world z in y; heights travel untouched.
#include <cmath>
#include <cstdint>

#include "engine/math/Vector3.h"

namespace KXW::Navigation {

struct Vector2 {
  static constexpr float kEpsilon = 0.00001f;
  float x = 0.0f, y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  friend constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }
};

struct Vector3 {
  static constexpr float kEpsilon = 0.00001f;
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vector3(const engine::Vector3& v) : x(v.x), y(v.y), z(v.z) {}

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

  static constexpr float SqrMagnitude(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
  constexpr engine::Vector3 ToVector3() const { return {x, y, z}; }
};

// An axis-aligned rectangle of the ground plane: its y axis is the world z axis.
struct Rect {
  float m_XMin = 0.0f, m_YMin = 0.0f, m_Width = 0.0f, m_Height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}

  constexpr float x() const { return m_XMin; }
  constexpr float y() const { return m_YMin; }
  constexpr float width() const { return m_Width; }
  constexpr float height() const { return m_Height; }
  constexpr float xMin() const { return m_XMin; }
  constexpr float yMin() const { return m_YMin; }
  constexpr float xMax() const { return m_XMin + m_Width; }
  constexpr float yMax() const { return m_YMin + m_Height; }
  void SetX(float v) { m_XMin = v; }
  void SetY(float v) { m_YMin = v; }
  void SetWidth(float v) { m_Width = v; }
  void SetHeight(float v) { m_Height = v; }
  // Moving the minimum keeps the maximum where it was.
  void SetXMin(float v) {
    const float max = xMax();
    m_XMin = v;
    m_Width = max - v;
  }
  void SetYMin(float v) {
    const float max = yMax();
    m_YMin = v;
    m_Height = max - v;
  }
  void SetXMax(float v) { m_Width = v - m_XMin; }
  void SetYMax(float v) { m_Height = v - m_YMin; }

  // Bounds included, no tolerance; v.z is the rectangle's y.
  static constexpr bool PointInRect(const Rect& rect, const Vector3& v) {
    return rect.xMin() <= v.x && v.x <= rect.xMax() && rect.yMin() <= v.z && v.z <= rect.yMax();
  }
};

// A mesh triangle: its own position in the triangle list, its corners'
// positions in the vertex list, and the numbers of its edges a-b, b-c, c-a
// (two triangles sharing an edge carry one number for it).
struct Triangle {
  int32_t index = 0;
  int32_t aIndex = 0, bIndex = 0, cIndex = 0;
  int32_t aEdgeIndex = 0, bEdgeIndex = 0, cEdgeIndex = 0;
};

// One outgoing link of an edge-graph node; a search writes the step it last measured into cost.
struct Node {
  float cost = 0.0f;
  int32_t nodeIndex = 0;
};

}  // namespace KXW::Navigation

class MathUtils {
 public:
  using Vector2 = KXW::Navigation::Vector2;
  using Vector3 = KXW::Navigation::Vector3;

  static constexpr float Epsilon = 0.00001f;
  static constexpr float PI = 3.141593f;

  static constexpr float Abs(float f) { return f < 0.0f ? -f : f; }
  static constexpr bool GreatOrEqual(float f) { return f > 0.0f || Abs(f) < Epsilon; }
  static constexpr bool LessOrEqual(float f) { return f < 0.0f || Abs(f) < Epsilon; }
  static constexpr bool Equal(const Vector3& a, const Vector3& b) {
    return Abs(a.x - b.x) < Epsilon && Abs(a.y - b.y) < Epsilon && Abs(a.z - b.z) < Epsilon;
  }
  static constexpr float min(float x, float z) { return x < z ? x : z; }
  static constexpr float max(float x, float z) { return x > z ? x : z; }
  static void CalMidCoord(const Vector3& p1, const Vector3& p2, Vector3& o) {
    o.x = (p1.x + p2.x) * 0.5f;
    o.y = (p1.y + p2.y) * 0.5f;
    o.z = (p1.z + p2.z) * 0.5f;
  }
  // The vertical part of (b - a) x (p - a).
  static constexpr float CrossY(const Vector3& a, const Vector3& b, const Vector3& p) {
    return (b.z - a.z) * (p.x - a.x) - (b.x - a.x) * (p.z - a.z);
  }
  // +1: b points to the right of a (clockwise, x right and z up), -1: to the left, 0: parallel.
  static constexpr int RotationSign(const Vector3& a, const Vector3& b) {
    const float s = a.z * b.x - a.x * b.z;
    if (Abs(s) < Epsilon) return 0;
    return s < 0.0f ? -1 : 1;
  }
  static constexpr float Sign(const Vector2& p1, const Vector2& p2, const Vector2& p3) {
    return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
  }
  static constexpr bool IsRectCross(const Vector2& p0, const Vector2& p1, const Vector2& q0, const Vector2& q1) {
    return min(p0.x, p1.x) <= max(q0.x, q1.x) && min(q0.x, q1.x) <= max(p0.x, p1.x) &&
           min(p0.y, p1.y) <= max(q0.y, q1.y) && min(q0.y, q1.y) <= max(p0.y, p1.y);
  }
  // An end on the other segment's line, within the tolerance, counts as a crossing.
  static constexpr bool IsLineSegmentCross(const Vector2& p0, const Vector2& p1, const Vector2& q0,
                                           const Vector2& q1) {
    const float s1 = Sign(q1, p0, q0), s2 = Sign(q1, p1, q0);
    if (Abs(s1) < Epsilon || Abs(s2) < Epsilon) return true;
    const float s3 = Sign(p1, q0, p0), s4 = Sign(p1, q1, p0);
    if (Abs(s3) < Epsilon || Abs(s4) < Epsilon) return true;
    return (s1 < 0.0f) != (s2 < 0.0f) && (s3 < 0.0f) != (s4 < 0.0f);
  }
  // Leaves coord alone when the segments do not cross; parallel ones give the
  // end of q nearer to p1.
  static bool GetCrossCoord(const Vector2& p0, const Vector2& p1, const Vector2& q0, const Vector2& q1,
                            Vector2& coord) {
    if (!IsRectCross(p0, p1, q0, q1) || !IsLineSegmentCross(p0, p1, q0, q1)) return false;
    const float d = (p1.x - p0.x) * (q1.y - q0.y) - (p1.y - p0.y) * (q1.x - q0.x);
    if (Abs(d) < Epsilon) {
      GetNearstCoord(p1, q0, q1, coord);
      return true;
    }
    const float t = ((q1.x - q0.x) * (p0.y - q0.y) - (q1.y - q0.y) * (p0.x - q0.x)) / d;
    coord.x = p0.x + t * (p1.x - p0.x);
    coord.y = p0.y + t * (p1.y - p0.y);
    return true;
  }
  // p1 only when strictly nearer: a tie gives p2.
  static void GetNearstCoord(const Vector2& p0, const Vector2& p1, const Vector2& p2, Vector2& nearst) {
    nearst = SqrDistance(p0, p1) < SqrDistance(p0, p2) ? p1 : p2;
  }
  static float GetNearstDistance(const Vector2& p0, const Vector2& p1, const Vector2& p2) {
    Vector2 n;
    GetNearstCoord(p0, p1, p2, n);
    return Distance(p0, n);
  }
  // The key of an undirected edge; it collides from a million vertices on.
  static constexpr int64_t GenEdgeIndex(int i, int j) {
    return i < j ? static_cast<int64_t>(i) * 1000000 + j : static_cast<int64_t>(j) * 1000000 + i;
  }

  static constexpr float SqrDistance(const Vector2& a, const Vector2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
  }
  static float Distance(const Vector2& a, const Vector2& b) { return std::sqrt(SqrDistance(a, b)); }
};
