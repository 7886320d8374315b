/*
 * Opens a map file for viewing, steps it each late frame and closes it again. Open reads the data,
 * sets up the root and a camera, loads the map and then derives camera position and zoom from the
 * loaded map. LateUpdate does nothing until that has succeeded. Close unloads the map, notes how
 * many objects stayed registered and removes the camera.
 */
#include "map/core/MapViewer.h"

#include <algorithm>

#include "engine/runtime/HostLine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/MapBinaryImporter.h"

namespace {

using engine::text::Format;

}  // namespace

// Defined here because the header only declares Map, and destroying the unique_ptr needs the full
// type.
MapViewer::MapViewer() = default;
MapViewer::~MapViewer() = default;

MapCamera* MapViewer::camera() const {
  engine::SceneObject* o = mCameraObject.Get();
  return o ? o->GetComponent<MapCamera>() : nullptr;
}

bool MapViewer::Open(const std::string& assetPath) {
  // The previous map goes even if the new file then gives none, so a failed Open leaves the viewer
  // empty.
  Close();
  std::unique_ptr<KXW::Map::config::VarnholtData> data = MapBinaryImporterManager::Load(assetPath);
  // A width or height of zero or less counts as no map.
  if (data->map.width <= 0 || data->map.height <= 0) {
    std::string msg = "map viewer: no map in ";
    msg += assetPath;
    engine::HostLine(engine::LogType::Error, msg);
    return false;
  }
  // The map's own root and camera outlive scene changes, as the facade's do.
  engine::SceneObject* root = engine::SceneObject::Find("MapRoot");
  if (!root) root = engine::SceneObject::Create("MapRoot");
  engine::SceneManager::DontDestroyOnLoad(root);
  engine::SceneObject* camObject = engine::SceneObject::Create("MapCamera");
  engine::SceneManager::DontDestroyOnLoad(camObject);
  mCameraObject = camObject;
  MapCamera* cam = camObject->AddComponent<MapCamera>();
  cam->SetFieldOfView(data->map.camera.verticalFov);

  const engine::Vector2 range = data->setting.cameraMoveRange;
  // The file's camera height is kept within the move range: with a range of 1 to 500, a height of
  // 800 becomes 500. The clamp needs range.x to be no larger than range.y.
  const float height = std::clamp(data->map.camera.position.y, range.x, range.y);
  // The middle of the ground: a map of 200 by 100 starts at (100, 0, 50).
  const engine::Vector3 start(data->map.width * 0.5f, 0, data->map.height * 0.5f);
  // A provisional place, since straight above the start a camera at pitch 45 looks past it. The
  // position that looks at the start is worked out by the map, so it is set after Load.
  camObject->GetTransform()->SetPosition({start.x, height, start.z});
  camObject->GetTransform()->SetEulerAngles({45, 0, 0});

  mMap = std::make_unique<Map>(false);
  mMap->Load(*data, cam, start, engine::Rect());
  // The camera looks at the start point from its height; zoom from that height.
  camObject->GetTransform()->SetPosition(mMap->CalculateCameraPositionFromLookAtPosition(start.x, start.z, height));
  const float zoom = mMap->CalculateCameraZoom(height);
  mMap->SetLookAtPosition(start);
  mMap->SetZoom(zoom);
  mMap->UpdateViewport();

  std::string heights;
  for (const auto& lod : mMap->data()->lodManager().lods()) heights += Format(" {0:g6}", lod.cameraHeight);
  engine::HostLine(engine::LogType::Log,
                   Format("map viewer: {0}: size {1:g6} x {2:g6}, {3} templates, LOD heights{4}, zoom {5:g6} at camera "
                          "height {6:g6}",
                          assetPath, mMap->mapWidth(), mMap->mapHeight(), mMap->data()->modelTemplates().size(),
                          heights, zoom, height));
  return true;
}

void MapViewer::LateUpdate() {
  if (!mMap) return;
  mMap->Update();
  mMap->LateUpdate();
  // The count runs on from one opened map to the next, and frames without a map are not counted.
  if (++mFrames % 100 == 0) {
    const engine::Rect v = mMap->viewport();
    engine::HostLine(engine::LogType::Log, Format("map viewer: frame {0}, viewport ({1:g6}, {2:g6}, {3:g6} x {4:g6})",
                                                  mFrames, v.x, v.y, v.width, v.height));
  }
}

void MapViewer::Close() {
  // Makes a second call harmless, as when OnDestroy follows an explicit Close, and keeps the last
  // count.
  if (!mMap) return;
  mMap->Unload();
  // Read after Unload, to show what it left, and before the reset, while the map still exists.
  mObjectsLeft = mMap->objectCount();
  mMap.reset();
  if (engine::SceneObject* o = mCameraObject.Get()) engine::SceneObject::Destroy(o);
  mCameraObject = nullptr;
  std::string msg = "map viewer: unloaded, ";
  msg += std::to_string(mObjectsLeft);
  msg += " objects left registered";
  engine::HostLine(engine::LogType::Log, msg);
}
