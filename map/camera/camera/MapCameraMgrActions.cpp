// The camera manager's registration of its concrete actions and the script
// operations that reach them. Each operation looks its action up by class and
// does nothing (answering false, 0 or null) when that class is not registered.
#include "engine/math/Vector4.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/actions/CameraDrag.h"
#include "map/camera/actions/CameraMoveToTarget.h"
#include "map/camera/actions/CameraZoomAndPan.h"
#include "map/camera/actions/TroopDrag.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

using KXW::Map::MapMgr;

namespace {
using Order = CameraActionUpdateOrder;
// The action constructors are handed their update order as an int32_t, so the enum value is cast
// once here and not in each registration.
constexpr int32_t O(Order o) { return static_cast<int32_t>(o); }

// Runs f on the registered global action of class T. f is called before this returns or not at
// all, which is why the callers' lambdas may capture their parameters by reference and move a
// callback out of them. When f is not run, a callback passed by the caller is destroyed without
// ever being called.
template <class T, class F>
void WithGlobal(F&& f) {
  // Has to come before the lookup, because the manager initialises at its first use and the first
  // use may be this very call.
  if (!MapCameraMgr::EnsureInitialised()) return;
  // The lookup matches the exact class, so T must be the concrete type named in RegisterActions; a
  // base class would find nothing.
  if (T* a = MapCameraMgr::GetGlobalAction<T>()) f(*a);
}
}  // namespace

// Fills both action lists, which then own the actions. The operations below find an action by its
// class alone, so a class dropped from here turns its operations into silent no-ops, and a second
// instance of a class already listed is ignored.
void MapCameraMgr::RegisterActions() {
  AddGlobalAction(std::make_unique<TroopDrag>(O(Order::TroopDrag)));
  AddGlobalAction(std::make_unique<CameraDrag>(O(Order::Drag), 0.2f, 0.8f, engine::Vector4(0, 0.59f, 0.63f, 1), 0.3f));
  AddGlobalAction(std::make_unique<CameraFollowTarget>(O(Order::FollowTarget)));
  AddGlobalAction(std::make_unique<CameraZoomAndPan>(O(Order::Zoom)));
  AddGlobalAction(std::make_unique<CameraScrollNew>(O(Order::Scroll)));
  AddGlobalAction(std::make_unique<CameraMayaZoom>(O(Order::MayaZoom)));
  AddGlobalAction(std::make_unique<CameraCurveZoom>(O(Order::CurveZoom)));
  AddGlobalAction(std::make_unique<CameraMoveToTarget>(O(Order::MoveToTarget)));
  AddGlobalAction(std::make_unique<CameraMoveToTargetInstantly>(O(Order::MoveToTargetInstantly)));
  AddGlobalAction(std::make_unique<CameraMoveToTargetRev>(O(Order::MoveToTargetRev)));
  AddGlobalAction(std::make_unique<CameraHeightChangeNew>(O(Order::ChangeCameraHeight)));
  // Goes into the local list, which WithGlobal does not search; that is why Shake does its own
  // lookup.
  AddLocalAction(std::make_unique<CameraShake>(O(Order::Shake)));
}

// Works in two steps: the zoom gives a camera height, then that height and the look-at point give
// the camera position. It does not check for initialisation, so callers must do so first.
engine::Vector3 MapCameraMgr::TargetOf(float lookAtPosX, float lookAtPosZ, float zoom) {
  return MapMgr::CalculateCameraPositionFromLookAtPosition(lookAtPosX, lookAtPosZ,
                                                           MapMgr::CalculateCameraHeightFromZoom(zoom));
}

// Affects CameraMoveToTarget only; the instant and the Rev moves keep their own behaviour.
void MapCameraMgr::BlockOtherActionsWhenCameraMoveToTarget(bool block) {
  WithGlobal<CameraMoveToTarget>([&](CameraMoveToTarget& a) { a.SetBlockOtherActions(block); });
}
void MapCameraMgr::EnableCameraDrag(bool enable) {
  WithGlobal<CameraDrag>([&](CameraDrag& a) { a.TurnOn(enable); });
}
// Writes the action's flag directly, where the drag switch goes through TurnOn. CameraScrollNew is
// not touched by this switch.
void MapCameraMgr::EnableCameraZoom(bool enable) {
  WithGlobal<CameraZoomAndPan>([&](CameraZoomAndPan& a) { a.on = enable; });
}
void MapCameraMgr::MoveCameraToTargetInstantly(const engine::Vector3& targetPos, const engine::Quaternion& targetRotation,
                                               Callback onCameraReachTarget) {
  WithGlobal<CameraMoveToTargetInstantly>(
      [&](CameraMoveToTargetInstantly& a) { a.MoveTo(targetPos, targetRotation, std::move(onCameraReachTarget)); });
}
// The other MoveCameraToTarget overloads all end here. targetPos is the position of the camera
// itself, not the point it looks at; the look-at forms convert with TargetOf first.
void MapCameraMgr::MoveCameraToTarget(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                                      Callback onCameraReachTarget) {
  WithGlobal<CameraMoveToTarget>([&](CameraMoveToTarget& a) {
    a.StartMoving(targetPos, moveDuration, zoomDuration, std::move(onCameraReachTarget));
  });
}
void MapCameraMgr::MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, float zoom, float moveDuration,
                                      float zoomDuration, Callback onCameraReachTarget) {
  // Checked here although WithGlobal checks again: TargetOf is evaluated as an argument, before
  // the inner call starts, and would otherwise ask the map facade for a conversion with no map
  // current.
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(TargetOf(lookAtPosX, lookAtPosZ, zoom), moveDuration, zoomDuration,
                     std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, const std::string& cameraSettingName,
                                      float moveDuration, float zoomDuration, Callback onCameraReachTarget) {
  // Needed before GetCameraZoom for the same reason: the setting name is turned into a zoom before
  // the next overload can make its own check.
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(lookAtPosX, lookAtPosZ, GetCameraZoom(cameraSettingName), moveDuration, zoomDuration,
                     std::move(onCameraReachTarget));
}
// Pans at the present zoom. The zoom is read once, at the call, so a later zoom change does not
// alter the target. For example (10, 20, 0.5) at zoom 3 becomes look-at 10, 20, zoom 3, move
// duration 0.5 and zoom duration 0.
void MapCameraMgr::MoveCameraToTarget(float x, float z, float duration, Callback onCameraReachTarget) {
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(x, z, MapMgr::GetZoom(), duration, 0.0f, std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTargetRev(float lookAtPosX, float lookAtPosZ, const std::string& cameraSettingName,
                                         float moveDuration, float zoomDuration, Callback onCameraReachTarget) {
  if (!EnsureInitialised()) return;
  MoveCameraToTargetRev(lookAtPosX, lookAtPosZ, GetCameraZoom(cameraSettingName), moveDuration, zoomDuration,
                        std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTargetRev(float lookAtPosX, float lookAtPosZ, float zoom, float moveDuration,
                                         float zoomDuration, Callback onCameraReachTarget) {
  // TargetOf is called inside the lambda, so it runs only once the manager is initialised and the
  // action was found. That is why this overload, unlike its MoveCameraToTarget counterpart, has no
  // check of its own.
  WithGlobal<CameraMoveToTargetRev>([&](CameraMoveToTargetRev& a) {
    a.StartMoving(TargetOf(lookAtPosX, lookAtPosZ, zoom), moveDuration, zoomDuration, std::move(onCameraReachTarget));
  });
}
// Takes a point and not an object, so the caller has to feed a moving target's new position
// through UpdateFollowTarget.
void MapCameraMgr::StartFollowTarget(float x, float z, float catchDuration) {
  WithGlobal<CameraFollowTarget>([&](CameraFollowTarget& a) { a.StartFollow(x, z, catchDuration); });
}
void MapCameraMgr::UpdateFollowTarget(float x, float z) {
  WithGlobal<CameraFollowTarget>([&](CameraFollowTarget& a) { a.UpdateTarget(x, z); });
}
void MapCameraMgr::StopFollowTarget() {
  WithGlobal<CameraFollowTarget>([](CameraFollowTarget& a) { a.Cancel(); });
}
bool MapCameraMgr::IsFollowing() {
  // Stays false when the action is not reached. As the query goes through WithGlobal, asking can
  // itself initialise the manager.
  bool following = false;
  WithGlobal<CameraFollowTarget>([&](CameraFollowTarget& a) { following = a.enabled(); });
  return following;
}
void MapCameraMgr::StartCurveZoom(float zDistance, float targetHeight, float targetAngle, float duration,
                                  Callback onReachTarget) {
  WithGlobal<CameraCurveZoom>([&](CameraCurveZoom& a) {
    a.StartZooming(zDistance, targetHeight, targetAngle, duration, std::move(onReachTarget));
  });
}
void MapCameraMgr::EnableChangeCameraHeight(const engine::Vector3& targetCenter, float startDistance,
                                            float highestCameraHeight, float xzDistanceAndHeightRatio,
                                            float cameraRisingSpeed) {
  WithGlobal<CameraHeightChangeNew>([&](CameraHeightChangeNew& a) {
    a.StartMoving(targetCenter, startDistance, highestCameraHeight, xzDistanceAndHeightRatio, cameraRisingSpeed);
  });
}
void MapCameraMgr::DisableChangeCameraHeight() {
  WithGlobal<CameraHeightChangeNew>([](CameraHeightChangeNew& a) { a.StopMoving(); });
}
void MapCameraMgr::SetCameraHeightChangeTargetHeight(float height) {
  WithGlobal<CameraHeightChangeNew>([&](CameraHeightChangeNew& a) { a.SetTargetHeight(height); });
}
// Scrolling and zooming each hold their own limit flag, so both are set to keep them in step. The
// two lookups are independent: if one action is absent, the other is still updated.
void MapCameraMgr::SetScrollHeightLimit(bool hasLimit) {
  WithGlobal<CameraScrollNew>([&](CameraScrollNew& a) { a.SetHasHeightLimit(hasLimit); });
  WithGlobal<CameraZoomAndPan>([&](CameraZoomAndPan& a) { a.SetHasHeightLimit(hasLimit); });
}
void MapCameraMgr::Shake(float duration, float range, float speed) {
  if (!EnsureInitialised()) return;
  if (auto* a = GetLocalAction<CameraShake>()) a->StartShaking(duration, range, speed);
}
// The action list keeps ownership, so the caller must not delete the result, must expect null, and
// should not hold it past OnDestroy.
TroopDrag* MapCameraMgr::GetTroopDrag() { return EnsureInitialised() ? GetGlobalAction<TroopDrag>() : nullptr; }
// Asks the timed and the Rev move; the instant move is not considered. One unfinished move is
// enough, so a finished CameraMoveToTarget with a running Rev move still gives true, and a missing
// action counts as not moving.
bool MapCameraMgr::CheckIsMovingToTarget() {
  if (!EnsureInitialised()) return false;
  auto* move = GetGlobalAction<CameraMoveToTarget>();
  auto* rev = GetGlobalAction<CameraMoveToTargetRev>();
  return (move && !move->isFinished()) || (rev && !rev->isFinished());
}
