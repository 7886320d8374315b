/*
 * Keeps the playback clock of audio sources as plain state: a clip, two flags and a time. Enabling
 * puts a source on one process-wide list and disabling or destroying takes it off, so StepAll
 * reaches enabled sources. Play, Pause and Stop set the flags, while Advance moves the time and
 * stops or wraps it at the clip's bounds.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ActiveList.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {
namespace {

anim::ActiveList<AudioSource>& Sources() {
  // Never destroyed: components still alive at exit leave it during static destruction.
  static auto* list = new anim::ActiveList<AudioSource>();
  return *list;
}

}  // namespace

AudioClip::AudioClip(std::string name, float lengthSeconds)
    : Object(std::move(name)), length_(std::isfinite(lengthSeconds) && lengthSeconds > 0 ? lengthSeconds : 0.0f) {}

// The flags and the time are left at their defaults, so a copy of a playing source starts stopped
// at 0.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      pitch(other.pitch),
      loop(other.loop),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      dopplerLevel(other.dopplerLevel),
      clip_(other.clip_),
      volume_(other.volume_),
      spatialBlend_(other.spatialBlend_) {}

AudioSource::~AudioSource() { Sources().Remove(this); }

void AudioSource::OnEnable() { Sources().Add(this); }

void AudioSource::OnDisable() {
  Sources().Remove(this);
  Stop();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  Stop();
  clip_ = std::move(clip);
}

// NaN is replaced first because its comparisons are false and clamp would let it through.
void AudioSource::SetVolume(float v) { volume_ = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }
void AudioSource::SetSpatialBlend(float v) { spatialBlend_ = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f); }

void AudioSource::Play() {
  if (!clip_) return;
  if (playing_) time_ = 0.0f;  // a playing or paused source starts over
  playing_ = true;
  paused_ = false;
}

void AudioSource::Pause() {
  // Pausing a stopped source does nothing, so paused_ is true only while playing_ is.
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
}

void AudioSource::SetTime(float seconds) {
  const float length = clip_ ? clip_->Length() : 0.0f;
  time_ = std::clamp(std::isnan(seconds) ? 0.0f : seconds, 0.0f, length);
}

void AudioSource::Advance(float seconds) {
  if (!IsPlaying() || !clip_) return;
  const float length = clip_->Length();
  const float step = seconds * pitch;
  // An infinite or NaN step would make the time of a looping source NaN, which fmod cannot bring
  // back.
  if (!std::isfinite(step)) return;
  time_ += step;
  if (time_ >= 0.0f && time_ < length) return;
  // A zero length stops even a looping source, since fmod by 0 gives NaN.
  if (!loop || length <= 0.0f) {
    Stop();
    return;
  }
  // fmod keeps the sign, so backward play needs the added length: in a 2 s clip 2.5 wraps to 0.5,
  // and -0.5 becomes 1.5.
  time_ = std::fmod(time_, length);
  if (time_ < 0.0f) time_ += length;
}

void AudioSource::StepAll(float unscaledDelta) {
  Sources().ForEach([unscaledDelta](AudioSource& s) { s.Advance(unscaledDelta); });
}

void AudioSource::ResetForTests() { Sources().Clear(); }

void RegisterAudioTypes() {
  prefab::ComponentType<AudioSource>(AudioSource::kTypeName)
      .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Property("spatialBlend", &AudioSource::SpatialBlend, &AudioSource::SetSpatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("dopplerLevel", &AudioSource::dopplerLevel);
}

namespace {
const StartupHook kAudioTypesHook(StartupPhase::BeforeFirstScene, "AudioTypes", [] { RegisterAudioTypes(); });
}  // namespace

}  // namespace engine
