#pragma once
// An axis-aligned box by centre and half-size (extents). Its tests are closed:
// points on the faces are inside, boxes that touch intersect.
#include <initializer_list>

#include "engine/math/Vector3.h"

namespace engine {

struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  constexpr Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}
  static Bounds FromMinMax(const Vector3& min, const Vector3& max);
  // The smallest box around the points; an empty list gives the zero box.
  static Bounds FromPoints(std::initializer_list<Vector3> points);

  constexpr Vector3 Size() const { return extents * 2.0f; }
  void SetSize(const Vector3& size) { extents = size * 0.5f; }
  constexpr Vector3 Min() const { return center - extents; }
  constexpr Vector3 Max() const { return center + extents; }
  void SetMin(const Vector3& min) { SetMinMax(min, Max()); }
  void SetMax(const Vector3& max) { SetMinMax(Min(), max); }
  void SetMinMax(const Vector3& min, const Vector3& max);

  // Grows to take in the point or the box.
  void Encapsulate(const Vector3& point);
  void Encapsulate(const Bounds& other);
  // Grows the size by amount on every axis.
  void Expand(float amount);

  bool Contains(const Vector3& point) const;
  bool Intersects(const Bounds& other) const;

  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
  bool operator!=(const Bounds& o) const { return !(*this == o); }
};

}  // namespace engine
