#pragma once
// The gesture zooms: the two-finger pinch zoom and pan, the mouse wheel at the
// pointer, the Alt-drag zoom about an imagined second finger, and a plain
// pinch zoom that the manager does not register.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/camera/camera/ZoomActionBase.h"

class ITouch;

class CameraZoomAndPan : public ZoomActionBase {
 public:
  explicit CameraZoomAndPan(int32_t updateOrder);
  void Update(const engine::Vector3& currentCameraPos) override;
  void OnFinish() override {}
  // Hands a height above the map's minimum to the height-change action.
  engine::Vector3 GetTargetPosition() override;
  // Moves an internal rate towards its maximum at 10 per second and zooms at
  // the screen centre with it; nothing calls it.
  void UpdateInertiaZooming();

  bool hasHeightLimit() const { return mHasHeightLimit; }
  void SetHasHeightLimit(bool v) { mHasHeightLimit = v; }

  bool on = true;
  engine::Vector3 mTargetPosition;
  float mFirstTwoTouchDist = 0.0f;
  bool mIsTwoTouchZooming = false;
  float mLastTwoTouchDist = 0.0f;
  float mLastScrollRate = 0.0f;
  bool mIsMoving = false;
  bool mHasHeightLimit = false;

 private:
  engine::Vector3 OnMove(ITouch& t0, ITouch& t1) const;
  void InitZooming(float touchDelta);
  void OnZoom(ITouch& t0, ITouch& t1);

  float mInertiaRate = 1.0f;
};

class CameraScrollNew : public ZoomActionBase {
 public:
  explicit CameraScrollNew(int32_t updateOrder);
  void Update(const engine::Vector3& currentCameraPos) override;
  void OnFinish() override {}
  engine::Vector3 GetTargetPosition() override;
  // Records the point under a wheel step and enables the action; nothing calls it.
  void SetScrollInfo(const engine::Vector2& zoomTargetPos, float scrollDelta);
  // The wheel step's rate at a height fraction h (0 at the minimum camera
  // height, 1 at the maximum) for a wheel delta of this sign.
  static float ScrollRate(float h, float scrollDeltaY);

  bool hasHeightLimit() const { return mHasHeightLimit; }
  void SetHasHeightLimit(bool v) { mHasHeightLimit = v; }

  float mScrollRate = 1.0f;
  bool mHasHeightLimit = false;
  engine::Vector2 mZoomScreenPos;
  engine::Vector3 mZoomTargetWorldPos;
  float mCameraToTargetDirDistance = 0.0f;

 private:
  void SetZoomTargetWorldPos(const engine::Vector3& pos);
};

// The pinch zooms about an imagined or a real second finger.
class TwoTouchZoom : public ZoomActionBase {
 public:
  using ZoomActionBase::ZoomActionBase;
  void OnFinish() override {}
  engine::Vector3 GetTargetPosition() override { return GetCameraPos(); }
  // Enables the action and zooms.
  void OnTouchZoomed(float centerX, float centerY, float scrollRate);

  float mFirstTwoTouchDist = 0.0f;
  bool mIsTwoTouchZooming = false;
  float mLastTowTouchDist = 0.0f;

 protected:
  // A running zoom ends: cleared and finished.
  void EndZooming();
};

class CameraMayaZoom : public TwoTouchZoom {
 public:
  explicit CameraMayaZoom(int32_t updateOrder);
  void Update(const engine::Vector3& currentCameraPos) override;

  engine::Vector2 mAnotherVirtualTouchPosition;

 private:
  void FirstZoom(const engine::Vector2& position);
};

class CameraZoomNew : public TwoTouchZoom {
 public:
  explicit CameraZoomNew(int32_t updateOrder);
  void Update(const engine::Vector3& currentCameraPos) override;
};
