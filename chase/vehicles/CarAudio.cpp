/*
 * Plays a car's engine as looping audio sources whose pitch follows the revs and, in the
 * four-channel style, whose volumes follow revs and throttle. The first Update calls StartSound,
 * which finds the controller and builds the sources; later updates only retune them. StopSound
 * destroys the sources and clears the started flag, so a following Update builds them again. The
 * NewCarAudio methods hand their call to the patch registry under a fixed name.
 */
#include "chase/vehicles/CarAudio.h"

#include <algorithm>
#include <cmath>

#include "chase/vehicles/CarController.h"
#include "engine/math/Random.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

using engine::patch::PatchRegistry;

// Empty in this build: each asks the patch registry first.
void NewCarAudio::BeginAcc() { PatchRegistry::Run("V07.NewCarAudio.BeginAcc"); }
void NewCarAudio::StopAcc() { PatchRegistry::Run("V07.NewCarAudio.StopAcc"); }
void NewCarAudio::BeginNos(bool begin) { PatchRegistry::Run("V07.NewCarAudio.BeginNos", begin); }
void NewCarAudio::PlaySmashGround(float vol) { PatchRegistry::Run("V07.NewCarAudio.PlaySmashGround", vol); }
void NewCarAudio::PlaySmashGroundCarShake() { PatchRegistry::Run("V07.NewCarAudio.PlaySmashGroundCarShake"); }
void NewCarAudio::PlayTireGround(bool play) { PatchRegistry::Run("V07.NewCarAudio.PlayTireGround", play); }
void NewCarAudio::ChangeVolTireGround(float vol) { PatchRegistry::Run("V07.NewCarAudio.ChangeVolTireGround", vol); }
void NewCarAudio::MuteAudio(bool isMute) { PatchRegistry::Run("V07.NewCarAudio.MuteAudio", isMute); }

engine::AudioSource* CarAudio::SetUpEngineAudioSource(const std::shared_ptr<engine::AudioClip>& clip) {
  auto* source = GetSceneObject()->AddComponent<engine::AudioSource>();
  source->SetClip(clip);
  source->SetVolume(0.0f);
  source->loop = true;
  source->SetSpatialBlend(1.0f);
  // A random start point keeps several loops of one clip from sounding in step; a null clip
  // narrows the range to 0.
  source->SetTime(engine::Random::Shared().Range(0.0f, clip ? clip->Length() : 0.0f));
  source->Play();
  source->minDistance = 5.0f;
  source->maxDistance = maxRolloffDistance;
  source->dopplerLevel = 0.0f;
  return source;
}

void CarAudio::StartSound() {
  m_CarController = engine::Ref<engine::Component>(GetComponent<CarController>());
  m_HighAccel = SetUpEngineAudioSource(highAccelClip);
  // The simple style plays the high acceleration clip alone, so the other three references stay
  // empty.
  if (engineSoundStyle == EngineAudioOptions::FourChannel) {
    m_LowAccel = SetUpEngineAudioSource(lowAccelClip);
    m_LowDecel = SetUpEngineAudioSource(lowDecelClip);
    m_HighDecel = SetUpEngineAudioSource(highDecelClip);
  }
  m_StartedSound = true;
}

void CarAudio::StopSound() {
  for (engine::AudioSource* source : GetComponents<engine::AudioSource>()) engine::Object::Destroy(source);
  for (auto* source : {&m_LowAccel, &m_LowDecel, &m_HighAccel, &m_HighDecel}) source->Reset();
  m_StartedSound = false;
}

void CarAudio::Update() {
  if (!m_StartedSound) StartSound();
  auto* car = static_cast<CarController*>(m_CarController.Get());
  if (!car) return;
  const float r = car->Revs;
  // With the default limits, revs of 0.5 give 3.5, and revs above 1 are held at 6.
  const float pitch = std::min(lowPitchMax, ULerp(lowPitchMin, lowPitchMax, r));
  const float doppler = useDoppler ? dopplerLevel : 0.0f;
  if (engineSoundStyle == EngineAudioOptions::Simple) {
    if (auto* s = m_HighAccel.Get()) {
      s->pitch = pitch * pitchMultiplier * highPitchMultiplier;
      s->dopplerLevel = doppler;
      s->SetVolume(1.0f);
    }
    return;
  }
  const float a = std::fabs(car->AccelInput);
  const float h = std::clamp(r, 0.0f, 1.0f);
  // Full throttle weighs the accel pair 1 and the decel pair 0; at revs 0.2 the low pair weighs
  // 0.96 and the high pair 0.36. The squared curves keep the middle of a crossfade loud: at 0.5
  // both sides weigh 0.75.
  struct Mix {
    engine::AudioSource* source;
    float pitch, volume;
  } mix[] = {
      {m_LowAccel.Get(), pitch * pitchMultiplier * 0.2f, (1 - (1 - a) * (1 - a)) * (1 - h * h)},
      {m_LowDecel.Get(), pitch * pitchMultiplier, (1 - a * a) * (1 - h * h)},
      {m_HighAccel.Get(), pitch * highPitchMultiplier * pitchMultiplier, (1 - (1 - a) * (1 - a)) * (1 - (1 - h) * (1 - h))},
      {m_HighDecel.Get(), pitch * highPitchMultiplier * pitchMultiplier, (1 - a * a) * (1 - (1 - h) * (1 - h))},
  };
  for (const Mix& m : mix) {
    if (!m.source) continue;
    m.source->pitch = m.pitch;
    m.source->SetVolume(m.volume);
    m.source->dopplerLevel = doppler;
  }
}

}  // namespace V07
