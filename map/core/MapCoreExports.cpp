#include "map/core/MapCoreExports.h"

#include <mutex>

#include "engine/lua/Class.h"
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
  });
}

namespace {
[[maybe_unused]] const bool gExported = (engine::lua::AddExports(&ExportMapCore), true);
}  // namespace
