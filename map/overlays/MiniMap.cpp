/*
 * Keeps a fixed frame of four corner positions and projects map points and pointer positions
 * through it. Init reads that frame from the handles once; from then on UpdateOutline moves the
 * same handles to show the camera's view, so the conversions rely on the stored corners and not on
 * the handles. Update refreshes the outline and the pulse, while clicks and drags run the
 * projection backwards to move the camera. Awake enters the object in a shared list that OnDestroy
 * and the destructor both clear it from.
 */
#include "map/overlays/MiniMap.h"

#include <algorithm>
#include <cmath>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "ui/framework/UIMgr.h"

namespace {

// Never freed: mini-maps may still go during static destruction.
std::vector<MiniMap*>& Registry() {
  static auto* live = new std::vector<MiniMap*>();
  return *live;
}

// A pointer that is not listed changes nothing, so OnDestroy followed by the destructor is
// harmless.
void Forget(MiniMap* m) {
  auto& live = Registry();
  live.erase(std::remove(live.begin(), live.end(), m), live.end());
}

}  // namespace

MiniMap::~MiniMap() { Forget(this); }

std::vector<MiniMap*> MiniMap::Live() { return Registry(); }

void MiniMap::Awake() {
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}

void MiniMap::OnDestroy() { Forget(this); }

void MiniMap::Init() {
  // A second pass would read the handles after UpdateOutline has moved them and take the camera's
  // view for the map's corners.
  if (isInit) return;
  isInit = true;
  mRectTrans = dynamic_cast<engine::RectTransform*>(GetTransform());
  mUiCamera = KXW::UIMgr::UICamera();
  mMapCameraObj = KXW::Map::MapMgr::MapCameraOb();
  if (engine::LineRenderer* line = m_LineRender.Get()) {
    line->SetPositionCount(kCorners);
    line->startWidth = 2;
    line->endWidth = 2;
    line->loop = true;
  }
  for (int i = 0; i < kCorners; ++i) {
    // A missing handle counts as a corner at the origin.
    const engine::RectTransform* handle = i < static_cast<int>(m_MapCorners.size()) ? m_MapCorners[i].Get() : nullptr;
    mCornerArr[i] = handle ? handle->LocalPosition() : engine::Vector3();
  }
}

// Walks up the left and right edges by z, then across between them by x. With corners at (+-90,
// +-90) and an 1800 map, (1350, 0, 900) gives t = 0.5 and s = 0.75, hence (45, 0).
engine::Vector3 MiniMap::ConvertMapToUiPosition(const engine::Vector3& p) const {
  const float t = p.z / m_MapHeight, s = p.x / m_MapWidth;
  const engine::Vector3 left = engine::Vector3::Lerp(mCornerArr[0], mCornerArr[3], t);
  const engine::Vector3 right = engine::Vector3::Lerp(mCornerArr[1], mCornerArr[2], t);
  return engine::Vector3::Lerp(left, right, s);
}

engine::Vector2 MiniMap::ConvertUiToMapPosition(const engine::Vector2& u) const {
  const engine::Vector3 &c0 = mCornerArr[0], &c1 = mCornerArr[1], &c2 = mCornerArr[2], &c3 = mCornerArr[3];
  // The height comes from the left edge alone, which is why the top and bottom edges must be
  // level. For corners at +-90, y = 180 gives 270 / 180 = 1.5.
  const float t = (u.y - c0.y) / (c3.y - c0.y);
  const float leftX = engine::Vector3::Lerp(c0, c3, t).x;
  const float rightX = engine::Vector3::Lerp(c1, c2, t).x;
  return {m_MapWidth * (u.x - leftX) / (rightX - leftX), t * m_MapHeight};
}

void MiniMap::SetElement(int32_t type, float x, float z) {
  // Scripts may call this before Start; without the stored corners the marker would land on the
  // origin.
  Init();
  const auto count = static_cast<int32_t>(m_MapElements.size());
  if (type < 1 || type > count) {
    D::Warning("MiniMap.SetElement: type {0} is not one of 1 to {1}", type, count);
    return;
  }
  const engine::SceneObject* templ = m_MapElements[static_cast<size_t>(type - 1)].Get();
  if (!templ) return;
  engine::SceneObject* marker = engine::SceneObject::Instantiate(templ, GetTransform());
  marker->GetTransform()->SetLocalPosition(ConvertMapToUiPosition({x, 0, z}));
  marker->SetActive(true);
  mElements.emplace_back(marker);
  // With three templates, type 3 goes into both lists and types 1 and 2 only into the first.
  if (type == count) mBreathElements.emplace_back(marker);
}

void MiniMap::ClearElement() {
  for (const auto& e : mElements)
    if (engine::SceneObject* o = e.Get()) engine::Object::Destroy(o);
  mElements.clear();
  mBreathElements.clear();
}

// The outline needs the camera object that Init found; the pulse runs without it.
void MiniMap::Update() {
  if (mMapCameraObj) UpdateOutline();
  Pulse();
}

void MiniMap::UpdateOutline() {
  const engine::Vector3 pos = mMapCameraObj->GetTransform()->Position();
  // Only x and z count, so a pure height change leaves the outline as it is.
  if (engine::Mathf::Approximately(pos.x, mLastMapCameraPos.x) && engine::Mathf::Approximately(pos.z, mLastMapCameraPos.z))
    return;
  mLastMapCameraPos = pos;
  const std::vector<engine::Vector3> corners = KXW::Map::MapMgr::GetCameraCorners();
  const int handles = std::min(kCorners, static_cast<int>(m_MapCorners.size()));
  if (corners.size() >= kCorners) {
    for (int i = 0; i < handles; ++i)
      if (engine::RectTransform* h = m_MapCorners[i].Get()) h->SetLocalPosition(ConvertMapToUiPosition(corners[i]));
  }
  engine::LineRenderer* line = m_LineRender.Get();
  if (!line) return;
  // Reads the handles' world positions, so it must follow the loop that moves them.
  for (int i = 0; i < handles; ++i)
    if (engine::RectTransform* h = m_MapCorners[i].Get()) line->SetPosition(i, h->Position());
}

void MiniMap::Pulse() {
  // A triangle wave of two seconds: 1.1 s gives 0.9, and 1.9 s gives 0.1, which is raised to 0.2.
  const float a = std::fmod(engine::Time::GameTime(), 2.0f);
  const float k = std::clamp(a <= 1 ? a : 2 - a, 0.2f, 1.0f);
  for (const auto& e : mBreathElements)
    if (engine::SceneObject* o = e.Get()) o->GetTransform()->SetLocalScale({k, k, 1});
}

void MiniMap::OnDrag(engine::PointerEventData& eventData) { MoveCamera(eventData); }

void MiniMap::OnPointerClick(engine::PointerEventData& eventData) { MoveCamera(eventData); }

void MiniMap::MoveCamera(const engine::PointerEventData& eventData) {
  // Set by Init; until then clicks and drags do nothing.
  const engine::RectTransform* rect = mRectTrans.Get();
  if (!rect) return;
  engine::Vector2 local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, mUiCamera.Get(), local);
  const engine::Vector2 map = ConvertUiToMapPosition(local);
  // A picture without height or width maps to no point.
  if (!std::isfinite(map.x) || !std::isfinite(map.y)) return;
  MapCameraMgr::MoveCameraToTarget(map.x, map.y, 0.0f, nullptr);
}

// Copied references still name the source's objects; the clone map turns them into their
// counterparts.
void MiniMap::RemapReferences(const engine::CloneMap& map) {
  for (auto& c : m_MapCorners) c = map.Map(c);
  for (auto& e : m_MapElements) e = map.Map(e);
  m_LineRender = map.Map(m_LineRender);
}
