/*
 * Blends the ambient and directional light from a source state to a target over time and publishes
 * the resulting night colour to shaders and the main camera. UpdateLighting copies both states
 * into the registered updater, applies the source and raises a flag; the updater's Update then
 * steps the blend each frame until the factor reaches 1. An updater registers itself in Awake, so
 * a transition requested before that is only logged. The fade alpha and the night colour are
 * static and shared by all updaters.
 */
#include "scene/rendering/LightingMgr.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/log/D.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "scene/rendering/NightObject.h"

namespace KXW::Light {

LightingMgr LightingMgr::mInstance;

void LightingMgr::RegisterNightObject(NightObject* obj) {
  if (!obj) return;
  // NightObject::OnEnable registers on each enabling, so a repeat is ignored here; a second entry
  // would make EnableNight switch the object twice.
  for (const auto& r : mNightObjects)
    if (r.Get() == obj) return;
  mNightObjects.push_back(engine::Ref<NightObject>(obj));
}

void LightingMgr::EnableNight(bool enable) {
  // Set before the loop, so an object enabled by one of the switches already reads the new state
  // in its OnEnable.
  mIsNight = enable;
  std::vector<size_t> gone;
  // By index: a switch may register further objects.
  for (size_t i = 0; i < mNightObjects.size(); ++i) {
    if (NightObject* o = mNightObjects[i].Get()) {
      o->EnableLight(enable);
    } else {
      gone.push_back(i);
    }
  }
  // Erasing from the back keeps the smaller indices valid: with 1 and 3 gone out of five, 3 goes
  // first and 1 still names the same entry.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    mNightObjects.erase(mNightObjects.begin() + static_cast<std::ptrdiff_t>(*it));
}

void LightingMgr::UpdateLighting(const engine::Color& sourceAmbientColor, const engine::Color& sourceDirectionColor,
                                 float sourceDirectionIntensity, const engine::Color& targetAmbientColor,
                                 const engine::Color& targetDirectionColor, float targetDirectionIntensity,
                                 float timeInterval, float timeDelta) {
  LightingUpdater* u = mLightingUpdater.Get();
  if (!u) {
    D::Error("LightingMgr.UpdateLighting: no LightingUpdater is registered");
    return;
  }
  u->m_SourceAmbientColor = sourceAmbientColor;
  u->m_SourceDirectionColor = sourceDirectionColor;
  u->m_SourceDirectionIntensity = sourceDirectionIntensity;
  u->m_TargetAmbientColor = targetAmbientColor;
  u->m_TargetDirectionColor = targetDirectionColor;
  u->m_TargetDirectionIntensity = targetDirectionIntensity;
  u->m_TimeInterval = timeInterval;
  u->m_TimeDelta = timeDelta;
  // The source is applied whatever timeDelta is; the night colour itself is published again only
  // by the next step.
  engine::RenderSettings::SetAmbientLight(sourceAmbientColor);
  if (engine::Light* light = u->m_DirectionLight.Get()) {
    light->intensity = sourceDirectionIntensity;
    light->color = sourceDirectionColor;
  }
  u->SetIsLightUpdating(true);
}

void LightingMgr::ResetForTests() {
  mIsNight = false;
  mLightingUpdater = {};
  mNightObjects.clear();
  LightingUpdater::sFadeAlpha = 1.0f;
  LightingUpdater::sNightColor = engine::Color(0, 0, 0, 0);
}

// The updater that woke last receives the transitions.
void LightingUpdater::Awake() { LightingMgr::GetInstance().SetLightingUpdater(this); }

void LightingUpdater::Update() {
  if (!mIsLightUpdating) return;
  try {
    Step();
  } catch (const std::exception& e) {
    // The transition stays on: the next frame tries again.
    engine::Log::Error(e.what());
  }
}

void LightingUpdater::Step() {
  // With an interval of 2 and 0.5 already passed, a frame of 0.5 gives a factor of 0.5.
  m_TimeDelta += engine::Time::DeltaTime();
  // A transition of no length ends at its first step.
  const float t = m_TimeInterval > 0.0f ? std::min(m_TimeDelta / m_TimeInterval, 1.0f) : 1.0f;
  const engine::Color ambient = engine::Color::LerpUnclamped(m_SourceAmbientColor, m_TargetAmbientColor, t);
  const float intensity = m_SourceDirectionIntensity + (m_TargetDirectionIntensity - m_SourceDirectionIntensity) * t;
  const engine::Color color = engine::Color::LerpUnclamped(m_SourceDirectionColor, m_TargetDirectionColor, t);
  if (t >= 1.0f) {
    mIsLightUpdating = false;
    m_TimeDelta = 0.0f;
  }
  m_LightAmbientColor = ambient;
  m_LightDirectionIntensity = intensity;
  m_LightDirectionColor = color;
  engine::RenderSettings::SetAmbientLight(ambient);
  engine::Light* light = m_DirectionLight.Get();
  if (!light) throw std::runtime_error("LightingUpdater: m_DirectionLight is missing");
  light->intensity = intensity;
  light->color = color;
  UpdateNightColor();
}

void LightingUpdater::UpdateNightColor() {
  engine::Color c = engine::RenderSettings::AmbientLight();
  // Three quarters of the directional light is added to the ambient: an ambient channel of 0.1 and
  // a light channel of 1 at intensity 0.4 give 0.1 + 0.3 = 0.4. The alpha of this sum is replaced
  // below.
  if (const engine::Light* light = m_DirectionLight.Get()) c = c + (light->intensity * light->color) * 0.75f;
  c.a = sFadeAlpha;
  sNightColor = c;
  engine::Shader::SetGlobalColor("_NightColor", sNightColor);
  if (engine::Camera* cam = engine::Camera::Main()) cam->backgroundColor = sNightColor * m_CameraFillBaseColor;
}

void LightingUpdater::SetFadeAlpha(float alpha) {
  sFadeAlpha = alpha;
  // Only the alpha of the last published colour changes; the lights are not read again and the
  // camera background stays as it was.
  sNightColor.a = alpha;
  engine::Shader::SetGlobalColor("_NightColor", sNightColor);
}

void LightingSetting::Awake() { engine::Shader::SetGlobalColor("_NightColor", mDefaultNightColor); }

}  // namespace KXW::Light
