/*
 * Extends the vector arithmetic to four floats, with w taking part in it like any other component.
 * Lengths, equality and normalisation all build on Dot through SqrMagnitude. Vector3 and Vector2
 * values are widened by explicit constructors and narrowed again by XYZ and XY. The length below
 * which a vector normalises to zero is borrowed from Vector3, so both types agree on it.
 */
#pragma once
// A four-component vector: homogeneous points, shader parameters, tangents.
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // The default w of 0 suits a direction, which a translation leaves alone; a homogeneous point
  // needs w = 1 passed in.
  constexpr explicit Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
  // z and w keep their member initialisers, so both are 0.
  constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y) {}

  static constexpr Vector4 Zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 One() { return {1, 1, 1, 1}; }

  // Drops w without dividing by it, so a projected point must be divided by w first.
  constexpr Vector3 XYZ() const { return {x, y, z}; }
  constexpr Vector2 XY() const { return {x, y}; }

  // Any index other than 0, 1 and 2 selects w.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
  Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
  Vector4& operator*=(float s) { return *this = *this * s; }
  friend constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }

  // Tolerant like Vector3: the four squared differences together must stay below 1e-10, so a
  // difference in w alone can separate two vectors.
  bool operator==(const Vector4& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
  bool operator!=(const Vector4& o) const { return !(*this == o); }

  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  constexpr float SqrMagnitude() const { return Dot(*this, *this); }
  Vector4 Normalized() const { return Normalize(*this); }

  static constexpr float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // w counts toward the length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8). To
  // normalise a direction alone, go through XYZ first.
  static Vector4 Normalize(const Vector4& v) {
    float m = v.Magnitude();
    return m > Vector3::kNormalizeEpsilon ? v / m : Zero();
  }
  static float Distance(const Vector4& a, const Vector4& b) { return (a - b).Magnitude(); }
  static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // At t = 1 rounding may leave the result slightly off b, since it is computed as a plus the
  // difference.
  static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
  static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static Vector4 Min(const Vector4& a, const Vector4& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
  }
  static Vector4 Max(const Vector4& a, const Vector4& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
  }
};

}  // namespace engine
