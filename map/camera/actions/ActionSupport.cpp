/*
 * Both helpers fetch the camera from MapMgr on every call and keep no pointer, so an action gets
 * the pose of that moment and needs no null check of its own before using the result.
 */
#include "map/camera/actions/ActionSupport.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Utils.h"

namespace KXW::Map::CameraActions {

engine::Vector3 GroundPoint(const engine::Vector2& screen) {
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!camera) return engine::Vector3(0, 0, 0);
  return Utils::FromScreenToWorldPosition(engine::Vector3(screen.x, screen.y, 0), *camera, 0);
}

engine::Vector3 CameraObPosition() {
  engine::SceneObject* ob = MapMgr::MapCameraOb();
  return ob ? ob->GetTransform()->Position() : engine::Vector3(0, 0, 0);
}

}  // namespace KXW::Map::CameraActions
