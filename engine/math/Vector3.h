/*
 * Supplies the float vector arithmetic for positions and directions: products, angles,
 * interpolation, projection and limited movement. It is a plain value type whose static helpers
 * return new vectors, while the compound operators, Set and the member Normalize change the vector
 * in place. Lengths derive from SqrMagnitude, and comparisons against a limit use squared lengths
 * where they can, so the root is taken only when a length is needed. Degenerate input such as a
 * zero vector is answered with a defined value in Normalize, Angle, Project and MoveTowards.
 */
#pragma once
// A point or direction in the left-handed, y-up frame: +x right, +y up, +z forward.
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2;

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  // Below this length a vector has no direction and normalises to zero.
  static constexpr float kNormalizeEpsilon = 1e-5f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
  // Vector2 is an incomplete type at this point, so this can only be a declaration; reading v.x
  // needs the full type.
  constexpr explicit Vector3(const Vector2& v, float z_ = 0.0f);

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }

  // Any index other than 0 and 1 selects z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  Vector3& operator/=(float s) { return *this = *this / s; }
  friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

  // Equal when the squared distance is below 1e-10.
  bool operator==(const Vector3& o) const { return SqrMagnitude(*this - o) < 1e-10f; }
  // Follows the tolerance of ==, which is not transitive: 0 equals 9e-6 and 9e-6 equals 1.8e-5 on
  // one axis, yet 0 and 1.8e-5 differ. A vector with a NaN component is unequal even to itself.
  bool operator!=(const Vector3& o) const { return !(*this == o); }
  // Bitwise-exact comparison, for keys and tests.
  constexpr bool ExactlyEquals(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

  static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Anticommutative: swapping a and b flips the result. Right x Up gives Forward, and parallel
  // vectors give zero.
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Magnitude(const Vector3& v) { return v.Magnitude(); }
  static constexpr float SqrMagnitude(const Vector3& v) { return v.SqrMagnitude(); }
  static Vector3 Normalize(const Vector3& v) {
    float m = v.Magnitude();
    // The comparison is strict, so a length of exactly the epsilon also yields zero, and the
    // division never sees a zero length.
    return m > kNormalizeEpsilon ? v / m : Zero();
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
  // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
  static float Angle(const Vector3& from, const Vector3& to) {
    // One root of the product of the squares replaces two separate roots.
    float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the quotient slightly past 1 for parallel vectors, where acos would return
    // NaN; the clamp prevents that.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  // Angle signed by the side of axis that from x to lies on (0 counts as positive).
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
  }
  static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // With t outside 0 to 1 the result runs past the ends: 0 to 10 at t = 1.5 gives 15.
  static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float sq = d.SqrMagnitude();
    // The zero test avoids dividing by a zero length. Returning target itself makes arrival exact
    // instead of leaving a rounding remainder. A negative maxDistance skips the second test and
    // moves away from target.
    if (sq == 0.0f || (maxDistance >= 0.0f && sq <= maxDistance * maxDistance)) return target;
    return current + d / std::sqrt(sq) * maxDistance;
  }
  static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = onNormal.SqrMagnitude();
    if (sq < Mathf::Epsilon) return Zero();
    // Dividing by the squared length means onNormal need not be a unit vector: (2, 3, 4) on (0, 5,
    // 0) gives 15 / 25 = 0.6, hence (0, 3, 0).
    return onNormal * (Dot(v, onNormal) / sq);
  }
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    // A near-zero normal projects to zero, so v comes back unchanged.
    return v - Project(v, planeNormal);
  }
  // The normal must have unit length, since nothing divides by it. (1, -1, 0) on Up has dot -1, so
  // twice the normal is added, giving (1, 1, 0).
  static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
    return direction - normal * (2.0f * Dot(normal, direction));
  }
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Min(const Vector3& a, const Vector3& b) {
    // fmin returns the other operand when one is NaN, so a NaN component does not spread; Max
    // behaves alike.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  }
  static Vector3 Max(const Vector3& a, const Vector3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  }
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.SqrMagnitude();
    // Leaving short vectors untouched also keeps a zero vector away from the division below.
    if (sq <= maxLength * maxLength) return v;
    return v / std::sqrt(sq) * maxLength;
  }
};

}  // namespace engine
