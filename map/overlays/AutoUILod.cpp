/*
 * Turns the map's zoom and camera height into changes on UI objects and renderers. AutoUILodActive
 * is driven by events: it subscribes to LodLayerMgr in Start, and a matching level change picks a
 * flag that is combined with the outside wish. The offset and scale components poll MapMgr every
 * frame instead and read their tables through ZoomTable. VisibleInHeight compares the camera's
 * height with the one it last recorded, so its result depends on earlier frames.
 */
#include "map/overlays/AutoUILod.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/LodLayerMgr.h"
#include "map/overlays/ZoomTable.h"

using KXW::Map::MapMgr;

// ---- AutoUILodActive ----

void AutoUILodActive::Start() {
  LodLayerMgr* mgr = LodLayerMgr::instence.Get();
  if (!mgr) return;
  mgr->ChangeEvent.Add(Key(), [this](const std::string& type, int32_t level) { ChangeLod(type, level); });
  mSubscribed = true;
  std::string full = lodType;
  full += LodData::kSuffix;
  // Applies the current level at once instead of waiting for the next change event.
  ChangeLod(full, mgr->GetCurLod(full));
}

void AutoUILodActive::OnDestroy() {
  if (LodLayerMgr* mgr = LodLayerMgr::instence.Get(); mgr && mSubscribed) mgr->ChangeEvent.Remove(Key());
  mSubscribed = false;
}

void AutoUILodActive::ChangeLod(const std::string& type, int32_t level) {
  std::string full = lodType;
  full += LodData::kSuffix;
  if (activeState.empty() || type != full) return;
  curLod = level;
  // The empty check above keeps last at 0 or more, as clamp needs. With flags {true, false}, level
  // 5 reads index 1 and level -1 reads index 0.
  const auto last = static_cast<int32_t>(activeState.size()) - 1;
  ChangeTrueActive(activeState[static_cast<size_t>(std::clamp(level, 0, last))]);
}

void AutoUILodActive::ChangeActive(bool active) {
  needActive = active;
  if (curActive) GetSceneObject()->SetActive(needActive);
}

void AutoUILodActive::ChangeTrueActive(bool active) {
  // Set before ChangeActive, which reads it to decide whether the wish may reach the object.
  curActive = active;
  if (active) {
    ChangeActive(needActive);
  } else {
    GetSceneObject()->SetActive(false);
  }
}

// ---- AutoUILodOffset ----

engine::Vector2 AutoUILodOffset::GetCurOffset(float zoom) const {
  return ZoomTable::Evaluate(
      offsetPos, zoom, engine::Vector2(), [](const OffsetLodInfo& p) { return p.zoom; },
      [](const OffsetLodInfo& p) { return p.offset; });
}

void AutoUILodOffset::ChangeZoom(float zoom) {
  if (zoom == curZoom) return;
  curZoom = zoom;
  if (auto* rt = dynamic_cast<engine::RectTransform*>(GetTransform())) rt->anchoredPosition = GetCurOffset(zoom);
}

void AutoUILodOffset::LateUpdate() {
  if (MapMgr::IsLoaded()) ChangeZoom(MapMgr::GetZoom());
}

// ---- AutoUILodScale ----

float AutoUILodScale::GetScale(float zoom) const {
  return ZoomTable::Evaluate(
      UnitScaleInfo, zoom, 1.0f, [](const engine::Vector2& p) { return p.x; },
      [](const engine::Vector2& p) { return p.y; });
}

void AutoUILodScale::ChangeZoom(float zoom) {
  curZoom = zoom;
  const float s = GetScale(zoom);
  GetTransform()->SetLocalScale({s, s, s});
}

void AutoUILodScale::Update() {
  if (MapMgr::IsLoaded()) ChangeZoom(MapMgr::GetZoom());
}

// ---- VisibleInHeight ----

void VisibleInHeight::Start() {
  if (!mRenderers.empty()) return;
  for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(false)) mRenderers.emplace_back(r);
}

void VisibleInHeight::OnEnable() {
  mMapCameraObj = MapMgr::MapCameraOb();
  mEnable = static_cast<bool>(mMapCameraObj);
}

void VisibleInHeight::Update() {
  engine::SceneObject* camera = mMapCameraObj.Get();
  if (!mEnable || !camera) return;
  const float h = camera->GetTransform()->Position().y;
  // Leaves mLastHeight as it was, so a slow drift adds up until it counts.
  if (engine::Mathf::Approximately(h, mLastHeight)) return;
  // Negative only when the two heights lie on opposite sides: from 50 to 40 around 45 it is -5 * 5
  // = -25. A height of exactly 45 gives 0 and switches nothing.
  if ((h - m_CameraHeight) * (mLastHeight - m_CameraHeight) < 0) {
    const bool on = h < m_CameraHeight;
    for (const auto& r : mRenderers)
      if (engine::Renderer* renderer = r.Get()) renderer->SetEnabled(on);
  }
  mLastHeight = h;
}

void VisibleInHeight::RemapReferences(const engine::CloneMap& map) {
  mMapCameraObj = map.Map(mMapCameraObj);
  for (auto& r : mRenderers) r = map.Map(r);
}
