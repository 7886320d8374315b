/*
 * Takes the engine's player through one video at a time, with a small state of its own beside it.
 * Play resets that state, takes a screen-sized temporary texture and starts preparing; OnPrepared
 * starts playback. The first Update that sees the player running hands the texture to the raw
 * image, works out the duration and raises OnStart. From then on Update watches for the end, and
 * both the end and Stop go through Finish, which returns the texture and raises OnFinish.
 */
#include "ui/widgets/controls/KXWVideoPlayer.h"

#include <cmath>
#include <utility>

#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace KXW::UI {

namespace {

void Raise(const KXWVideoPlayer::Callback& c) {
  if (c) c();
}

}  // namespace

void KXWVideoPlayer::Awake() {
  engine::SceneObject* o = GetSceneObject();
  mRawImage = engine::Ref<engine::RawImage>(o->GetComponent<engine::RawImage>());
  mVideoPlayer = engine::Ref<engine::VideoPlayer>(o->GetComponent<engine::VideoPlayer>());
  mAudioSource = engine::Ref<engine::AudioSource>(o->GetComponent<engine::AudioSource>());
  if (mVideoPlayer) mVideoPlayer->playOnAwake = false;
  if (mAudioSource) mAudioSource->Pause();
}

void KXWVideoPlayer::Play(const std::string& url) {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player) return;
  mCurTime = 0;
  mDuration = 0;
  mIsNeedInited = true;
  mIsInited = false;
  player->url = url;
  player->SetTargetAudioSource(0, mAudioSource.Get());
  // A second Play before the first finished: its texture goes back to the pool.
  if (player->targetTexture) engine::RenderTexture::ReleaseTemporary(player->targetTexture);
  player->targetTexture = engine::RenderTexture::GetTemporary(engine::Screen::Width(), engine::Screen::Height(), 0);
  // The listener is added once and serves later Play calls too; a token of 0 means not added yet.
  if (!prepared_)
    prepared_ = player->prepareCompleted.Add([self = engine::Ref<KXWVideoPlayer>(this)](engine::VideoPlayer*) {
      if (self) self->OnPrepared();
    });
  player->Prepare();
}

void KXWVideoPlayer::OnPrepared() {
  engine::Log::Info("Prepared....");
  if (engine::VideoPlayer* player = mVideoPlayer.Get()) player->Play();
}

bool KXWVideoPlayer::Paused() const { return mVideoPlayer && mVideoPlayer->IsPaused(); }

void KXWVideoPlayer::Pause() {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player || !player->IsPlaying()) return;
  player->Pause();
  engine::Log::Info("OnPausePlay....");
  Raise(OnPause);
}

void KXWVideoPlayer::Resume() {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player || !player->IsPaused()) return;
  player->Play();
  engine::Log::Info("OnResumePlay....");
  Raise(OnResume);
}

void KXWVideoPlayer::Stop() {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player || !player->IsPlaying()) return;
  player->Stop();
  Finish();
}

void KXWVideoPlayer::SetAudioValue(float value) {
  if (mAudioSource) mAudioSource->SetVolume(value);
}

float KXWVideoPlayer::GetAudioValue() const { return mAudioSource ? mAudioSource->Volume() : 0.0f; }

void KXWVideoPlayer::SetVideoTime(float value) {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player || !player->IsPrepared()) return;
  player->SetTime(value);
  // Read back, so the clock takes the position the player reports rather than the one asked for.
  mCurTime = static_cast<float>(player->Time());
}

void KXWVideoPlayer::SetVideoTimeOffset(float offset) {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player || !player->IsPrepared()) return;
  const double t = player->Time() + offset;
  // Clamped at the start only: 3 s with an offset of -5 gives -2 and seeks to 0.
  player->SetTime(t <= 0 ? 0 : t);
  mCurTime = static_cast<float>(player->Time());
}

void KXWVideoPlayer::Update() {
  engine::VideoPlayer* player = mVideoPlayer.Get();
  if (!player) return;
  if (player->IsPlaying() && mIsNeedInited) {
    mIsNeedInited = false;
    if (mRawImage) mRawImage->renderTarget = player->targetTexture;
    // 300 frames at 25 per second make 12 s; a rate of 0 gives 0 instead of a division by zero.
    mDuration = player->FrameRate() > 0 ? static_cast<float>(player->FrameCount()) / player->FrameRate() : 0.0f;
    mIsInited = true;
    engine::Log::Info("OnStartPlay....");
    Raise(OnStart);
  }
  // Also reached right after OnStart: if that callback calls Stop, Finish has cleared the flag,
  // and the end must not be handled twice.
  if (!mIsInited) return;
  const double t = player->Time();
  // With a duration of 12, a time of 11.95 is within 0.1 and ends the video, 12.3 ends it by being
  // past, and 11.5 plays on. The player's time decides, not mCurTime.
  if (std::fabs(t - mDuration) <= 0.1 || t > mDuration) {
    player->SetFrame(static_cast<int64_t>(player->FrameCount()));
    // The player is stopped directly: it may no longer be playing here, and then this class's own
    // Stop would return without calling Finish.
    player->Stop();
    Finish();
  } else if (player->IsPlaying()) {
    // The player plays on unscaled time: the clock follows it at any time scale.
    mCurTime += engine::Time::UnscaledDeltaTime();
  }
}

void KXWVideoPlayer::Finish() {
  // Leaving null behind keeps the next Play from releasing the same texture again.
  if (engine::VideoPlayer* player = mVideoPlayer.Get(); player && player->targetTexture)
    engine::RenderTexture::ReleaseTemporary(std::exchange(player->targetTexture, nullptr));
  mIsInited = false;
  engine::Log::Info("OnFinishPlay....");
  // Raised last, so a listener can call Play from here without this call touching the new texture
  // or flags.
  Raise(OnFinish);
}

}  // namespace KXW::UI
