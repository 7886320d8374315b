/*
 * Zooms by changing one number, the camera's distance to the view centre times its field of view,
 * which the camera setting table turns back into a distance and a field of view. Init or Reset
 * reads the starting state from the main camera. After that, TouchZoomed scales the stored product
 * directly, or SetCameraDxfCurve starts a timed zoom that UpdateZooming advances call by call;
 * touches are ignored while it runs. Results go to mCameraViewDist and mCameraPos, and the
 * camera's transform is only read.
 */
#include "map/camera/camera/ZoomActionBase.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/core/Map.h"

namespace {

engine::Camera* MainCamera() {
  MapCamera* c = Map::currentMap ? Map::currentMap->camera() : nullptr;
  return c ? c->MainCamera() : nullptr;
}

engine::Vector3 ViewCenter() { return Map::currentMap ? Map::currentMap->viewCenter() : engine::Vector3(0, 0, 0); }

int64_t NowMs() { return static_cast<int64_t>(engine::Time::RealtimeSinceStartupAsDouble() * 1000.0); }

// A script's duration in whole milliseconds, held to +-2^53 so that start + duration stays in range.
int64_t DurationMs(double ms) {
  constexpr double kLimit = 9007199254740992.0;
  // NaN and infinity become 0, because converting them to an integer is undefined; a zero duration
  // ends at the next UpdateZooming.
  return std::isfinite(ms) ? static_cast<int64_t>(std::clamp(ms, -kLimit, kLimit)) : 0;
}

bool DistFov(double dxf, float& dist, float& fov) {
  const KXW::Map::MapCameraSetting* table = MapCameraMgr::cameraSetting();
  return table && table->GetDistFovByDxf(static_cast<float>(dxf), dist, fov);
}

}  // namespace

void ZoomActionBase::Init() {
  mIsAutoZooming = false;
  mZoomStartTime = mZoomEndTime = 0;
  mZoomStartDxf = mZoomEndDxf = 0.0;
  engine::Camera* main = MainCamera();
  if (!main) return;
  mCameraPos = main->GetTransform()->Position();
  mCameraViewDist = (mCameraPos - ViewCenter()).Magnitude();
}

void ZoomActionBase::Reset() {
  engine::Camera* main = MainCamera();
  if (!main) return;
  mCameraPos = main->GetTransform()->Position();
  mCameraViewDist = (mCameraPos - ViewCenter()).Magnitude();
  mZoomStartDxf = GetCurrentCameraDxf();
}

// Uses the cached distance, so it is only as fresh as the last Init, Reset or zoom step. A
// distance of 100 at 40 degrees gives 4000.
float ZoomActionBase::GetCurrentCameraDxf() const {
  engine::Camera* main = MainCamera();
  return main ? mCameraViewDist * main->fieldOfView : 0.0f;
}

void ZoomActionBase::SetCameraPosByViewPos(engine::Camera* camera, engine::Vector3 pos) {
  if (!camera) return;
  if (std::isnan(pos.x) || std::isnan(pos.y) || std::isnan(pos.z)) pos = ViewCenter();
  // Steps back from pos against the view direction, so the camera would look at pos from
  // mCameraViewDist away.
  mCameraPos = pos - camera->GetTransform()->Forward() * mCameraViewDist;
}

engine::Vector3 ZoomActionBase::FromScreenToWorldPosition(const engine::Vector3& screenPos, engine::Camera* camera,
                                                          float fov) {
  if (!camera) return engine::Vector3(0, 0, 0);
  const float saved = camera->fieldOfView;
  // The ray depends on the camera's field of view, so it is swapped in for this one call and
  // restored before any return.
  camera->fieldOfView = fov;
  const engine::Ray ray = camera->ScreenPointToRay(screenPos);
  camera->fieldOfView = saved;
  if (engine::Mathf::Approximately(ray.direction.y, 0.0f)) return engine::Vector3(0, 0, 0);
  // Follows the ray to height 0: from y = 60 with direction y = -0.6 that is 100 units. A level
  // ray has no such point and was answered with the origin above.
  return ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
}

void ZoomActionBase::TouchZoomed(float centerX, float centerY, float scrollRate) {
  if (mIsAutoZooming) return;
  engine::Camera* camera = MainCamera();
  if (!camera) return;
  const engine::Vector3 screen(centerX, centerY, 0);
  const engine::Vector3 before = FromScreenToWorldPosition(screen, camera, camera->fieldOfView);
  float dist = 0, fov = 0;
  // scrollRate is relative to the product saved at Reset, not to the last call: from 4000, a rate
  // of 1.1 gives 4400 however often it is repeated.
  if (!DistFov(mZoomStartDxf * scrollRate, dist, fov)) return;
  mCameraViewDist = dist;
  const engine::Vector3 vc = ViewCenter();
  SetCameraPosByViewPos(camera, vc);
  const engine::Vector3 delta = FromScreenToWorldPosition(screen, camera, fov) - before;
  SetCameraPosByViewPos(camera, engine::Vector3(vc.x - delta.x, 0, vc.z - delta.z));
}

void ZoomActionBase::AutoZoomToDxf(double targetDXF, double duration) {
  MapCamera* c = Map::currentMap ? Map::currentMap->camera() : nullptr;
  SetCameraDxf(c ? c->MainCamera() : nullptr, targetDXF, duration);
}

void ZoomActionBase::SetCameraDxf(engine::Camera* camera, double dxf, double interpolateTime) {
  SetCameraDxfCurve(camera, dxf, interpolateTime);
}

void ZoomActionBase::SetCameraDxfAtScreenPos(engine::Camera* camera, double dxf, double interpolateTime,
                                             const engine::Vector2&) {
  if (!mIsAutoZooming) SetCameraDxfCurve(camera, dxf, interpolateTime);
}

void ZoomActionBase::SetCameraDxfCurve(engine::Camera*, double dxf, double interpolateTime) {
  // A request during a running zoom is dropped; it neither redirects nor restarts it.
  if (mIsAutoZooming) return;
  mIsAutoZooming = true;
  mZoomStartTime = NowMs();
  mZoomEndTime = mZoomStartTime + DurationMs(interpolateTime);
  mZoomStartDxf = GetCurrentCameraDxf();
  mZoomEndDxf = dxf;
}

float ZoomActionBase::EasedFraction(float t) {
  if (t < 0.7f) return 0.7f * (t / 0.7f) * (t / 0.7f);
  return 0.7f + 0.3f * std::sqrt((t - 0.7f) / 0.3f);
}

// Returns true only on the call that ends a zoom, and false both while it runs and when there is
// none.
bool ZoomActionBase::UpdateZooming() {
  if (!mIsAutoZooming) return false;
  engine::Camera* camera = MainCamera();
  const int64_t now = NowMs();
  float dist = 0, fov = 0;
  // Checked before the division below, so a zero or negative duration ends here and the divisor is
  // always positive.
  if (now >= mZoomEndTime) {
    mIsAutoZooming = false;
    if (DistFov(mZoomEndDxf, dist, fov)) {
      mCameraViewDist = dist;
      SetCameraPosByViewPos(camera, ViewCenter());
    }
    return true;
  }
  const float t = static_cast<float>(static_cast<double>(now - mZoomStartTime) /
                                     static_cast<double>(mZoomEndTime - mZoomStartTime));
  // From 4000 to 8000 at t = 0.35 this gives 0.175 * 4000 + 4000 = 4700.
  const float product = static_cast<float>(EasedFraction(t) * (mZoomEndDxf - mZoomStartDxf) + mZoomStartDxf);
  if (DistFov(product, dist, fov)) {
    mCameraViewDist = dist;
    const engine::Vector3 vc = ViewCenter();
    SetCameraPosByViewPos(camera, engine::Vector3(vc.x, 0, vc.z));
  }
  return false;
}
