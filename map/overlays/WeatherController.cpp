/*
 * Fades six lighting colours between saved sets and pushes each step to the global shader
 * properties, the scene's light and the ambient settings. Awake starts a routine that first
 * snapshots the scene's own lighting as the day set, then goes on looking for the ground camera. A
 * change request picks a target set and runs a single blend routine, whose steps interpolate the
 * controller's fields and publish them. Once its light time has passed, the blend hands an on/off
 * state to the registered night lights, and a light that registers or leaves takes that same
 * state.
 */
#include "map/overlays/WeatherController.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Enumerator.h"
#include "engine/runtime/Time.h"
#include "map/camera/facade/CameraAutoHide.h"

namespace {

// The property id is looked up on the first call and kept for the life of the process.
int NightColorId() {
  static const int id = engine::Shader::PropertyToID(WeatherController::kNightColor);
  return id;
}
int NightColorMapObjectId() {
  static const int id = engine::Shader::PropertyToID(WeatherController::kNightColorMapObject);
  return id;
}
int LightColorId() {
  static const int id = engine::Shader::PropertyToID(WeatherController::kLightColor);
  return id;
}

}  // namespace

// ---- the night-light registry ----

void WeatherController::InitGlobalColor() {
  engine::Shader::SetGlobalColor(NightColorId(), engine::Color::White());
  engine::Shader::SetGlobalColor(NightColorMapObjectId(), engine::Color::White());
}

// The state is stored before the loop, so a light that registers while others switch already takes
// the new value.
void WeatherController::TurnOnLight(bool isOn, bool isDelay) {
  mTurnOnLight = isOn;
  // A light may leave the registry while it switches.
  const std::vector<engine::Ref<LightOnObject>> lights = mLightOnObjects;
  for (const auto& ref : lights)
    if (LightOnObject* light = ref.Get()) light->LightOn(isOn, isDelay);
}

// A light already in the registry is not added twice, but it is still set to the current state at
// once, which also drops a delayed switch it had waiting.
void WeatherController::RegLightOnObjects(LightOnObject* go) {
  if (!go) return;
  if (std::none_of(mLightOnObjects.begin(), mLightOnObjects.end(), [go](const auto& r) { return r.Get() == go; }))
    mLightOnObjects.emplace_back(go);
  go->LightOn(mTurnOnLight, false);
}

void WeatherController::UnRegLightOnObjects(LightOnObject* go) {
  if (!go) return;
  // Entries whose light no longer exists are swept out in the same pass.
  std::erase_if(mLightOnObjects, [go](const auto& r) { return !r || r.Get() == go; });
  go->LightOn(mTurnOnLight, false);
}

void WeatherController::ResetForTests() {
  mLightOnObjects.clear();
  mTurnOnLight = false;
  DelaySetLightTime = 1;
}

// ---- the controller ----

WeatherController::WeatherController(const WeatherController& o)
    : Behaviour(o), AutoSimulate(o.AutoSimulate), MapGroundCameraPath(o.MapGroundCameraPath),
      realTimeLight(o.realTimeLight), saveNightColor(o.saveNightColor), testChange(o.testChange),
      stopTest(o.stopTest), switchLight(o.switchLight), useDefaultNightColor(o.useDefaultNightColor) {}

CameraAutoHide* WeatherController::groundCameraController() const { return mGroundCameraController.Get(); }

void WeatherController::Awake() { StartCoroutine(StartUp()); }

// Everything before the first wait runs inside Awake, so the colours and the day set are ready
// before the camera is found. InitComplete waits for the camera, yet ChangeLightNow does not check
// it.
engine::Routine WeatherController::StartUp() {
  InitGlobalColor();
  DayTimeColorSettings = std::make_shared<LightColorSetting>();
  DuskColorSettings = std::make_shared<LightColorSetting>();
  NightColorSettings = std::make_shared<LightColorSetting>();
  // This shares the day set rather than copying it, so the snapshot written into that set below is
  // also what the first change starts from.
  mFromColorSettings = DayTimeColorSettings;
  if (!realTimeLight) realTimeLight = GetComponent<engine::Light>();
  nightColorMapObject = engine::Color::White();
  nightColor = engine::Color::White();
  // Without a light the colour field keeps the value it had, and that value goes into the day set.
  if (engine::Light* light = realTimeLight.Get()) realTimeLightColor0 = light->color;
  skyColor = engine::RenderSettings::AmbientSkyColor();
  equatorColor = engine::RenderSettings::AmbientEquatorColor();
  groundColor = engine::RenderSettings::AmbientGroundColor();
  lastRealTimeLightColor = realTimeLightColor0;
  lastNightColorMapObject = nightColorMapObject;
  lastSkyColor = skyColor;
  lastEquatorColor = equatorColor;
  lastGroundColor = groundColor;
  SaveLightColorSetting(*DayTimeColorSettings);
  // The ground camera may come later than this controller: look again every 0.1 s.
  while (!mGroundCameraController) {
    if (engine::SceneObject* o = engine::SceneObject::Find(MapGroundCameraPath))
      if (auto* hide = o->GetComponent<CameraAutoHide>()) {
        mGroundCameraController = hide;
        break;
      }
    co_await engine::Seconds(0.1f);
  }
  InitComplete = true;
}

// The mood and its set are checked before anything is touched, so a refused call leaves a running
// blend and AutoSimulate as they were. The blend's first step runs within this call.
bool WeatherController::ChangeLightNow(int32_t colorType, float fadeInTime, float lightOnTime) {
  if (colorType < 0 || colorType > 2) return false;
  Setting to = GetColorSettingByType(static_cast<ELightColorType>(colorType));
  if (!to) return false;
  SetEnableAutoSimulate(false);
  Setting from = mFromColorSettings;
  if (mBlending) {
    // Two blends at once would fight each frame and the longer one would win.
    StopCoroutine(mBlendHandler);
    // The colours reached go into a fresh set, because mFromColorSettings points at a stored mood
    // that must not be overwritten.
    from = std::make_shared<LightColorSetting>();
    SaveLightColorSetting(*from);
  }
  if (!from) from = std::make_shared<LightColorSetting>();
  mBlending = true;
  mBlendHandler = StartCoroutine(Blend(std::move(from), std::move(to), fadeInTime, lightOnTime));
  // With no routine started nothing would ever clear the flag, so it is cleared here.
  if (!mBlendHandler) mBlending = false;
  return true;
}

// Each pass measures the elapsed time d, applies the colours, waits a frame and only then tests
// that same d, so the light switch and the end come one frame after the step that reached them.
// With a fade of 2 s and a light time of 5 s the loop ends at f = 1 while d is still near 2, and
// the lights are left alone.
engine::Routine WeatherController::Blend(Setting from, Setting to, float fadeInTime, float lightOnTime) {
  const double s = engine::Time::RealtimeSinceStartupAsDouble();
  bool switched = false;
  for (;;) {
    const float d = static_cast<float>(engine::Time::RealtimeSinceStartupAsDouble() - s);
    // Elapsed 1.5 s of a 3 s fade gives 0.5. A fade time of zero or less gives 1 at once, which
    // also avoids the division by zero.
    const float f = fadeInTime > 0 ? std::min(d / fadeInTime, 1.0f) : 1.0f;
    Lerp2Color(*from, *to, f);
    co_await engine::NextFrame();
    if (d >= lightOnTime && !switched) {
      // The target is compared by identity, not by its colours: only the object currently held as
      // the day set turns the lights off.
      TurnOnLight(to != DayTimeColorSettings, true);
      switched = true;
    }
    if (f >= 1) {
      // The start of the next change moves only on completion; a blend stopped earlier leaves it
      // at the previous set.
      mFromColorSettings = to;
      break;
    }
  }
  mBlending = false;
}

void WeatherController::SetEnableAutoSimulate(bool enable) {
  AutoSimulate = enable;
  if (!enable && mSimulateHandler) {
    StopCoroutine(mSimulateHandler);
    mSimulateHandler.reset();
  }
}

WeatherController::Setting WeatherController::GetColorSettingByType(ELightColorType type) const {
  switch (type) {
    case ELightColorType::DayTime: return DayTimeColorSettings;
    case ELightColorType::Dusk: return DuskColorSettings;
    case ELightColorType::Night: return NightColorSettings;
  }
  // Reached only by a value cast from outside the enum; ChangeLightNow checks the range before its
  // cast.
  return nullptr;
}

void WeatherController::SaveLightColorSetting(LightColorSetting& c) const {
  c.nightColor = nightColor;
  c.nightColorMapObject = nightColorMapObject;
  c.realTimeLightColor0 = realTimeLightColor0;
  c.skyColor = skyColor;
  c.equatorColor = equatorColor;
  c.groundColor = groundColor;
}

// The fields are copied to their last values before being overwritten, so IsColorChanged
// afterwards tells whether this step moved a colour.
void WeatherController::Lerp2Color(const LightColorSetting& from, const LightColorSetting& to, float f) {
  lastNightColor = nightColor;
  lastNightColorMapObject = nightColorMapObject;
  lastRealTimeLightColor = realTimeLightColor0;
  lastSkyColor = skyColor;
  lastEquatorColor = equatorColor;
  lastGroundColor = groundColor;
  using engine::Color;
  nightColor = Color::Lerp(from.nightColor, to.nightColor, f);
  nightColorMapObject = Color::Lerp(from.nightColorMapObject, to.nightColorMapObject, f);
  realTimeLightColor0 = Color::Lerp(from.realTimeLightColor0, to.realTimeLightColor0, f);
  skyColor = Color::Lerp(from.skyColor, to.skyColor, f);
  equatorColor = Color::Lerp(from.equatorColor, to.equatorColor, f);
  groundColor = Color::Lerp(from.groundColor, to.groundColor, f);
  ApplyColorSettings(true);
}

bool WeatherController::IsColorChanged() const {
  return nightColor != lastNightColor || nightColorMapObject != lastNightColorMapObject ||
         realTimeLightColor0 != lastRealTimeLightColor || skyColor != lastSkyColor ||
         equatorColor != lastEquatorColor || groundColor != lastGroundColor;
}

void WeatherController::ApplyColorSettings(bool updateCamera) {
  // One more forced frame is added for each call, so a blend keeps the ground camera rendering
  // step by step.
  if (updateCamera)
    if (CameraAutoHide* hide = mGroundCameraController.Get()) hide->forceRenderFrameCnt += 1;
  engine::Shader::SetGlobalColor(NightColorId(), nightColor);
  engine::Shader::SetGlobalColor(NightColorMapObjectId(), nightColorMapObject);
  if (engine::Light* light = realTimeLight.Get()) light->color = realTimeLightColor0;
  engine::Shader::SetGlobalColor(LightColorId(), realTimeLightColor0);
  engine::RenderSettings::SetAmbientGroundColor(groundColor);
  engine::RenderSettings::SetAmbientSkyColor(skyColor);
  engine::RenderSettings::SetAmbientEquatorColor(equatorColor);
}

// ---- night lights ----

void LightOnObject::LightOn(bool isOn, bool isDelay) {
  // The waiting switch is dropped even for an immediate request; otherwise it would fire later and
  // undo this one.
  if (mPending) {
    StopCoroutine(mPending);
    mPending.reset();
  }
  if (!isDelay) {
    SetLightOn(isOn);
    return;
  }
  mPending = StartCoroutine(DelaySetLightOn(isOn));
}

engine::Routine LightOnObject::DelaySetLightOn(bool isOn) {
  // Each light draws its own wait, so lights switched together come on at different moments.
  co_await engine::Seconds(engine::Random::Shared().Range(0.0f, WeatherController::DelaySetLightTime));
  SetLightOn(isOn);
}

void MixLightOnObject::SetLightOn(bool isOn) {
  if (onLightOnEvent) onLightOnEvent(isOn);
  for (const auto& ref : LightObjectList)
    if (engine::SceneObject* o = ref.Get()) o->SetActive(isOn);
}

void SpriteLightOnObject::Start() { mRenderer = GetComponent<engine::SpriteRenderer>(); }

void SpriteLightOnObject::SetLightOn(bool isOn) {
  // Registration on enabling already calls this, which can be before Start has filled the
  // reference.
  if (!mRenderer) mRenderer = GetComponent<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* r = mRenderer.Get()) r->SetEnabled(isOn);
}

void SpriteMaskLightOnObject::Start() { mRenderer = GetComponent<engine::SpriteRenderer>(); }

void SpriteMaskLightOnObject::SetLightOn(bool isOn) {
  if (!mRenderer) mRenderer = GetComponent<engine::SpriteRenderer>();
  engine::SpriteRenderer* r = mRenderer.Get();
  if (!r) return;
  if (auto m = r->GetMaterial()) m->SetFloat(kTurnLightOn, isOn ? 1.0f : 0.0f);
}
