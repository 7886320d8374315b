/*
 * Runs one map at a time behind static calls, holding its root object, its camera, the ::Map and
 * the game layers built from a table of names and factories. Init adopts a root, LoadMap builds
 * the layers and fills map and layers from the map data, LateUpdate drives them, and UnloadMap
 * tears everything down with the root, so Init must run again before another load. Queries and
 * commands go on to the map or a layer, with a fallback answer or no effect when it is absent.
 * Taps are raycasts from the camera that pass clicks to listeners, and RawMapMgr feeds touches to
 * the gesture code.
 */
#include "map/camera/facade/MapMgr.h"

#include <cmath>
#include <limits>

#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/input/Gesture.h"
#include "map/camera/input/TouchManager.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/facade/CameraView.h"
#include "map/camera/facade/MapDef.h"
#include "map/core/Map.h"
#include "map/core/MapBinaryImporter.h"
#include "map/core/MapData.h"
#include "map/core/VarnholtData.h"
#include "map/overlays/MapLayerCloud.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/widgets/game/WorldFollow.h"

namespace KXW::Map {

namespace {

// The UI's world-follow labels project through the map's render camera.
[[maybe_unused]] const bool gWorldFollowCamera = (UpdateUIPosByObject::WorldCamera = []() -> engine::Camera* {
  ::MapCamera* camera = MapMgr::MapCamera();
  // The camera is looked up at each call, so the labels follow a new root after an unload; with no
  // map camera the answer is null.
  return camera ? camera->MainCamera() : nullptr;
}, true);

// Wraps the construction of a T as a table entry; the name and the parent object are supplied only
// when InitMapNode builds the layer.
template <class T>
MapMgr::LayerEntry Row() {
  return MapMgr::LayerEntry([](const std::string& name, engine::SceneObject* root) -> std::unique_ptr<MapLayer> {
    return std::make_unique<T>(name, root);
  });
}

// The row order is kept in mLayerMap, so it is also the order in which layers are built, loaded,
// updated and unloaded.
MapMgr::LayerTable DefaultTable() {
  MapMgr::LayerTable t;
  t.emplace_back(MapDef::MAP_LAYER_NODE_GROUND, Row<MapLayerGround>());
  t.emplace_back(MapDef::MAP_LAYER_NODE_FRONT, Row<MapLayerFront>());
  t.emplace_back(MapDef::MAP_LAYER_NODE_CITY, Row<MapLayerCity>());
  t.emplace_back(MapDef::MAP_LAYER_NODE_ENTITY, Row<MapLayerEntity>());
  t.emplace_back(MapDef::MAP_LAYER_NODE_CLOUD, Row<MapLayerCloud>());
  t.emplace_back(MapDef::MAP_LAYER_NODE_FREE, Row<MapLayerFreeObject>());
  t.emplace_back(MapDef::MAP_LAYER_TERRITORY, Row<MapLayerTerritory>());
  return t;
}

// Built on first use, so it can be reached from static initialisers without depending on their
// order.
MapMgr::LayerTable& Table() {
  static MapMgr::LayerTable table = DefaultTable();
  return table;
}

// The event handed out while no map is loaded: it is never raised and is emptied on each use.
template <class... A>
engine::Event<A...>* Detached(const char* what) {
  // The static belongs to the template instance, so events with the same argument types share one
  // sink. A handler added to it is dropped at the next request and has to be added again once a
  // map is loaded.
  static engine::Event<A...> sink;
  sink.RemoveAll();
  std::string msg = "map is not created! ";
  msg += what;
  msg += " is not valid yet!";
  engine::Log::Error(msg);
  return &sink;
}

engine::Transform* TransformOf(const engine::RaycastHit& hit) {
  return hit.collider ? hit.collider->GetTransform() : nullptr;
}

// Searches upwards from the hit object, so a listener on a parent also serves the colliders of its
// children.
EventTriggerListener* ListenerOf(engine::Transform* t) {
  engine::SceneObject* o = t ? t->GetSceneObject() : nullptr;
  return o ? o->GetComponentInParent<EventTriggerListener>() : nullptr;
}

int LayerMaskOf(const std::array<std::string, 7>& names) {
  int mask = 0;
  for (const std::string& n : names) {
    const int layer = engine::Layers::NameToLayer(n);
    // An unknown name gives a negative layer and is skipped, since it cannot be shifted into a
    // bit. Layers 0 and 8 would give 1 | 256 = 257.
    if (layer >= 0) mask |= 1 << layer;
  }
  return mask;
}

// Where the line o + t·d meets the plane at height y; zero when it runs along the plane.
engine::Vector3 OnPlane(const engine::Vector3& o, const engine::Vector3& d, float y) {
  if (std::fabs(d.y) < 1e-6f) return engine::Vector3(0, 0, 0);
  // From (0, 60, 0) along (0, -2, 2) to height 0, t is -60 / -2 = 30 and the point is (0, 0, 60).
  // A line pointing away from the plane gives a negative t, so the point then lies behind the
  // origin.
  const float t = (y - o.y) / d.y;
  return engine::Vector3(o.x + t * d.x, y, o.z + t * d.z);
}

}  // namespace

// ---- lifecycle ----

const MapMgr::LayerTable& MapMgr::layerTable() { return Table(); }
// Takes effect when InitMapNode next runs; layers that are already built stay as they are.
void MapMgr::SetLayerTable(LayerTable table) { Table() = std::move(table); }

void MapMgr::Init() {
  Init(nullptr);
}

void MapMgr::Init(engine::SceneObject* root) {
  // Filled before the early return, so the tap mask has its names even when a root already exists.
  mLayerMaskName = {"guide", "Default", "player", "monster", "building", "domain", "subgrade"};
  // A repeated Init keeps the first root and ignores the one passed in.
  if (mMapRoot) return;
  if (root) {
    AdoptRoot(root);
  } else {
    CreateMapRootObject();
  }
}

void MapMgr::CreateMapRootObject() {
  if (mMapRoot) return;
  AdoptRoot(ResourceMgr::LoadSceneObject(MapDef::MAP_ROOT_RES));
}

// Takes over a root and finds the map camera in it. With a null root or no camera the references
// stay null, and CanLoad then refuses to load a map.
void MapMgr::AdoptRoot(engine::SceneObject* root) {
  mMapRoot = root;
  D::Assert(root != nullptr, "地图root节点加载失败, res = {0}", MapDef::MAP_ROOT_RES);
  if (root) {
    root->SetName(MapDef::MAP_ROOT_NAME);
    // Keeps the root through scene changes, so it lives until UnloadMap destroys it.
    engine::SceneManager::DontDestroyOnLoad(root);
    root->GetTransform()->SetLocalPosition(engine::Vector3(0, 0, 0));
  }
  engine::SceneObject* cameraOb = root ? KXW::Common::FindObjInChild(root, MapDef::MAP_CAMERA_NAME) : nullptr;
  // The original is kept beside the current one so that SetMapCameraOb(nullptr) can go back to it.
  mOriginalMapCameraOb = cameraOb;
  mCurrentMapCameraOb = cameraOb;
  D::Assert(cameraOb != nullptr, "地图root节中，获取 CameraObject 失败, res = {0}, CameraOb = ", MapDef::MAP_ROOT_RES,
            MapDef::MAP_CAMERA_NAME);
  ::MapCamera* camera = cameraOb ? cameraOb->GetComponent<::MapCamera>() : nullptr;
  mMapCamera = camera;
  D::Assert(camera != nullptr, "地图root节中，获取 Camera 组件 失败, res = {0}, CameraOb = ", MapDef::MAP_ROOT_RES,
            MapDef::MAP_CAMERA_NAME);
}

// Builds the layer objects under the root's MapLayer child. It only constructs them; LoadMap gives
// them their data afterwards.
void MapMgr::InitMapNode() {
  engine::SceneObject* root = mMapRoot.Get();
  engine::SceneObject* layerOb = root ? KXW::Common::FindObjInChild(root, MapDef::MAP_LAYER_NAME) : nullptr;
  mMapLayerOb = layerOb;
  D::Assert(layerOb != nullptr, "地图对象 prefab 损坏，未找到 MapLayer");
  mLayerMap.clear();
  for (const auto& [name, entry] : Table()) {
    // A disabled row leaves no layer, so GetMapLayer answers null for its name and calls meant for
    // that layer do nothing.
    if (!entry.enabled || !entry.type) continue;
    std::unique_ptr<MapLayer> layer = entry.type(name, layerOb);
    if (layer) mLayerMap.emplace_back(name, std::move(layer));
  }
  for (const auto& [name, entry] : Table()) {
    // The cast gives null when the table puts another type under this name; NPC and obstacle calls
    // are then ignored.
    if (name == MapDef::MAP_LAYER_NODE_FRONT) mFrontLayer = dynamic_cast<MapLayerFront*>(GetMapLayer(name));
  }
  mIsInitMapNode = true;
}

// A load needs the camera component, the camera object and no map already loaded. The message
// tells the last case from the first two.
bool MapMgr::CanLoad(const std::string& what) {
  if (MapCamera() && MapCameraOb() && !mMap) return true;
  std::string msg = "MapMgr.LoadMap(";
  msg += what;
  msg += mMap ? "): a map is already loaded; unload it first" : "): call MapMgr.Init first";
  D::Error(msg);
  return false;
}

bool MapMgr::LoadMap(const std::string& baseMapDataName, float initX, float initY) {
  if (!CanLoad(baseMapDataName)) return false;
  std::unique_ptr<config::VarnholtData> editorData = RawMapMgr::LoadMapData(baseMapDataName);
  // Reported but not returned: the data goes on to the overload, which answers false for it.
  if (editorData->map.width <= 0 || editorData->map.height <= 0) {
    std::string msg = "MapMgr.LoadMap: no map could be read from ";
    msg += baseMapDataName;
    D::Error(msg);
  }
  return LoadMap(std::move(editorData), initX, initY);
}

bool MapMgr::LoadMap(std::unique_ptr<config::VarnholtData> editorData, float initX, float initY) {
  // Checked again here because callers can come straight in with their own data.
  if (!editorData || !CanLoad(editorData->setting.dataFolder)) return false;
  ::MapCamera* camera = MapCamera();
  engine::SceneObject* cameraOb = MapCameraOb();
  // A file that gives no map still builds the empty map, so scripts that ignore the answer see no change.
  const bool readable = editorData->map.width > 0 && editorData->map.height > 0;
  mMap = std::make_unique<::Map>(false);

  const float h0 = cameraOb->GetTransform()->Position().y;
  // Placed before the map loads, so the camera handed to Load already looks at the start point
  // from its present height.
  camera->SetPosition(CalculateCameraPositionFromLookAtPosition(initX, initY, h0));
  mMap->Load(*editorData, camera, engine::Vector3(initX, 0, initY), engine::Rect(0, 0, 0, 0));
  // The layers are built once for a root; UnloadMap clears the flag together with the root.
  if (!mIsInitMapNode) InitMapNode();
  for (auto& [name, layer] : mLayerMap) {
    // A layer that fails is only logged: the others still load, and the answer of LoadMap does not
    // change.
    if (!layer->Load(editorData->GetMapLayerData(name))) {
      std::string msg = "地图Layer加载失败, type = ";
      msg += layer->className();
      D::Error(msg);
    }
  }
  if (engine::SceneObject* layerOb = mMapLayerOb.Get()) layerOb->SetActive(true);
  // Read again and not taken from h0, because the map's Load was given the camera; the zoom has to
  // fit the height it has now.
  const float h = camera->GetTransform()->Position().y;
  const float zoom = mMap->CalculateCameraZoom(h);
  SetLookAtPosition(initX, initY, h);
  SetZoom(zoom);
  // Only now, since the map and the layers above were still reading from the data.
  editorData->OnDestroy();
  // Touch registration and the building LOD controller are undone by UnRegisterTouch and Uninit in
  // UnloadMap, so keep the pairs together.
  TouchManager::RegisterTouch();
  BuildingLODManagerController::Init();
  return readable;
}

// Layers unload first, while the map still exists, then the map, and the root goes last. It also
// works with a root and no map, as ResetForTests needs.
void MapMgr::UnloadMap() {
  for (auto& [name, layer] : mLayerMap) layer->Unload();
  mMapLayerOb = nullptr;
  if (mMap) {
    mMap->Unload();
    mMap.reset();
  }
  TouchManager::UnRegisterTouch();
  mIsInitMapNode = false;
  mLayerMap.clear();
  // This raw pointer refers to a layer owned by mLayerMap, so it must be cleared along with it.
  mFrontLayer = nullptr;
  // At once: the next Init may make a new root of the same name in this frame.
  if (engine::SceneObject* root = mMapRoot.Get()) engine::SceneObject::DestroyImmediate(root);
  mMapRoot = nullptr;
  BuildingLODManagerController::Uninit();
}

// Input comes first, so a gesture can move the camera before the map and the layers work out this
// frame's view. The map's own LateUpdate comes after the layers have updated.
void MapMgr::LateUpdate() {
  if (!MapCamera() || !mMap) return;
  RawMapMgr::Update();
  MapCameraMgr::Update();
  mMap->Update();
  for (auto& [name, layer] : mLayerMap) layer->Update();
  mMap->LateUpdate();
}

void MapMgr::SetActive(bool active) {
  if (engine::SceneObject* root = mMapRoot.Get()) root->SetActive(active);
}

void MapMgr::SetCameraEnable(bool enable) {
  if (::MapCamera* c = MapCamera()) c->SetEnabled(enable);
}

::MapCamera* MapMgr::MapCamera() { return mMapCamera.Get(); }

void MapMgr::SetMapCameraOb(engine::SceneObject* ob) {
  // Only the object reference changes; mMapCamera stays the component found in AdoptRoot. Null
  // restores the original object.
  mCurrentMapCameraOb = ob ? engine::Ref<engine::SceneObject>(ob) : mOriginalMapCameraOb;
}

// Tells the map and the layers the new ground point, then sets the camera back along its viewing
// direction so that it looks at that point from the given height.
void MapMgr::SetLookAtPosition(float x, float z, float cameraHeight) {
  if (!mMap) return;
  const engine::Vector3 p(x, 0, z);
  mMap->SetLookAtPosition(p);
  for (auto& [name, layer] : mLayerMap) layer->SetLookAtPosition(p);
  if (::MapCamera* c = MapCamera()) c->SetPosition(CalculateCameraPositionFromLookAtPosition(x, z, cameraHeight));
}

void MapMgr::SetZoom(float zoom) {
  // Tiny changes are dropped: from zoom 1, a request for 1.00005 does nothing and one for 1.001
  // goes through.
  if (!mMap || std::fabs(zoom - mMap->GetZoom()) <= 0.0001f) return;
  // The layers go before the map, so while they handle the new zoom the map's GetZoom still gives
  // the old one.
  for (auto& [name, layer] : mLayerMap) layer->SetZoom(zoom);
  mMap->SetZoom(zoom);
}

engine::Vector3 MapMgr::CalculateCameraPositionFromLookAtPosition(float x, float z, double cameraHeight) {
  engine::SceneObject* ob = MapCameraOb();
  if (!ob) return engine::Vector3(x, 0, z);
  const engine::Transform* t = ob->GetTransform();
  const engine::Vector3 f = t->Forward();
  const double pitch = static_cast<double>(t->EulerAngles().x) * 3.14159265358979323846 / 180.0;
  const double s = std::sin(pitch);
  // A level camera never meets the ground and the division below would blow up, so it keeps its
  // place.
  if (std::fabs(s) < 1e-6) {
    D::Assert(false, "MapMgr: the map camera's pitch gives no look-at distance");
    return t->Position();
  }
  // The distance along the view line: at pitch 30 and height 60 it is 60 / 0.5 = 120. Forward's y
  // is -0.5 there, so going back 120 ends at height 60 again.
  const float d = static_cast<float>(cameraHeight / s);
  return engine::Vector3(x, 0, z) - f * d;
}

int32_t MapMgr::CurrentLod() {
  MapLayerLOD* lod = GetMapLayer<MapLayerLOD>(MapDef::MAP_LAYER_NODE_LOD);
  if (!mMap || !lod) {
    engine::Log::Error("map is not created! lod is not valid yet!");
    return 0;
  }
  return lod->GetCurrentLOD();
}

// The pointer leads into the loaded map and is dead after UnloadMap, so do not keep it across an
// unload.
engine::Event<float>* MapMgr::ZoomChangeEvent() {
  return mMap ? &mMap->ZoomChangeEvent : Detached<float>("ZoomChangeEvent");
}

engine::Event<std::string, int32_t>* MapMgr::MapLayerLODChangeEvent() {
  return mMap ? &mMap->MapLayerLODChangeEvent : Detached<std::string, int32_t>("MapLayerLODChangeEvent");
}

engine::Event<KXW::Map::MapLayerData*, int32_t, engine::SceneObject*>* MapMgr::MapObjectLoadEvent() {
  return mMap ? &mMap->MapObjectLoadEvent
              : Detached<KXW::Map::MapLayerData*, int32_t, engine::SceneObject*>("MapObjectLoadEvent");
}

engine::Event<int32_t, float>* MapMgr::MapLODChangeEvent() {
  MapLayerLOD* lod = GetMapLayer<MapLayerLOD>(MapDef::MAP_LAYER_NODE_LOD);
  // Belongs to the LOD layer and not to the map. With a map but no such layer the caller gets the
  // sink without an error message.
  if (mMap && lod) return &lod->OnLODChanged;
  static engine::Event<int32_t, float> sink;
  sink.RemoveAll();
  if (!mMap) engine::Log::Error("map is not created! MapLODChangeEvent is not valid yet!");
  return &sink;
}

// Returns the first match in table order, or null. The layer is owned by mLayerMap, so the pointer
// is good until UnloadMap.
MapLayer* MapMgr::GetMapLayer(const std::string& name) {
  for (auto& [n, layer] : mLayerMap) {
    if (n == name) return layer.get();
  }
  return nullptr;
}

void MapMgr::ResetForTests() {
  if (mMap || mMapRoot) UnloadMap();
  mMapCamera = nullptr;
  mOriginalMapCameraOb = nullptr;
  mCurrentMapCameraOb = nullptr;
  // Puts the standard rows back, so a table set by one test does not reach the next.
  Table() = DefaultTable();
  MapCameraMgr::ResetForTests();
  GestureManager::ResetForTests();
  TouchManager::ResetForTests();
}

// ---- queries ----

float MapMgr::GetZoom() { return mMap ? mMap->GetZoom() : -1; }

engine::Vector3 MapMgr::GetLookAtPosition() { return mMap ? mMap->viewCenter() : engine::Vector3(0, 0, 0); }

void MapMgr::GetLookAtPositionXYZ(float& x, float& y, float& z) {
  const engine::Vector3 p = GetLookAtPosition();
  x = p.x;
  y = p.y;
  z = p.z;
}

engine::Rect MapMgr::viewport() { return mMap ? mMap->viewport() : engine::Rect(); }
engine::Vector2 MapMgr::GetMapSize() {
  return mMap ? engine::Vector2(mMap->mapWidth(), mMap->mapHeight()) : engine::Vector2(0, 0);
}
engine::Vector2 MapMgr::GetCameraMoveHeightRange() {
  return mMap ? mMap->GetCameraMoveHeightRange() : engine::Vector2(0, 0);
}
float MapMgr::GetMapCameraMinHeight() { return mMap && mMap->data() ? mMap->data()->cameraMinHeight : 0; }
float MapMgr::GetMapCameraMaxHeight() { return mMap && mMap->data() ? mMap->data()->cameraMaxHeight : 0; }

float MapMgr::GetMapCameraHeight() {
  engine::SceneObject* ob = MapCameraOb();
  return ob ? ob->GetTransform()->Position().y : 0;
}

float MapMgr::CalculateCameraZoom(float cameraHeight) { return mMap ? mMap->CalculateCameraZoom(cameraHeight) : 0; }
float MapMgr::CalculateCameraHeightFromZoom(float zoom) {
  return mMap ? mMap->CalculateCameraHeightFromZoom(zoom) : 0;
}

engine::Vector3 MapMgr::CalculateLookAtPositionFromCameraPose(const engine::Vector3& cameraPos) {
  ::MapCamera* c = MapCamera();
  engine::Camera* main = c ? c->MainCamera() : nullptr;
  if (!mMap || !main) return engine::Vector3(0, 0, 0);
  return mMap->GetViewCenterFromCamera(*main, cameraPos);
}

float MapMgr::GetCameraFOVAtHeight(float cameraHeight) { return mMap ? mMap->GetCameraFOVAtHeight(cameraHeight) : 0; }

void MapMgr::SetMinimumCameraHeight(float height) {
  // Written into the loaded map's data, so the value goes away with the map.
  if (mMap && mMap->data()) mMap->data()->cameraMinHeight = height;
}

int32_t MapMgr::GetMapLayerCurrentLOD(const std::string& name) {
  MapLayer* layer = GetMapLayer(name);
  if (!layer) return 0;
  const int32_t r = layer->GetCurrentLOD();
  // A layer that answers -1 gets the map's zoom cut to a whole number instead, such as 2 for 2.33.
  return r == -1 ? static_cast<int32_t>(GetZoom()) : r;
}

void MapMgr::SetLayerVisible(const std::string& name, bool visible) {
  if (MapLayer* layer = GetMapLayer(name)) layer->SetLayerEnable(visible);
}

bool MapMgr::IsLayerVisible(const std::string& name) {
  MapLayer* layer = GetMapLayer(name);
  return layer && layer->LayerEnable();
}

engine::Rect MapMgr::GetRenderArea() {
  ::MapCamera* c = MapCamera();
  D::Assert(c != nullptr, "大地图相机丢失");
  if (!c || !mMap) return engine::Rect();
  return mMap->GetViewportRect(c, c->FieldOfView(), c->GetTransform()->Position());
}

void MapMgr::GetRenderAreaOut(float& x, float& y, float& width, float& height) {
  const engine::Rect r = GetRenderArea();
  // Gives the centre and not the corner: a rect with x 500 and width 200 gives x 600.
  x = r.x + r.width * 0.5f;
  y = r.y + r.height * 0.5f;
  width = r.width;
  height = r.height;
}

engine::Rect MapMgr::GetRenderAreaAtPosition(float fov, const engine::Vector3& cameraPos) {
  ::MapCamera* c = MapCamera();
  return mMap && c ? mMap->GetViewportRect(c, fov, cameraPos) : engine::Rect();
}

engine::Vector2 MapMgr::GetViewportSize(float widthFactor, float heightFactor) {
  D::Assert(mMap != nullptr, "Map is not loaded!");
  return mMap ? mMap->GetViewportSize(widthFactor, heightFactor) : engine::Vector2(0, 0);
}

engine::Vector2 MapMgr::CalculateViewportSizeFromHeight(float cameraHeight) {
  return mMap ? mMap->CalculateViewportSizeFromHeight(cameraHeight) : engine::Vector2(0, 0);
}

std::vector<engine::Vector3> MapMgr::GetCameraCorners() {
  ::MapCamera* c = MapCamera();
  CameraView* view = c ? c->GetSceneObject()->GetComponent<CameraView>() : nullptr;
  // Empty unless the camera object carries a CameraView, which CreateDebugCamera adds.
  if (!view) return {};
  return std::vector<engine::Vector3>(view->corners().begin(), view->corners().end());
}

void MapMgr::CreateDebugCamera() {
  ::MapCamera* c = MapCamera();
  // The check keeps repeated calls from adding a second component.
  if (c && !c->GetSceneObject()->GetComponent<CameraView>()) c->GetSceneObject()->AddComponent<CameraView>();
}

engine::Vector3 MapMgr::ConvertScreenPositionToWorldPosition(const engine::Vector2& screenPos) {
  D::Assert(mMap != nullptr, "Map is not created");
  return mMap ? mMap->FromScreenToWorldPosition(screenPos) : engine::Vector3(0, 0, 0);
}

engine::Vector3 MapMgr::ConvertScreenPositionToWorldPositionXZ(float x, float y) {
  return ConvertScreenPositionToWorldPosition(engine::Vector2(x, y));
}

engine::Vector3 MapMgr::ConvertScreenPositionToWorldPositionXZWithPanelHight(float x, float y, float panelHeight) {
  D::Assert(mMap != nullptr, "Map is not created");
  return mMap ? mMap->FromScreenToWorldPositionWithPanelHeight(engine::Vector2(x, y), panelHeight)
              : engine::Vector3(0, 0, 0);
}

engine::Vector3 MapMgr::GetMapHitPosition(float sx, float sy) {
  ::MapCamera* c = MapCamera();
  if (!c) return engine::Vector3(0, 0, 0);
  // The screen point on the near plane and the camera's position fix the line that is followed
  // down to height 0.
  const engine::Vector3 s = c->ScreenToWorldPoint(engine::Vector3(sx, sy, c->NearClipPlane()));
  const engine::Vector3 o = c->GetTransform()->Position();
  return OnPlane(o, s - o, 0);
}

engine::Vector3 MapMgr::ScreenPointToWorldXZPlane(::MapCamera* camera, const engine::Vector3& screenPos, float y) {
  if (!camera) return engine::Vector3(0, 0, 0);
  const engine::Ray ray = camera->ScreenPointToRay(screenPos);
  return OnPlane(ray.origin, ray.direction, y);
}

engine::Vector2 MapMgr::ConvertPixelOffsetToWorldOffset(const engine::Vector2& offset, ::MapCamera* camera) {
  if (!camera || camera->PixelHeight() <= 0) return engine::Vector2(0, 0);
  // World units per pixel: the orthographic size is half the view's height. Size 5 on 1000 pixels
  // gives 0.01, so an offset of (100, -50) becomes (-1, 0.5); the sign is turned so that the view
  // moves against the drag.
  const float k = 2 * camera->OrthographicSize() / static_cast<float>(camera->PixelHeight());
  return engine::Vector2(-offset.x * k, -offset.y * k);
}

void MapMgr::RectTransformSetWorldPositionWithScale(engine::RectTransform* rt, ::MapCamera* camera,
                                                   const engine::Vector2& k, const engine::Vector3& world, float s) {
  if (!rt || !camera) return;
  const engine::Vector3 q = camera->WorldToScreenPoint(world);
  // The factor k turns screen pixels into the rect's units: with k (1.5, 1.5), the screen point
  // (640, 360) becomes (960, 540).
  rt->anchoredPosition = engine::Vector2(k.x * q.x, k.y * q.y);
  rt->SetLocalScale(engine::Vector3(s, s, s));
}

// Turns a float into whole thousandths, cutting towards zero: 1.5 gives 1500 and -0.0015 gives -1.
// NaN gives 0, and values out of range stop at the int32 limits, because casting them would be
// undefined.
int32_t MapMgr::F2I(float v) {
  if (std::isnan(v)) return 0;
  const double scaled = static_cast<double>(v) * 1000.0;
  if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

float MapMgr::I2F(int32_t v) {
  // A patch registered under this name replaces the result; without one, 1500 gives 1.5.
  if (auto r = engine::patch::PatchRegistry::Call<float>("KXW.Map.MapMgr.I2F", v)) return *r;
  return static_cast<float>(v) / 1000.0f;
}

int32_t MapMgr::I2I(int32_t v) {
  if (auto r = engine::patch::PatchRegistry::Call<int32_t>("KXW.Map.MapMgr.I2I", v)) return *r;
  // Integer division cuts towards zero, so 1999 gives 1 and -1999 gives -1.
  return v / 1000;
}

// ---- taps ----

bool MapMgr::RaycastOnMap(const engine::Vector3& worldPos, engine::Transform*& hitTransform) {
  // Cleared first, so the caller sees null whenever the answer is false.
  hitTransform = nullptr;
  engine::SceneObject* ob = MapCameraOb();
  if (!ob) return false;
  const engine::Vector3 origin = ob->GetTransform()->Position();
  engine::RaycastHit hit;
  // No layer mask is passed here, unlike in MapOnTap.
  if (!engine::Physics::Raycast(origin, (worldPos - origin).Normalized(), hit)) return false;
  engine::Transform* t = TransformOf(hit);
  EventTriggerListener* listener = ListenerOf(t);
  // A hit without a listener counts as a miss, and its transform is not reported.
  if (!listener) return false;
  hitTransform = t;
  engine::PointerEventData data(engine::EventSystem::current());
  listener->OnPointerClick(data);
  return true;
}

// Clicks the nearest object on the named layers and, while listeners let the click pass, the ones
// behind it. If A and B pass and C does not, all three are clicked and C is returned.
engine::Transform* MapMgr::MapOnTap(const engine::Vector3& worldPos) {
  ::MapCamera* c = MapCamera();
  if (!c) return nullptr;
  const engine::Vector3 origin = c->GetTransform()->Position();
  const engine::Vector3 dir = (worldPos - origin).Normalized();
  const int mask = LayerMaskOf(mLayerMaskName);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, dir, hit, engine::Physics::kInfinity, mask)) return nullptr;
  engine::Transform* first = TransformOf(hit);
  EventTriggerListener* listener = ListenerOf(first);
  // An object without a listener is still returned, so the caller learns what was tapped.
  if (!listener) return first;
  engine::PointerEventData data(engine::EventSystem::current());
  // Set before the click, so the handler can already read the tapped position.
  EventTriggerListener::lastClickPosition = worldPos;
  listener->OnPointerClick(data);
  if (listener->needPass) {
    // The first hit's handler has run: the walk goes on from the object behind it.
    const std::vector<engine::RaycastHit> hits =
        engine::Physics::RaycastAll(origin, dir, engine::Physics::kInfinity, mask);
    for (const engine::RaycastHit& h : hits) {
      engine::Transform* t = TransformOf(h);
      // The second cast finds the first object again; skipping it avoids clicking it twice.
      if (t == first) continue;
      EventTriggerListener* l = ListenerOf(t);
      // An object without a listener ends the walk and is the answer.
      if (!l) return t;
      l->OnPointerClick(data);
      if (!l->needPass) return t;
    }
  }
  // Reached when the first listener keeps the click, or when no object behind it ends the walk.
  return first;
}

// ---- pass-through ----

namespace {
// Looked up on each call, so the territory calls below do nothing when no such layer is built.
MapLayerTerritory* Territory() { return MapMgr::GetMapLayer<MapLayerTerritory>(MapDef::MAP_LAYER_TERRITORY); }
}  // namespace

void MapMgr::SubmitTerritoryGroup(int64_t groupId, engine::Color colour) {
  if (MapLayerTerritory* t = Territory()) t->SubmitGroup(groupId, colour);
}
void MapMgr::SubmitTerritoryRect(int64_t allianceId, int32_t index, int32_t x, int32_t y, int32_t width,
                                 int32_t height, int64_t createTime, int64_t effectTime) {
  if (MapLayerTerritory* t = Territory()) t->SubmitRect(allianceId, index, x, y, width, height, createTime, effectTime);
}
void MapMgr::RemoveTerritoryRect(int64_t allianceId, int32_t index) {
  if (MapLayerTerritory* t = Territory()) t->RemoveRect(allianceId, index);
}
void MapMgr::SettingUpTerritory(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t state) {
  if (MapLayerTerritory* t = Territory()) t->SettingUp(id, index, x, y, width, height, state);
}
void MapMgr::CompletedSetupTerritory() {
  if (MapLayerTerritory* t = Territory()) t->CompletedSetup();
}

void MapMgr::OnShowNPC(int64_t npcId, const engine::Vector3& center, float radius) {
  // Without a front layer the call is dropped and not queued, so NPCs shown before a load have to
  // be shown again after it.
  if (mFrontLayer) mFrontLayer->OnShowNPC(npcId, center, radius);
}
void MapMgr::OnHideNPC(int64_t npcId) {
  if (mFrontLayer) mFrontLayer->OnHideNPC(npcId);
}
bool MapMgr::IsIntersectWithObstacle(float x, float z, float radius) {
  // The map does the test, but the front layer must exist too; without it the answer is false.
  return mFrontLayer && mMap && mMap->IsIntersectedWithObstacles(x, z, radius);
}
bool MapMgr::IsIntersectWithMoveObstacle(float x, float z, float radius) {
  return mFrontLayer && mMap && mMap->IsIntersectedWithMoveObstacles(x, z, radius);
}
void MapMgr::ShowObstacles(bool show) {
  if (!mFrontLayer || !mMap) return;
  mFrontLayer->ShowObstacle(show);
  // The global obstacles belong to the map's data and not to the layer, so they are switched
  // separately.
  if (auto* g = mMap->data() ? mMap->data()->globalObstacleManager() : nullptr) g->SetGlobalObstaclesVisible(show);
}
void MapMgr::ShowMoveObstacles(bool show) {
  // Touches the front layer only: turning it off after ShowObstacles(true) leaves the global
  // obstacles visible.
  if (mFrontLayer) mFrontLayer->ShowObstacle(show);
}
bool MapMgr::disableLODFlicker() { return mFrontLayer && mFrontLayer->disableLODFlicker(); }
void MapMgr::SetDisableLODFlicker(bool disable) {
  if (mFrontLayer) mFrontLayer->SetDisableLODFlicker(disable);
}
void MapMgr::ReplaceModelAsset(const std::string& oldAssetPath, const std::string& newAssetPath) {
  if (mMap) mMap->ReplaceModelTemplateAsset(oldAssetPath, newAssetPath);
}

// ---- RawMapMgr ----

void RawMapMgr::Init(std::shared_ptr<ITouchManagerImpl> impl) { TouchManager::Init(std::move(impl)); }

std::unique_ptr<config::VarnholtData> RawMapMgr::LoadMapData(const std::string& path) {
  // Loading by path initialises the touch manager first, with no implementation supplied.
  Init(nullptr);
  return MapBinaryImporterManager::Load(path);
}

void RawMapMgr::Update() {
  // Emptied first, so touches from the last frame are not counted again.
  mValidTouches.clear();
  TouchManager::debugGetTouches4Map(mValidTouches);
  // Gestures are worked out from the touches collected before TouchManager::Update moves its own
  // state on.
  GestureManager::Update(mValidTouches);
  TouchManager::Update();
}

::Map* RawMapMgr::map() { return ::Map::currentMap; }

}  // namespace KXW::Map
