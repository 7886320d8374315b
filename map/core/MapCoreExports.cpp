

/*
 * Describes the map core's C++ classes to Lua: which members a script can call, read, write or
 * subscribe to, and under which names. One function holds the registrations, and a static object
 * at the end hands it to the Lua layer. Scripts can start from Map.currentMap and go on to its
 * data, view, layers and loading tasks. Most entries bind a member directly; lambdas step in where
 * an overload must be picked, a reference turned into a pointer, a null handled or out-values
 * returned.
 */
#include "engine/lua/Class.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/core/MapLayerData.h"
#include "map/core/MapObjectView.h"
#include "map/core/MapView.h"
#include "map/core/RenderTextureModel.h"
#include "map/core/SceneObjectPool.h"

namespace {
// Property with one accessor gives scripts no setter, with two it also takes assignments, and
// Field exposes the variable itself. Enums cross as integers: CreateGridModelLayer casts its
// number straight to GridType, so a script passes the enum's numeric value. Renaming a string here
// breaks the scripts that use it, and the C++ compiler will not notice.
void ExportMapCore() {
  using engine::lua::Class;
  // Clear is registered twice under one name: a call without arguments reaches Clear(), one with a
  // string reaches Clear(path). The lambdas are needed because the address of an overloaded member
  // does not say which overload is meant.
  Class<SceneObjectPool>("SceneObjectPool")
      .Method("Require", &SceneObjectPool::Require)
      .Method("Release", &SceneObjectPool::Release)
      .Method("HasCache", &SceneObjectPool::HasCache)
      .Method("Clear", [](SceneObjectPool& p) { p.Clear(); })
      .Method("Clear", [](SceneObjectPool& p, const std::string& path) { p.Clear(path); })
      .Method("OnDestroy", &SceneObjectPool::OnDestroy);
  // The bounds builders stay C++ only.
  Class<MapView>("MapView")
      .Method("LoadSceneObject", &MapView::LoadSceneObject)
      .Method("GetViewportSizeFromScreen", &MapView::GetViewportSizeFromScreen)
      .Method("SetVisible", &MapView::SetVisible)
      .Method("SetActive", &MapView::SetActive)
      .Method("SetViewCenterActive", &MapView::SetViewCenterActive)
      .Method("MoveViewport", &MapView::MoveViewport)
      .Method("AddMapObjectView", &MapView::AddMapObjectView)
      .Method("RemoveMapObjectView", &MapView::RemoveMapObjectView)
      .Method("GetMapObjectView", &MapView::GetMapObjectView)
      .Method("ClearCachedSceneObjects", &MapView::ClearCachedSceneObjects)
      .Method("SetViewBoundsVisible", &MapView::SetViewBoundsVisible)
      .Method("PostInitialize", &MapView::PostInitialize)
      .Method("OnDestroy", &MapView::OnDestroy)
      .Property("root", &MapView::root)
      .Property("viewCenter", &MapView::viewCenter)
      .Property("camera", &MapView::camera)
      .Property("cameraProxy", &MapView::cameraProxy)
      .Property("reusableSceneObjectPool", &MapView::reusableSceneObjectPool)
      .Property("poolObjectRoot", &MapView::poolObjectRoot)
      .Property("modelTemplateRenderToTextureSceneObjectManager",
                &MapView::modelTemplateRenderToTextureSceneObjectManager);

  using KXW::Map::MapData;
  using KXW::Map::ModelTemplate;
  // Scripts get this object from MapData's lodManager property as a pointer to a member held by
  // value inside MapData. It must not be kept longer than that map data. lodCount has no setter; a
  // change goes through SetLODCount.
  Class<MapLODManager>("MapLODManager")
      .Property("lodCount", &MapLODManager::lodCount)
      .Method("GetZoom", &MapLODManager::GetZoom)
      .Method("GetCameraHeight", &MapLODManager::GetCameraHeight)
      .Method("SetLODCount", &MapLODManager::SetLODCount);
  // The registered name carries the namespace, as for KXW.Map.MapData, so scripts must use the
  // full dotted form. preload is the one property here that can be assigned. ReplaceAsset takes
  // its string by value and moves it on, so the script's own string is unaffected.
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
  // Reading nextCustomObjectID changes the counter, so a script should read it once and keep the
  // result: two reads on new data give -1 and -2. Assigning -100 makes the next read answer -101.
  // The entries bound with Field are plain variables, so a script's write to zoom raises no
  // ZoomChangeEvent, while Map's SetZoom does.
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

  // Layers found through Map's GetMapLayer, GetMapLayerByID or GetMapLayerOfType offer scripts
  // these base members. Id, name, tile counts and tile sizes have getters alone, so a script
  // cannot alter the grid through them.
  Class<MapLayerBase>("MapLayerBase")
      .Method("Unload", &MapLayerBase::Unload)
      .Method("Contains", &MapLayerBase::Contains)
      .Method("GetCurrentLOD", &MapLayerBase::GetCurrentLOD)
      .Method("RefreshObjectsInViewport", &MapLayerBase::RefreshObjectsInViewport)
      .Method("UpdateViewport", &MapLayerBase::UpdateViewport)
      .Method("GetTotalWidth", &MapLayerBase::GetTotalWidth)
      .Method("GetTotalHeight", &MapLayerBase::GetTotalHeight)
      .Property("id", &MapLayerBase::id)
      .Property("active", &MapLayerBase::active)
      .Property("sceneObject", &MapLayerBase::sceneObject)
      .Property("name", &MapLayerBase::name)
      .Property("horizontalTileCount", &MapLayerBase::horizontalTileCount)
      .Property("verticalTileCount", &MapLayerBase::verticalTileCount)
      .Property("tileWidth", &MapLayerBase::tileWidth)
      .Property("tileHeight", &MapLayerBase::tileHeight);
  // Reached through Map's loadingTaskManager property, whose lambda turns the reference into a
  // pointer. Scripts can ask about tasks, cancel them and set the threshold; no call that starts a
  // task is registered here.
  Class<ModelLoadingTaskManager>("ModelLoadingTaskManager")
      .Method("ContainsTask", &ModelLoadingTaskManager::ContainsTask)
      .Method("CancelTask", &ModelLoadingTaskManager::CancelTask)
      .Method("SetLoadingTimeThreshold", &ModelLoadingTaskManager::SetLoadingTimeThreshold);

  // Vectors and rectangles are several values, so the members that answer them are methods.
  Class<Map>("Map")
      .StaticProperty("currentMap", [] { return Map::currentMap; }, [](Map* m) { Map::currentMap = m; })
      .StaticField("PreloadAssets", &Map::PreloadAssets)
      .Field("inAction", &Map::inAction)
      .Field("enableLOD", &Map::enableLOD)
      .Event("ZoomChangeEvent", &Map::ZoomChangeEvent)
      .Event("MapLayerLODChangeEvent", &Map::MapLayerLODChangeEvent)
      .Event("MapObjectLoadEvent", &Map::MapObjectLoadEvent)
      .Event("MapObjectUnloadEvent", &Map::MapObjectUnloadEvent)
      .Property("nextCustomObjectID", [](Map& m) { return m.nextCustomObjectID(); })
      .Property("data", &Map::data)
      .Property("view", &Map::view)
      .Property("camera", &Map::camera)
      .Property("root", &Map::root)
      .Property("loadingTaskManager", [](Map& m) { return &m.loadingTaskManager(); })
      .Property("messageQueue", [](Map& m) { return &m.messageQueue(); })
      .Property("isEditorMode", &Map::isEditorMode)
      .Property("isViewportMoved", &Map::viewportMoved)
      .Property("updateViewport", &Map::updateViewport)
      .Property("dataFolder", [](Map& m) { return m.dataFolder(); }, &Map::SetDataFolder)
      .Property("mapWidth", &Map::mapWidth)
      .Property("mapHeight", &Map::mapHeight)
      .Property("cameraMinHeight", [](Map& m) { return m.data() ? m.data()->cameraMinHeight : 0.0f; },
                [](Map& m, float h) {
                  // Without map data the write is dropped and the getter answers 0. The write
                  // leaves cameraOriginalMinHeight alone: with a loaded range of (10, 500),
                  // setting 20 changes the minimum to 20 while the original stays 10, so a script
                  // can restore it.
                  if (m.data()) m.data()->cameraMinHeight = h;
                })
      .Property("cameraMaxHeight", [](Map& m) { return m.data() ? m.data()->cameraMaxHeight : 0.0f; })
      .Property("cameraOriginalMinHeight", [](Map& m) { return m.data() ? m.data()->cameraOriginalMinHeight : 0.0f; })
      .Method("center", &Map::center)
      .Method("viewCenter", &Map::viewCenter)
      .Method("viewport", &Map::viewport)
      .Method("SetViewport", &Map::SetViewport)
      .Method("Update", &Map::Update)
      .Method("LateUpdate", &Map::LateUpdate)
      .Method("Unload", &Map::Unload)
      .Method("PreloadUsedAssets", &Map::PreloadUsedAssets)
      .Method("AddMapLayer", &Map::AddMapLayer)
      .Method("RemoveMapLayer", &Map::RemoveMapLayer)
      .Method("RemoveMapLayerByID", &Map::RemoveMapLayerByID)
      .Method("GetMapLayerByID", &Map::GetMapLayerByID)
      .Method("GetMapLayer", [](const Map& m, int index) { return m.GetMapLayer(index); })
      .Method("GetMapLayer", [](const Map& m, const std::string& name) { return m.GetMapLayer(name); })
      .Method("GetMapLayerOfType",
              [](const Map& m, engine::lua::TypeToken type) {
                // A token that carries no type answers null, which a script sees as nil, instead
                // of being dereferenced.
                return type.type ? m.GetMapLayerOfType(type.type->id) : nullptr;
              })
      .Method("GetMapLayerCount", &Map::GetMapLayerCount)
      .Method("GetMapLayerIndex", &Map::GetMapLayerIndex)
      .Method("GetObjectLayerID", &Map::GetObjectLayerID)
      .Method("RefreshObjectsInViewport", &Map::RefreshObjectsInViewport)
      .Method("CreateGridModelLayer",
              [](Map& m, const std::string& name, float w, float h, float tw, float th, int32_t gridType,
                 int32_t id) { return m.CreateGridModelLayer(name, w, h, tw, th, static_cast<GridType>(gridType), id); })
      .Method("CreateBlendTerrainLayer", &Map::CreateBlendTerrainLayer)
      .Method("CreateModelLayer", &Map::CreateModelLayer)
      .Method("CreateCircleBorderLayer", &Map::CreateCircleBorderLayer)
      .Method("CreateRailwayLayer", &Map::CreateRailwayLayer)
      .Method("FindObject", &Map::FindObject)
      .Method("DestroyObject", [](Map& m, int32_t id) { m.DestroyObject(id); })
      .Method("GetMapObjectSceneObject", &Map::GetMapObjectSceneObject)
      .Method("SetViewBoundsVisible", &Map::SetViewBoundsVisible)
      .Method("GetCameraHeight", &Map::GetCameraHeight)
      .Method("GetCameraFOVAtHeight", &Map::GetCameraFOVAtHeight)
      .Method("UpdateViewport", &Map::UpdateViewport)
      .Method("GetViewportRect", [](const Map& m) { return m.GetViewportRect(); })
      .Method("GetViewportRect",
              [](const Map& m, MapCamera* camera, float fov, const engine::Vector3& pos) {
                // The three GetViewportRect forms differ in their argument count. As a vector is
                // three Lua values, this one takes five: camera, field of view and x, y, z. The
                // shortest takes none and the longest nine.
                return m.GetViewportRect(camera, fov, pos);
              })
      // The out-value form: the four values come back as results.
      .Method("GetViewportRect",
              [](const Map& m, MapCamera* camera, float fov, const engine::Vector3& pos, float, float, float,
                 float) {
                // The four unnamed floats above serve to tell this form apart; their values are
                // ignored, and the results start from 0 here.
                float x = 0, y = 0, w = 0, h = 0;
                // x and y come back as the centre of the rectangle, whereas the Rect forms give
                // its corner. Looking straight down from height 20 above the origin with a field
                // of view of 60, x is 0 here but about -13.33 in the Rect.
                m.GetViewportRect(camera, fov, pos, x, y, w, h);
                // Lua has no reference parameters, so the tuple becomes four results in the order
                // x, y, width, height.
                return std::make_tuple(x, y, w, h);
              })
      .Method("GetViewportSize", &Map::GetViewportSize)
      .Method("CalculateViewportSizeFromHeight", &Map::CalculateViewportSizeFromHeight)
      .Method("CalculateViewSize", &Map::CalculateViewSize)
      .Method("CalculateCameraPositionFromLookAtPosition", &Map::CalculateCameraPositionFromLookAtPosition)
      .Method("FromScreenToWorldPosition", &Map::FromScreenToWorldPosition)
      .Method("FromScreenToWorldPositionWithPanelHeight", &Map::FromScreenToWorldPositionWithPanelHeight)
      .Method("FromScreenCenterToWorldPosition", &Map::FromScreenCenterToWorldPosition)
      .Method("CalculateCameraZoom", &Map::CalculateCameraZoom)
      .Method("CalculateCameraHeightFromZoom", &Map::CalculateCameraHeightFromZoom)
      .Method("GetCameraMoveHeightRange", &Map::GetCameraMoveHeightRange)
      .Method("GetZoom", &Map::GetZoom)
      .Method("SetZoom", &Map::SetZoom)
      .Method("SetLookAtPosition", &Map::SetLookAtPosition)
      .Method("SetEditorLookAtPosition", &Map::SetEditorLookAtPosition)
      .Method("FindModelTemplate", &Map::FindModelTemplate)
      .Method("GetOrCreateModelTemplate", &Map::GetOrCreateModelTemplate)
      .Method("GetEntityModelTemplate", &Map::GetEntityModelTemplate)
      .Method("HasCachedObject", &Map::HasCachedObject)
      .Method("ReplaceModelTemplateAsset", &Map::ReplaceModelTemplateAsset)
      .Method("IsIntersectedWithObstacles", &Map::IsIntersectedWithObstacles)
      .Method("IsIntersectedWithMoveObstacles", &Map::IsIntersectedWithMoveObstacles)
      .Method("OnMapLayerLODChanged", &Map::OnMapLayerLODChanged)
      .Method("OnMapSceneObjectLoaded", &Map::OnMapSceneObjectLoaded)
      .Method("OnMapSceneObjectUnloaded", &Map::OnMapSceneObjectUnloaded);
}
// Constructing this object during static initialisation is what passes the function on; no code
// here calls it directly. If it is removed, scripts lose these types although everything still
// compiles.
const engine::lua::Exports kMapCoreExports(&ExportMapCore);
}  // namespace

