// The border clamp reads the facade; it lives apart from the camera component,
// which the map core uses on its own.
#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/core/VarnholtData.h"

// Without map data both corners equal the wanted position, so the range is a single point.
void MapCameraBorderClamp::GetCameraMoveRange(const engine::Vector3& newCameraPos, engine::Vector3& min,
                                              engine::Vector3& max) {
  Map* map = Map::currentMap;
  const KXW::Map::MapData* data = map ? map->data() : nullptr;
  if (!data) {
    min = max = newCameraPos;
    return;
  }
  // std::clamp needs a lower bound that is not above the upper one; the inner maximum guarantees
  // this even if the data holds a maximum height below the minimum.
  const float y = std::clamp(newCameraPos.y, data->cameraMinHeight, std::max(data->cameraMinHeight, data->cameraMaxHeight));
  min = KXW::Map::MapMgr::CalculateCameraPositionFromLookAtPosition(0, 0, y);
  max = KXW::Map::MapMgr::CalculateCameraPositionFromLookAtPosition(map->mapWidth(), map->mapHeight(), y);
}

engine::Vector3 MapCameraBorderClamp::ClampPosition(engine::Vector3 newCameraPos, bool clampXZ, bool clampY) {
  engine::SceneObject* cameraOb = KXW::Map::MapMgr::MapCameraOb();
  const KXW::Map::MapData* data = Map::currentMap ? Map::currentMap->data() : nullptr;
  if (!cameraOb || !data) return newCameraPos;
  const engine::Transform* t = cameraOb->GetTransform();
  const float currentY = t->Position().y;
  engine::Vector3 min, max;
  // The range is computed at the clamped height, which is also the height the camera has after
  // backing up below, so the corners still fit then.
  GetCameraMoveRange(newCameraPos, min, max);
  const float minH = data->cameraMinHeight;
  if (clampY && !engine::Mathf::Approximately(currentY, newCameraPos.y) && newCameraPos.y < minH) {
    // Backing up along the view line keeps the same ground point in the centre. At a pitch of 30
    // degrees, a wanted height of 15 and a minimum of 20, the distance is 5 / 0.5 = 10, which
    // raises the camera by 5.
    const float s = std::sin(t->EulerAngles().x * engine::Mathf::Deg2Rad);
    // A camera looking along the ground has no view line to back up along.
    if (!engine::Mathf::Approximately(s, 0.0f)) newCameraPos = newCameraPos - t->Forward() * (std::fabs(newCameraPos.y - minH) / s);
  }
  if (clampXZ) {
    // Depending on the camera's heading, the first corner position can have the larger coordinate,
    // so the bounds are sorted before clamping.
    newCameraPos.x = std::clamp(newCameraPos.x, std::min(min.x, max.x), std::max(min.x, max.x));
    newCameraPos.z = std::clamp(newCameraPos.z, std::min(min.z, max.z), std::max(min.z, max.z));
  }
  return newCameraPos;
}
