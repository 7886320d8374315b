#pragma once
// The base of the zooming and moving camera actions. Zoom is one number, the
// product of view distance and vertical field of view (dxf); the active
// camera height table turns any product into a (distance, fov) pair. The base
// keeps the wanted camera position, the view distance, the product at the
// start of a gesture, a timed automatic zoom with a fixed easing, and the zoom
// about a screen point that keeps the ground under it in place.
#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/camera/camera/CameraAction.h"

namespace engine {
class Camera;
}

class ZoomActionBase : public CameraAction {
 public:
  explicit ZoomActionBase(int32_t order) : CameraAction(order) {}
  explicit ZoomActionBase(CameraActionUpdateOrder order) : CameraAction(order) {}

  const engine::Vector3& GetCameraPos() const { return mCameraPos; }
  // Clears the automatic zoom and takes the main camera's position and view distance.
  void Init();
  // Takes the main camera's position, view distance and current product.
  void Reset();
  float GetCurrentCameraDxf() const;
  // A position with a NaN part stands for the map's view centre.
  void SetCameraPosByViewPos(engine::Camera* camera, engine::Vector3 pos);
  // The ground point (y = 0) under the screen point as the camera sees it
  // with that fov; zero for a ray along the ground. The camera's fov is restored.
  static engine::Vector3 FromScreenToWorldPosition(const engine::Vector3& screenPos, engine::Camera* camera, float fov);
  // The product of the last Reset times scrollRate, about the screen point;
  // nothing while an automatic zoom runs.
  void TouchZoomed(float centerX, float centerY, float scrollRate);
  // Durations in milliseconds; a running automatic zoom is never replaced.
  void AutoZoomToDxf(double targetDXF, double duration);
  void SetCameraDxf(engine::Camera* camera, double dxf, double interpolateTime);
  void SetCameraDxfAtScreenPos(engine::Camera* camera, double dxf, double interpolateTime,
                               const engine::Vector2& screenPos);
  void SetCameraDxfCurve(engine::Camera* camera, double dxf, double interpolateTime);
  // One step of the automatic zoom; true in the frame it ends.
  bool UpdateZooming();
  // 70 % accelerating, 30 % decelerating, meeting at 0.7.
  static float EasedFraction(float t);

  bool mIsAutoZooming = false;
  // Milliseconds of real time since start-up, in 64 bits.
  int64_t mZoomStartTime = 0;
  int64_t mZoomEndTime = 0;
  double mZoomStartDxf = 0.0;
  double mZoomEndDxf = 0.0;
  float mCameraViewDist = 0.0f;
  engine::Vector3 mCameraPos;
};
