/*
 * Does in three dimensions what grid code needs: component-wise integer arithmetic, conversion
 * from float positions by a chosen rounding, and hashing for unordered containers. Cells widen
 * implicitly to Vector3, while the way back must name floor, ceil or round, so the loss of the
 * fraction is visible at the call.
 */
#pragma once
// Integer 3D grid coordinates; equality is exact, so they serve as keys.
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector3Int {
  int x = 0, y = 0, z = 0;

  constexpr Vector3Int() = default;
  constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3Int Zero() { return {0, 0, 0}; }
  static constexpr Vector3Int One() { return {1, 1, 1}; }

  constexpr Vector3Int operator+(const Vector3Int& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3Int operator-(const Vector3Int& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3Int operator-() const { return {-x, -y, -z}; }
  constexpr Vector3Int operator*(int s) const { return {x * s, y * s, z * s}; }
  // Truncates toward zero, so -7 / 2 is -3; s must not be zero.
  constexpr Vector3Int operator/(int s) const { return {x / s, y / s, z / s}; }
  Vector3Int& operator+=(const Vector3Int& o) { return *this = *this + o; }
  Vector3Int& operator-=(const Vector3Int& o) { return *this = *this - o; }
  // Being defaulted, it compares the three components and also supplies !=.
  constexpr bool operator==(const Vector3Int& o) const = default;

  constexpr operator Vector3() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }

  float Magnitude() const { return std::sqrt(static_cast<float>(SqrMagnitude())); }
  // The sum must fit in int, which holds while the components stay within 26754 of zero: 3 * 26754
  // * 26754 = 2147329548.
  constexpr int SqrMagnitude() const { return x * x + y * y + z * z; }

  static float Distance(const Vector3Int& a, const Vector3Int& b) { return (a - b).Magnitude(); }
  static constexpr Vector3Int Scale(const Vector3Int& a, const Vector3Int& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  // Picks per component, so the result may equal neither input; together with Max it yields the
  // corners of a box.
  static constexpr Vector3Int Min(const Vector3Int& a, const Vector3Int& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vector3Int Max(const Vector3Int& a, const Vector3Int& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
  static Vector3Int FloorToInt(const Vector3& v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(const Vector3& v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(const Vector3& v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }
};

}  // namespace engine

template <>
struct std::hash<engine::Vector3Int> {
  size_t operator()(const engine::Vector3Int& v) const noexcept {
    size_t h = std::hash<int>()(v.x);
    // Multiplication binds tighter than ^. Scaling the running hash before mixing in the next
    // component makes the order count, so (1, 2, 3) and (3, 2, 1) do not cancel to one value as a
    // plain xor would. The unsigned product wraps harmlessly.
    h = h * 1000003u ^ std::hash<int>()(v.y);
    return h * 1000003u ^ std::hash<int>()(v.z);
  }
};
