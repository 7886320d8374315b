#pragma once
// Editor-made curve assets around the camera height ("asset" settings of the
// types "CurveConfig", "FOVConfig" and "FadeConfig"), and the component that
// can set the map camera's field of view from an FOV curve.
#include <memory>

#include "engine/anim/Curve.h"
#include "engine/anim/CurveCodec.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/scene/Behaviour.h"

class CurveConfig : public engine::DataAsset {
 public:
  static constexpr const char* kTypeName = "CurveConfig";

  void SetInfo(float startTime, float startValue, float deltaTime, float deltaValue);
  float GetValue(float time) const { return curve.Evaluate(time); }
  // Removes keys from the end, or adds them a step apart after the last key
  // (from the start values on an empty curve).
  void SetNodeCount(int count);

  float mStartTime = 0.0f;
  float mStartValue = 1.0f;
  float mDeltaTime = 10.0f;
  float mDeltaValue = 1.0f;
  engine::Curve curve;

  // The three asset types; once per process.
  static void RegisterAssetTypes();
  // A curve asset type of T, a CurveConfig, with the curve's fields.
  template <class T>
  static void RegisterCurveType() {
    engine::SettingsAssetType<T>(T::kTypeName)
        .Field("mStartTime", &T::mStartTime)
        .Field("mStartValue", &T::mStartValue)
        .Field("mDeltaTime", &T::mDeltaTime)
        .Field("mDeltaValue", &T::mDeltaValue)
        .Field("curve", &T::curve);
  }
};

// Camera height to field of view.
class FOVConfig : public CurveConfig {
 public:
  static constexpr const char* kTypeName = "FOVConfig";
  FOVConfig() {
    mStartValue = 15.0f;
    mDeltaTime = 50.0f;
    mDeltaValue = 5.0f;
  }
  // Within [2, 170].
  float GetFOV(float cameraHeight) const;
};

class FadeConfig : public engine::DataAsset {
 public:
  static constexpr const char* kTypeName = "FadeConfig";
  float minCameraHeight = 20.0f;
  float maxCameraHeight = 40.0f;
  float minAlpha = 0.0f;
};

class FOVControl : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "FOVControl";

  // 15 without a config.
  float GetFOV(float cameraHeight) const;
  // The map camera's fov from the config for its height, when the height changed.
  void UpdateFOV();

  float mLastCameraHeight = 0.0f;
  std::shared_ptr<FOVConfig> config;

  FOVControl() = default;
  FOVControl(const FOVControl&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FOVControl>(); }
};
