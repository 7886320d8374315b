/*
 * Provides 2D vector arithmetic, lengths, angles and blends as small value operations that return
 * new vectors, with the compound operators, Set and the member Normalize changing the object in
 * place. Division by a length is guarded against zero, so zero vectors give a zero vector, a zero
 * angle or the input back. The header also completes Vector3 by defining its constructor from a
 * Vector2, which needs both types.
 */
#pragma once
// A 2D point or direction; in screen and UI space +y is up.
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector2 {
  float x = 0.0f, y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z.
  constexpr explicit Vector2(const Vector3& v) : x(v.x), y(v.y) {}

  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }
  static constexpr Vector2 Up() { return {0, 1}; }
  static constexpr Vector2 Down() { return {0, -1}; }
  static constexpr Vector2 Right() { return {1, 0}; }
  static constexpr Vector2 Left() { return {-1, 0}; }

  // Any index other than 0 selects y; there is no range check.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
  Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  Vector2& operator/=(float s) { return *this = *this / s; }
  friend constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

  // Equal when the squared distance is below 1e-10.
  bool operator==(const Vector2& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  // Follows the tolerant ==, so vectors less than 1e-5 apart are not unequal.
  bool operator!=(const Vector2& o) const { return !(*this == o); }
  // Has no tolerance, for callers to whom a tiny change matters.
  constexpr bool ExactlyEquals(const Vector2& o) const { return x == o.x && y == o.y; }

  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  Vector2 Normalized() const { return Normalize(*this); }
  // Changes this vector in place, whereas Normalized() returns a copy.
  void Normalize() { *this = Normalize(*this); }
  void Set(float x_, float y_) { x = x_; y = y_; }

  static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Normalize(const Vector2& v) {
    float m = v.Magnitude();
    // A vector at or below the epsilon length becomes zero rather than NaN or a direction made of
    // rounding noise, so callers can test the result for zero.
    return m > Vector3::kNormalizeEpsilon ? v / m : Zero();
  }
  static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
  static float Angle(const Vector2& from, const Vector2& to) {
    // A single root of the product of squared lengths gives the product of the lengths. For (1, 0)
    // and (1, 1) it is 1.414, and 1 / 1.414 leads to 45 degrees.
    float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio for parallel vectors just past 1, where acos returns NaN.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  // Counter-clockwise positive (0 counts as positive).
  static float SignedAngle(const Vector2& from, const Vector2& to) {
    // The sign comes from the 2D cross product: (1, 0) to (0, 1) gives 1 and so +90, and the
    // reverse gives -90. Opposite vectors have a cross product of 0 and come out as +180.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
  }
  static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // t is not limited, so values outside [0, 1] extend the line past a or b.
  static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistance) {
    Vector2 d = target - current;
    float sq = d.SqrMagnitude();
    // Returning the target when it is within reach prevents overshoot, and the zero test prevents
    // a division by zero below. A negative maxDistance skips the reach test and moves away from
    // the target.
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
    // From (0, 0) towards (3, 4) by 2, the offset is divided by 5 and doubled, giving (1.2, 1.6).
    return current + d / std::sqrt(sq) * maxDistance;
  }
  static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
    // The normal must be unit length for the factor 2 to mirror correctly: (1, -1) against (0, 1)
    // has dot -1 and becomes (1, 1).
    return direction - normal * (2.0f * Dot(normal, direction));
  }
  // Rotated 90 degrees counter-clockwise.
  static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
  static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  // Works per component, so the result may be neither a nor b. fmin and fmax return the other
  // value when one is NaN.
  static Vector2 Min(const Vector2& a, const Vector2& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
  static Vector2 Max(const Vector2& a, const Vector2& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
  static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = v.SqrMagnitude();
    // Comparing squares avoids a root for vectors already short enough, and it returns a zero
    // vector before the division.
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
  }
};

// Defined here because it reads the members of Vector2, which must be a complete type by then;
// code that uses this constructor needs this header.
constexpr Vector3::Vector3(const Vector2& v, float z_) : x(v.x), y(v.y), z(z_) {}

}  // namespace engine
