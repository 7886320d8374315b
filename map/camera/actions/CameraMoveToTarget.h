#pragma once
// The camera actions the scripts start: moves to a target (move first, or
// height first), a jump, a follow that catches up with a moving look-at
// point, a curved zoom of height and pitch, a height change that lifts the
// camera as the view leaves a centre, and the shake of the child cameras'
// rotation (a local action).
#include <functional>

#include "engine/anim/Curve.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "map/camera/camera/ZoomActionBase.h"

using CameraCallback = std::function<void()>;

// Shared by the two moves: phases, the LOD-flicker switch and the callback.
class CameraMoveBase : public ZoomActionBase {
 public:
  using ZoomActionBase::ZoomActionBase;
  void Update(const engine::Vector3&) override {}
  // Restores the LOD-flicker switch and calls back.
  void OnFinish() override;
  // A zoom phase is needed with a zoom duration and a change of height.
  bool NeedZoomCamera(const engine::Vector3& startPos, const engine::Vector3& targetPos) const;

  engine::Vector3 mStartPos, mEndPos, mMoveEndPos;
  float mElapsedTime = 0.0f;
  float mMoveDuration = 0.0f;
  float mZoomDuration = 0.0f;
  bool mIsZooming = false;
  bool mDisableLODFlicker = false;
  CameraCallback mCameraReachTarget;

 protected:
  // The smooth step from the phase start to the phase end at the elapsed time.
  engine::Vector3 MovePhasePosition() const;
  // Enables the move from the camera object's position, keeping the LOD-flicker switch to restore.
  void Begin(const engine::Vector3& targetPos, float zoomDuration, CameraCallback onCameraReachTarget);
  // Starts the automatic zoom to the target's height (durations in seconds).
  void StartZoomPhase();
};

// Moves at the start height, then changes height along the line of sight.
class CameraMoveToTarget : public CameraMoveBase {
 public:
  explicit CameraMoveToTarget(int32_t updateOrder);
  // Ignored (with a warning) while a move runs.
  void StartMoving(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                   CameraCallback onCameraReachTarget);
  static engine::Vector3 CalculateMoveEndPos(const engine::Vector3& endPos, const engine::Vector3& cameraDir,
                                             float startY);
  engine::Vector3 GetTargetPosition() override;
};

// Changes height along the start line of sight, then moves at the target height.
class CameraMoveToTargetRev : public CameraMoveBase {
 public:
  explicit CameraMoveToTargetRev(int32_t updateOrder);
  void StartMoving(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                   CameraCallback onCameraReachTarget);
  static engine::Vector3 CalculateZoomEndPos(const engine::Vector3& startPos, const engine::Vector3& cameraDir,
                                             float endY);
  engine::Vector3 GetTargetPosition() override;
};

// A one-frame move to a position and rotation.
class CameraMoveToTargetInstantly : public ZoomActionBase {
 public:
  explicit CameraMoveToTargetInstantly(int32_t updateOrder);
  void MoveTo(const engine::Vector3& targetPos, const engine::Quaternion& targetRotation,
              CameraCallback onCameraReachTarget);
  void Update(const engine::Vector3&) override {}
  void OnFinish() override;
  engine::Vector3 GetTargetPosition() override;

  engine::Vector3 mEndPos;
  engine::Quaternion mTargetRotation;
  CameraCallback mCameraReachTarget;
};

class CameraFollowTarget : public CameraAction {
 public:
  explicit CameraFollowTarget(int32_t updateOrder);
  // A catch duration of 0 or less disables the follow.
  void StartFollow(float x, float z, float catchDuration);
  void UpdateTarget(float x, float z);
  void Cancel();
  void Update(const engine::Vector3&) override {}
  void OnFinish() override { Cancel(); }
  engine::Vector3 GetTargetPosition() override;

  engine::Vector3 mCurrentPos, mEndPos;
  float mCatchSpeed = 0.0f;
  bool mIsFollowing = false;
};

class CameraCurveZoom : public CameraAction {
 public:
  explicit CameraCurveZoom(int32_t updateOrder);
  // A duration of 0 or less reaches the end pose in the first frame.
  void StartZooming(float zDistance, float targetHeight, float targetAngle, float duration,
                    CameraCallback onReachTarget);
  void Update(const engine::Vector3&) override {}
  void OnFinish() override;
  engine::Vector3 GetTargetPosition() override;

  engine::Vector3 mEndPos, mStartPos;
  float mEndAngle = 0.0f;
  float mDuration = 0.0f;
  float mTime = 0.0f;
  engine::Curve mAngleCurve;
  CameraCallback mOnReachTarget;

 private:
  float mStartAngle = 0.0f;
};

class CameraHeightChangeNew : public ZoomActionBase {
 public:
  explicit CameraHeightChangeNew(int32_t updateOrder);
  void StartMoving(const engine::Vector3& center, float startDistance, float highestCameraHeight,
                   float xzDistanceAndHeightRatio, float cameraRisingSpeed);
  void SetTargetHeight(float height) { mTargetHeight = height; }
  void StopMoving() { SetIsFinished(true); }
  void Update(const engine::Vector3& currentCameraPos) override;
  void OnFinish() override {}
  engine::Vector3 GetTargetPosition() override;

  engine::Vector3 mTargetCenter, mCurrentCameraPos;
  float mHighestCameraHeight = 0.0f;
  float mStartDistance = 0.0f;
  float mTargetHeight = 0.0f;
  float mRisingSpeed = 0.0f;
  float mXZDistanceAndHeightRatio = 0.0f;
};

class CameraShake : public CameraAction {
 public:
  enum class ShakeState : int32_t { Shaking = 0, Ending = 1, End = 2 };

  explicit CameraShake(int32_t updateOrder);
  // Restarts a running shake from a zero offset.
  void StartShaking(float duration, float range, float speed);
  // A random horizontal direction times the range.
  engine::Vector3 GetOffset() const;
  void Update(const engine::Vector3&) override;
  void OnFinish() override {}
  engine::Vector3 GetTargetPosition() override { return mCurrentOffset; }

  float mTime = 0.0f;
  float mDuration = 0.0f;
  float mSpeed = 0.0f;
  float mRange = 0.0f;
  engine::Vector3 mCurrentOffset, mTargetOffset;
  ShakeState mState = ShakeState::End;
};
