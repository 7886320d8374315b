/*
 * Builds evenly spaced curve keys, evaluates the height curves and writes the resulting field of
 * view to the map camera. The asset types have to be registered before assets of these types can
 * be loaded by name.
 */
#include "map/camera/camera/CurveConfig.h"

#include <algorithm>
#include <mutex>

#include "engine/anim/CurveCodec.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"

void CurveConfig::SetInfo(float startTime, float startValue, float deltaTime, float deltaValue) {
  mStartTime = startTime;
  mStartValue = startValue;
  mDeltaTime = deltaTime;
  mDeltaValue = deltaValue;
}

void CurveConfig::SetNodeCount(int count) {
  count = std::max(count, 0);
  if (count == curve.Length()) return;
  while (curve.Length() > count) curve.RemoveKey(curve.Length() - 1);
  const int have = curve.Length();
  // An empty curve uses the start values as an imaginary key, so the first real key lies one step
  // further: with the defaults, three nodes become (10, 2), (20, 3) and (30, 4).
  const engine::Keyframe last = have > 0 ? curve.GetKey(have - 1) : engine::Keyframe{mStartTime, mStartValue, 0, 0};
  for (int i = 1; i <= count - have; ++i)
    curve.AddKey(last.time + mDeltaTime * static_cast<float>(i), last.value + mDeltaValue * static_cast<float>(i));
}

float FOVConfig::GetFOV(float cameraHeight) const { return std::clamp(GetValue(cameraHeight), 2.0f, 170.0f); }

float FOVControl::GetFOV(float cameraHeight) const { return config ? config->GetFOV(cameraHeight) : 15.0f; }

void FOVControl::UpdateFOV() {
  MapCamera* camera = Map::currentMap ? Map::currentMap->camera() : nullptr;
  if (!config || !camera) return;
  const float h = camera->GetTransform()->Position().y;
  // The remembered height starts at 0, and a new config at an unchanged height has no effect until
  // the camera moves up or down.
  if (engine::Mathf::Approximately(h, mLastCameraHeight)) return;
  mLastCameraHeight = h;
  camera->SetFieldOfView(config->GetFOV(h));
}

void CurveConfig::RegisterAssetTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCurveType<CurveConfig>();
    RegisterCurveType<FOVConfig>();
    engine::SettingsAssetType<FadeConfig>(FadeConfig::kTypeName)
        .Field("minCameraHeight", &FadeConfig::minCameraHeight)
        .Field("maxCameraHeight", &FadeConfig::maxCameraHeight)
        .Field("minAlpha", &FadeConfig::minAlpha);
  });
}
