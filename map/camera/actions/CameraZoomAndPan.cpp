/*
 * Turns two-finger pinches and drags, the wheel and an Alt drag into camera positions. For a zoom,
 * Update derives a scroll rate and a screen centre, passes them to TouchZoomed and the result is
 * read through GetCameraPos; a two-finger drag computes its position directly. Rates below 1 go
 * with zooming in, rates above 1 with zooming out. The finger rates divide the first distance by
 * the last recorded one, so they describe the whole gesture and not one frame.
 */
#include "map/camera/actions/CameraZoomAndPan.h"

#include "map/camera/actions/ActionSupport.h"
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/input/TouchManager.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/core/Utils.h"
#include "map/core/VarnholtData.h"
#include "ui/framework/InputMgr.h"

namespace {

using KXW::Map::CameraActions::GroundPoint;

MapCamera* TheMapCamera() { return Map::currentMap ? Map::currentMap->camera() : nullptr; }

const KXW::Map::MapData* Data() { return Map::currentMap ? Map::currentMap->data() : nullptr; }

engine::Vector2 Direction(const ITouch& t) {
  const engine::Vector2 d = t.position() - t.lastPosition();
  return d.SqrMagnitude() < 1e-10f ? engine::Vector2(0, 0) : d.Normalized();
}

float Whole(float v) { return std::trunc(v); }

}  // namespace

// ---- pinch zoom and pan ----

CameraZoomAndPan::CameraZoomAndPan(int32_t updateOrder) : ZoomActionBase(updateOrder) { Init(); }

void CameraZoomAndPan::Update(const engine::Vector3& currentCameraPos) {
  // Starting from the current position means a frame without a pan or zoom step leaves the camera
  // where it is.
  mTargetPosition = currentCameraPos;
  if (on && TouchManager::touchCount() == 2 && KXW::InputMgr::EnableZoom) {
    ITouch& t0 = *TouchManager::GetTouch(0);
    ITouch& t1 = *TouchManager::GetTouch(1);
    const float dist = (t0.position() - t1.position()).Magnitude();
    const float angle = KXW::Map::Utils::GetAngleBetween(Direction(t0), Direction(t1));
    const bool moved0 = t0.isMoved(), moved1 = t1.isMoved();
    if ((t0.state() == TouchState::Touch && !moved0) || (t1.state() == TouchState::Touch && !moved1)) return;
    bool pan = false;
    // With only one finger moving the current mode goes on: a pan if mIsMoving is set, otherwise a
    // zoom. In the other cases the angle between the directions decides: two fingers dragged the
    // same way give 0 degrees and a pan, fingers moving apart give 180 and a zoom.
    if (moved0 != moved1) {
      pan = mIsMoving;
    } else if (angle <= 45.0f) {
      pan = true;
      mIsMoving = true;
    }
    if (pan) {
      SetEnabled(true);
      mTargetPosition = OnMove(t0, t1);
      // Makes the next zoom frame call InitZooming again, so a distance changed during the pan
      // does not enter the rate.
      mIsTwoTouchZooming = false;
    } else {
      if (!mIsTwoTouchZooming) InitZooming(dist);
      OnZoom(t0, t1);
    }
    return;
  }
  if (mIsTwoTouchZooming) {
    mIsTwoTouchZooming = false;
    SetIsFinished(true);
  }
}

engine::Vector3 CameraZoomAndPan::OnMove(ITouch& t0, ITouch& t1) const {
  MapCamera* camera = TheMapCamera();
  if (!camera) return mTargetPosition;
  const engine::Vector3 last = (GroundPoint(t0.lastPosition()) + GroundPoint(t1.lastPosition())) * 0.5f;
  const engine::Vector3 now = (GroundPoint(t0.position()) + GroundPoint(t1.position())) * 0.5f;
  // Moving by last minus now keeps the same ground under the fingers: if their middle goes from x
  // 10 to x 12, the camera moves by -2.
  return camera->GetTransform()->Position() + (last - now);
}

void CameraZoomAndPan::InitZooming(float touchDelta) {
  mLastTwoTouchDist = mFirstTwoTouchDist = touchDelta;
  mIsTwoTouchZooming = true;
  mLastScrollRate = 0;
  Reset();
}

void CameraZoomAndPan::OnZoom(ITouch& t0, ITouch& t1) {
  const float dist = (t0.position() - t1.position()).Magnitude();
  const float last = mLastTwoTouchDist;
  const KXW::Map::MapData* data = Data();
  const float minH = data ? data->cameraMinHeight : 0.0f;
  if (mHasHeightLimit && last - dist < 0 && minH >= mTargetPosition.y) {
    SetEnabled(false);
    return;
  }
  const bool touching = t0.state() == TouchState::Touching || t1.state() == TouchState::Touching;
  // Changes of up to 1 are skipped, but the last distance is stored only on a step, so slow motion
  // adds up: at 0.4 a frame the third frame reaches 1.2 and zooms.
  if (std::fabs(last - dist) > 1.0f && touching && last > 0 && mFirstTwoTouchDist > 0) {
    const engine::Vector2 centre = (t0.position() + t1.position()) * 0.5f;
    SetEnabled(true);
    // Uses the distance recorded before this step. After a start at 200 with 250 recorded, a new
    // distance of 260 gives 200 / 250 = 0.8, and 260 counts from the next step on.
    const float rate = mFirstTwoTouchDist / last;
    mLastScrollRate = rate;
    TouchZoomed(Whole(centre.x), Whole(centre.y), rate);
    mLastTwoTouchDist = dist;
    mTargetPosition = GetCameraPos();
    mIsMoving = false;
  }
}

engine::Vector3 CameraZoomAndPan::GetTargetPosition() {
  const KXW::Map::MapData* data = Data();
  if (data && data->cameraMinHeight < mTargetPosition.y)
    MapCameraMgr::SetCameraHeightChangeTargetHeight(mTargetPosition.y);
  return mTargetPosition;
}

void CameraZoomAndPan::UpdateInertiaZooming() {
  mInertiaRate = engine::Mathf::MoveTowards(mInertiaRate, mLastScrollRate, 10.0f * engine::Time::DeltaTime());
  MapCamera* camera = TheMapCamera();
  if (!camera) return;
  TouchZoomed(static_cast<float>(camera->PixelWidth() / 2), static_cast<float>(camera->PixelHeight() / 2),
              mInertiaRate);
}

// ---- the wheel ----

CameraScrollNew::CameraScrollNew(int32_t updateOrder) : ZoomActionBase(updateOrder) { Init(); }

// The step grows smoothly with height, and the sign of the wheel picks the side of 1. At h 0 the
// rates are 0.92 for a positive delta and 1.08 for a negative one; at h 0.5 they are 0.845 and
// 1.155, and at h 1 they are 0.77 and 1.23.
float CameraScrollNew::ScrollRate(float h, float scrollDeltaY) {
  h = engine::Mathf::Clamp01(h);
  const float s = 0.05f + 0.15f * (3 * h * h - 2 * h * h * h);
  return 1 - (s + 0.03f) * (scrollDeltaY > 0 ? 1.0f : -1.0f);
}

void CameraScrollNew::Update(const engine::Vector3& currentCameraPos) {
  if (TouchManager::touchCount() != 1) {
    Reset();
    SetIsFinished(true);
    return;
  }
  ITouch& t = *TouchManager::GetTouch(0);
  const float wheel = t.scrollDelta().y;
  if (wheel == 0) return;
  const KXW::Map::MapData* data = Data();
  if (!data) return;
  const float minH = data->cameraMinHeight, maxH = data->cameraMaxHeight;
  if (mHasHeightLimit) {
    if (currentCameraPos.y <= minH && wheel > 0) return;
    // The test against minH lets a camera at the minimum zoom out even if the limits are equal: at
    // height 50 with both limits 50, only a positive wheel delta is refused.
    if (currentCameraPos.y > minH && currentCameraPos.y >= maxH && wheel < 0) return;
  }
  SetEnabled(true);
  MapCamera* camera = TheMapCamera();
  engine::Camera* main = camera ? camera->MainCamera() : nullptr;
  const float height = main ? main->GetTransform()->Position().y : currentCameraPos.y;
  // Equal limits leave no range to take a fraction of.
  const float h = maxH > minH ? (height - minH) / (maxH - minH) : 0.0f;
  mScrollRate = ScrollRate(h, wheel);
  TouchZoomed(Whole(t.position().x), Whole(t.position().y), mScrollRate);
}

engine::Vector3 CameraScrollNew::GetTargetPosition() {
  const engine::Vector3 p = GetCameraPos();
  MapCameraMgr::SetCameraHeightChangeTargetHeight(p.y);
  return p;
}

void CameraScrollNew::SetScrollInfo(const engine::Vector2& zoomTargetPos, float scrollDelta) {
  if (scrollDelta == 0) return;
  // The ground point and its distance are worked out again only when the pointer has moved;
  // repeated steps at one place keep the first point.
  if (!(zoomTargetPos == mZoomScreenPos)) {
    mZoomScreenPos = zoomTargetPos;
    SetZoomTargetWorldPos(GroundPoint(zoomTargetPos));
  }
  SetEnabled(true);
}

void CameraScrollNew::SetZoomTargetWorldPos(const engine::Vector3& pos) {
  mZoomTargetWorldPos = pos;
  MapCamera* camera = KXW::Map::MapMgr::MapCamera();
  mCameraToTargetDirDistance = camera ? (camera->GetTransform()->Position() - pos).Magnitude() : 0.0f;
}

// ---- the two-finger zooms ----

void TwoTouchZoom::OnTouchZoomed(float centerX, float centerY, float scrollRate) {
  SetEnabled(true);
  TouchZoomed(centerX, centerY, scrollRate);
}

void TwoTouchZoom::EndZooming() {
  // The Update methods call this on frames without the gesture too, so the guard finishes the
  // action once per zoom.
  if (!mIsTwoTouchZooming) return;
  mIsTwoTouchZooming = false;
  SetIsFinished(true);
}

CameraMayaZoom::CameraMayaZoom(int32_t updateOrder) : TwoTouchZoom(updateOrder) { Init(); }

void CameraMayaZoom::FirstZoom(const engine::Vector2& position) {
  // The imagined finger sits 300 to the left of the pointer, which makes the starting distance
  // exactly 300. Once a drag to the right has recorded 360, the rate is 300 / 360, about 0.83.
  mAnotherVirtualTouchPosition = position - engine::Vector2(300, 0);
  mFirstTwoTouchDist = mLastTowTouchDist = 300;
  mIsTwoTouchZooming = true;
  Reset();
}

void CameraMayaZoom::Update(const engine::Vector3&) {
  if (TouchManager::touchCount() == 1) {
    ITouch& t = *TouchManager::GetTouch(0);
    if (t.fingerId() != 1 || !engine::Input::GetKey(engine::KeyCode::LeftAlt)) return;
    MapCamera* camera = TheMapCamera();
    const int w = camera ? camera->PixelWidth() : 0, h = camera ? camera->PixelHeight() : 0;
    // Left of the imagined finger the distance would grow again, so FirstZoom anchors the zoom
    // afresh there.
    if (mIsTwoTouchZooming && t.position().x >= mAnotherVirtualTouchPosition.x) {
      const float dist = (t.position() - mAnotherVirtualTouchPosition).Magnitude();
      if (std::fabs(mLastTowTouchDist - dist) <= 1 || t.state() != TouchState::Touching) return;
      if (mLastTowTouchDist > 0) {
        OnTouchZoomed(static_cast<float>(w / 2), static_cast<float>(h / 2), mFirstTwoTouchDist / mLastTowTouchDist);
        mLastTowTouchDist = dist;
      }
      return;
    }
    FirstZoom(t.position());
    return;
  }
  EndZooming();
}

// ---- the plain pinch ----

CameraZoomNew::CameraZoomNew(int32_t updateOrder) : TwoTouchZoom(updateOrder) { Init(); }

void CameraZoomNew::Update(const engine::Vector3&) {
  if (TouchManager::touchCount() == 2) {
    ITouch& t0 = *TouchManager::GetTouch(0);
    ITouch& t1 = *TouchManager::GetTouch(1);
    const float dist = (t0.position() - t1.position()).Magnitude();
    // The first frame with two fingers only records their distance; zooming can begin with the
    // next one.
    if (!mIsTwoTouchZooming) {
      mFirstTwoTouchDist = mLastTowTouchDist = dist;
      mIsTwoTouchZooming = true;
      Reset();
      return;
    }
    const bool touching = t0.state() == TouchState::Touching || t1.state() == TouchState::Touching;
    if (std::fabs(mLastTowTouchDist - dist) > 1.0f && touching && mLastTowTouchDist > 0 && mFirstTwoTouchDist > 0) {
      const engine::Vector2 centre = (t0.position() + t1.position()) * 0.5f;
      OnTouchZoomed(Whole(centre.x), Whole(centre.y), mFirstTwoTouchDist / mLastTowTouchDist);
      mLastTowTouchDist = dist;
    }
    return;
  }
  EndZooming();
}
