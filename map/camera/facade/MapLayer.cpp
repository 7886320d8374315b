/*
 * Connects the map's scene nodes to the inner layers that draw terrain, grid models, objects and
 * LOD levels. A layer finds its node when constructed, and Load then builds the inner layer where
 * there is one. Look-at and zoom calls mostly just set the dirty flag; the next Update clears it
 * and passes on the viewport and zoom that MapMgr holds at that moment. The city layer instead
 * switches its node by zoom, and the cover layer only looks up two child nodes.
 */
#include "map/camera/facade/MapLayer.h"

#include <cmath>

#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/front/GridModelLayer.h"
#include "map/layers/terrain/BlendTerrainLayer.h"
#include "map/layers/objects/LODLayer.h"
#include "map/layers/objects/ModelLayer.h"

namespace KXW::Map {

MapLayer::MapLayer(std::string name, engine::SceneObject* layerRoot, const char* kind, bool logName)
    : mLayerName(std::move(name)) {
  // The parameter has been moved from by now, so the lookup and the messages below use the member.
  // A null root or a missing node leaves mLayerNode null, which later methods check for.
  mLayerNode = layerRoot ? KXW::Common::FindObjInChild(layerRoot, mLayerName) : nullptr;
  if (logName) D::Log("LayerName:" + mLayerName);
  std::string msg = "地图 ";
  msg += kind;
  msg += " 层 {0} 丢失.";
  D::Assert(static_cast<bool>(mLayerNode), msg, mLayerName);
}

bool MapLayer::LayerEnable() const {
  engine::SceneObject* node = mLayerNode.Get();
  D::Assert(node != nullptr, "MapLayer 没有 mLayerNode");
  // A missing node counts as disabled.
  return node && node->ActiveInHierarchy();
}

void MapLayer::SetLayerEnable(bool enable) {
  engine::SceneObject* node = mLayerNode.Get();
  D::Assert(node != nullptr, "MapLayer 没有 mLayerNode");
  if (node) node->SetActive(enable);
}

bool MapLayerGround::Load(config::MapLayerData* config) {
  // Marked so that the first Update sends a viewport even if the camera has not moved since
  // loading.
  mDirty = true;
  if (config) {
    mLayerImpl = std::make_shared<BlendTerrainLayer>();
    // Call Unload before loading again: the assignment above only drops this layer's pointer to an
    // earlier terrain and does not call its Unload.
    mLayerImpl->Load(config);
  }
  return true;
}

void MapLayerGround::Unload() {
  if (mLayerImpl) mLayerImpl->Unload();
  mLayerImpl.reset();
}

int32_t MapLayerGround::GetCurrentLOD() { return mLayerImpl ? mLayerImpl->GetCurrentLOD() : 0; }

void MapLayerGround::Update() {
  if (!mDirty) return;
  // Cleared before the work, so a mark set while the viewport is being updated survives to the
  // next Update.
  mDirty = false;
  if (mLayerImpl) mLayerImpl->UpdateViewport(MapMgr::viewport(), MapMgr::GetZoom());
}

bool MapLayerFront::Load(config::MapLayerData* config) {
  mDirty = true;
  if (config) {
    mLayerImpl = std::make_shared<GridModelLayer>();
    mLayerImpl->Load(config);
  }
  return true;
}

void MapLayerFront::Unload() {
  if (mLayerImpl) mLayerImpl->Unload();
  mLayerImpl.reset();
}

int32_t MapLayerFront::GetCurrentLOD() { return mLayerImpl ? mLayerImpl->GetCurrentLOD() : 0; }

void MapLayerFront::Update() {
  if (!mDirty) return;
  mDirty = false;
  if (!mLayerImpl) return;
  const float zoom = MapMgr::GetZoom();
  mLayerImpl->UpdateViewport(MapMgr::viewport(), zoom);
  // Panning alone stops here; objects are rescaled only when the zoom differs from the last one
  // applied. The stored zoom starts at 0, so the first update at a real zoom rescales.
  if (!engine::Mathf::Approximately(zoom, mCurrentZoom)) {
    mCurrentZoom = zoom;
    mLayerImpl->UpdateObjectScale();
  }
}

void MapLayerFront::OnShowNPC(int64_t npcId, const engine::Vector3& center, float radius) {
  if (mLayerImpl) mLayerImpl->OnShowNPC(npcId, center, radius);
}
void MapLayerFront::OnHideNPC(int64_t npcId) {
  if (mLayerImpl) mLayerImpl->OnHideNPC(npcId);
}
void MapLayerFront::ShowObstacle(bool show) {
  if (mLayerImpl) mLayerImpl->ShowObstacles(show);
}
int32_t MapLayerFront::GetModelTemplateID(float x, float z) const {
  return mLayerImpl ? mLayerImpl->GetModelTemplateID(x, z) : 0;
}
bool MapLayerFront::disableLODFlicker() const { return mLayerImpl && mLayerImpl->disableLODFlicker(); }
void MapLayerFront::SetDisableLODFlicker(bool disable) {
  if (mLayerImpl) mLayerImpl->SetDisableLODFlicker(disable);
}

// ---- city ----

bool MapLayerCity::Load(config::MapLayerData*) {
  mDirty = true;
  return true;
}

void MapLayerCity::SetLookAtPosition(const engine::Vector3& pos) {
  // The squared limit 0.0001 is a distance of 0.01. It is measured from the last accepted
  // position, so slow movement adds up: with steps of 0.004 the third, at 0.012, is accepted.
  if ((pos - mCurrentPosition).SqrMagnitude() < 0.0001f) return;
  mCurrentPosition = pos;
  mDirty = true;
}

int32_t MapLayerCity::GetCurrentLOD() {
  D::Assert(false, "TODO");
  return 0;
}

void MapLayerCity::Update() {
  if (!mDirty) return;
  mDirty = false;
  mCurrentZoom = MapMgr::GetZoom();
  // The limit itself is hidden: a zoom of 4.9 shows the layer and 5 hides it. This runs before the
  // LayerEnable check so that the check sees the state for the current zoom.
  SetLayerEnable(mCurrentZoom < ZOOM_DETAL_HIDE);
  if (LayerEnable()) UpdateObject(MapMgr::GetLookAtPosition());
}

void MapLayerCity::ClearObjects() {
  // Unloading needs the references, so it comes before the map is cleared.
  for (auto& [pos, ob] : mCityObMap) ResourceMgr::Unload(ob.Get());
  mCityObMap.clear();
}

// ---- entity and free objects ----

void MapLayerModelBase::Unload() {
  // The inner layer is kept, unlike in the ground, front and LOD layers, so entity calls made
  // after Unload still reach it.
  if (mLayerImpl) mLayerImpl->Unload();
}

void MapLayerModelBase::Update() {
  // Load in the two derived layers does not set the flag, so the first viewport goes out after a
  // look-at, zoom or SetDirtyFlag call.
  if (!mDirty) return;
  mDirty = false;
  if (mLayerImpl) mLayerImpl->UpdateViewport(MapMgr::viewport(), MapMgr::GetZoom());
}

void MapLayerModelBase::AddEntity(const std::shared_ptr<IMapObjectData>& data) {
  if (!mLayerImpl || !data) return;
  // Removal comes first because the new object carries the same id; in the other order it would
  // remove the object just added.
  mLayerImpl->RemoveObject(data->GetEntityID());
  mLayerImpl->AddObject(data);
}

void MapLayerModelBase::AddEntities(const std::vector<std::shared_ptr<IMapObjectData>>& data) {
  // Added in list order, so of two items with the same id the later one stays.
  for (const auto& d : data) AddEntity(d);
}

void MapLayerModelBase::RemoveEntity(int32_t id) {
  if (mLayerImpl) mLayerImpl->RemoveObject(id);
}
void MapLayerModelBase::RemoveAllEntities() {
  if (mLayerImpl) mLayerImpl->RemoveAllObjects();
}
void MapLayerModelBase::ShowEntity(int32_t id) {
  if (mLayerImpl) mLayerImpl->ShowObject(id);
}
void MapLayerModelBase::HideEntity(int32_t id) {
  if (mLayerImpl) mLayerImpl->HideObject(id);
}

bool MapLayerEntity::Load(config::MapLayerData*) {
  ::Map* map = ::Map::currentMap;
  // Without a current map the record gets id 0 and no extent, and the layer is still built.
  const int32_t id = map ? map->nextCustomObjectID() : 0;
  const float w = map ? map->mapWidth() : 0;
  const float h = map ? map->mapHeight() : 0;
  // The view finds its root by this name, the name of the game layer's node.
  mRecord = std::make_unique<config::ModelLayerData>(id, "LayerEntity", engine::Vector3(0, 0, 0),
                                                     config::MapLayerLODConfig{}, nullptr, w, h,
                                                     std::vector<std::unique_ptr<config::MapObjectData>>{});
  mLayerImpl = std::make_shared<ModelLayer>();
  // The inner layer is given a raw pointer, so the record is held in a member instead of ending
  // with this call.
  mLayerImpl->Load(mRecord.get());
  return true;
}

int32_t MapLayerEntity::GetCurrentLOD() { return mLayerImpl ? mLayerImpl->GetCurrentLOD() : 0; }

bool MapLayerFreeObject::Load(config::MapLayerData* config) {
  if (config) {
    mLayerImpl = std::make_shared<ModelLayer>();
    mLayerImpl->Load(config);
  }
  return true;
}

// -1 tells a layer that was loaded without data from one that is at LOD 0.
int32_t MapLayerFreeObject::GetCurrentLOD() { return mLayerImpl ? mLayerImpl->GetCurrentLOD() : -1; }

// ---- LOD ----

bool MapLayerLOD::Load(config::MapLayerData* config) {
  mDirty = true;
  if (config) {
    mLayerImpl = std::make_shared<LODLayer>();
    mLayerImpl->Load(config);
  }
  return true;
}

void MapLayerLOD::Unload() {
  if (mLayerImpl) mLayerImpl->Unload();
  mLayerImpl.reset();
}

int32_t MapLayerLOD::GetCurrentLOD() { return mLayerImpl ? mLayerImpl->GetCurrentLOD() : 0; }

void MapLayerLOD::Update() {
  if (!mDirty) return;
  mDirty = false;
  if (!mLayerImpl) return;
  // UpdateViewport must stay on the left of the &&: it has to run even when nobody listens, and
  // its result says whether to raise the event.
  if (mLayerImpl->UpdateViewport(MapMgr::viewport(), MapMgr::GetZoom()) && OnLODChanged.Count() > 0) {
    OnLODChanged(mLayerImpl->GetCurrentLOD(), MapMgr::GetMapCameraHeight());
  }
}

int32_t MapLayerLOD::GetLODFromCameraHeight(float height) const {
  // Answers for the given height from the layer's data, whatever the current LOD is. 0 is also the
  // answer without an inner layer or data, so it does not prove that a level was found.
  const KXW::Map::MapLayerData* data = mLayerImpl ? mLayerImpl->GetLayerData() : nullptr;
  return data ? data->GetLODFromCameraHeight(height) : 0;
}

// ---- cover ----

bool MapLayerCover::Load(config::MapLayerData*) {
  // The config is not used: both covers are children of the layer's own node. A missing one is
  // reported by its assertion and stays null, and the result is still true.
  engine::SceneObject* node = mLayerNode.Get();
  mCoverBase = node ? KXW::Common::FindObjInChild(node, "CoverA") : nullptr;
  D::Assert(static_cast<bool>(mCoverBase), "地图 Cover 层 {0}，没有找到 CoverBase 实例", mLayerName);
  mCoverFront = node ? KXW::Common::FindObjInChild(node, "CoverB") : nullptr;
  D::Assert(static_cast<bool>(mCoverFront), "地图 Cover 层 {0}，没有找到 CoverFront 实例", mLayerName);
  return true;
}

void MapLayerCover::Unload() {
  // Only the references are dropped; the nodes were found in the scene, not created here.
  mCoverBase = nullptr;
  mCoverFront = nullptr;
}

int32_t MapLayerCover::GetCurrentLOD() {
  D::Assert(false, "TODO");
  return 0;
}

}  // namespace KXW::Map
