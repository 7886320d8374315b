/*
 * Spawns clouds and ground shadows on a random timer, shifts the clouds as the zoom changes and
 * unloads them once they have ended. SetZoom switches the layer on or off, and Update does its
 * work just while the layer is on. Both lists hold weak-style references that may turn null when
 * an object is destroyed elsewhere, so each pass over them checks first. Tuning values come from
 * the shared MapCloudConf, and without it neither SetZoom nor Update does anything.
 */
#include "map/overlays/MapLayerCloud.h"

#include <algorithm>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"

namespace KXW::Map {

namespace {

// Inclusive at both ends, unlike the strict gate in SetZoom.
bool Within(float v, const engine::Vector2& range) { return range.x <= v && v <= range.y; }

}  // namespace

MapLayerCloud::MapLayerCloud(std::string name, engine::SceneObject* layerRoot)
    : MapLayer(std::move(name), layerRoot, "Cloud") {}

void MapLayerCloud::SetZoom(float v) {
  MapCloudConf* conf = MapCloudConf::Instance();
  if (!conf) return;
  conf->CurrentZoom = v;
  // The layer is on strictly inside the span from the lower minimum to the higher maximum. With
  // (1, 4) for clouds and (0, 1.5) for shadows that is 0 to 4, so a zoom of exactly 4 switches it
  // off.
  const float lo = std::min(conf->CloudZoomRange.x, conf->ShadowZoomRange.x);
  const float hi = std::max(conf->CloudZoomRange.y, conf->ShadowZoomRange.y);
  const bool enable = conf->CloudEnable && lo < v && v < hi;
  if (mLayerNode) SetLayerEnable(enable);
  // MapMgr still holds the previous zoom at this point, so the difference is the size of this
  // change. If the map stored the zoom first, the difference would be 0 and the clouds would not
  // move.
  if (enable) FeatureCloud(v - MapMgr::GetZoom());
}

int32_t MapLayerCloud::GetCurrentLOD() {
  D::Assert(false, "TODO");
  return 0;
}

void MapLayerCloud::Update() {
  if (!mLayerNode || !LayerEnable()) return;
  MapCloudConf* conf = MapCloudConf::Instance();
  if (!conf) return;
  mCreateTimer -= engine::Time::DeltaTime();
  if (mCreateTimer > 0) return;
  // The timer starts at 0, so the first enabled frame spawns at once. It does not run while the
  // layer is off, because Update returns before the countdown.
  mCreateTimer = MapCloudConf::Random(conf->CreateTimeDelta);
  const float z = MapMgr::GetZoom();
  if (Within(z, conf->CloudZoomRange)) CreateCloud(false);
  if (Within(z, conf->ShadowZoomRange)) CreateCloud(true);
  // Ended objects are collected just on spawn ticks, after the new ones are added. Until then they
  // stay in their list, hidden.
  RemoveEnd();
}

void MapLayerCloud::CreateCloud(bool isShadow) {
  engine::SceneObject* node = mLayerNode.Get();
  engine::SceneObject* o = ResourceMgr::LoadSceneObject(isShadow ? kShadowAsset : kCloudAsset);
  if (!o) return;
  if (node) o->GetTransform()->SetParent(node->GetTransform(), false);
  o->GetTransform()->SetLocalPosition(isShadow ? CalcCloudPosStatic(1) : CalcCloudPosDynamic());
  o->SetActive(true);
  MapCloud* cloud = o->GetComponent<MapCloud>();
  D::Assert(cloud != nullptr, "{0} 缺少 MapCloud 组件: {1}", MapCloud::kTypeName, kCloudAsset);
  // An object no list holds would never be removed.
  if (!cloud) {
    ResourceMgr::Unload(o);
    return;
  }
  cloud->SetZoom(MapMgr::GetZoom());
  (isShadow ? mMapCloudShadowObMap : mMapCloudObMap).emplace_back(cloud);
}

engine::Vector3 MapLayerCloud::CalcCloudPosDynamic() {
  MapCloudConf* conf = MapCloudConf::Instance();
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!conf || !camera) return engine::Vector3(0, 0, 0);
  engine::Random& random = engine::Random::Shared();
  const float near = camera->NearClipPlane();
  // Three separate statements fix the order of the draws, which argument evaluation order would
  // not, so a given seed yields the same position.
  const float r1 = random.Value();
  const float r2 = random.Value();
  const float r3 = random.Value();
  const float depth =
      engine::Mathf::Lerp(near + conf->CreateDistanceRange.x, near + conf->CreateDistanceRange.y, r1);
  engine::Vector3 p = camera->ViewportToWorldPoint(engine::Vector3(r2, r3, depth));
  // A point that falls below the ground is lifted to height 0.
  p.y = std::max(p.y, 0.0f);
  return p;
}

engine::Vector3 MapLayerCloud::CalcCloudPosStatic(float setY) {
  const engine::Rect rect = MapMgr::GetRenderArea();
  engine::Random& random = engine::Random::Shared();
  const float x = random.Range(rect.XMin(), rect.XMax());
  const float z = random.Range(rect.YMin(), rect.YMax());
  return engine::Vector3(x, std::max(setY, 0.0f), z);
}

void MapLayerCloud::FeatureCloud(float deltaZoom) {
  MapCloudConf* conf = MapCloudConf::Instance();
  ::MapCamera* camera = MapMgr::MapCamera();
  if (!conf || !camera) return;
  for (const engine::Ref<MapCloud>& ref : mMapCloudObMap) {
    MapCloud* cloud = ref.Get();
    if (!cloud) continue;
    engine::Transform* t = cloud->GetTransform();
    engine::Vector3 vp = camera->WorldToViewportPoint(t->Position());
    // The target has the cloud's own depth, so the shift stays in the screen plane and leaves the
    // depth alone.
    const engine::Vector3 toward = engine::Vector3(0.5f, 0.5f, vp.z) - vp;
    // The direction is normalised, so the shift has the same length at any distance from the
    // centre. A zoom change of 0.5 with a factor of 0.2 moves a cloud 0.1 viewport units, and a
    // negative change moves it outwards.
    vp = vp + toward.Normalized() * (conf->ThroughFactor * deltaZoom);
    t->SetPosition(camera->ViewportToWorldPoint(vp));
  }
}

void MapLayerCloud::RemoveEnd() {
  for (auto* list : {&mMapCloudObMap, &mMapCloudShadowObMap}) {
    std::erase_if(*list, [](const engine::Ref<MapCloud>& ref) {
      MapCloud* cloud = ref.Get();
      // References whose object is already gone are dropped along with the ended clouds, but there
      // is nothing left to unload for them.
      if (cloud && !cloud->IsEnded()) return false;
      if (cloud) ResourceMgr::Unload(cloud->GetSceneObject());
      return true;
    });
  }
}

void MapLayerCloud::ClearObjects() {
  for (auto* list : {&mMapCloudObMap, &mMapCloudShadowObMap}) {
    for (const engine::Ref<MapCloud>& ref : *list)
      if (MapCloud* cloud = ref.Get()) ResourceMgr::Unload(cloud->GetSceneObject());
    list->clear();
  }
}

}  // namespace KXW::Map
