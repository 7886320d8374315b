#pragma once
// Plays a video from a URL into the raw image on its object, its sound
// through the audio source there: prepares, starts when prepared, keeps its
// own clock (on unscaled time, as the player plays) and duration, finds the
// end and raises start, pause, resume and finish callbacks.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"

namespace KXW::UI {

class KXWVideoPlayer : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWVideoPlayer";
  using Callback = std::function<void()>;

  float mCurTime = 0;
  float mDuration = 0;
  engine::Ref<engine::VideoPlayer> mVideoPlayer;
  engine::Ref<engine::AudioSource> mAudioSource;
  engine::Ref<engine::RawImage> mRawImage;
  bool mIsNeedInited = false;
  bool mIsInited = false;
  Callback OnStart, OnPause, OnResume, OnFinish;

  // A second Play gives the first video's texture back first.
  void Play(const std::string& url);
  bool Paused() const;
  void Pause();
  void Resume();
  // Only while playing: a paused video is not stopped.
  void Stop();
  void SetAudioValue(float value);
  float GetAudioValue() const;
  void SetVideoTime(float value);
  void SetVideoTimeOffset(float offset);
  float GetVideoTime() const { return mCurTime; }
  float GetVideoDuration() const { return mDuration; }
  void SetOnStartListener(Callback action) { OnStart = std::move(action); }
  void SetOnPauseListener(Callback action) { OnPause = std::move(action); }
  void SetOnFinishListener(Callback action) { OnFinish = std::move(action); }

  void Awake() override;
  void Update() override;

  KXWVideoPlayer() = default;
  KXWVideoPlayer(const KXWVideoPlayer& o) : Behaviour(o) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWVideoPlayer>(); }

 private:
  void Finish();
  void OnPrepared();
  engine::EventToken prepared_ = 0;
};

}  // namespace KXW::UI
