/*
 * Turns the state of a single touch into drag events and a wanted camera position, once per frame.
 * The gesture counts as a troop drag only if clickedTroop has been set from outside by the time
 * the drag event returns, so a handler of that event can still set it. Otherwise the gesture
 * finishes at once and the later camera actions get their turn.
 */
#include "map/camera/actions/TroopDrag.h"

#include "engine/render/Screen.h"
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

using KXW::Map::CameraActions::GroundPoint;

constexpr float kEdgeBand = 100.0f;

}  // namespace

TroopDrag::TroopDrag(int32_t updateOrder)
    : CameraAction(updateOrder),
      screenCenterPos(static_cast<float>(engine::Screen::Width() / 2), static_cast<float>(engine::Screen::Height() / 2)) {
  SetBlockOtherActions(true);
}

void TroopDrag::Update(const engine::Vector3& currentCameraPos) {
  // Starting from the incoming position makes a frame without edge scrolling, and the frame that
  // ends a drag, neutral for the camera.
  mTargetPosition = currentCameraPos;
  const int count = TouchManager::touchCount();
  if (count >= 2) {
    delegateOnMultiTouch.Invoke();
    OnFinish();
    return;
  }
  if (count != 1 || !on) return;
  ITouch& t = *TouchManager::GetTouch(0);
  mTouchWorldPosition = GroundPoint(t.position());
  const engine::Vector2 pos = t.position();
  switch (t.state()) {
    case TouchState::Touch:
      mCanDrag = !t.debugUIBlockDrag;
      if (!mCanDrag) return;
      mTouchBeginPoistion = engine::Vector3(pos.x, pos.y, 0);
      delegateOnDragBegin.Invoke(mTouchWorldPosition, pos);
      return;
    case TouchState::Touching:
      if (!mCanDrag) {
        OnFinish();
        return;
      }
      delegateOnDrag.Invoke(mTouchWorldPosition, pos);
      if (!clickedTroop) {
        OnFinish();
        return;
      }
      // The manager clears the block flag when it acts on it, so the flag is raised again in each
      // frame of the drag.
      SetBlockOtherActions(true);
      SetEnabled(true);
      if (CheckTouchPositionIsOutOfScreen(pos)) UpdateCameraPosition(pos);
      return;
    case TouchState::Release:
      if (mCanDrag) delegateOnDragEnd.Invoke(mTouchWorldPosition, pos);
      OnFinish();
      return;
  }
}

bool TroopDrag::CheckTouchPositionIsOutOfScreen(const engine::Vector2& p) const {
  const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
  return p.x < kEdgeBand || p.y < kEdgeBand || p.x > w - kEdgeBand || p.y > h - kEdgeBand;
}

void TroopDrag::UpdateCameraPosition(const engine::Vector2& touchPos) {
  // On a 1920 x 1080 screen a touch at (1870, 540) is past 1820; its offset from the centre is
  // (910, 0), so the camera target moves by (1, 0, 0) at speed 1.
  const engine::Vector2 d = (touchPos - screenCenterPos).Normalized();
  moveDir = engine::Vector3(d.x, 0, d.y);
  engine::SceneObject* ob = KXW::Map::MapMgr::MapCameraOb();
  const engine::Vector3 from = ob ? ob->GetTransform()->Position() : mTargetPosition;
  mTargetPosition = from + moveDir * mCameraMoveSpeed;
}

void TroopDrag::OnFinish() {
  // Runs from Update and again from the manager when an enabled action has finished, so it must
  // stay harmless when repeated.
  clickedTroop = false;
  SetEnabled(false);
  SetIsFinished(true);
  SetBlockOtherActions(false);
  mTouchWorldPosition = mTouchBeginPoistion = engine::Vector3(0, 0, 0);
}
