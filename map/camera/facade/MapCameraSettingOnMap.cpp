// The table's operations on the loaded map and its camera; apart from the
// table itself, which the map core reads on its own.
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapCameraSetting.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"

namespace KXW::Map {

bool MapCameraSetting::Load(const std::string& path) {
  ::MapCamera* camera = ::Map::currentMap ? ::Map::currentMap->camera() : nullptr;
  engine::Camera* main = camera ? camera->MainCamera() : nullptr;
  const float pitch = main ? main->GetTransform()->EulerAngles().x : 0.0f;
  if (!Load(path, pitch)) return false;
  MapMgr::SetMinimumCameraHeight(GetOutofCityCameraHeight());
  return true;
}

void MapCameraSetting::SetCameraFOV(float currentCameraHeight, float) const {
  const float fov = MapMgr::GetCameraFOVAtHeight(currentCameraHeight);
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!camera) return;
  if (camera->IsUsingOverriddenCamera()) {
    if (engine::Camera* main = camera->MainCamera()) main->fieldOfView = fov;
  } else {
    camera->SetFieldOfView(fov);
  }
}

}  // namespace KXW::Map
