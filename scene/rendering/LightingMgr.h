#pragma once
// A scene's day-night lighting: the manager keeps the night state and the
// night objects and hands timed transitions to the scene's one updater, which
// blends the ambient colour and the directional light and publishes the night
// colour that shaders read ("_NightColor"), tinting the main camera with it.
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Lighting.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace KXW::Light {

class LightingUpdater;
class NightObject;

class LightingMgr {
 public:
  static LightingMgr& GetInstance() { return mInstance; }

  void RegisterNightObject(NightObject* obj);
  // Sets the night state and switches every live night object; destroyed ones are dropped.
  void EnableNight(bool enable);
  // Starts a transition on the registered updater, applying the source state at once;
  // timeDelta starts it part-way.
  void UpdateLighting(const engine::Color& sourceAmbientColor, const engine::Color& sourceDirectionColor,
                      float sourceDirectionIntensity, const engine::Color& targetAmbientColor,
                      const engine::Color& targetDirectionColor, float targetDirectionIntensity, float timeInterval,
                      float timeDelta);

  bool IsNight() const { return mIsNight; }
  void SetIsNight(bool night) { mIsNight = night; }
  LightingUpdater* GetLightingUpdater() const { return mLightingUpdater.Get(); }
  void SetLightingUpdater(LightingUpdater* updater) { mLightingUpdater = engine::Ref<LightingUpdater>(updater); }
  const std::vector<engine::Ref<NightObject>>& NightObjects() const { return mNightObjects; }

  void ResetForTests();

 private:
  static LightingMgr mInstance;

  bool mIsNight = false;
  engine::Ref<LightingUpdater> mLightingUpdater;
  std::vector<engine::Ref<NightObject>> mNightObjects;
};

class LightingUpdater : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Light.LightingUpdater";

  engine::Color m_CameraFillBaseColor{0.5255f, 0.6314f, 0.3216f, 1.0f};
  engine::Ref<engine::Light> m_DirectionLight;
  engine::Color m_LightAmbientColor = engine::Color::Black();
  engine::Color m_LightDirectionColor = engine::Color::Black();
  float m_LightDirectionIntensity = 1.0f;
  engine::Color m_SourceAmbientColor = engine::Color::Black();
  engine::Color m_SourceDirectionColor = engine::Color::Black();
  float m_SourceDirectionIntensity = 1.0f;
  engine::Color m_TargetAmbientColor = engine::Color::Black();
  engine::Color m_TargetDirectionColor = engine::Color::Black();
  float m_TargetDirectionIntensity = 1.0f;
  float m_TimeInterval = 1.0f;
  float m_TimeDelta = 0.0f;

  static inline float sFadeAlpha = 1.0f;
  static inline engine::Color sNightColor{0.0f, 0.0f, 0.0f, 0.0f};

  bool IsLightUpdating() const { return mIsLightUpdating; }
  void SetIsLightUpdating(bool updating) { mIsLightUpdating = updating; }
  static float FadeAlpha() { return sFadeAlpha; }
  // Publishes the night colour again with the new alpha.
  static void SetFadeAlpha(float alpha);

  void UpdateNightColor();

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightingUpdater>(); }
  void RemapReferences(const engine::CloneMap& map) override { m_DirectionLight = map.Map(m_DirectionLight); }

 protected:
  void Awake() override;
  void Start() override { UpdateNightColor(); }
  void Update() override;

 private:
  void Step();

  bool mIsLightUpdating = false;
};

class LightingSetting : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.Light.LightingSetting";
  engine::Color mDefaultNightColor = engine::Color::White();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightingSetting>(); }

 protected:
  void Awake() override;
};

}  // namespace KXW::Light
