#pragma once
// The chase vehicles' sounds: NewCarAudio, the hooks the controllers call at
// fixed moments (each one empty here and replaceable by a patch or a script),
// and CarAudio, an engine-sound mixer of looping sources pitched by the revs
// and faded by revs and throttle.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace V07 {

class CarController;

class NewCarAudio : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "V07.NewCarAudio";
  engine::Ref<engine::SceneObject> accelClipObj, decelClipObj, tireGroundObj;
  std::vector<engine::Ref<engine::SceneObject>> smashGroundObj, smashGroundSmallObj, smashGroundCarShakeObj;
  bool line = true;
  bool useGear = true;
  float maxPitch = 2.0f;
  float minPitch = 1.0f;
  float nosMaxPitch = 2.0f;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<NewCarAudio>(); }
  void BeginAcc();
  void StopAcc();
  void BeginNos(bool begin);
  void PlaySmashGround(float vol);
  void PlaySmashGroundCarShake();
  void PlayTireGround(bool play);
  void ChangeVolTireGround(float vol);
  void MuteAudio(bool isMute);
};

class CarAudio : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "V07.CarAudio";
  enum class EngineAudioOptions : int32_t { Simple = 0, FourChannel = 1 };

  EngineAudioOptions engineSoundStyle = EngineAudioOptions::FourChannel;
  std::shared_ptr<engine::AudioClip> lowAccelClip, lowDecelClip, highAccelClip, highDecelClip;
  float pitchMultiplier = 1.0f;
  float lowPitchMin = 1.0f;
  float lowPitchMax = 6.0f;
  float highPitchMultiplier = 0.25f;
  float maxRolloffDistance = 500.0f;
  float dopplerLevel = 1.0f;
  bool useDoppler = true;
  engine::Ref<engine::AudioSource> m_LowAccel, m_LowDecel, m_HighAccel, m_HighDecel;
  bool m_StartedSound = false;
  // The car's controller, found by StartSound.
  engine::Ref<engine::Component> m_CarController;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CarAudio>(); }
  void Update() override;
  void StartSound();
  // Destroys every audio source on the object, the four it made among them.
  void StopSound();
  engine::AudioSource* SetUpEngineAudioSource(const std::shared_ptr<engine::AudioClip>& clip);
  static float ULerp(float from, float to, float value) { return (1.0f - value) * from + value * to; }
};

}  // namespace V07
