#pragma once
// The base of the camera actions the camera manager runs once per frame in
// ascending update order. A running action claims camera axes; later actions
// that move a claimed axis are switched off for that frame.
#include <cstdint>

#include "engine/math/Vector3.h"

enum class CameraMoveAxis : int32_t { None = 0, Horizontal = 1, Vertical = 2, All = 3 };

constexpr CameraMoveAxis operator|(CameraMoveAxis a, CameraMoveAxis b) {
  return static_cast<CameraMoveAxis>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr CameraMoveAxis operator&(CameraMoveAxis a, CameraMoveAxis b) {
  return static_cast<CameraMoveAxis>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}

enum class CameraActionUpdateOrder : int32_t {
  CurveZoom = 0,
  MoveToTargetInstantly = 1,
  MoveToTarget = 2,
  MoveToTargetRev = 3,
  MayaZoom = 4,
  Scroll = 5,
  TroopDrag = 6,
  Drag = 7,
  Zoom = 8,
  FollowTarget = 9,
  ChangeCameraHeight = 10,
  Shake = 11,
};

class CameraAction {
 public:
  // Disabled and finished.
  explicit CameraAction(int32_t order) : updateOrder(order) { SetIsFinished(true); }
  explicit CameraAction(CameraActionUpdateOrder order) : CameraAction(static_cast<int32_t>(order)) {}
  virtual ~CameraAction() = default;

  virtual void OnDestroy() {}
  // Every frame, enabled or not: a global action gets the position the earlier
  // actions built up, a local one the rotation so far.
  virtual void Update(const engine::Vector3& currentCameraPos) = 0;
  virtual void OnFinish() = 0;
  // The wanted camera position (global list) or the child cameras' local Euler angles (local list).
  virtual engine::Vector3 GetTargetPosition() = 0;

  bool enabled() const { return mEnabled; }
  // True also clears isFinished.
  void SetEnabled(bool v) {
    mEnabled = v;
    if (v) mIsFinished = false;
  }
  bool isFinished() const { return mIsFinished; }
  // Sets enabled to the negation.
  void SetIsFinished(bool v) {
    mIsFinished = v;
    mEnabled = !v;
  }
  bool blockOtherActions() const { return mBlockOtherActions; }
  void SetBlockOtherActions(bool v) { mBlockOtherActions = v; }

  bool affectViewCenter = true;
  CameraMoveAxis moveAxis = CameraMoveAxis::All;
  CameraMoveAxis ownAxis = CameraMoveAxis::All;
  bool ignoreAxis = false;
  int32_t updateOrder;

 private:
  bool mEnabled = false;
  bool mIsFinished = true;
  bool mBlockOtherActions = false;
};

struct ComapreCameraAction {
  static int Compare(const CameraAction& a, const CameraAction& b) { return a.updateOrder - b.updateOrder; }
  bool operator()(const CameraAction* a, const CameraAction* b) const { return Compare(*a, *b) < 0; }
};
