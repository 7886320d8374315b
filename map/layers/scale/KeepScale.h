#pragma once
// Objects that keep their apparent size while the camera rises through a
// band of heights: scaled in proportion to the camera height, corrected by
// the ratio of viewport widths as the field of view changes with height, and
// held at the nearest end outside the band. KeepScale scales one scene object
// and raises events when the camera crosses the band's limits;
// KeepScaleUpdater gives one factor for all such objects of a layer.
#include <memory>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

// The band and reference values; a settings asset ("asset" kind, type "KeepScaleConfig").
class KeepScaleConfig : public engine::DataAsset {
 public:
  static constexpr const char* kTypeName = "KeepScaleConfig";
  float cameraFovWhenScaleIsOne = 40;
  float cameraHeightWhenScaleIsBaseScale = 18;
  float cameraBaseScale = 1;
  float maximumCameraHeight = 18;
  float minimumCameraHeight = 15;
  float maximumCameraHeightWhenCityIsInCenter = 16.6f;
  float maxDeltaScale = 0.3f;

  // Registers the settings type; a config whose band is empty, whose base height is not above 0 or with a
  // non-finite value is refused when it loads.
  static void RegisterAssetType();
};

class KeepScale : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KeepScale";
  KeepScale() = default;
  // A copy keeps the settings and the recorded values, not the subscribers.
  KeepScale(const KeepScale& other)
      : engine::Behaviour(other),
        config(other.config),
        mLastCameraHeight(other.mLastCameraHeight),
        mUseDeltaScale(other.mUseDeltaScale),
        mAssetInitScale(other.mAssetInitScale),
        mInitViewportWidth(other.mInitViewportWidth),
        mUpScaleThresholdDistance(other.mUpScaleThresholdDistance) {}

  // Records the initial scale once and scales for the current camera height.
  void SetInitScale();
  // False when nothing was done.
  bool UpdateScaleImpl();
  void TriggerScaleEvent(float cameraHeight, float upperHeight);
  // For a height already clamped to the band.
  virtual void SetScaleAtHeight(float cameraHeight);
  float GetMaxCameraHeightWhenCityIsInCenter() const;
  engine::Vector2 GetCameraHeightRange() const;
  float upperHeight() const;
  float lowerHeight() const;

  std::shared_ptr<KeepScaleConfig> config;
  // (camera height, moving up)
  engine::Event<float, bool> PassUpperHeightLimitEvent;
  engine::Event<float, bool> PassLowerHeightLimitEvent;

  float lastCameraHeight() const { return mLastCameraHeight; }
  float assetInitScale() const { return mAssetInitScale; }
  void SetInitViewportWidth(float width) { mInitViewportWidth = width; }
  void SetUseDeltaScale(bool use) { mUseDeltaScale = use; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KeepScale>(); }

 protected:
  float mLastCameraHeight = 0;
  bool mUseDeltaScale = false;
  float mAssetInitScale = 0;
  float mInitViewportWidth = 0;

 private:
  float mUpScaleThresholdDistance = 0;
};

// Initialises itself and follows the camera height once per frame.
class KeepScaleByUpdate : public KeepScale {
 public:
  static constexpr const char* kTypeName = "KeepScaleByUpdate";
  void Init();
  void OnEnable() override;
  void LateUpdate() override;
  bool inited() const { return mInited; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KeepScaleByUpdate>(); }

 private:
  bool mInited = false;
};

struct ScaleInfo {
  float cameraHeightWhenScaleIsBaseScale = 18;
  float cameraBaseScale = 1;
  float cameraFOVWhenScaleIsBaseScale = 30;
  float minimumCameraHeight = 0;
  float maximumCameraHeight = 18;
};

class KeepScaleUpdater {
 public:
  // A null config leaves its slot empty.
  explicit KeepScaleUpdater(const std::vector<std::shared_ptr<KeepScaleConfig>>& scaleConfigs);
  virtual ~KeepScaleUpdater() = default;

  // The factor for the current camera height from the first band the move touches; 0 when none.
  virtual float UpdateObjectScaleAtHeight();
  float CalculateObjectScale(int idx, float cameraHeight) const { return GetScaleAtHeight(idx, cameraHeight); }
  float GetScaleAtHeight(int idx, float cameraHeight) const;
  static float CalculateViewportWidth(float fov);
  float currentScaleFactor() const { return mCurrentScaleFactor; }

 private:
  std::vector<std::unique_ptr<ScaleInfo>> mScaleInfos;
  float mCurrentScaleFactor = 0;
};
