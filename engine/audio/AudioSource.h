#pragma once
// The engine's own audio sources, as data: nothing sounds. A playing source's
// time advances on unscaled time × pitch; a non-looping one stops at the end
// of its clip, a looping one wraps. Apart from the sound-engine boundary.
#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {

class AudioClip : public Object {
 public:
  AudioClip(std::string name, float lengthSeconds);
  float Length() const { return length_; }

 private:
  float length_;
};

class AudioSource : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.AudioSource";

  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
  // A new clip stops the source and rewinds it.
  void SetClip(std::shared_ptr<AudioClip> clip);

  float Volume() const { return volume_; }
  void SetVolume(float v);  // clamped to [0, 1]
  float pitch = 1.0f;
  bool loop = false;
  float SpatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float v);  // clamped to [0, 1]
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  float dopplerLevel = 1.0f;

  // From the start (or from where the time was set); without a clip nothing plays.
  void Play();
  void Pause();
  void UnPause();
  void Stop();
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return paused_; }

  float GetTime() const { return time_; }
  void SetTime(float seconds);  // clamped to the clip

  std::shared_ptr<Component> Clone() const override { return CloneAs<AudioSource>(); }

  // For the frame loop: advances the playing sources.
  static void StepAll(float unscaledDelta);
  static void ResetForTests();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Advance(float seconds);

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  float spatialBlend_ = 0.0f;
  float time_ = 0.0f;
  bool playing_ = false;
  bool paused_ = false;
};

void RegisterAudioTypes();

}  // namespace engine
