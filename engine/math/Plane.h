#pragma once
// An infinite plane: the points p with Dot(normal, p) + distance == 0.
#include <cmath>

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0.0f;

  constexpr Plane() = default;
  // Through inPoint, facing inNormal (normalised).
  Plane(const Vector3& inNormal, const Vector3& inPoint)
      : normal(inNormal.Normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
  Plane(const Vector3& inNormal, float d) : normal(inNormal.Normalized()), distance(d) {}

  // Positive on the side the normal faces.
  constexpr float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
  constexpr bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
  constexpr Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }

  // True when the ray enters the plane ahead of its origin; enter is the
  // distance along the ray. A parallel ray gives false with enter 0; one that
  // points away gives false with the (negative) distance behind it.
  bool Raycast(const Ray& ray, float& enter) const {
    float along = Vector3::Dot(ray.direction, normal);
    float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    if (Mathf::Approximately(along, 0.0f)) {
      enter = 0.0f;
      return false;
    }
    enter = toPlane / along;
    return enter > 0.0f;
  }
};

}  // namespace engine
