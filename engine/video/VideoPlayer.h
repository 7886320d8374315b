#pragma once
// A video player as a fake on the engine clock: nothing decodes. Tests and
// the runner register a URL's length and frame rate; a URL nobody registered
// never prepares (logged once). Preparing completes at the next frame;
// playback time advances on unscaled time, so a paused game's videos go on.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/collections/Event.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {

class VideoPlayer : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.VideoPlayer";

  VideoPlayer() = default;
  VideoPlayer(const VideoPlayer& other);
  ~VideoPlayer() override;

  // What a URL holds: its length in seconds and frames per second.
  static void RegisterClip(const std::string& url, double lengthSeconds, float frameRate);
  static void ResetForTests();

  std::string url;
  bool playOnAwake = true;
  bool isLooping = false;
  std::shared_ptr<RenderTexture> targetTexture;
  // The audio of track 0 plays through this source.
  void SetTargetAudioSource(uint16_t track, AudioSource* source);
  AudioSource* GetTargetAudioSource(uint16_t track) const;

  void Prepare();
  bool IsPrepared() const { return prepared_; }
  // Prepares first when needed.
  void Play();
  void Pause();
  // Back to the start; the player must prepare again.
  void Stop();
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return paused_; }

  double Time() const { return time_; }
  // Clamped to the clip.
  void SetTime(double seconds);
  int64_t Frame() const;
  void SetFrame(int64_t frame);
  uint64_t FrameCount() const;
  float FrameRate() const { return frameRate_; }
  double Length() const { return length_; }

  Event<VideoPlayer*> prepareCompleted;
  // At the end of the clip (each loop when looping).
  Event<VideoPlayer*> loopPointReached;

  std::shared_ptr<Component> Clone() const override { return CloneAs<VideoPlayer>(); }

  // For the animation phase.
  static void StepAll(float unscaledDelta);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Advance(float seconds);

  bool preparing_ = false;
  bool prepared_ = false;
  bool playing_ = false;  // asked to play
  bool paused_ = false;
  int preparedFrame_ = 0;
  double time_ = 0.0;
  double length_ = 0.0;
  float frameRate_ = 0.0f;
  Ref<AudioSource> audio_;
};

}  // namespace engine
