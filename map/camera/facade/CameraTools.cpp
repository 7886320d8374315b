/*
 * Answers view questions by casting rays: the corner search sends five viewport rays through the
 * ray and plane test, which the overloads taking a normal and a point share by building a plane
 * first.
 */
#include "map/camera/facade/CameraTools.h"

#include "engine/math/Mathf.h"

using engine::Vector3;

bool CameraTools::IsInCameraView(const Vector3& p, const engine::Camera& camera) {
  const Vector3 v = camera.WorldToViewportPoint(p);
  if (v.x < 0.0f || v.x > 1.0f || v.y < 0.0f || v.y > 1.0f) return false;
  // Points behind the camera can also project into the viewport, so the direction to the point
  // must agree with the view direction.
  return Vector3::Dot(camera.Forward(), (p - camera.Position()).Normalized()) > 0.0f;
}

bool CameraTools::GetPlaneCorners(const Vector3& normal, const Vector3& point, const engine::Camera& camera,
                                  Corners& corners) {
  return GetPlaneCorners(engine::Plane(normal, point), camera, corners);
}

bool CameraTools::GetPlaneCorners(const engine::Plane& plane, const engine::Camera& camera, Corners& corners) {
  static constexpr float kViewport[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  for (size_t i = 0; i < corners.size(); ++i) {
    const engine::Ray ray = camera.ViewportPointToRay({kViewport[i][0], kViewport[i][1], 0});
    if (!GetRayPlaneIntersection(plane, ray, corners[i])) return false;
  }
  return true;
}

bool CameraTools::GetRayPlaneIntersection(const engine::Plane& plane, const engine::Ray& ray, Vector3& q) {
  const float along = Vector3::Dot(ray.direction, plane.normal);
  // Points on the plane satisfy dot(normal, p) + distance = 0. For the plane y = 2 and a ray down
  // from y = 6 this is -6 + 2 = -4; divided by -1 it gives 4.
  const float toPlane = -Vector3::Dot(ray.origin, plane.normal) - plane.distance;
  if (!engine::Mathf::Approximately(along, 0.0f)) {
    const float e = toPlane / along;
    // A negative distance means the plane lies behind the ray's origin.
    if (e >= 0.0f) {
      q = ray.origin + ray.direction.Normalized() * e;
      return true;
    }
  }
  q = Vector3::Zero();
  return false;
}

bool CameraTools::GetRayPlaneIntersection(const Vector3& normal, const Vector3& point, const engine::Ray& ray,
                                          Vector3& q) {
  return GetRayPlaneIntersection(engine::Plane(normal, point), ray, q);
}
