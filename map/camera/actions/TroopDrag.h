#pragma once
// Reports one-finger gestures to the scripts as drag begin, drag and drag end
// (ground point and screen position) and more fingers as a multi-touch. While
// the scripts mark the gesture as a troop drag it stops the later camera
// actions for the frame and scrolls the camera near a screen edge.
#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/camera/camera/CameraAction.h"

class TroopDrag : public CameraAction {
 public:
  explicit TroopDrag(int32_t updateOrder);

  void Update(const engine::Vector3& currentCameraPos) override;
  void OnFinish() override;
  engine::Vector3 GetTargetPosition() override { return mTargetPosition; }

  // Less than 100 pixels from an edge.
  bool CheckTouchPositionIsOutOfScreen(const engine::Vector2& touchPos) const;
  // One world unit per frame from the camera object towards the touch's side of the screen.
  void UpdateCameraPosition(const engine::Vector2& touchPos);

  engine::Event<engine::Vector3, engine::Vector2> delegateOnDragBegin;
  engine::Event<engine::Vector3, engine::Vector2> delegateOnDrag;
  engine::Event<engine::Vector3, engine::Vector2> delegateOnDragEnd;
  engine::Event<> delegateOnMultiTouch;

  bool on = true;
  bool clickedTroop = false;
  engine::Vector3 mTouchWorldPosition;
  engine::Vector3 mTouchBeginPoistion;
  engine::Vector3 mTargetPosition;
  engine::Vector2 screenCenterPos;  // taken once, at construction
  float mCameraMoveSpeed = 1.0f;
  engine::Vector3 moveDir;
  bool mCanDrag = true;
};
