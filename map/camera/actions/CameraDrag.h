#pragma once
// The one-finger pan: the ground under the finger follows the finger, and a
// quick release glides on for a while, slowing along a Bezier curve.
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "map/camera/camera/CameraAction.h"
#include "map/camera/input/Touch.h"

class CameraDrag : public CameraAction {
 public:
  enum class CameraState : int32_t { Dragging = 0, MovingByInertia = 1 };

  // The manager's: (7, 0.2, 0.8, (0, 0.59, 0.63, 1), 0.3).
  CameraDrag(int32_t updateOrder, float swipeTimeThreshold, float inertiaDuration,
             const engine::Vector4& bezierCurveParameter, float airDrag);

  // Turning off ends a drag or glide at once.
  void TurnOn(bool on);
  void Update(const engine::Vector3& currentCameraPos) override;
  void OnFinish() override;
  engine::Vector3 GetTargetPosition() override;

  bool on = true;
  engine::Vector3 mLastTouchWorldPosition, mTouchWorldPosition;
  engine::Vector3 mCameraStartPosition, mCameraEndPosition;
  CameraState mCameraState = CameraState::Dragging;
  float mTimeWhenTouchIsPressed = 0.0f;
  float mInertiaDuration;
  float mInertiaElapsedTime = 0.0f;
  float mSwipeTimeThreshold;
  float mAirDrag;
  engine::Vector4 mBezierCurveParameter;
  engine::Vector3 mInertiaVelocity;
  TouchHistory mHistory{0.0f};  // camera positions (x, z)
  engine::Vector3 mTargetPosition;
  bool mCanDrag = true;

 private:
  void PrepareInertiaMoving(float dragDuration);
  engine::Vector3 MovingByInertia();
};
