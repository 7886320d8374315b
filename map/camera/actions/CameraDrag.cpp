/*
 * Turns one finger's touch states into a camera position. Update reads the touch and chooses
 * between dragging, gliding and finishing; GetTargetPosition then works out the position for that
 * state, so Update has to run first in a frame. Every ending goes through OnFinish, which clears
 * the gesture's data and disables the action.
 */
#include "map/camera/actions/CameraDrag.h"

#include "engine/math/Mathf.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/ActionSupport.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/input/TouchManager.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"
#include "map/core/VarnholtData.h"

namespace {

using KXW::Map::CameraActions::CameraObPosition;
using KXW::Map::CameraActions::GroundPoint;

}  // namespace

CameraDrag::CameraDrag(int32_t updateOrder, float swipeTimeThreshold, float inertiaDuration,
                       const engine::Vector4& bezierCurveParameter, float airDrag)
    : CameraAction(updateOrder),
      mInertiaDuration(inertiaDuration),
      mSwipeTimeThreshold(swipeTimeThreshold),
      mAirDrag(airDrag),
      mBezierCurveParameter(bezierCurveParameter) {
  moveAxis = ownAxis = CameraMoveAxis::Horizontal;
}

void CameraDrag::TurnOn(bool turnOn) {
  on = turnOn;
  if (!turnOn) OnFinish();
}

void CameraDrag::Update(const engine::Vector3& currentCameraPos) {
  mTargetPosition = currentCameraPos;
  const int count = TouchManager::touchCount();
  if (count == 2) {
    OnFinish();
    return;
  }
  // With no finger down the state is left alone, so a glide goes on after the release.
  if (count != 1 || !on) return;
  ITouch* t = TouchManager::GetTouch(0);
  mLastTouchWorldPosition = GroundPoint(t->lastPosition());
  mTouchWorldPosition = GroundPoint(t->position());
  const float now = engine::Time::GameTime();
  switch (t->state()) {
    case TouchState::Touch:
      mTimeWhenTouchIsPressed = now;
      mCameraStartPosition = CameraObPosition();
      mCameraState = CameraState::Dragging;
      mInertiaVelocity = engine::Vector3(0, 0, 0);
      mHistory.Clear();
      mCanDrag = !t->debugUIBlockDrag;
      break;
    case TouchState::Touching:
      mHistory.AddPoint(engine::Vector2(currentCameraPos.x, currentCameraPos.z));
      if (mCanDrag) {
        SetEnabled(true);
        mCameraState = CameraState::Dragging;
        // Renewed in each frame of the touch, so the time measured at the release runs from the
        // last such frame and not from the touch down.
        mTimeWhenTouchIsPressed = now;
      } else {
        OnFinish();
      }
      break;
    case TouchState::Release: {
      const float d = now - mTimeWhenTouchIsPressed;
      if (d <= mSwipeTimeThreshold && mHistory.isMoved()) {
        // The speed comes from the last recorded camera position and the present one, not from the
        // whole drag.
        const engine::Vector2 previous = mHistory.previous();
        mCameraStartPosition = engine::Vector3(previous.x, currentCameraPos.y, previous.y);
        mCameraEndPosition = currentCameraPos;
        PrepareInertiaMoving(d);
      } else {
        OnFinish();
      }
      break;
    }
  }
}

void CameraDrag::PrepareInertiaMoving(float dragDuration) {
  engine::Vector3 v = mCameraEndPosition - mCameraStartPosition;
  v.y = 0;
  // A release in the frame of the last move has no duration to divide by.
  if (v.Magnitude() > 0 && dragDuration > 0) {
    // With an air drag of 0.3, a move of 2 units in 0.0625 s gives 2 / 0.0625 * 0.3 = 9.6 units a
    // second.
    mInertiaVelocity = v / dragDuration * mAirDrag;
    mInertiaElapsedTime = 0;
    mCameraState = CameraState::MovingByInertia;
  } else {
    OnFinish();
  }
}

engine::Vector3 CameraDrag::GetTargetPosition() {
  if (!on) return mTargetPosition;
  if (mCameraState == CameraState::MovingByInertia) return MovingByInertia();
  engine::Vector3 shift = mTouchWorldPosition - mLastTouchWorldPosition;
  shift.y = 0;
  // The camera moves against the finger: if the ground point goes from x = 10 to 8, the shift is
  // -2 and the camera moves by +2.
  return CameraObPosition() - shift;
}

engine::Vector3 CameraDrag::MovingByInertia() {
  const float step = engine::Time::DeltaTime();
  mInertiaElapsedTime += step;
  bool ended = false;
  if (mInertiaElapsedTime >= mInertiaDuration) {
    mInertiaElapsedTime = mInertiaDuration;
    ended = true;
  }
  // A duration of 0 counts as the end of the curve, which avoids the division.
  const float t = mInertiaDuration > 0 ? engine::Mathf::Clamp01(mInertiaElapsedTime / mInertiaDuration) : 1.0f;
  const float u = 1 - t;
  const engine::Vector4& p = mBezierCurveParameter;
  // The share of the speed already lost. For the manager's values it is about 0.58 at half time,
  // which leaves 42 % of the speed, and 1 at the end.
  const float c = u * u * u * p.x + 3 * u * u * t * p.y + 3 * u * t * t * p.z + t * t * t * p.w;
  const engine::Vector3 v = engine::Vector3::LerpUnclamped(mInertiaVelocity, engine::Vector3(0, 0, 0), c);
  const engine::Vector3 result = CameraObPosition() + v * step;
  if (ended) OnFinish();
  return result;
}

void CameraDrag::OnFinish() {
  mHistory.Clear();
  SetEnabled(false);
  mInertiaElapsedTime = mTimeWhenTouchIsPressed = 0;
  mInertiaVelocity = engine::Vector3(0, 0, 0);
  SetIsFinished(true);
  mLastTouchWorldPosition = mTouchWorldPosition = engine::Vector3(0, 0, 0);
  mCameraStartPosition = mCameraEndPosition = engine::Vector3(0, 0, 0);
  mCameraState = CameraState::Dragging;
}
