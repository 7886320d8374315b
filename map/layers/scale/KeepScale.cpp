/*
 * Scales objects with the height of the map camera, inside a height band given by a
 * KeepScaleConfig. The scale grows with the height and with the viewport width at that height,
 * relative to a reference field of view. KeepScale and KeepScaleByUpdate apply it to their own
 * transform and report when the camera crosses the band's limits, while KeepScaleUpdater works out
 * one factor that a caller can use for a whole layer. Both read the camera through the static
 * current map. The component must measure its reference width and its initial scale before it
 * follows the camera.
 */
#include "map/layers/scale/KeepScale.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/JsonDataAsset.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"

namespace {

// Slack in height units, used at the band's limits and to tell whether the camera has moved at
// all.
constexpr float kTolerance = 1e-4f;

// Null while no map is loaded, so callers have to check.
MapCamera* TheMapCamera() { return Map::currentMap ? Map::currentMap->camera() : nullptr; }

// The map's width formula, 1 without a loaded map.
float ViewportWidth(float fov) { return KXW::Map::Utils::CalculateViewportWidth(fov, TheMapCamera()); }

// Gives 0 when the map, the camera or its transform is absent.
float MainCameraHeight() {
  MapCamera* cam = TheMapCamera();
  engine::Camera* main = cam ? cam->MainCamera() : nullptr;
  return main && main->GetTransform() ? main->GetTransform()->Position().y : 0;
}

}  // namespace

void KeepScaleConfig::RegisterAssetType() {
  engine::SettingsAssetType<KeepScaleConfig>(kTypeName,
                                             [](const KeepScaleConfig& c) {
                                               // Tested before the ranges below: NaN makes each of
                                               // those comparisons false and would pass them all.
                                               const float all[] = {c.cameraFovWhenScaleIsOne,
                                                                    c.cameraHeightWhenScaleIsBaseScale,
                                                                    c.cameraBaseScale,
                                                                    c.maximumCameraHeight,
                                                                    c.minimumCameraHeight,
                                                                    c.maximumCameraHeightWhenCityIsInCenter,
                                                                    c.maxDeltaScale};
                                               for (float v : all) {
                                                 if (!std::isfinite(v)) {
                                                   throw engine::prefab::DescriptionError(
                                                       "a KeepScaleConfig holds a value that is not finite");
                                                 }
                                               }
                                               // Both are divided by.
                                               if (c.maximumCameraHeight <= c.minimumCameraHeight) {
                                                 throw engine::prefab::DescriptionError(
                                                     "a KeepScaleConfig needs its maximum height above its minimum");
                                               }
                                               // The reference width comes from the tangent of half
                                               // this angle. At 0 it would be 0 and could not be
                                               // divided by, and towards 180 the tangent grows
                                               // without bound.
                                               if (c.cameraFovWhenScaleIsOne <= 0 || c.cameraFovWhenScaleIsOne >= 180) {
                                                 throw engine::prefab::DescriptionError(
                                                     "a KeepScaleConfig needs a field of view above 0 and below 180");
                                               }
                                               // Another divisor: both the component and the
                                               // updater divide the base scale by this height.
                                               if (c.cameraHeightWhenScaleIsBaseScale <= 0) {
                                                 throw engine::prefab::DescriptionError(
                                                     "a KeepScaleConfig needs a base height above 0");
                                               }
                                             })
      .Field("cameraFovWhenScaleIsOne", &KeepScaleConfig::cameraFovWhenScaleIsOne)
      .Field("cameraHeightWhenScaleIsBaseScale", &KeepScaleConfig::cameraHeightWhenScaleIsBaseScale)
      .Field("cameraBaseScale", &KeepScaleConfig::cameraBaseScale)
      .Field("maximumCameraHeight", &KeepScaleConfig::maximumCameraHeight)
      .Field("minimumCameraHeight", &KeepScaleConfig::minimumCameraHeight)
      .Field("maximumCameraHeightWhenCityIsInCenter", &KeepScaleConfig::maximumCameraHeightWhenCityIsInCenter)
      .Field("maxDeltaScale", &KeepScaleConfig::maxDeltaScale);
}

namespace {
// Registers the type during static initialisation. The comma expression just gives the constant a
// value, which nothing reads.
[[maybe_unused]] const bool gKeepScaleConfigType = (KeepScaleConfig::RegisterAssetType(), true);
}  // namespace

// ---- the component ----

void KeepScale::SetScaleAtHeight(float h) {
  // Needs a config and a current map, which both callers check first. Example: band 10 to 40, h =
  // 25, an initial scale of 2, a base height of 20, an equal viewport width and a maxDeltaScale of
  // 0.2. Then t is 0.5, d is 1.1, and the scale is 2 / 20 * 25 * 1.1 = 2.75.
  const KeepScaleConfig& c = *config;
  // Makes up for a field of view that changes with height. It stays at 1 while no reference width
  // has been measured.
  const float ratio = mInitViewportWidth != 0 ? ViewportWidth(Map::currentMap->GetCameraFOVAtHeight(h)) / mInitViewportWidth : 1;
  const float t = std::clamp((h - c.minimumCameraHeight) / (c.maximumCameraHeight - c.minimumCameraHeight), 0.0f, 1.0f);
  const float d = mUseDeltaScale ? 1 + t * c.maxDeltaScale : 1;
  const float s = (mAssetInitScale / c.cameraHeightWhenScaleIsBaseScale) * h * ratio * d;
  // Uniform on all axes, since just the x scale of the asset was remembered.
  GetTransform()->SetLocalScale({s, s, s});
}

void KeepScale::SetInitScale() {
  MapCamera* cam = TheMapCamera();
  if (!Map::currentMap || !config || !cam || !cam->MainCamera()) return;
  // 0 means not measured yet. Init() runs again on each enable, and by then the transform holds a
  // scale set here; reading it back would multiply the scaling up each time.
  if (mAssetInitScale == 0) mAssetInitScale = GetTransform()->LocalScale().x;
  const float h = std::clamp(MainCameraHeight(), config->minimumCameraHeight, config->maximumCameraHeight);
  // Stores the clamped height, unlike UpdateScaleImpl(). If the camera starts above the band, the
  // remembered height is its top, so the first update still reports the upper limit as passed.
  mLastCameraHeight = h;
  SetScaleAtHeight(h);
}

// Returns true when the scale was set again.
bool KeepScale::UpdateScaleImpl() {
  if (!Map::currentMap || !config) return false;
  const float h = MainCameraHeight();
  const float upper = upperHeight();
  const float min = config->minimumCameraHeight;
  using KXW::Map::Utils::GT;
  using KXW::Map::Utils::LT;
  // Skips just when the last height was below the band as well. A camera that leaves the band in
  // one jump still gets one more update, which brings the scale to the limit and fires the event.
  // The next line does the same at the top.
  if (LT(h, min, kTolerance) && LT(mLastCameraHeight, min, kTolerance)) return false;
  if (GT(h, upper, kTolerance) && GT(mLastCameraHeight, upper, kTolerance)) return false;
  // Has to come before the new height is stored, because it compares the two.
  TriggerScaleEvent(h, upper);
  mLastCameraHeight = h;
  // Clamped to the maximum, not to the upper height: in the margin between them the scale stands
  // still and just the upper event is pending.
  SetScaleAtHeight(std::clamp(h, min, config->maximumCameraHeight));
  return true;
}

// Finds crossings by comparing the last height with the new one; true means upwards. With a limit
// of 10, moving from 12 to 8 reports false and moving from 8 to 12 reports true. The two limits
// are tested separately, so a jump from 5 to 90 over a band of 10 to 40 reports both in one call.
void KeepScale::TriggerScaleEvent(float h, float upper) {
  using KXW::Map::Utils::GE;
  using KXW::Map::Utils::LE;
  const float last = mLastCameraHeight;
  const float min = config ? config->minimumCameraHeight : 0;
  if (LE(h, min, kTolerance) && last >= min) {
    PassLowerHeightLimitEvent(h, false);
  } else if (h > min && last <= min) {
    PassLowerHeightLimitEvent(h, true);
  }
  if (GE(h, upper, kTolerance) && last <= upper) {
    PassUpperHeightLimitEvent(h, true);
  } else if (h < upper && last >= upper) {
    PassUpperHeightLimitEvent(h, false);
  }
}

float KeepScale::GetMaxCameraHeightWhenCityIsInCenter() const {
  return config ? config->maximumCameraHeightWhenCityIsInCenter : 0;
}

// The plain band, without the margin that upperHeight() adds.
engine::Vector2 KeepScale::GetCameraHeightRange() const {
  return config ? engine::Vector2(config->minimumCameraHeight, config->maximumCameraHeight) : engine::Vector2(0, 0);
}

// The upper event waits until the camera is this margin above the point where scaling stops.
float KeepScale::upperHeight() const { return config ? config->maximumCameraHeight + mUpScaleThresholdDistance : 0; }
float KeepScale::lowerHeight() const { return config ? config->minimumCameraHeight : 0; }

// The reference width comes first, because SetInitScale() already divides by it. Without a config
// mInited stays false, so LateUpdate() tries again.
void KeepScaleByUpdate::Init() {
  if (!config) return;
  mInitViewportWidth = ViewportWidth(config->cameraFovWhenScaleIsOne);
  SetInitScale();
  mInited = true;
}

// Runs on each enable, so the scale fits the present camera height at once, even if the camera
// moved in the meantime.
void KeepScaleByUpdate::OnEnable() {
  if (Map::currentMap) Init();
}

void KeepScaleByUpdate::LateUpdate() {
  // Catches a component that was enabled before a map was loaded.
  if (!mInited && Map::currentMap) Init();
  if (!mInited) return;
  if (std::fabs(mLastCameraHeight - MapCameraMgr::currentCameraHeight()) > kTolerance) UpdateScaleImpl();
}

// ---- one factor per layer ----

KeepScaleUpdater::KeepScaleUpdater(const std::vector<std::shared_ptr<KeepScaleConfig>>& scaleConfigs) {
  for (const auto& c : scaleConfigs) {
    if (!c) {
      // A missing config keeps its place as null, so an index here means the same entry as in the
      // list passed in.
      mScaleInfos.push_back(nullptr);
      continue;
    }
    // The values are copied, so later changes to the config do not reach this updater.
    auto info = std::make_unique<ScaleInfo>();
    info->cameraHeightWhenScaleIsBaseScale = c->cameraHeightWhenScaleIsBaseScale;
    info->cameraBaseScale = c->cameraBaseScale;
    info->cameraFOVWhenScaleIsBaseScale = c->cameraFovWhenScaleIsOne;
    info->minimumCameraHeight = c->minimumCameraHeight;
    info->maximumCameraHeight = c->maximumCameraHeight;
    mScaleInfos.push_back(std::move(info));
  }
}

// Width of the near plane for a field of view in degrees: 90 degrees with an aspect and near
// distance of 1 gives 2 * tan(45) = 2. Aspect and near distance cancel out when two widths are
// divided.
float KeepScaleUpdater::CalculateViewportWidth(float fov) {
  MapCamera* cam = TheMapCamera();
  const float aspect = cam ? cam->Aspect() : 1;
  const float nearClip = cam ? cam->NearClipPlane() : 1;
  return aspect * 2 * nearClip * std::tan(fov * 0.5f * engine::Mathf::Deg2Rad);
}

float KeepScaleUpdater::GetScaleAtHeight(int idx, float h) const {
  // The index must name an entry with a config; null entries are not checked for here.
  const ScaleInfo& s = *mScaleInfos[static_cast<size_t>(idx)];
  // Without a map the reference angle is used, so the width ratio becomes 1 and just the height
  // counts.
  const float fov = Map::currentMap ? Map::currentMap->GetCameraFOVAtHeight(h) : s.cameraFOVWhenScaleIsBaseScale;
  // A reference width of 0 (a field of view of 0) or a base height of 0 has no factor: 0 keeps the scale.
  const float reference = CalculateViewportWidth(s.cameraFOVWhenScaleIsBaseScale);
  if (!std::isfinite(reference) || reference == 0 || s.cameraHeightWhenScaleIsBaseScale == 0) return 0;
  // With equal widths, a base scale of 1 and a base height of 18, a height of 27 gives 27 / 18 =
  // 1.5.
  return CalculateViewportWidth(fov) / reference * (s.cameraBaseScale / s.cameraHeightWhenScaleIsBaseScale * h);
}

// The first band that the camera is in, or has just left, decides the factor, and later ones are
// not looked at. A result of 0 means that the scale should stay as it is.
float KeepScaleUpdater::UpdateObjectScaleAtHeight() {
  MapCamera* cam = TheMapCamera();
  const float a = cam && cam->GetTransform() ? cam->GetTransform()->Position().y : 0;
  const float b = MapCameraMgr::lastCameraHeight();
  for (size_t i = 0; i < mScaleInfos.size(); ++i) {
    const ScaleInfo* s = mScaleInfos[i].get();
    if (!s) continue;
    // Both heights must be outside on the same side. With a band of 10 to 40, going from 35 to 90
    // still yields the factor for 40, while 80 to 90 yields nothing.
    if (b > s->maximumCameraHeight && a > s->maximumCameraHeight) continue;
    if (b < s->minimumCameraHeight && a < s->minimumCameraHeight) continue;
    const float factor =
        CalculateObjectScale(static_cast<int>(i), std::clamp(a, s->minimumCameraHeight, s->maximumCameraHeight));
    // A 0 is returned but not stored, so the member keeps the last usable factor.
    if (factor != 0) mCurrentScaleFactor = factor;
    return factor;
  }
  return 0;
}
