/*
 * Turns polled keys and clicks into map and camera calls. Loading installs a listener that passes
 * the camera's look-at point, height and zoom on to MapMgr. Each Update then advances input, map
 * and building detail, writes the reports queued by the Update before, and only then reads keys.
 * The curve zoom and the pose jump both switch the first-time camera table and the clip-plane
 * updating, so a change to one has to keep the other's switches in step.
 */
#include "map/camera/facade/MapOffline.h"

#include <cstdio>

#include "engine/input/Input.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/actions/CameraSwitchTest.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/lod/ResourceBuildingLODTest.h"
#include "map/core/Utils.h"
#include "ui/framework/InputMgr.h"

namespace KXW::Map {
namespace {

// Takes lower-case letters only and relies on consecutive key codes: 'c' gives A + 2.
constexpr int Letter(char c) { return engine::KeyCode::A + (c - 'a'); }
constexpr int kRightButton = 1;
// The first-time-experience camera's far plane while it is active.
constexpr float kFTEFarClipPlane = 500;

void SetFarClipPlane(float v) {
  if (::MapCamera* c = MapMgr::MapCamera()) c->SetFarClipPlane(v);
}

}  // namespace

void MapOffline::LoadMap() {
  MapMgr::Init();
  MapMgr::LoadMap(kMapDataFile, 0, 0);
  MapMgr::CreateDebugCamera();
  // The listener stays with MapCameraMgr and may run when this component is gone, so it holds a
  // Ref and tests Get() instead of capturing this.
  engine::Ref<MapOffline> self(this);
  MapCameraMgr::SetCameraPositionChangingListener([self](const engine::Vector3& lookAt, float height, float zoom) {
    if (MapOffline* m = self.Get()) m->OnCameraPositionChanging(lookAt, height, zoom);
  });
}

void MapOffline::OnCameraPositionChanging(const engine::Vector3& lookAt, float cameraHeight, float zoom) {
  // The third argument is the camera's height; the look-at point's own y is dropped.
  MapMgr::SetLookAtPosition(lookAt.x, lookAt.z, cameraHeight);
  MapMgr::SetZoom(zoom);
}

void MapOffline::OnZoomFinish() {
  // The zoom out leaves the table alone until this callback. The line is logged at once, so it
  // shows the pose at the zoom's end.
  MapCameraMgr::UseFTECameraSetting(false);
  LogAction("zoom out finished, normal camera table");
}

void MapOffline::Update() {
  using engine::Input;
  InputMgr::Update();
  MapMgr::LateUpdate();
  BuildingLODManagerController::Update();
  // Written before the camera check, so queued lines come out even in a frame without a camera.
  for (const std::string& what : mReports) LogAction(what);
  mReports.clear();
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!camera) return;
  const engine::Vector3 p = Utils::FromScreenToWorldPosition(Input::MousePosition(), *camera, 0);

  if (Input::GetMouseButtonDown(kRightButton)) {
    ResourceBuildingLODTest::Test(p + engine::Vector3(10, 0, 0));
    RisingCityLODTest::Test(p);
    char text[128];
    // removeCityNext() is read after the test ran: true means that this click created the city.
    std::snprintf(text, sizeof text, "right click at (%.1f, %.1f): resource spot at (%.1f, %.1f), test city %s",
                  static_cast<double>(p.x), static_cast<double>(p.z), static_cast<double>(p.x + 10),
                  static_cast<double>(p.z), RisingCityLODTest::removeCityNext() ? "created" : "removed");
    Report(text);
  }
  if (Input::GetKeyDown(Letter('g'))) {
    mShowObstacles = !mShowObstacles;
    MapMgr::ShowObstacles(mShowObstacles);
    Report(mShowObstacles ? "key G: obstacles shown" : "key G: obstacles hidden");
  }
  if (Input::GetKeyDown(Letter('p'))) {
    MapCameraMgr::Shake(0.5f, 0.5f, 500);
    Report("key P: camera shake");
  }
  if (Input::GetKeyDown(Letter('c'))) CurveZoom();
  if (Input::GetKeyDown(Letter('m'))) {
    MapCameraMgr::MoveCameraToTarget(200, 200, 2.3f, 1, 1, nullptr);
    Report("key M: move to (200, 200) at zoom 2.3");
  }
  if (Input::GetKeyDown(Letter('v'))) {
    CameraSwitchTest::Test();
    // Also read after the switch, so the flag tells what the next press does and the text names
    // the opposite.
    Report(CameraSwitchTest::useOverriddenCameraNext() ? "key V: back to the map camera"
                                                          : "key V: switched to the overridden camera");
  }
  if (Input::GetKeyDown(Letter('b'))) ToggleFTECamera();
}

void MapOffline::CurveZoom() {
  if (mCurveZoomIn) {
    MapCameraMgr::UseFTECameraSetting(true);
    // Updating goes off before the far plane is set, so that an update cannot replace the 500.
    MapCameraMgr::SetEnableUpdateClipPlane(false);
    SetFarClipPlane(kFTEFarClipPlane);
    MapCameraMgr::StartCurveZoom(0, 4.36f, 5, 0.3f, nullptr);
  } else {
    MapCameraMgr::SetEnableUpdateClipPlane(true);
    engine::Ref<MapOffline> self(this);
    MapCameraMgr::StartCurveZoom(0, 20, 45, 0.3f, [self] {
      if (MapOffline* m = self.Get()) m->OnZoomFinish();
    });
  }
  Report(mCurveZoomIn ? "key C: curve zoom in to height 4.36 on the first-time camera table"
                         : "key C: curve zoom out to height 20");
  // Flipped last, because the report above still needs the direction just used.
  mCurveZoomIn = !mCurveZoomIn;
}

void MapOffline::ToggleFTECamera() {
  if (MapCameraMgr::IsFTECameraSetting()) {
    MapCameraMgr::UseFTECameraSetting(false);
    MapCameraMgr::SetEnableUpdateClipPlane(true);
    MapCameraMgr::MoveCameraToTargetInstantly(mOldPos, mOldRotation, nullptr);
    Report("key B: back to the normal camera table and the saved pose");
    return;
  }
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!camera) return;
  const engine::Transform* t = camera->GetTransform();
  // Copied before the table changes: it is both the position to return to and the source of the
  // jump's x and z. From (100, 30, 80) the camera goes to (100, 11.95, 80).
  const engine::Vector3 pos = t->Position();
  MapCameraMgr::UseFTECameraSetting(true);
  MapCameraMgr::SetEnableUpdateClipPlane(false);
  SetFarClipPlane(kFTEFarClipPlane);
  mOldPos = pos;
  mOldRotation = t->Rotation();
  MapCameraMgr::MoveCameraToTargetInstantly(engine::Vector3(pos.x, 11.95f, pos.z),
                                            engine::Quaternion::Euler(30.917f, 34.535f, 0), nullptr);
  Report("key B: first-time camera table, jump to height 11.95");
}

void MapOffline::LogAction(const std::string& what) {
  engine::Vector3 pos;
  // Without a camera object the line is still written, with the default position.
  if (engine::SceneObject* ob = MapMgr::MapCameraOb()) pos = ob->GetTransform()->Position();
  char text[160];
  std::snprintf(text, sizeof text, "; camera (%.2f, %.2f, %.2f), height %.2f, zoom %.3f", static_cast<double>(pos.x),
                static_cast<double>(pos.y), static_cast<double>(pos.z),
                static_cast<double>(MapMgr::GetMapCameraHeight()), static_cast<double>(MapMgr::GetZoom()));
  std::string line = "MapOffline: ";
  line += what;
  line += text;
  // The engine's own log: the scene runs without the boot flow that connects D to it.
  engine::Log::Info(line);
}

}  // namespace KXW::Map
