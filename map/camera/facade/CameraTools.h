#pragma once
// Ground-plane geometry of a camera's view.
#include <array>

#include "engine/math/Plane.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"

class CameraTools {
 public:
  using Corners = std::array<engine::Vector3, 5>;

  // The point projects inside the viewport, edges included, and lies in front of the camera.
  static bool IsInCameraView(const engine::Vector3& p, const engine::Camera& camera);
  // Where the viewport corners' rays meet the plane, in the order bottom-left,
  // bottom-right, top-right, top-left, centre. At the first ray that misses,
  // false: that slot is zero and later slots keep what they held.
  static bool GetPlaneCorners(const engine::Vector3& normal, const engine::Vector3& point,
                              const engine::Camera& camera, Corners& corners);
  static bool GetPlaneCorners(const engine::Plane& plane, const engine::Camera& camera, Corners& corners);
  // The point where the ray meets the plane at a distance of 0 or more along it; else zero and false.
  static bool GetRayPlaneIntersection(const engine::Plane& plane, const engine::Ray& ray, engine::Vector3& q);
  static bool GetRayPlaneIntersection(const engine::Vector3& normal, const engine::Vector3& point,
                                      const engine::Ray& ray, engine::Vector3& q);
};
