/*
 * Plays clips on the engine clock without decoding. A registry maps each URL to a length and frame
 * rate, and a list holds the enabled players. Prepare() copies the clip's data into the player,
 * StepAll() completes the preparation on a later frame and then moves the time forward, and the
 * attached audio source is started, paused and stopped along with it. Clips must be registered
 * before a player prepares.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/anim/ActiveList.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct Clip {
  double length;
  float frameRate;
};

struct VideoPlayerState {
  std::map<std::string, Clip> clips;
  // URLs already warned about, so that each is logged once however many players try it.
  std::set<std::string> warned;
};

VideoPlayerState& TheVideoPlayer() {
  static VideoPlayerState s;
  return s;
}

// Never destroyed: players still alive at exit leave it during static destruction.
anim::ActiveList<VideoPlayer>& Players() {
  static auto* list = new anim::ActiveList<VideoPlayer>();
  return *list;
}

}  // namespace

void VideoPlayer::RegisterClip(const std::string& url, double lengthSeconds, float frameRate) {
  // The negated comparisons also refuse NaN, for which every comparison is false.
  if (!(lengthSeconds >= 0.0) || !std::isfinite(lengthSeconds) || !(frameRate > 0.0f) || !std::isfinite(frameRate)) {
    Log::Error("VideoPlayer: a clip needs a finite length of 0 or more and a frame rate above 0: " + url);
    return;
  }
  // Registering a URL again replaces its entry, but a player that has prepared keeps the values it
  // copied.
  TheVideoPlayer().clips[url] = {lengthSeconds, frameRate};
}

void VideoPlayer::ResetForTests() {
  TheVideoPlayer() = VideoPlayerState();
  Players().Clear();
}

// Copies the settings only. The copy starts stopped and unprepared, without the other's listeners,
// and joins the player list when it is enabled itself.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Behaviour(other),
      url(other.url),
      playOnAwake(other.playOnAwake),
      isLooping(other.isLooping),
      targetTexture(other.targetTexture),
      audio_(other.audio_) {}

VideoPlayer::~VideoPlayer() { Players().Remove(this); }

void VideoPlayer::OnEnable() {
  Players().Add(this);
  if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() {
  Players().Remove(this);
  Stop();
}

void VideoPlayer::SetTargetAudioSource(uint16_t track, AudioSource* source) {
  if (track == 0) audio_ = Ref<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t track) const { return track == 0 ? audio_.Get() : nullptr; }

void VideoPlayer::Prepare() {
  if (prepared_ || preparing_) return;
  auto it = TheVideoPlayer().clips.find(url);
  if (it == TheVideoPlayer().clips.end()) {
    if (TheVideoPlayer().warned.insert(url).second) Log::Warning("VideoPlayer: cannot open " + url);
    return;
  }
  length_ = it->second.length;
  frameRate_ = it->second.frameRate;
  preparing_ = true;
  // Advance() compares with this frame, so preparation cannot complete in the frame it began.
  preparedFrame_ = engine::Time::FrameCount();
}

void VideoPlayer::Play() {
  Prepare();
  if (!prepared_ && !preparing_) return;
  playing_ = true;
  paused_ = false;
  // While still preparing, only the wish to play is noted; Advance() starts the audio once
  // prepared.
  if (prepared_)
    if (AudioSource* a = audio_.Get()) a->Play();
}

void VideoPlayer::Pause() {
  if (!playing_) return;
  paused_ = true;
  if (AudioSource* a = audio_.Get()) a->Pause();
}

void VideoPlayer::Stop() {
  playing_ = paused_ = preparing_ = prepared_ = false;
  time_ = 0.0;
  if (AudioSource* a = audio_.Get()) a->Stop();
}

void VideoPlayer::SetTime(double seconds) {
  // std::clamp would let NaN through. Before the first successful Prepare() the length is 0, so a
  // seek gives 0.
  if (std::isnan(seconds)) return;
  time_ = std::clamp(seconds, 0.0, length_);
}

int64_t VideoPlayer::Frame() const { return static_cast<int64_t>(std::floor(time_ * frameRate_)); }
void VideoPlayer::SetFrame(int64_t frame) {
  if (frameRate_ > 0.0f) SetTime(static_cast<double>(frame) / frameRate_);
}
uint64_t VideoPlayer::FrameCount() const { return static_cast<uint64_t>(std::llround(length_ * frameRate_)); }

void VideoPlayer::Advance(float seconds) {
  if (preparing_ && engine::Time::FrameCount() > preparedFrame_) {
    preparing_ = false;
    prepared_ = true;
    if (playing_ && !paused_)
      if (AudioSource* a = audio_.Get()) a->Play();
    // The flags are set before the listeners run, so they see a prepared player.
    prepareCompleted.Invoke(this);
    return;  // playback starts from the next frame
  }
  if (!prepared_ || !IsPlaying() || !std::isfinite(seconds)) return;
  time_ += seconds;
  if (time_ < length_) return;
  // The remainder keeps the overshoot: 2.5 s in a 2 s clip goes on at 0.5. A clip of length 0 ends
  // instead, since fmod by 0 gives NaN.
  if (isLooping && length_ > 0.0) {
    time_ = std::fmod(time_, length_);
  } else {
    time_ = length_;
    playing_ = false;
    if (AudioSource* a = audio_.Get()) a->Stop();
  }
  loopPointReached.Invoke(this);
}

void VideoPlayer::StepAll(float unscaledDelta) {
  Players().ForEach([unscaledDelta](VideoPlayer& p) { p.Advance(unscaledDelta); });
}

namespace {
const StartupHook kVideoTypesHook(StartupPhase::BeforeFirstScene, "Video types", [] {
  prefab::ComponentType<VideoPlayer>(VideoPlayer::kTypeName)
      .Field("url", &VideoPlayer::url)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("isLooping", &VideoPlayer::isLooping);
});
}  // namespace

}  // namespace engine
