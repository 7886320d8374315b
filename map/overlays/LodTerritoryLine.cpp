/*
 * Sizes territory border strips from the camera's field of view and height. LodBase components
 * register with LodMgr when started or spawned and leave when despawned or destroyed.
 * CheckUpdateLod samples a reference line's curve and reports a changed floored width, and
 * UpdateLod passes the update to the handlers. Each LodTerritoryLine then evaluates its own curve
 * and, if its floored width changed, picks points and material and builds a new mesh. LodMgr's
 * widths are static, separate from the like-named fields of each line.
 */
#include "map/overlays/LodTerritoryLine.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/overlays/LinePolygon.h"

using engine::Vector2;
using LineType = KXW::Map::MapLayerTerritory::LineType;

// ---- LodMgr ----

LodMgr& LodMgr::GetInstance() {
  static LodMgr instance;
  return instance;
}

void LodMgr::ResetForTests() {
  LodMgr& m = GetInstance();
  m.m_Camera = nullptr;
  m.lodTerritoryLine = nullptr;
  m.mHandlers.clear();
  mLodWidth = -1.0f;
  mOldLodWidth = -1.0f;
  mPreviousLodDistance = 0.0f;
}

MapCamera* LodMgr::LodCamera() {
  if (!m_Camera) m_Camera = KXW::Map::MapMgr::MapCamera();
  return m_Camera.Get();
}

float LodMgr::CurrentCameraDistance() {
  MapCamera* camera = LodCamera();
  if (!camera) return 0.0f;
  // The camera that renders the map sits where the height is measured; the
  // component's own object when it has none yet.
  const engine::Camera* main = camera->MainCamera();
  const engine::Transform* t = main ? main->GetTransform() : camera->GetTransform();
  // A field of view of 45 at height 20 gives 900, so zooming by angle and moving the camera up
  // both raise the distance.
  return camera->FieldOfView() * t->Position().y;
}

void LodMgr::RegisterLodHandler(LodBase* handler) {
  if (!handler) return;
  // A second entry would make the handler update twice in each pass.
  for (const auto& h : mHandlers)
    if (h.Get() == handler) return;
  mHandlers.emplace_back(handler);
}

void LodMgr::UnRegisterLodHandler(LodBase* handler) {
  // Destroyed handlers go with it: nothing can reach them any more.
  std::erase_if(mHandlers, [handler](const engine::Ref<LodBase>& h) { return !h || h.Get() == handler; });
}

bool LodMgr::CheckUpdateLod() {
  if (!lodTerritoryLine) {
    std::erase_if(mHandlers, [](const engine::Ref<LodBase>& h) { return !h; });
    if (!mHandlers.empty()) {
      // Null when the first live handler is another kind of LodBase; the check then reports false
      // and tries again on the next call.
      lodTerritoryLine = dynamic_cast<LodTerritoryLine*>(mHandlers.front().Get());
      // Starts from the width at the current distance, so choosing the reference line does not
      // itself count as a change.
      if (lodTerritoryLine) mOldLodWidth = std::floor(lodTerritoryLine->m_LodCurve.Evaluate(GetLodDistance()));
    }
  }
  if (!lodTerritoryLine) return false;
  mLodWidth = std::floor(lodTerritoryLine->m_LodCurve.Evaluate(GetLodDistance()));
  // Widths are floored, so 3.2 to 3.9 is no change and 3.9 to 4.1 is one. It stays reported until
  // ReSetOldLodWidth takes the new width over.
  return std::fabs(mLodWidth - mOldLodWidth) > 0.001f;
}

void LodMgr::UpdateLod() {
  // Re-read the count on each step: a handler may register or leave meanwhile.
  for (size_t i = 0; i < mHandlers.size(); ++i)
    if (LodBase* h = mHandlers[i].Get()) h->UpdateLod();
}

// ---- LodBase ----

void LodBase::EnableHandler(bool enable) {
  if (enable) {
    // Start and OnSpawn may both enable the same component; the second call does nothing.
    if (!mHandlerRegistered) {
      LodMgr::GetInstance().RegisterLodHandler(this);
      mHandlerRegistered = true;
    }
  } else {
    LodMgr::GetInstance().UnRegisterLodHandler(this);
    mHandlerRegistered = false;
  }
}

// A distance equal to a threshold belongs to the lower level, and one past the last threshold
// stays in the last level: with {100, 200}, 100 gives 0, 150 gives 1 and 500 gives 1.
int LodBase::LevelOf(float distance) const {
  if (m_LodDistanceArray.empty()) return 0;
  for (size_t i = 0; i < m_LodDistanceArray.size(); ++i)
    if (distance <= m_LodDistanceArray[i]) return static_cast<int>(i);
  return static_cast<int>(m_LodDistanceArray.size()) - 1;
}

int LodBase::GetCurrentLodLevel() { return LevelOf(LodMgr::GetInstance().GetLodDistance()); }
int LodBase::GetPreviousLodLevel() { return LevelOf(LodMgr::GetInstance().GetPreviousLodDistance()); }

bool LodBase::IsLodChanged() {
  const float current = LodMgr::GetInstance().GetLodDistance();
  const float previous = LodMgr::GetInstance().GetPreviousLodDistance();
  for (float t : m_LodDistanceArray)
    if ((current > t && t >= previous) || (current <= t && t < previous)) return true;
  return false;
}

// ---- LodTerritoryLine ----

void LodTerritoryLine::Init(std::vector<Vector2> points, engine::Color color, float uvStep, float width,
                            float smoothDistance, bool, LineType lineType) {
  mColor = color;
  mUVStep = uvStep;
  mWidth = width;
  mSmoothDistance = smoothDistance;
  mPosArray = std::move(points);
  mSmoothPosArray.clear();
  mSmoothed = false;
  mLineType = lineType;
  mInited = true;
  UpdateWidth();
}

void LodTerritoryLine::UpdateLod() {
  // Registration happens in Start or OnSpawn, so an update can arrive before Init has supplied the
  // points.
  if (!mInited) return;
  UpdateWidth();
  LodBase::UpdateLod();
}

void LodTerritoryLine::UpdateWidth() {
  if (!mEnableUpdate) return;
  const float d = LodMgr::GetInstance().GetLodDistance();
  const float lw = std::floor(m_LodCurve.Evaluate(d));
  mLodWidth = lw;
  if (std::fabs(lw - mOldLodWidth) <= 0.001f) return;
  mOldLodWidth = lw;

  if (mLineType == LineType::DottedLine) {
    const bool shown = d <= DottedLineShowNumber;
    GetSceneObject()->SetActive(shown);
    if (!shown) return;
  }
  float u = 0.0f;
  if (mUVStep > 0.0f) {
    // With a step of 0.5 and a tile factor of 1, width 4 gives 2 and stays dashed, while width 10
    // gives 5, over the limit, and becomes 0.
    u = mUVStep * mLodWidth * m_TileFactor;
    if (u > 4.0f) u = 0.0f;  // too long a dash to read: drawn solid
  }
  const float w = mWidth * lw;
  const std::vector<Vector2>* points = &mPosArray;
  // Only a solid line at least 2 wide uses the raw corners. With mWidth 0.5, a floored width of 3
  // gives 1.5 and takes the smoothed points; 4 gives 2 and takes the raw ones if solid.
  if (!(w >= 2.0f && u <= 0.0f)) {
    // Smoothing does not depend on the width, so one result serves until Init brings new points.
    if (!mSmoothed) {
      mSmoothPosArray = SmoothLine(mPosArray, mSmoothDistance, 2, 0);
      mSmoothed = true;
    }
    points = &mSmoothPosArray;
  }
  mUsingMaterial = u <= 0.0f ? m_ActiveMaterial : m_InActiveMaterial;
  engine::MeshFilter* filter = m_MeshFilter.Get();
  engine::MeshRenderer* renderer = m_MeshRenderer.Get();
  if (renderer) {
    renderer->SetSharedMaterial(mUsingMaterial);
    if (auto own = renderer->GetMaterial()) own->SetColor("_Color", mColor);
  }
  if (!filter) return;
  // The replaced mesh goes with its last holder.
  auto mesh = std::make_shared<engine::Mesh>();
  LinePolygonEx::CreateMesh(*mesh, *points, w, engine::Color32(mColor), u);
  filter->SetSharedMesh(std::move(mesh));
  ++mBuilds;
}

std::vector<Vector2> LodTerritoryLine::SmoothLine(const std::vector<Vector2>& points, float smoothDistance,
                                                  int iterate, int iteratedTimes) {
  const size_t n = points.size();
  if (n < 3) return points;
  std::vector<Vector2> out;
  out.reserve(2 * n);
  out.push_back(points[0]);
  const float limit = 2.0f * smoothDistance;
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vector2 a = points[i] - points[i - 1];
    const Vector2 b = points[i + 1] - points[i];
    // Legs longer than twice the distance keep the cuts from both ends apart. At distance 4, the
    // corner (10, 0) between (0, 0) and (10, 10) becomes (6, 0) and (10, 4).
    if (a.Magnitude() > limit && b.Magnitude() > limit) {
      out.push_back(points[i] - Vector2::Normalize(a) * smoothDistance);
      out.push_back(points[i] + Vector2::Normalize(b) * smoothDistance);
    } else {
      out.push_back(points[i]);
    }
  }
  out.push_back(points[n - 1]);
  // A negative count would never end.
  if (iterate > 0) return SmoothLine(out, smoothDistance / static_cast<float>(iteratedTimes + 2), iterate - 1, 0);
  return out;
}
