/*
 * Ties the map camera's component classes to their type names in the prefab system, so that
 * descriptions can name them. A few also bind field names to data members. A startup hook at the
 * end of the file runs the whole registration in the phase before the first scene.
 */
#include "map/camera/MapCameraComponents.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "map/camera/actions/CameraSwitchTest.h"
#include "map/camera/camera/CurveConfig.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/CityWall.h"
#include "map/camera/lod/ResourceBuildingLODTest.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/OverriddenCameraController.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "map/camera/facade/CameraAutoHide.h"
#include "map/camera/facade/CameraRender.h"
#include "map/camera/facade/CameraView.h"
#include "map/camera/facade/MapOffline.h"
#include "map/camera/facade/MapZoom.h"

void RegisterMapCameraComponents() {
  using engine::prefab::ComponentType;
  // The variable is needed although nothing reads it: without a name, and with no Field call
  // behind it, the statement would parse as a declaration of MapCamera::kTypeName and not compile.
  // The other named variables below have the same reason.
  ComponentType<MapCamera> mapCamera(MapCamera::kTypeName);
  ComponentType<OverriddenCameraController> overridden(OverriddenCameraController::kTypeName);
  // The Field call makes this statement an expression, so the temporary needs no name. The quoted
  // name and the member pointer are separate: renaming the member in code leaves the registered
  // name as it was.
  ComponentType<FOVControl>(FOVControl::kTypeName)
      .Field("mLastCameraHeight", &FOVControl::mLastCameraHeight)
      .Field("config", &FOVControl::config);
  CurveConfig::RegisterAssetTypes();
  ComponentType<BuildingLODControl>(BuildingLODControl::kTypeName)
      .Field("config", &BuildingLODControl::config)
      .Field("radius", &BuildingLODControl::radius)
      .Field("hidePriority", &BuildingLODControl::hidePriority);
  ComponentType<CityLODManager> city(CityLODManager::kTypeName);
  ComponentType<ResourceBuildingLODManager> spot(ResourceBuildingLODManager::kTypeName);
  ComponentType<CityWall>(CityWall::kTypeName).Field("hidePriority", &CityWall::hidePriority);
  ComponentType<CameraSwitchTest> switchTest(CameraSwitchTest::kTypeName);
  ComponentType<ResourceBuildingLODTest> spotTest(ResourceBuildingLODTest::kTypeName);
  ComponentType<RisingCityLODTest> cityTest(RisingCityLODTest::kTypeName);
  ComponentType<KXW::Map::MapOffline> offline(KXW::Map::MapOffline::kTypeName);
  ComponentType<CameraView> cameraView(CameraView::kTypeName);
  ComponentType<CameraAutoHide>(CameraAutoHide::kTypeName)
      .Field("m_Camera", &CameraAutoHide::m_Camera)
      .Field("EnableFrame", &CameraAutoHide::EnableFrame)
      .Field("forceRenderFrameCnt", &CameraAutoHide::forceRenderFrameCnt);
  ComponentType<CameraRender>(CameraRender::kTypeName).Field("m_Camera", &CameraRender::m_Camera);
  ComponentType<AutoHideOutline> outline(AutoHideOutline::kTypeName);
  ComponentType<AutoHideOutlineCity> outlineCity(AutoHideOutlineCity::kTypeName);
  ComponentType<AutoHideSoldier> soldier(AutoHideSoldier::kTypeName);
  ComponentType<PreviewCulling> preview(PreviewCulling::kTypeName);
  ComponentType<KXW::Map::MapZoom> zoom(KXW::Map::MapZoom::kTypeName);
  ComponentType<KXW::Map::MapCircleBorderCreator> border(KXW::Map::MapCircleBorderCreator::kTypeName);
}

namespace {
// Constructing this constant during static initialization hands over the lambda. Nothing refers to
// the constant by name, so if this code is linked from a static library, something else must pull
// in its object file or the hook is never constructed.
const engine::StartupHook kMapCameraComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapCameraComponents",
                                                   [] { RegisterMapCameraComponents(); });
}  // namespace
