/*
 * Works out camera positions for scripted moves, a jump, a follow, a curved zoom, a height lift
 * and a shake. A start method stores its parameters and enables the action; GetTargetPosition then
 * returns the position for the frame, while the height lift and the shake do part of their work in
 * Update. In the two-phase moves mStartPos and mMoveEndPos bound the running phase and mEndPos
 * stays the final goal. Actions that take a callback run it from OnFinish.
 */
#include "map/camera/actions/CameraMoveToTarget.h"

#include <limits>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/ActionSupport.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace {

using KXW::Map::CameraActions::CameraObPosition;
using KXW::Map::MapMgr;

engine::Transform* CameraOb() {
  engine::SceneObject* ob = MapMgr::MapCameraOb();
  return ob ? ob->GetTransform() : nullptr;
}
engine::Vector3 CameraObForward() {
  engine::Transform* t = CameraOb();
  return t ? t->Forward() : engine::Vector3::Forward();
}
bool Same(const engine::Vector3& a, const engine::Vector3& b) { return (a - b).SqrMagnitude() < 1e-10f; }

// A start while one runs is ignored; the warning lets a script waiting for a callback find why.
bool Running(const CameraAction& a, const char* call) {
  if (!a.enabled()) return false;
  std::string msg = call;
  msg += ": a camera move is running; this one is ignored and will not call back";
  D::Warning(msg);
  return true;
}

}  // namespace

// ---- the two moves ----

bool CameraMoveBase::NeedZoomCamera(const engine::Vector3& startPos, const engine::Vector3& targetPos) const {
  return mZoomDuration != 0 && !engine::Mathf::Approximately(targetPos.y - startPos.y, 0.0f);
}

void CameraMoveBase::OnFinish() {
  // The switch is restored before the callback, so code run by the callback already sees the
  // earlier setting.
  MapMgr::SetDisableLODFlicker(mDisableLODFlicker);
  if (mCameraReachTarget) mCameraReachTarget();
}

engine::Vector3 CameraMoveBase::MovePhasePosition() const {
  // A duration near zero counts as complete, which avoids dividing by zero. Otherwise the path
  // eases in and out: at a quarter of the time t is 0.25 and the camera has covered 3 * 0.0625 - 2
  // * 0.015625 = 0.15625 of the distance.
  const float t = engine::Mathf::Approximately(mMoveDuration, 0.0f)
                      ? 1.0f
                      : std::clamp(mElapsedTime, 0.0f, mMoveDuration) / mMoveDuration;
  return mStartPos + (mMoveEndPos - mStartPos) * (3 * t * t - 2 * t * t * t);
}

void CameraMoveBase::Begin(const engine::Vector3& targetPos, float zoomDuration, CameraCallback onCameraReachTarget) {
  SetEnabled(true);
  // Saved before StartZoomPhase can turn the switch off; a later read would store the changed
  // value and OnFinish would restore that.
  mDisableLODFlicker = MapMgr::disableLODFlicker();
  mStartPos = CameraObPosition();
  mEndPos = targetPos;
  mZoomDuration = zoomDuration;
  mCameraReachTarget = std::move(onCameraReachTarget);
}

void CameraMoveBase::StartZoomPhase() {
  mIsZooming = true;
  MapMgr::SetDisableLODFlicker(false);
  const KXW::Map::MapCameraSetting* table = MapCameraMgr::cameraSetting();
  const float dxf = table ? table->GetCameraDXFFromHeight(mEndPos.y, MapCameraMgr::GetCameraXRotation()) : 0.0f;
  AutoZoomToDxf(dxf, static_cast<double>(mZoomDuration) * 1000.0);
}

CameraMoveToTarget::CameraMoveToTarget(int32_t updateOrder) : CameraMoveBase(updateOrder) { Init(); }

// Goes back from endPos along the line of sight to the height startY, so a zoom along that line
// can end on endPos. With startY 50, endPos.y 20 and a direction of (0, -0.5, 0.866), the factor
// is 30 / 0.5 = 60 and the result lies 30 higher and about 52 back in z. cameraDir.y is the
// divisor and must not be 0.
engine::Vector3 CameraMoveToTarget::CalculateMoveEndPos(const engine::Vector3& endPos, const engine::Vector3& cameraDir,
                                                        float startY) {
  return endPos - cameraDir * ((startY - endPos.y) / -cameraDir.y);
}

void CameraMoveToTarget::StartMoving(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                                     CameraCallback onCameraReachTarget) {
  if (Running(*this, "MapCameraMgr.MoveCameraToTarget")) return;
  Init();
  Begin(targetPos, zoomDuration, std::move(onCameraReachTarget));
  if (NeedZoomCamera(mStartPos, mEndPos)) {
    mMoveEndPos = CalculateMoveEndPos(mEndPos, CameraObForward(), mStartPos.y);
  } else {
    mMoveEndPos = mEndPos;
    // Keeps NeedZoomCamera false when GetTargetPosition asks again at the end of the move, so the
    // action finishes there instead of starting a zoom.
    mZoomDuration = 0;
  }
  mMoveDuration = moveDuration;
  mElapsedTime = 0;
  mIsZooming = false;
}

engine::Vector3 CameraMoveToTarget::GetTargetPosition() {
  if (Same(mStartPos, mEndPos)) {
    SetIsFinished(true);
    return mEndPos;
  }
  mElapsedTime += engine::Time::DeltaTime();
  if (mIsZooming) {
    if (UpdateZooming()) SetIsFinished(true);
    return GetCameraPos();
  }
  // Taken before the phase fields are overwritten below, so the frame that ends the move still
  // returns the move's own end point; the zoom is first updated on the next call.
  const engine::Vector3 p = MovePhasePosition();
  if (mElapsedTime >= mMoveDuration) {
    if (NeedZoomCamera(mStartPos, mEndPos)) {
      mStartPos = mMoveEndPos;
      mMoveEndPos = mEndPos;
      mElapsedTime = 0;
      mMoveDuration = mZoomDuration;
      StartZoomPhase();
    } else {
      SetIsFinished(true);
    }
  }
  return p;
}

CameraMoveToTargetRev::CameraMoveToTargetRev(int32_t updateOrder) : CameraMoveBase(updateOrder) { Init(); }

// Follows the line of sight from startPos to the height endY. From height 50 to 20 with a
// direction of (0, -0.5, 0.866) the factor is 30 / -0.5 = -60, which puts the point 30 lower and
// about 52 forward in z.
engine::Vector3 CameraMoveToTargetRev::CalculateZoomEndPos(const engine::Vector3& startPos,
                                                           const engine::Vector3& cameraDir, float endY) {
  return startPos - cameraDir * ((startPos.y - endY) / cameraDir.y);
}

void CameraMoveToTargetRev::StartMoving(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                                        CameraCallback onCameraReachTarget) {
  if (Running(*this, "MapCameraMgr.MoveCameraToTargetRev")) return;
  Reset();
  Begin(targetPos, zoomDuration, std::move(onCameraReachTarget));
  if (NeedZoomCamera(mStartPos, mEndPos)) {
    mMoveEndPos = CalculateZoomEndPos(mStartPos, CameraObForward(), mEndPos.y);
    StartZoomPhase();
  } else {
    mZoomDuration = 0;
    mIsZooming = false;
    mMoveEndPos = mEndPos;
  }
  // Set for both branches, because the zoom phase leaves mElapsedTime alone and the move after it
  // must get its full duration.
  mElapsedTime = 0;
  mMoveDuration = moveDuration;
}

engine::Vector3 CameraMoveToTargetRev::GetTargetPosition() {
  if (Same(mStartPos, mEndPos)) {
    SetIsFinished(true);
    return mEndPos;
  }
  if (mIsZooming) {
    // The computed end of the zoom becomes the start of the level move. If that point already is
    // the target, the Same test above finishes the action on the next call.
    if (UpdateZooming()) {
      mStartPos = mMoveEndPos;
      mMoveEndPos = mEndPos;
      mIsZooming = false;
    }
    return GetCameraPos();
  }
  mElapsedTime += engine::Time::DeltaTime();
  if (mElapsedTime >= mMoveDuration) SetIsFinished(true);
  return MovePhasePosition();
}

// ---- the jump ----

CameraMoveToTargetInstantly::CameraMoveToTargetInstantly(int32_t updateOrder) : ZoomActionBase(updateOrder) { Init(); }

void CameraMoveToTargetInstantly::MoveTo(const engine::Vector3& targetPos, const engine::Quaternion& targetRotation,
                                         CameraCallback onCameraReachTarget) {
  if (Running(*this, "MapCameraMgr.MoveCameraToTargetInstantly")) return;
  Reset();
  SetEnabled(true);
  mEndPos = targetPos;
  mTargetRotation = targetRotation;
  mCameraReachTarget = std::move(onCameraReachTarget);
}

engine::Vector3 CameraMoveToTargetInstantly::GetTargetPosition() {
  // The method can only return a position, so the rotation is written directly. Without a map or
  // camera it is skipped, and the action still finishes.
  if (MapCamera* c = Map::currentMap ? Map::currentMap->camera() : nullptr) c->GetTransform()->SetRotation(mTargetRotation);
  SetIsFinished(true);
  return mEndPos;
}

void CameraMoveToTargetInstantly::OnFinish() {
  if (mCameraReachTarget) mCameraReachTarget();
}

// ---- the follow ----

CameraFollowTarget::CameraFollowTarget(int32_t updateOrder) : CameraAction(updateOrder) {
  moveAxis = ownAxis = CameraMoveAxis::Horizontal;
}

void CameraFollowTarget::StartFollow(float x, float z, float catchDuration) {
  if (catchDuration <= 0) {
    SetIsFinished(true);
    return;
  }
  mCurrentPos = MapCameraMgr::updatedCameraPosition();
  mEndPos = MapMgr::CalculateCameraPositionFromLookAtPosition(x, z, mCurrentPos.y);
  // The speed is fixed from the distance at the start: 30 units in 1.5 seconds give 20 units per
  // second. UpdateTarget does not change it, so a target that moves away is caught later than
  // catchDuration.
  mCatchSpeed = (mEndPos - mCurrentPos).Magnitude() / catchDuration;
  SetEnabled(true);
}

void CameraFollowTarget::UpdateTarget(float x, float z) {
  if (!enabled()) return;
  mCurrentPos = CameraObPosition();
  mEndPos = MapMgr::CalculateCameraPositionFromLookAtPosition(x, z, mCurrentPos.y);
}

void CameraFollowTarget::Cancel() {
  mIsFollowing = false;
  SetEnabled(false);
  mCatchSpeed = 0;
}

engine::Vector3 CameraFollowTarget::GetTargetPosition() {
  // Once caught up, the camera takes each new end position at once, with no speed limit, until
  // Cancel clears the flag.
  if (mIsFollowing) return mEndPos;
  mCurrentPos = engine::Vector3::MoveTowards(mCurrentPos, mEndPos, engine::Time::DeltaTime() * mCatchSpeed);
  if (Same(mCurrentPos, mEndPos)) mIsFollowing = true;
  return mCurrentPos;
}

// ---- the curved zoom ----

CameraCurveZoom::CameraCurveZoom(int32_t updateOrder) : CameraAction(updateOrder) {}

void CameraCurveZoom::StartZooming(float zDistance, float targetHeight, float targetAngle, float duration,
                                   CameraCallback onReachTarget) {
  if (Running(*this, "MapCameraMgr.StartCurveZoom")) return;
  mOnReachTarget = std::move(onReachTarget);
  mTime = 0;
  mStartPos = MapCameraMgr::updatedCameraPosition();
  engine::Transform* cam = CameraOb();
  mStartAngle = cam ? cam->EulerAngles().x : 0.0f;
  mEndPos = engine::Vector3(mStartPos.x, targetHeight, mStartPos.z + zDistance);
  mEndAngle = targetAngle;
  mDuration = duration;
  // Zero slopes at both ends: the smooth step from the start pitch to the end pitch.
  mAngleCurve = duration > 0 ? engine::Curve({{0, mStartAngle, 0, 0}, {duration, targetAngle, 0, 0}}) : engine::Curve();
  SetEnabled(true);
}

engine::Vector3 CameraCurveZoom::GetTargetPosition() {
  bool ended = mDuration <= 0;
  if (!ended) {
    mTime += engine::Time::DeltaTime();
    if (mTime >= mDuration) {
      // Clamping makes the last fraction exactly 1, so the unclamped interpolation below cannot
      // pass the end position.
      mTime = mDuration;
      ended = true;
    }
  }
  const float pitch = mDuration > 0 ? mAngleCurve.Evaluate(mTime) : mEndAngle;
  // The y and z angles are set to 0 on each call. The pitch follows the eased curve, while the
  // position advances linearly.
  if (engine::Transform* cam = CameraOb()) cam->SetEulerAngles(engine::Vector3(pitch, 0, 0));
  const float t = mDuration > 0 ? mTime / mDuration : 1.0f;
  if (ended) SetIsFinished(true);
  return engine::Vector3::LerpUnclamped(mStartPos, mEndPos, t);
}

void CameraCurveZoom::OnFinish() {
  if (mOnReachTarget) mOnReachTarget();
}

// ---- the height change ----

CameraHeightChangeNew::CameraHeightChangeNew(int32_t updateOrder) : ZoomActionBase(updateOrder) {
  ignoreAxis = true;
  Init();
}

void CameraHeightChangeNew::StartMoving(const engine::Vector3& center, float startDistance, float highestCameraHeight,
                                        float xzDistanceAndHeightRatio, float cameraRisingSpeed) {
  SetEnabled(true);
  mTargetCenter = center;
  mStartDistance = startDistance;
  mHighestCameraHeight = highestCameraHeight;
  mXZDistanceAndHeightRatio = xzDistanceAndHeightRatio;
  mRisingSpeed = cameraRisingSpeed;
  mTargetHeight = mCurrentCameraPos.y;
}

void CameraHeightChangeNew::Update(const engine::Vector3& currentCameraPos) {
  // Recorded even while disabled, because StartMoving takes its first target height from it.
  mCurrentCameraPos = currentCameraPos;
  if (!enabled()) return;
  engine::Vector3 a = MapMgr::CalculateLookAtPositionFromCameraPose(currentCameraPos) - mTargetCenter;
  engine::Vector3 b = MapMgr::GetLookAtPosition() - mTargetCenter;
  a.y = b.y = 0;
  const float a2 = a.SqrMagnitude(), b2 = b.SqrMagnitude();
  // The target height rises only below the ceiling, at mStartDistance or more from the centre, and
  // when the first distance exceeds the second. With a start distance of 100, distances of 120 and
  // 115 and a ratio of 0.5, it gains 2.5. Moving back towards the centre does not lower it.
  if (a2 >= mStartDistance * mStartDistance && a2 - b2 >= std::numeric_limits<float>::denorm_min() &&
      currentCameraPos.y < mHighestCameraHeight)
    mTargetHeight += (a.Magnitude() - b.Magnitude()) * mXZDistanceAndHeightRatio;
}

engine::Vector3 CameraHeightChangeNew::GetTargetPosition() {
  if (mCurrentCameraPos.y >= mHighestCameraHeight) return mCurrentCameraPos;
  float h = engine::Mathf::MoveTowards(mCurrentCameraPos.y, mTargetHeight, mRisingSpeed * engine::Time::DeltaTime());
  if (h >= mHighestCameraHeight) {
    h = mHighestCameraHeight;
    SetIsFinished(true);
  }
  const engine::Vector3 look = MapMgr::CalculateLookAtPositionFromCameraPose(mCurrentCameraPos);
  MapMgr::SetMinimumCameraHeight(h);
  return MapMgr::CalculateCameraPositionFromLookAtPosition(look.x, look.z, h);
}

// ---- the shake ----

CameraShake::CameraShake(int32_t updateOrder) : CameraAction(updateOrder) {}

void CameraShake::StartShaking(float duration, float range, float speed) {
  mTime = 0;
  mDuration = duration;
  mRange = range;
  mSpeed = speed;
  mCurrentOffset = engine::Vector3(0, 0, 0);
  // Must follow the assignment of mRange, which GetOffset multiplies by.
  mTargetOffset = GetOffset();
  SetEnabled(true);
  mState = ShakeState::Shaking;
}

engine::Vector3 CameraShake::GetOffset() const {
  // Dropping y shortens the unit vector, so it is normalized again to give the offset the full
  // length mRange.
  engine::Vector3 v = engine::Random::Shared().OnUnitSphere();
  v.y = 0;
  return v.Normalized() * mRange;
}

void CameraShake::Update(const engine::Vector3&) {
  if (!enabled()) return;
  // End lasts until the next update, so GetTargetPosition can still hand out the zero offset
  // before the action is disabled.
  if (mState == ShakeState::End) {
    SetEnabled(false);
    return;
  }
  mTime += engine::Time::DeltaTime();
  if (mTime >= mDuration) {
    // When time is up the offset is steered back to zero at the same speed instead of being cut
    // off. With a range of 2 and a speed of 10 that takes about 0.2 seconds at most.
    mTargetOffset = engine::Vector3(0, 0, 0);
    mState = ShakeState::Ending;
  }
  mCurrentOffset = engine::Vector3::MoveTowards(mCurrentOffset, mTargetOffset, mSpeed * engine::Time::DeltaTime());
  if (Same(mCurrentOffset, mTargetOffset)) {
    if (mState == ShakeState::Ending) {
      mState = ShakeState::End;
    } else {
      mTargetOffset = GetOffset();
    }
  }
}
