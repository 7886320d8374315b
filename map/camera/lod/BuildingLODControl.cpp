/*
 * Scales a building with the camera height so that it keeps its size on screen, and records which
 * objects it overlaps until the camera has been past both ends of its height band. Init works out
 * the scale limits, subscribes to the two band events and joins the manager's group; Uninit
 * reverses the last two. UpdateCity applies the scale first, then the position and the scaled
 * radius. The limits depend on the delta-scale switch, so changing the switch means recomputing
 * them.
 */
#include "map/camera/lod/BuildingLODControl.h"

#include <algorithm>

#include "engine/math/Color.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"

namespace {
float ControlViewportWidth(float fov) {
  return KXW::Map::Utils::CalculateViewportWidth(fov, Map::currentMap ? Map::currentMap->camera() : nullptr);
}
}  // namespace

// ---- the collision record ----

void BuildingLODControlCollisionManager::ClearCollisionList() {
  // With keeping on, as Init sets it, a clear does nothing: the list and the finished mark stay as
  // they are.
  if (mKeepRecordings) return;
  mRecordedCollisions.reset();
  mFinishedRecording = mReachHigher = mReachLower = false;
}

void BuildingLODControlCollisionManager::ReachHigherHeight() {
  mReachHigher = true;
  // The two ends may be passed in either order; the second one closes the record.
  if (mReachLower) mFinishedRecording = true;
}

void BuildingLODControlCollisionManager::ReachLowerHeight() {
  mReachLower = true;
  if (mReachHigher) mFinishedRecording = true;
}

void BuildingLODControlCollisionManager::AddCollision(IBuildingObject* building) {
  if (mFinishedRecording) return;
  // Created at the first partner, so a building that met nobody ends with null and goes on being
  // tested against the whole group.
  if (!mRecordedCollisions) mRecordedCollisions = std::make_unique<std::vector<IBuildingObject*>>();
  if (std::find(mRecordedCollisions->begin(), mRecordedCollisions->end(), building) == mRecordedCollisions->end())
    mRecordedCollisions->push_back(building);
}

const std::vector<IBuildingObject*>* BuildingLODControlCollisionManager::GetCollisionList() const {
  return mFinishedRecording ? mRecordedCollisions.get() : nullptr;
}

// ---- the building ----

void BuildingLODControl::Init(BuildingLODManager* lodManager, bool isMainBuilding) {
  if (mInited) return;
  mInited = true;
  mLODManager = lodManager;
  // Taken once: a later Init may find the transform already scaled, and reading it again would
  // make that the new base.
  if (mAssetInitScale == 0) mAssetInitScale = GetTransform()->LocalScale().x;
  // Must precede the limits, which come out as 0 while this width is 0.
  if (config) mInitViewportWidth = ControlViewportWidth(config->cameraFovWhenScaleIsOne);
  mLastCameraHeight = 0;
  mScaledRadius = radius;
  ComputeScaleLimits();
  mUpperToken = PassUpperHeightLimitEvent.Add([this](float h, bool up) { ReachHigher(h, up); });
  mLowerToken = PassLowerHeightLimitEvent.Add([this](float h, bool up) { ReachLower(h, up); });
  if (mRenderers.empty())
    for (engine::Renderer* r : GetSceneObject()->GetComponentsInChildren<engine::Renderer>(true)) mRenderers.emplace_back(r);
  if (!mCollider) {
    for (engine::Collider* c : GetSceneObject()->GetComponentsInChildren<engine::Collider>(false)) {
      if (c->Enabled()) {
        mCollider = c;
        break;
      }
    }
  }
  UpdatePosition();
  if (lodManager) lodManager->AddCity(this, isMainBuilding);
  mCollisionManager = std::make_unique<BuildingLODControlCollisionManager>(true);
  mCollisionManager->ClearCollisionList();
  SetInitScale();
}

void BuildingLODControl::Uninit() {
  ReachHigher(0, false);
  mInited = false;
  if (mLODManager) {
    mLODManager->RemoveCity(this);
    mLODManager = nullptr;
  }
  mLastCameraHeight = 0;
  mMoveToTarget.reset();
  // Both handlers hold a bare pointer to this object and must not outlive it.
  PassUpperHeightLimitEvent.Remove(mUpperToken);
  PassLowerHeightLimitEvent.Remove(mLowerToken);
  mUpperToken = mLowerToken = 0;
}

void BuildingLODControl::ComputeScaleLimits() {
  if (!config) return;
  mMaxScale = GetScaleAtHeight(config->maximumCameraHeight);
  mMinScale = GetScaleAtHeight(config->minimumCameraHeight);
}

// The scale is the viewport ratio times the height ratio times the growth. With equal widths, an
// asset scale of 1, a base height of 10 and a camera at 20 it is 2; with delta scaling over a band
// of 10 to 30 and a maxDeltaScale of 0.2, t is 0.5, the growth 1.1 and the result 2.2.
float BuildingLODControl::GetScaleAtHeight(float h) const {
  if (!Map::currentMap || !config) return 0.0f;
  // Outside the band the scale stays at its limit. A limit of 0 means not computed yet and falls
  // through to the formula, which is how ComputeScaleLimits gets it.
  if (h >= config->maximumCameraHeight && mMaxScale != 0) return mMaxScale;
  if (h <= config->minimumCameraHeight && mMinScale != 0) return mMinScale;
  const float width = mLODManager && mLODManager->fovAtCurrentCameraHeight() != 0
                          ? mLODManager->viewportWidthAtCurrentCameraHeight()
                          : ControlViewportWidth(Map::currentMap->GetCameraFOVAtHeight(h));
  const float band = config->maximumCameraHeight - config->minimumCameraHeight;
  const float t = band > 0 ? std::clamp((h - config->minimumCameraHeight) / band, 0.0f, 1.0f) : 0.0f;
  const float d = mUseDeltaScale ? 1 + t * config->maxDeltaScale : 1.0f;
  if (mInitViewportWidth == 0 || config->cameraHeightWhenScaleIsBaseScale == 0) return 0.0f;
  return (width / mInitViewportWidth) * (mAssetInitScale / config->cameraHeightWhenScaleIsBaseScale * h) * d;
}

void BuildingLODControl::SetScaleAtHeight(float h) {
  const float s = GetScaleAtHeight(h);
  GetTransform()->SetLocalScale(engine::Vector3(s, s, s));
}

void BuildingLODControl::UpdateCity() {
  if (UpdateScaleImpl()) UpdatePosition();
  // Taken after the rescale and from the world scale, so that scaling of parent objects counts: a
  // radius of 5 at 1.5 gives 7.5.
  mScaledRadius = radius * GetTransform()->LossyScale().x;
}

void BuildingLODControl::UpdatePosition() {
  if (mMoveToTarget) mMoveToTarget->Update();
}

void BuildingLODControl::SetMoveInfo(const engine::Vector3& startPos, const engine::Vector3& endPos,
                                     const engine::Vector2& cameraHeightRange, bool scaleCity,
                                     engine::SceneObject* moveRelativeObject) {
  // Having a mover is what makes isMainBuilding true; Uninit drops it again.
  if (!mMoveToTarget) mMoveToTarget = std::make_unique<LODMoveToTarget>(GetTransform());
  mMoveToTarget->SetMoveInfo(startPos, endPos, cameraHeightRange,
                             moveRelativeObject ? moveRelativeObject->GetTransform() : nullptr);
  mUseDeltaScale = scaleCity;
  // Without this, GetScaleAtHeight would hand back the old limits, worked out under the previous
  // delta-scale setting.
  mMaxScale = mMinScale = 0;
  ComputeScaleLimits();
}

void BuildingLODControl::ReachHigher(float, bool) {
  if (mCollisionManager) mCollisionManager->ReachHigherHeight();
}

void BuildingLODControl::ReachLower(float, bool) {
  if (mCollisionManager) mCollisionManager->ReachLowerHeight();
}

void BuildingLODControl::SetVisible(bool visible) {
  mIsVisible = visible;
  // Just the renderers are switched; the object and its colliders are left as they are.
  for (auto& r : mRenderers)
    if (r) r->SetEnabled(visible);
}

void BuildingLODControl::AddCollision(IBuildingObject* building) {
  if (mCollisionManager) mCollisionManager->AddCollision(building);
}

const std::vector<IBuildingObject*>* BuildingLODControl::GetCollisionList() const {
  return mCollisionManager ? mCollisionManager->GetCollisionList() : nullptr;
}

void BuildingLODControl::OnSwitchCamera(engine::Camera* camera) {
  if (camera) mLastCameraHeight = camera->GetTransform()->Position().y;
}

void BuildingLODControl::OnDrawDebugShapes() {
  if (!mIsVisible) return;
  const engine::Transform* t = GetTransform();
  engine::Debug::DrawWireSphere(t->Position(), radius * t->LocalScale().x);
  if (auto* box = GetSceneObject()->GetComponentInChildren<engine::BoxCollider>()) {
    const engine::Color saved = engine::Debug::DrawColor();
    engine::Debug::SetDrawColor(engine::Color(1, 0, 0, 1));
    engine::Debug::DrawWireCube(box->GetTransform()->Position(), box->Size());
    // The draw colour is shared, so it is put back for whoever draws next.
    engine::Debug::SetDrawColor(saved);
  }
}
