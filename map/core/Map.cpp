/*
 * Carries a map from load to unload: config records become map data, model templates and layers,
 * the camera's position and pitch give the visible ground rectangle, and object, zoom and viewport
 * requests go on to the parts that handle them. The view must be adopted before the data is built,
 * because sizing goes through the view's camera. Update refreshes the viewport and then runs
 * loading tasks, objects and cross-fades; LateUpdate closes the frame. Unload takes down layers,
 * data and view before the object registry.
 */
#include "map/core/Map.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "boot/bundles/Assets.h"
#include "engine/assets/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Camera.h"
#include "engine/runtime/DynamicType.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "map/camera/facade/MapCameraSetting.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/MapLayerData.h"
#include "map/core/MapLayerType.h"
#include "map/core/MapObjectView.h"
#include "map/core/ModelBase.h"
#include "map/core/Utils.h"

namespace {

using KXW::Map::ModelTemplate;
namespace config = KXW::Map::config;

// A far edge at or past the horizon would be infinite; capped just below it.
constexpr float kMaxFarAngle = 89.9f;
// Below this a direction counts as parallel to the ground, and the divisions by its vertical part
// are skipped.
constexpr float kTiny = 1e-6f;

// The unload's scene objects are destroyed at a frame's end, and what they hold
// (the obstacles' material, the pooled models' assets) is unused only then. A
// mark queued behind those destroys goes in the same pass; the release runs at
// the start of the first frame that finds it gone.
void ReleaseUnusedAssetsAfterTheDestroys() {
  auto mark = std::make_shared<engine::Object>("map unload");
  engine::Object::Destroy(mark.get());
  // The hook needs its own handle to remove itself, but AddHook returns it only after the lambda
  // is built; the shared int carries it in afterwards.
  auto hook = std::make_shared<int>(0);
  *hook = engine::Player::AddHook(engine::Player::Hook::Input, [hook, mark] {
    // Capturing the mark keeps its memory alive, so it can still be asked after the engine has
    // destroyed it.
    if (!mark->IsDestroyed()) return;
    engine::Player::RemoveHook(*hook);
    engine::Resources::UnloadUnusedAssets()->CompleteNow();
  });
}

// A static inside the function is built on first use, so a maker can be registered during static
// initialisation, whatever the order.
std::unordered_map<int32_t, Map::LayerMaker>& LayerMakers() {
  static std::unordered_map<int32_t, Map::LayerMaker> makers;
  return makers;
}

// The pitch in degrees: 0 looks along the ground, 90 straight down. A camera without a transform
// counts as level.
float Pitch(const MapCamera& camera) {
  const engine::Transform* t = camera.GetTransform();
  return t ? t->EulerAngles().x : 0;
}

}  // namespace

Map::Map(bool isEditorMap, MapEventListener* listener)
    : mMapEventListener(listener), mFrameActionManager(isEditorMap), mIsEditorMap(isEditorMap) {
  // The newest map becomes the current one, even while an older one is still loaded.
  currentMap = this;
  enableLOD = true;
}

// Also covers a map that is destroyed without an unload. The cross-fading models are cleared even
// if another map is current by then.
Map::~Map() {
  if (currentMap == this) currentMap = nullptr;
  CrossfadeModel::Clear();
}

// ---- lifecycle ----

void Map::Load(const config::VarnholtData& editorData, MapCamera* camera, const engine::Vector3& viewCenter,
               const engine::Rect& viewport) {
  mViewport = viewport;
  // Comes before LoadMapData, whose CalculateViewSize reaches the camera through mView.
  // PostInitialize follows the data.
  AdoptView(std::make_unique<MapView>(viewCenter, camera));
  LoadMapData(editorData, mView->camera(), viewCenter);
  mView->PostInitialize();
}

void Map::LoadMapData(const config::VarnholtData& editorData, MapCamera* /*camera*/,
                      const engine::Vector3& viewCenter) {
  mDataFolder = editorData.setting.dataFolder;
  const engine::Vector2 viewSize = CalculateViewSize(viewCenter);

  std::vector<MapLODManager::LOD> lods;
  // Only the camera height is carried over from each configured LOD; the other values start at
  // zero or empty.
  for (const config::MapLOD& lod : editorData.map.lodConfig.lods) lods.push_back({lod.cameraHeight, 0, 0, {}});

  const config::MapData& m = editorData.map;
  const config::MapLocalObstacleManager& lc = editorData.localObstacleManager;
  std::map<int32_t, KXW::Map::ObstacleMesh> meshes;
  // Keyed by id: a second obstacle with the same id replaces the first.
  for (const config::MapAssetObstacle& o : lc.obstacles) meshes[o.id] = {o.vertices, o.triangleIndices};
  auto local = std::make_unique<KXW::Map::MapLocalObstacleManager>(
      m.width, m.height, lc.regionWidth, lc.regionHeight, lc.tiles, std::move(meshes), lc.obstacleMaterialPath,
      m.isCircle);
  const config::MapGlobalObstacleManager& gc = editorData.globalObstacleManager;
  auto global = std::make_unique<KXW::Map::MapGlobalObstacleManager>(
      m.width, m.height, m.isCircle, gc.obstacleMaterialPath, gc.obstacleVertices, gc.obstacleIndices);

  // Starts with an empty template list. The templates can be added only once mData exists, since
  // both AddModelTemplate and nextCustomObjectID depend on it.
  mData = std::make_unique<KXW::Map::MapData>(
      viewCenter, viewSize.x, viewSize.y, m.width, m.height, m.borderHeight, std::vector<std::shared_ptr<ModelTemplate>>{},
      editorData.setting.cameraMoveRange, MapLODManager(std::move(lods)), std::move(local), std::move(global),
      m.isCircle);
  LoadModelTemplates(editorData);
  LoadTerrainAssetManager(editorData);
  // Last, because it walks the templates loaded above and puts instances into the view's pool.
  if (PreloadAssets) PreloadUsedAssets();
}

// An empty or unknown tag makes the object a static one.
TileObjectType Map::GetTileObjectType(const std::string& tag) {
  if (tag == "decoration") return TileObjectType::NoneScaleDecorationObject;
  if (tag == "decoration_scale") return TileObjectType::ScaleDecorationObject;
  if (tag == "change_lod_now") return TileObjectType::ExpectChangeLODInCurrentFrame;
  return TileObjectType::StaticObject;
}

// Returns one list of child templates per children record and fills transforms with matching
// lists, so children[i][k] and transforms[i][k] describe the same child. Templates that aren't
// tile templates get neither.
ModelTemplate::Children Map::LoadChildren(const config::ModelTemplate& t, ModelTemplate::ChildTransforms& transforms,
                                          std::map<std::string, std::shared_ptr<ModelTemplate>>& made) {
  ModelTemplate::Children children;
  if (!t.isTileModelTemplate || !t.childrenAssets) return children;
  for (const config::ModelTemplateChildrenAssetInfo& info : *t.childrenAssets) {
    std::vector<std::shared_ptr<ModelTemplate>> list;
    std::vector<ChildAssetTransform> transformList;
    // The reader keeps the six arrays parallel; a hand-built record may not, so the shortest bounds the walk.
    const size_t n = std::min({info.childrenAssetPaths.size(), info.childrenAssetTags.size(),
                               info.childrenAssetBounds.size(), info.childrenAssetPosition.size(),
                               info.childrenAssetScaling.size(), info.childrenAssetRotation.size()});
    for (size_t k = 0; k < n; ++k) {
      const std::string& path = info.childrenAssetPaths[k];
      // The reference into made is filled in place, so two children with the same path share one
      // template. It takes the id and bounds from the first occurrence.
      std::shared_ptr<ModelTemplate>& child = made[path];
      if (!child) {
        child = std::make_shared<ModelTemplate>(nextCustomObjectID(), path, info.childrenAssetBounds[k], false,
                                                ModelTemplate::Children{}, ModelTemplate::ChildTransforms{}, false,
                                                nullptr, false);
      }
      ChildAssetTransform tr;
      tr.position = info.childrenAssetPosition[k];
      tr.scaling = info.childrenAssetScaling[k];
      tr.rotation = info.childrenAssetRotation[k];
      // Each placement keeps its own bounds, even where the shared template has those of another
      // one.
      tr.localBoundsInAsset = info.childrenAssetBounds[k];
      tr.objectType = GetTileObjectType(info.childrenAssetTags[k]);
      transformList.push_back(std::move(tr));
      list.push_back(child);
    }
    // Pushed even when empty, so the outer index keeps matching the record's position.
    children.push_back(std::move(list));
    transforms.push_back(std::move(transformList));
  }
  return children;
}

void Map::LoadModelTemplates(const config::VarnholtData& editorData) {
  // Lives across the whole loop, so child templates are shared between parents and not just within
  // one.
  std::map<std::string, std::shared_ptr<ModelTemplate>> made;
  for (const auto& t : editorData.modelTemplates.modelTemplates) {
    if (!t) continue;
    ModelTemplate::ChildTransforms transforms;
    ModelTemplate::Children children = LoadChildren(*t, transforms, made);
    // Stays null for a template without LOD information.
    std::shared_ptr<KXW::Map::ModelTemplateLODInfo> lodInfo;
    if (t->lodInfo) {
      lodInfo = std::make_shared<KXW::Map::ModelTemplateLODInfo>(
          KXW::Map::ModelTemplateLODInfo{t->lodInfo->existedLODs, t->lodInfo->lodAssetPaths});
    }
    // A template whose path is registered already is dropped without a word.
    AddModelTemplate(t->assetPath, KXW::Map::Utils::BoundsToRect(t->bounds), t->isTileModelTemplate,
                     std::move(children), std::move(transforms), lodInfo, t->id(), false, false);
  }
}

void Map::LoadTerrainAssetManager(const config::VarnholtData& editorData) {
  if (!mData) return;
  const auto& groups = editorData.terrainAssetManager.groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i < groups[g].assetPaths.size(); ++i) {
      // The group's position and the asset's position within it form the key; the paths are stored
      // as they come.
      mData->terrainAssetManager().SetAsset(static_cast<int>(g), static_cast<int>(i), groups[g].assetPaths[i]);
    }
  }
}

void Map::Update() {
  // First, so the steps after it work with this frame's visible rectangle.
  UpdateViewport();
  mLoadingTaskManager.Update();
  if (mObjectManager) mObjectManager->Update();
  // Runs even without a camera, in which case the height is 0.
  CrossfadeModel::UpdateAll(GetCameraHeight());
}

void Map::LateUpdate() {
  mFrameActionManager.Update();
  // SetLookAtPosition raises the flag; it stays up through the frame actions and is lowered after
  // them.
  mViewportMoved = false;
}

// Runs whatever was registered under this name, before any part of the map is taken down.
void Map::OnUnload() { engine::patch::PatchRegistry::Run("Map.OnUnload"); }

void Map::Unload() {
  OnUnload();
  if (mMapLayers) {
    // A layer's OnDestroy may reach the list; it is walked over a copy.
    auto layers = *mMapLayers;
    for (const auto& layer : layers) layer->OnDestroy();
  }
  // Dropped only after the walk, so a layer can still look itself up in the list during its
  // OnDestroy.
  mMapLayers.reset();
  if (mData) mData->OnDestroy();
  if (mView) mView->OnDestroy();
  if (mObjectManager) {
    mObjectManager->OnDestroy();
    // Counted after the manager's own OnDestroy and before the reset, so the number survives the
    // manager and shows what wasn't removed.
    mObjectsLeftAtUnload = mObjectManager->objectCount();
  }
  mObjectManager.reset();
  // After the view, whose pool received the instances made from these assets.
  ReleasePreloadedAssets();
  // Only while it is this map: a map constructed after this one stays current.
  if (currentMap == this) currentMap = nullptr;
  CrossfadeModel::Clear();
  // What the map loaded and nothing holds any more goes then, not at some later unload.
  ReleaseUnusedAssetsAfterTheDestroys();
}

// ---- layers ----

bool Map::AddMapLayer(MapLayerBase* layer) {
  // A null layer, a map without a layer list and a layer already listed are all refused quietly;
  // only an unshared layer is logged.
  if (!layer || !mMapLayers || GetMapLayerIndex(layer) >= 0) return false;
  // The list needs a share in the existing ownership. A layer that no shared_ptr owns gives an
  // empty pointer here, and wrapping it in a new one would let it be deleted twice.
  std::shared_ptr<MapLayerBase> shared = layer->weak_from_this().lock();
  if (!shared) {
    engine::Log::Error("map layer " + layer->name() + " is not shared; it cannot be added");
    return false;
  }
  mMapLayers->push_back(std::move(shared));
  // Told after the push, so the listener finds the layer in the list.
  if (mMapEventListener) mMapEventListener->OnAddMapLayer(layer);
  return true;
}

bool Map::RemoveMapLayer(int index) {
  if (!mMapLayers || index < 0 || index >= GetMapLayerCount()) return false;
  // This copy keeps the layer alive if its OnDestroy takes it off the list. The index may be stale
  // after that call, so the position is looked up again below.
  std::shared_ptr<MapLayerBase> layer = (*mMapLayers)[static_cast<size_t>(index)];
  layer->OnDestroy();
  // OnDestroy may have taken the layer off already.
  if (int at = GetMapLayerIndex(layer.get()); at >= 0) mMapLayers->erase(mMapLayers->begin() + at);
  return true;
}

// Removes the first layer with the id. It returns at once, because the removal changes the list
// being walked.
void Map::RemoveMapLayerByID(int32_t layerID) {
  if (!mMapLayers) return;
  for (size_t i = 0; i < mMapLayers->size(); ++i) {
    if ((*mMapLayers)[i]->id() == layerID) {
      RemoveMapLayer(static_cast<int>(i));
      return;
    }
  }
}

MapLayerBase* Map::GetMapLayerByID(int32_t layerID) const {
  if (!mMapLayers) return nullptr;
  for (const auto& l : *mMapLayers) {
    if (l->id() == layerID) return l.get();
  }
  return nullptr;
}

MapLayerBase* Map::GetMapLayer(int index) const {
  if (index < 0 || index >= GetMapLayerCount()) return nullptr;
  return (*mMapLayers)[static_cast<size_t>(index)].get();
}

MapLayerBase* Map::GetMapLayer(const std::string& name) const {
  if (!mMapLayers) return nullptr;
  for (const auto& l : *mMapLayers) {
    if (l->name() == name) return l.get();
  }
  return nullptr;
}

// Matches the exact dynamic type: a layer of a derived class isn't found under its base type.
MapLayerBase* Map::GetMapLayerOfType(std::type_index type) const {
  if (!mMapLayers) return nullptr;
  for (const auto& l : *mMapLayers) {
    if (std::type_index(engine::DynamicType(*l)) == type) return l.get();
  }
  return nullptr;
}

// Returns -1 for a layer that isn't listed, which AddMapLayer relies on to refuse duplicates.
int Map::GetMapLayerIndex(const MapLayerBase* layer) const {
  if (!mMapLayers) return -1;
  for (size_t i = 0; i < mMapLayers->size(); ++i) {
    if ((*mMapLayers)[i].get() == layer) return static_cast<int>(i);
  }
  return -1;
}

// The first layer that contains the object wins; 0 means that none does.
int32_t Map::GetObjectLayerID(int32_t objectID) const {
  if (!mMapLayers) return 0;
  for (const auto& l : *mMapLayers) {
    if (l->Contains(objectID)) return l->id();
  }
  return 0;
}

void Map::RefreshObjectsInViewport() {
  if (!mMapLayers) return;
  // Walked over a copy, so a layer that changes the list during its refresh doesn't invalidate the
  // loop.
  auto layers = *mMapLayers;
  for (const auto& l : layers) l->RefreshObjectsInViewport();
}

// A later maker for the same type replaces the earlier one; an empty function counts as no maker.
void Map::SetLayerMaker(int32_t layerType, LayerMaker maker) { LayerMakers()[layerType] = std::move(maker); }

// Makes a layer through the maker registered for its type, loads it from the record and lists it.
// Returns null, with an error logged, when the type is unknown, its maker is empty or the maker
// returns nothing.
MapLayerBase* Map::AddFactoryLayer(int32_t layerType, const char* kind, std::unique_ptr<config::MapLayerData> record) {
  auto it = LayerMakers().find(layerType);
  std::shared_ptr<MapLayerBase> layer = it != LayerMakers().end() && it->second ? it->second() : nullptr;
  if (!layer) {
    std::string msg = "no layer of kind ";
    msg += kind;
    msg += " can be made in this build";
    engine::Log::Error(msg);
    return nullptr;
  }
  layer->Load(record.get());
  // Load received just a raw pointer, so the map holds on to the record after the call.
  mFactoryRecords.push_back(std::move(record));
  // Load registered it with the current map; for another map this adds it.
  AddMapLayer(layer.get());
  // The layer lives in the list of the map that registered it.
  return layer.get();
}

namespace {

// Rounds up so that a partly covered tile still counts: 1000 / 300 gives 4.
int32_t CeilCount(float total, float tile) { return static_cast<int32_t>(std::ceil(total / tile)); }

}  // namespace

MapLayerBase* Map::CreateGridModelLayer(const std::string& name, float layerWidth, float layerHeight, float tileWidth,
                                        float tileHeight, GridType gridType, int32_t layerID) {
  // An id of 0 asks for a fresh one; any other value is used as given, without a check for
  // duplicates.
  if (layerID == 0) layerID = nextCustomObjectID();
  // Centres the layer on the map: a map 1000 wide and a layer 800 wide give an x offset of 100. A
  // layer larger than the map gets a negative offset.
  const engine::Vector3 offset((mapWidth() - layerWidth) * 0.5f, 0, (mapHeight() - layerHeight) * 0.5f);
  // The count along the height is passed before the count along the width, while the tile sizes go
  // width first. The object list is empty: the layer starts without content.
  auto record = std::make_unique<config::GridModelLayerData>(layerID, name, offset, config::MapLayerLODConfig{},
                                                             CeilCount(layerHeight, tileHeight),
                                                             CeilCount(layerWidth, tileWidth), tileWidth, tileHeight,
                                                             gridType, std::vector<std::unique_ptr<config::GridMapObjectData>>{});
  return AddFactoryLayer(MapLayerType::kGridModelLayer, "GridModelLayer", std::move(record));
}

// Follows the same steps as the grid model layer, but there is no grid type to choose.
MapLayerBase* Map::CreateBlendTerrainLayer(const std::string& name, float layerWidth, float layerHeight,
                                           float tileWidth, float tileHeight, int32_t layerID) {
  if (layerID == 0) layerID = nextCustomObjectID();
  const engine::Vector3 offset((mapWidth() - layerWidth) * 0.5f, 0, (mapHeight() - layerHeight) * 0.5f);
  auto record = std::make_unique<config::BlendTerrainLayerData>(layerID, name, offset, config::MapLayerLODConfig{},
                                                                CeilCount(layerHeight, tileHeight),
                                                                CeilCount(layerWidth, tileWidth), tileWidth,
                                                                tileHeight, std::vector<std::unique_ptr<config::BlendTerrainTileData>>{});
  return AddFactoryLayer(MapLayerType::kBlendTerrainLayer, "BlendTerrainLayer", std::move(record));
}

MapLayerBase* Map::CreateModelLayer(const std::string& name, float width, float height, int32_t layerID) {
  if (layerID == 0) layerID = nextCustomObjectID();
  const engine::Vector3 offset((mapWidth() - width) * 0.5f, 0, (mapHeight() - height) * 0.5f);
  // Placed by free size and not by tiles, so no counts are needed. The null stands where a railway
  // layer passes its LOD groups.
  auto record = std::make_unique<config::ModelLayerData>(layerID, name, offset, config::MapLayerLODConfig{}, nullptr,
                                                         width, height, std::vector<std::unique_ptr<config::MapObjectData>>{});
  return AddFactoryLayer(MapLayerType::kModelLayer, "ModelLayer", std::move(record));
}

// Centres its area on the map and starts without objects, as a model layer does.
MapLayerBase* Map::CreateCircleBorderLayer(const std::string& name, float width, float height, int32_t layerID) {
  if (layerID == 0) layerID = nextCustomObjectID();
  const engine::Vector3 offset((mapWidth() - width) * 0.5f, 0, (mapHeight() - height) * 0.5f);
  auto record = std::make_unique<config::CircleBorderLayerData>(layerID, name, offset, config::MapLayerLODConfig{},
                                                                width, height, std::vector<std::unique_ptr<config::MapObjectData>>{}, 1);
  return AddFactoryLayer(MapLayerType::kCircleBorderLayer, "CircleBorderLayer", std::move(record));
}

MapLayerBase* Map::CreateRailwayLayer(const std::string& name, float width, float height, int32_t railCount,
                                      float railTotalLength, float railAssetLength, float railWidth,
                                      const engine::Vector3& center, int32_t layerID) {
  if (layerID == 0) layerID = nextCustomObjectID();
  const engine::Vector3 offset((mapWidth() - width) * 0.5f, 0, (mapHeight() - height) * 0.5f);
  // Passes an empty LOD group manager, not null. The rail centre goes in as given, without the
  // offset being added.
  auto record = std::make_unique<config::RailwayLayerData>(
      layerID, name, offset, config::MapLayerLODConfig{}, std::make_unique<config::ModelLODGroupManager>(), width,
      height, std::vector<std::unique_ptr<config::MapObjectData>>{}, railCount, railWidth, railTotalLength, center, railAssetLength);
  return AddFactoryLayer(MapLayerType::kRailwayLayer, "RailwayLayer", std::move(record));
}

// ---- camera and viewport ----

MapCamera* Map::camera() const { return mView ? mView->camera() : nullptr; }

// Returns 0 without a camera, which callers can't tell from a camera on the ground.
float Map::GetCameraHeight() const {
  MapCamera* cam = camera();
  return cam && cam->GetTransform() ? cam->GetTransform()->Position().y : 0;
}

// The camera setting knows the field of view for any height. Without it the camera's present value
// is returned, whatever height was asked for.
float Map::GetCameraFOVAtHeight(float cameraHeight) const {
  if (KXW::Map::MapCameraSetting* setting = MapCameraMgr::cameraSetting()) return setting->GetFOVAtHeight(cameraHeight);
  MapCamera* cam = camera();
  return cam ? cam->FieldOfView() : 0;
}

engine::Vector3 Map::viewCenter() const { return mData ? mData->viewCenter() : engine::Vector3(0, 0, 0); }

void Map::UpdateViewport() {
  // An editor map's rectangle is set by SetEditorLookAtPosition, and this would overwrite it each
  // frame.
  if (mIsEditorMap) return;
  MapCamera* cam = camera();
  if (!cam || !cam->GetTransform()) return;
  const float p = Pitch(*cam);
  const float h = MapCameraMgr::currentCameraHeight();
  const ViewportUpdateSetting& s = mViewportUpdateSetting;
  // A low camera with a shallow pitch sees almost to the horizon, which would make the computed
  // rectangle huge. A fixed size is used then; both conditions must hold.
  if (p < s.cameraRotationThreshold && h < s.cameraHeightThreshold) {
    const engine::Vector3 pos = cam->GetTransform()->Position();
    // Centred on the camera in x, but starting 5 behind it in z. With the camera at x 100 and a
    // width of 60, it spans 70 to 130.
    mViewport = engine::Rect(pos.x - s.viewportWidth * 0.5f, pos.z - 5, s.viewportWidth, s.viewportHeight);
  } else {
    mViewport = GetViewportRect(cam, cam->FieldOfView(), cam->GetTransform()->Position());
  }
}

// Intersects the view's upper and lower edges with the ground at height 0. The camera is taken to
// look along +z, as its yaw isn't considered. Example: height 100, pitch 60 and fov 40 give angles
// of 50 and 10 degrees, so the rectangle runs from about 17.6 to 119.2 ahead of the camera.
engine::Rect Map::GetViewportRect(MapCamera* cam, float fov, const engine::Vector3& cameraPos) const {
  if (!cam) return engine::Rect();
  const float h = cameraPos.y;
  const float p = Pitch(*cam);
  // Measured from straight down. Pitch 15 with fov 40 would give 95 degrees, whose tangent is
  // negative and would put the far edge behind the camera; the cap prevents that.
  const float farAngle = std::min(90 - p + fov * 0.5f, kMaxFarAngle) * engine::Mathf::Deg2Rad;
  // May be negative for a steep camera: pitch 80 with fov 40 gives -10 degrees, so the near edge
  // lies behind the camera, as it should.
  const float nearAngle = std::min(90 - p - fov * 0.5f, kMaxFarAngle) * engine::Mathf::Deg2Rad;
  const float farZ = cameraPos.z + h * std::tan(farAngle);
  const float nearZ = cameraPos.z + h * std::tan(nearAngle);
  const float farOffset = h * std::tan(farAngle);
  // The distance from the camera to the far edge. The visible strip is widest there, so the
  // rectangle takes that width along its whole depth and covers more than is seen near the camera.
  // In the example above it is about 155.6, which gives a half width of about 56.6 at aspect 1.
  const float slant = std::sqrt(h * h + farOffset * farOffset);
  const float halfWidth = cam->Aspect() * std::tan(fov * 0.5f * engine::Mathf::Deg2Rad) * slant;
  return engine::Rect(cameraPos.x - halfWidth, nearZ, halfWidth * 2, farZ - nearZ);
}

// Without a camera or its transform, the result is an empty rectangle.
engine::Rect Map::GetViewportRect() const {
  MapCamera* cam = camera();
  if (!cam || !cam->GetTransform()) return engine::Rect();
  return GetViewportRect(cam, cam->FieldOfView(), cam->GetTransform()->Position());
}

void Map::GetViewportRect(MapCamera* cam, float fov, const engine::Vector3& cameraPos, float& x, float& y,
                          float& width, float& height) const {
  const engine::Rect r = GetViewportRect(cam, fov, cameraPos);
  // This overload hands back the centre, not the corner: a rectangle at (10, 20) of size 100 by 50
  // gives (60, 45).
  x = r.x + r.width * 0.5f;
  y = r.y + r.height * 0.5f;
  width = r.width;
  height = r.height;
}

// The extensions are factors, not margins: 1.2 makes the size a fifth larger, and 0 makes it
// nothing.
engine::Vector2 Map::GetViewportSize(float widthExtension, float heightExtension) const {
  const engine::Rect r = GetViewportRect();
  return engine::Vector2(r.width * widthExtension, r.height * heightExtension);
}

engine::Vector2 Map::CalculateViewportSizeFromHeight(float height) const {
  MapCamera* cam = camera();
  if (!cam || !cam->GetTransform()) return engine::Vector2(0, 0);
  engine::Vector3 pos = cam->GetTransform()->Position();
  // Moves a copy of the position, so the camera itself stays put. The pitch is still the present
  // one; just the height and the field of view that goes with it change.
  pos.y = height;
  const engine::Rect r = GetViewportRect(cam, GetCameraFOVAtHeight(height), pos);
  return engine::Vector2(r.width, r.height);
}

// Finds the size that a rectangle centred on center needs to cover the whole viewport. If the
// viewport is 100 wide around x 130 and center is at 120, the width is 100 + 2 * 10 = 120, from 60
// to 180, which contains 80 to 180.
engine::Vector2 Map::CalculateViewSize(const engine::Vector3& center) const {
  const engine::Rect r = GetViewportRect();
  const float cx = r.x + r.width * 0.5f;
  const float cy = r.y + r.height * 0.5f;
  return engine::Vector2(r.width + 2 * std::abs(cx - center.x), r.height + 2 * std::abs(cy - center.z));
}

engine::Vector3 Map::GetViewCenterFromCamera(const engine::Camera& cam, const engine::Vector3& cameraPos) const {
  const engine::Transform* t = cam.GetTransform();
  const engine::Vector3 forward = t ? t->Forward() : engine::Vector3::Forward();
  // A ray along the ground never meets it: the camera's own ground point stands in.
  if (std::abs(forward.y) < kTiny) return engine::Vector3(cameraPos.x, 0, cameraPos.z);
  // Follows the view direction down to height 0: from height 100 with forward.y at -0.5, the
  // distance is 200.
  return cameraPos + forward * (-cameraPos.y / forward.y);
}

// The reverse of GetViewCenterFromCamera: starts at the ground point and backs up along the view
// direction until the height is reached. With pitch 30 and height 100, it goes back 100 / 0.5 =
// 200, and 200 * 0.5 brings it to height 100.
engine::Vector3 Map::CalculateCameraPositionFromLookAtPosition(float posX, float posY, float cameraHeight) const {
  MapCamera* cam = camera();
  const engine::Transform* t = cam ? cam->GetTransform() : nullptr;
  if (!t) return engine::Vector3(posX, cameraHeight, posY);
  const float s = std::sin(Pitch(*cam) * engine::Mathf::Deg2Rad);
  // A level camera would need an infinite distance, so the position straight above the target is
  // returned, as it is without a camera.
  if (std::abs(s) < kTiny) return engine::Vector3(posX, cameraHeight, posY);
  return engine::Vector3(posX, 0, posY) - t->Forward() * (cameraHeight / s);
}

// The ground is the plane at height 0.
engine::Vector3 Map::FromScreenToWorldPosition(const engine::Vector2& screenPos) const {
  return FromScreenToWorldPositionWithPanelHeight(screenPos, 0);
}

engine::Vector3 Map::FromScreenToWorldPositionWithPanelHeight(const engine::Vector2& screenPos,
                                                              float panelHeight) const {
  MapCamera* cam = camera();
  if (!cam) return engine::Vector3(0, 0, 0);
  return KXW::Map::Utils::FromScreenToWorldPosition(engine::Vector3(screenPos.x, screenPos.y, 0), *cam, panelHeight);
}

engine::Vector3 Map::FromScreenCenterToWorldPosition() const {
  MapCamera* cam = camera();
  if (!cam) return engine::Vector3(0, 0, 0);
  // Takes the middle from the camera's pixel size, not from the screen's.
  return FromScreenToWorldPosition(engine::Vector2(cam->PixelWidth() * 0.5f, cam->PixelHeight() * 0.5f));
}

// Zoom and height are converted by the LOD manager in both directions; before the data is loaded
// both give 0.
float Map::CalculateCameraZoom(float cameraHeight) const {
  return mData ? mData->lodManager().GetZoom(cameraHeight) : 0;
}

float Map::CalculateCameraHeightFromZoom(float zoom) const {
  return mData ? mData->lodManager().GetCameraHeight(zoom) : 0;
}

void Map::SetZoom(float zoom) {
  if (!mData) return;
  // Stored before the event, so its handlers read the new value. Without data there is neither a
  // change nor an event.
  mData->zoom = zoom;
  ZoomChangeEvent(zoom);
}

void Map::SetLookAtPosition(const engine::Vector3& newViewCenter) {
  // Set even when there is no data to move, and even if the new centre equals the old one.
  mViewportMoved = true;
  if (!mData) return;
  // The data and the view move by the same offset. It has to be worked out before MoveViewport,
  // which shifts the centre it is measured from.
  const engine::Vector3 offset = newViewCenter - mData->viewCenter();
  mData->MoveViewport(offset);
  if (mView) mView->MoveViewport(offset, false);
}

// Unlike SetLookAtPosition, this sets the rectangle directly from the given size and updates the
// layers at once, and it doesn't raise the moved flag.
void Map::SetEditorLookAtPosition(const engine::Vector3& newViewCenter, const engine::Vector2& viewportSize) {
  if (mData) {
    const engine::Vector3 offset = newViewCenter - mData->viewCenter();
    mData->MoveViewport(offset);
    if (mView) mView->MoveViewport(offset, false);
  }
  // Centred on the new point, with the size's y running along the world's z axis.
  mViewport = engine::Rect(newViewCenter.x - viewportSize.x * 0.5f, newViewCenter.z - viewportSize.y * 0.5f,
                           viewportSize.x, viewportSize.y);
  if (!mMapLayers) return;
  // A copy again, in case a layer's update changes the list.
  auto layers = *mMapLayers;
  for (const auto& l : layers) l->UpdateViewport(mViewport, 0);
}

// ---- templates and obstacles ----

ModelTemplate* Map::AddModelTemplate(const std::string& assetPath, const engine::Rect& bounds, bool isTileModelTemplate,
                                     ModelTemplate::Children children, ModelTemplate::ChildTransforms transforms,
                                     const std::shared_ptr<KXW::Map::ModelTemplateLODInfo>& lodInfo, int32_t id,
                                     bool generated, bool preload) {
  // Paths are unique: a second template with the same path is refused with null and doesn't
  // replace the first. Children and transforms passed for it are dropped.
  if (!mData || FindModelTemplate(assetPath)) return nullptr;
  if (id == 0) id = nextCustomObjectID();
  auto t = std::make_shared<ModelTemplate>(id, assetPath, bounds, isTileModelTemplate, std::move(children),
                                           std::move(transforms), generated, lodInfo, preload);
  mData->AddModelTemplate(t);
  return t.get();
}

ModelTemplate* Map::FindModelTemplate(const std::string& assetPath) const {
  return mData ? mData->FindModelTemplate(assetPath) : nullptr;
}

// Differs from AddModelTemplate in that it can return an existing template; null here means that
// there is no data or that the data gave none.
ModelTemplate* Map::GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath,
                                             bool tileModelTemplate, bool generated, bool preload) {
  return mData ? mData->GetOrCreateModelTemplate(objectDataID, assetPath, tileModelTemplate, generated, preload)
               : nullptr;
}

ModelTemplate* Map::GetEntityModelTemplate(int32_t objectDataID) const {
  return mData ? mData->GetEntityModelTemplate(objectDataID) : nullptr;
}

bool Map::HasCachedObject(const std::string& assetPath) const {
  return mView && mView->reusableSceneObjectPool() && mView->reusableSceneObjectPool()->HasCache(assetPath);
}

void Map::ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath) {
  if (!mData || oldAssetPath == newAssetPath) return;
  // The data changes first, so the views reloaded next look up the new path. The cache of the old
  // path is cleared last, which also catches instances that the reload hands back to the pool.
  mData->ReplaceModelTemplateAsset(oldAssetPath, newAssetPath);
  if (mMapLayers) {
    for (const auto& l : *mMapLayers) {
      // Layers without a view are skipped.
      if (MapLayerView* v = l->GetLayerView()) v->ReloadVisibleViews();
    }
  }
  if (mView) mView->ClearCachedSceneObjects(oldAssetPath);
}

bool Map::IsIntersectedWithObstacles(float centerX, float centerZ, float radius) const {
  if (!mData) return false;
  // The local obstacles are tested first, and a hit there spares the global test.
  if (IsIntersectedWithMoveObstacles(centerX, centerZ, radius)) return true;
  auto* global = mData->globalObstacleManager();
  return global && global->IsIntersectedWithObstacles(centerX, centerZ, radius);
}

bool Map::IsIntersectedWithMoveObstacles(float centerX, float centerZ, float radius) const {
  auto* local = mData ? mData->localObstacleManager() : nullptr;
  return local && local->IsIntersectedWithObstacles(centerX, centerZ, radius);
}

// ---- preloading ----

bool Map::PreloadAsset(const std::string& path) {
  std::shared_ptr<AB::Asset> handle = AB::Assets::LoadAssetT<engine::SceneObject>(path, nullptr, false);
  if (!handle) return false;
  // Kept before the checks below, so that the handle is unloaded with the others even when the
  // asset turns out to be unusable.
  mPreloadedAssets.push_back(handle);
  auto* prefab = dynamic_cast<engine::SceneObject*>(handle->asset.get());
  if (!prefab || !mView || !mView->reusableSceneObjectPool()) return false;
  engine::SceneObject* obj = engine::SceneObject::Instantiate(prefab);
  // Done on the instance, before it is pooled, so whoever takes it finds the component in place.
  if (engine::Transform* outline = obj->GetTransform()->Find("mesh_outline")) {
    outline->GetSceneObject()->AddComponent<AutoHideOutline>();
  }
  // The new instance goes straight into the pool under its path, ready for the first model that
  // asks for it.
  mView->reusableSceneObjectPool()->Release(path, obj);
  return true;
}

void Map::PreloadUsedAssets() {
  if (!mData) return;
  // Shared by all templates of the walk, so a child asset used by several parents is preloaded
  // once.
  std::set<std::string> childPaths;
  for (const auto& t : mData->modelTemplates()) {
    if (!t || !t->isTileModelTemplate()) continue;
    std::string msg = "preload model template: ";
    msg += t->GetLODAssetPath(0);
    engine::Log::Info(msg);
    // A template without LODs still has an asset for LOD 0; its children aren't looked at.
    if (t->lodCount() < 1) {
      PreloadAsset(t->GetLODAssetPath(0));
      continue;
    }
    for (int32_t lod = 0; lod < t->lodCount(); ++lod) {
      // If the LOD's own asset can't be preloaded, its children are skipped as well.
      if (!PreloadAsset(t->GetLODAssetPath(lod))) continue;
      for (const auto& child : t->GetChildrenModelTemplates(lod)) {
        if (!child) continue;
        const std::string& path = child->GetLODAssetPath(0);
        if (childPaths.insert(path).second) PreloadAsset(path);
      }
    }
  }
}

void Map::ReleasePreloadedAssets() {
  // Unloads each handle once and then empties the list, so a second call does nothing.
  for (const auto& handle : mPreloadedAssets) handle->Unload();
  mPreloadedAssets.clear();
}

// ---- objects and views ----

void Map::AddObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->AddObject(obj);
}

void Map::RemoveObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->RemoveObject(obj);
}

// Null both for an unknown id and for a map without an object manager.
KXW::Map::BaseObject* Map::FindObject(int32_t id) const {
  return mObjectManager ? mObjectManager->FindObject(id) : nullptr;
}

void Map::DestroyObject(KXW::Map::BaseObject* obj) {
  if (mObjectManager) mObjectManager->DestroyObject(obj);
}

void Map::DestroyObject(int32_t id) {
  if (mObjectManager) mObjectManager->DestroyObject(id);
}

// Without data the result is 0, the value that the Create methods treat as no id.
int32_t Map::nextCustomObjectID() { return mData ? mData->nextCustomObjectID() : 0; }

void Map::AdoptView(std::unique_ptr<MapView> view) {
  // Assigning destroys a view adopted earlier, so mView is pointed at the new one right away.
  mOwnedView = std::move(view);
  mView = mOwnedView.get();
}

void Map::SetDataFolder(const std::string& path) { mDataFolder = KXW::Map::Utils::ConvertToAssetsPath(path); }

engine::Transform* Map::root() const {
  return mView && mView->root() ? mView->root()->GetTransform() : nullptr;
}

MapObjectView* Map::GetMapObjectView(int32_t id) const { return mView ? mView->GetMapObjectView(id) : nullptr; }

engine::SceneObject* Map::GetMapObjectSceneObject(int32_t id) const {
  MapObjectView* v = GetMapObjectView(id);
  // Null at any missing step. A model can also exist without a scene object, for example one shown
  // by its group's leader.
  return v && v->model() ? v->model()->sceneObject() : nullptr;
}

void Map::SetViewBoundsVisible(bool visible) {
  if (mView) mView->SetViewBoundsVisible(visible);
}

engine::Vector2 Map::GetCameraMoveHeightRange() const {
  // Until data is loaded, the range is 1 to 500.
  return mData ? engine::Vector2(mData->cameraMinHeight, mData->cameraMaxHeight) : engine::Vector2(1, 500);
}
