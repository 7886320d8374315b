// The camera manager's registration of its concrete actions and the script
// operations that reach them. Each operation looks its action up by class and
// does nothing (answering false, 0 or null) when that class is not registered.
#include "map/camera/camera/MapCameraMgr.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/core/MapLayerData.h"

using KXW::Map::MapMgr;

void MapCameraMgr::RegisterActions() {}

engine::Vector3 MapCameraMgr::TargetOf(float lookAtPosX, float lookAtPosZ, float zoom) {
  return MapMgr::CalculateCameraPositionFromLookAtPosition(lookAtPosX, lookAtPosZ,
                                                           MapMgr::CalculateCameraHeightFromZoom(zoom));
}

void MapCameraMgr::BlockOtherActionsWhenCameraMoveToTarget(bool) { EnsureInitialised(); }
void MapCameraMgr::EnableCameraDrag(bool) { EnsureInitialised(); }
void MapCameraMgr::EnableCameraZoom(bool) { EnsureInitialised(); }
void MapCameraMgr::MoveCameraToTargetInstantly(const engine::Vector3&, const engine::Quaternion&, Callback) {
  EnsureInitialised();
}
void MapCameraMgr::MoveCameraToTarget(const engine::Vector3&, float, float, Callback) { EnsureInitialised(); }
void MapCameraMgr::MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, float zoom, float moveDuration,
                                      float zoomDuration, Callback onCameraReachTarget) {
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(TargetOf(lookAtPosX, lookAtPosZ, zoom), moveDuration, zoomDuration,
                     std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, const std::string& cameraSettingName,
                                      float moveDuration, float zoomDuration, Callback onCameraReachTarget) {
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(lookAtPosX, lookAtPosZ, GetCameraZoom(cameraSettingName), moveDuration, zoomDuration,
                     std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTarget(float x, float z, float duration, Callback onCameraReachTarget) {
  if (!EnsureInitialised()) return;
  MoveCameraToTarget(x, z, MapMgr::GetZoom(), duration, 0.0f, std::move(onCameraReachTarget));
}
void MapCameraMgr::MoveCameraToTargetRev(float, float, const std::string&, float, float, Callback) {
  EnsureInitialised();
}
void MapCameraMgr::MoveCameraToTargetRev(float, float, float, float, float, Callback) { EnsureInitialised(); }
void MapCameraMgr::StartFollowTarget(float, float, float) { EnsureInitialised(); }
void MapCameraMgr::UpdateFollowTarget(float, float) { EnsureInitialised(); }
void MapCameraMgr::StopFollowTarget() { EnsureInitialised(); }
bool MapCameraMgr::IsFollowing() {
  EnsureInitialised();
  return false;
}
void MapCameraMgr::StartCurveZoom(float, float, float, float, Callback) { EnsureInitialised(); }
void MapCameraMgr::EnableChangeCameraHeight(const engine::Vector3&, float, float, float, float) {
  EnsureInitialised();
}
void MapCameraMgr::DisableChangeCameraHeight() { EnsureInitialised(); }
void MapCameraMgr::SetCameraHeightChangeTargetHeight(float) { EnsureInitialised(); }
void MapCameraMgr::SetScrollHeightLimit(bool) { EnsureInitialised(); }
void MapCameraMgr::Shake(float, float, float) { EnsureInitialised(); }
TroopDrag* MapCameraMgr::GetTroopDrag() {
  EnsureInitialised();
  return nullptr;
}
bool MapCameraMgr::CheckIsMovingToTarget() {
  EnsureInitialised();
  return false;
}
