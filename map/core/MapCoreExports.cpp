#include "map/core/MapCoreExports.h"

#include <mutex>

#include "engine/lua/Class.h"
#include "map/core/MapData.h"
#include "map/core/MapView.h"
#include "map/core/SceneObjectPool.h"

void ExportMapCore() {
  static std::once_flag once;
  std::call_once(once, [] {
    using engine::lua::Class;
    Class<SceneObjectPool>("SceneObjectPool")
        .Method("Require", &SceneObjectPool::Require)
        .Method("Release", &SceneObjectPool::Release)
        .Method("HasCache", &SceneObjectPool::HasCache)
        .Method("Clear", [](SceneObjectPool& p) { p.Clear(); })
        .Method("Clear", [](SceneObjectPool& p, const std::string& path) { p.Clear(path); })
        .Method("OnDestroy", &SceneObjectPool::OnDestroy);
    // The view's object-view records and its bounds builders stay C++ only.
    Class<MapView>("MapView")
        .Method("LoadSceneObject", &MapView::LoadSceneObject)
        .Method("GetViewportSizeFromScreen", &MapView::GetViewportSizeFromScreen)
        .Method("SetVisible", &MapView::SetVisible)
        .Method("SetActive", &MapView::SetActive)
        .Method("SetViewCenterActive", &MapView::SetViewCenterActive)
        .Method("MoveViewport", &MapView::MoveViewport)
        .Method("ClearCachedSceneObjects", &MapView::ClearCachedSceneObjects)
        .Method("SetViewBoundsVisible", &MapView::SetViewBoundsVisible)
        .Method("PostInitialize", &MapView::PostInitialize)
        .Method("OnDestroy", &MapView::OnDestroy)
        .Property("root", &MapView::root)
        .Property("viewCenter", &MapView::viewCenter)
        .Property("camera", &MapView::camera)
        .Property("cameraProxy", &MapView::cameraProxy)
        .Property("reusableSceneObjectPool", &MapView::reusableSceneObjectPool)
        .Property("poolObjectRoot", &MapView::poolObjectRoot);

    using KXW::Map::MapData;
    using KXW::Map::ModelTemplate;
    Class<MapLODManager>("MapLODManager")
        .Property("lodCount", &MapLODManager::lodCount)
        .Method("GetZoom", &MapLODManager::GetZoom)
        .Method("GetCameraHeight", &MapLODManager::GetCameraHeight)
        .Method("SetLODCount", &MapLODManager::SetLODCount);
    Class<ModelTemplate>("KXW.Map.ModelTemplate")
        .Property("id", &ModelTemplate::id)
        .Property("lodCount", &ModelTemplate::lodCount)
        .Property("isTileModelTemplate", &ModelTemplate::isTileModelTemplate)
        .Property("generated", &ModelTemplate::generated)
        .Property("preload", &ModelTemplate::preload, &ModelTemplate::SetPreload)
        .Method("GetLODAssetPath", [](const ModelTemplate& t, int32_t lod) { return t.GetLODAssetPath(lod); })
        .Method("ExistLOD", &ModelTemplate::ExistLOD)
        .Method("GetNearestLODSmallerThan", &ModelTemplate::GetNearestLODSmallerThan)
        .Method("ReplaceAsset", [](ModelTemplate& t, std::string path) { t.ReplaceAsset(std::move(path)); });
    Class<MapData>("KXW.Map.MapData")
        .Method("OnDestroy", &MapData::OnDestroy)
        .Method("MoveViewport", &MapData::MoveViewport)
        .Method("ReplaceModelTemplateAsset", &MapData::ReplaceModelTemplateAsset)
        .Method("GetOrCreateModelTemplate", &MapData::GetOrCreateModelTemplate)
        .Method("GetEntityModelTemplate", &MapData::GetEntityModelTemplate)
        .Property("nextCustomObjectID", [](MapData& d) { return d.nextCustomObjectID(); }, &MapData::SetNextCustomObjectID)
        .Field("zoom", &MapData::zoom)
        .Field("cameraMinHeight", &MapData::cameraMinHeight)
        .Field("cameraMaxHeight", &MapData::cameraMaxHeight)
        .Field("cameraOriginalMinHeight", &MapData::cameraOriginalMinHeight)
        .Field("borderHeight", &MapData::borderHeight)
        .Field("isCircleMap", &MapData::isCircleMap)
        .Property("mapWidth", &MapData::mapWidth)
        .Property("mapHeight", &MapData::mapHeight)
        // A vector is three values, so scripts call it: x, y, z = data:viewCenter().
        .Method("viewCenter", &MapData::viewCenter)
        .Property("lodManager", [](MapData& d) { return &d.lodManager(); });
  });
}

namespace {
[[maybe_unused]] const bool gExported = (engine::lua::AddExports(&ExportMapCore), true);
}  // namespace
