/*
 * Gives grid code a value type with component-wise arithmetic, a bridge to and from float vectors,
 * and a hash. Float positions come in through the floor, ceil and round helpers, and cells go back
 * out through the implicit widening to Vector2. The compound operators are built on the plain
 * ones.
 */
#pragma once
// Integer grid coordinates; equality is exact, so they serve as keys.
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector2Int {
  int x = 0, y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

  static constexpr Vector2Int Zero() { return {0, 0}; }
  static constexpr Vector2Int One() { return {1, 1}; }
  static constexpr Vector2Int Up() { return {0, 1}; }
  static constexpr Vector2Int Down() { return {0, -1}; }
  static constexpr Vector2Int Right() { return {1, 0}; }
  static constexpr Vector2Int Left() { return {-1, 0}; }

  constexpr Vector2Int operator+(const Vector2Int& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2Int operator-(const Vector2Int& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2Int operator-() const { return {-x, -y}; }
  constexpr Vector2Int operator*(int s) const { return {x * s, y * s}; }
  // Truncates toward zero, as integer division does.
  constexpr Vector2Int operator/(int s) const { return {x / s, y / s}; }
  Vector2Int& operator+=(const Vector2Int& o) { return *this = *this + o; }
  Vector2Int& operator-=(const Vector2Int& o) { return *this = *this - o; }
  constexpr bool operator==(const Vector2Int& o) const = default;

  // A float holds whole numbers exactly up to 16777216 in magnitude; larger components may round.
  constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

  float Magnitude() const { return std::sqrt(static_cast<float>(SqrMagnitude())); }
  // The sum must fit in int, which holds while both components stay within 32767 of zero: 2 *
  // 32767 * 32767 = 2147352578. Distance puts the same bound on the difference.
  constexpr int SqrMagnitude() const { return x * x + y * y; }

  static float Distance(const Vector2Int& a, const Vector2Int& b) { return (a - b).Magnitude(); }
  static constexpr Vector2Int Scale(const Vector2Int& a, const Vector2Int& b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2Int Min(const Vector2Int& a, const Vector2Int& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
  }
  static constexpr Vector2Int Max(const Vector2Int& a, const Vector2Int& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
  }
  // Floors instead of casting, which would truncate: -0.5 goes to -1, so cells keep their width
  // across zero.
  static Vector2Int FloorToInt(const Vector2& v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
  static Vector2Int CeilToInt(const Vector2& v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(const Vector2& v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
};

}  // namespace engine

template <>
struct std::hash<engine::Vector2Int> {
  size_t operator()(const engine::Vector2Int& v) const noexcept {
    // x fills the upper 32 bits and y the lower, so different cells give different keys. The cast
    // to unsigned stops a negative y from sign-extending over x: (1, -2) packs to 0x1FFFFFFFE.
    return std::hash<long long>()((static_cast<long long>(v.x) << 32) ^ static_cast<unsigned>(v.y));
  }
};
