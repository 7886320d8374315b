/*
 * Drives a timeline director from the fixed step, while the director's own played, paused and
 * stopped events decide whether there is anything to drive. Enabling a driver registers it and
 * subscribes it to the director, so mDirector has to be assigned before that. The play, pause and
 * resume calls act on the director, and the playing flag follows through its events. FixedUpdate
 * reads that flag, evaluates the step, and only then carries out a requested pause.
 */
#include "map/overlays/CustomTimelineDriver.h"

#include "core/log/D.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Timeline {

engine::Dictionary<int, engine::Ref<CustomTimelineDriver>> CustomTimelineDriver::MAllDrivers;

// The subscription, its tokens and the playing and pause flags start at their defaults, so a copy
// never removes handlers that belong to the original.
CustomTimelineDriver::CustomTimelineDriver(const CustomTimelineDriver& other)
    : engine::Behaviour(other),
      mDirector(other.mDirector),
      Priority(other.Priority),
      _mSpeedUpMultiple(other._mSpeedUpMultiple) {}

CustomTimelineDriver* CustomTimelineDriver::GetMainTimeline() {
  CustomTimelineDriver* kept = nullptr;
  for (const auto& [id, ref] : MAllDrivers) {
    CustomTimelineDriver* d = ref.Get();
    if (!d) continue;
    // Strictly greater, so of two drivers with priority 2 the earlier entry stays.
    if (!kept || d->Priority > kept->Priority) kept = d;
  }
  return kept;
}

const engine::TimelineClip* CustomTimelineDriver::GetTimelineClip(const engine::TimelineAsset* asset,
                                                                  const std::string& name) {
  if (!asset) return nullptr;
  for (const engine::TimelineTrack& track : asset->tracks)
    for (const engine::TimelineClip& clip : track.clips)
      if (clip.displayName == name) return &clip;
  return nullptr;
}

// 7 is kept as 5, while 0 and -2 become 1; 0.5 is kept and slows the play to half speed.
void CustomTimelineDriver::SetSpeedUpMultiple(float val) {
  if (val >= SMaxSpeedUpMultiple) {
    _mSpeedUpMultiple = SMaxSpeedUpMultiple;
  } else if (val <= 0.0f) {
    _mSpeedUpMultiple = 1.0f;
  } else {
    _mSpeedUpMultiple = val;
  }
}

void CustomTimelineDriver::PauseRootDirector() { _mNeedPause = true; }

void CustomTimelineDriver::ResumeRootDirector() {
  if (engine::PlayableDirector* d = mDirector.Get()) d->Resume();
}

void CustomTimelineDriver::PlayRootDirector() {
  engine::PlayableDirector* d = mDirector.Get();
  if (!d) return;
  std::string line = "[Guide] start ";
  // The log names the director's parent object; a director without a parent logs the bare prefix.
  if (engine::Transform* parent = d->GetSceneObject()->GetTransform()->Parent()) line += parent->GetSceneObject()->Name();
  D::Log(line);
  d->Play();
}

void CustomTimelineDriver::PlayRootDirectorByName(const std::string& clipName) {
  engine::PlayableDirector* d = mDirector.Get();
  if (!d) return;
  if (const engine::TimelineClip* clip = GetTimelineClip(d->playableAsset.get(), clipName)) d->SetTime(clip->start);
  PlayRootDirector();
}

void CustomTimelineDriver::RegisterOnPlayCallback(const std::function<void(engine::PlayableDirector*)>& callback) {
  if (!callback) {
    D::Assert(false, "");
    return;
  }
  if (engine::PlayableDirector* d = mDirector.Get()) d->played.Add(callback);
}

void CustomTimelineDriver::OnEnable() {
  _mIsDirectorPlaying = false;
  MAllDrivers.TryAdd(GetInstanceID(), engine::Ref<CustomTimelineDriver>(this));
  engine::PlayableDirector* d = mDirector.Get();
  // Disabling does not unsubscribe, so on a second enable with the same director the handlers are
  // still in place.
  if (!d || subscribed_.Get() == d) return;
  // Once per director, and taken out again when this driver goes, so a
  // director that outlives it never calls into it.
  Unsubscribe();
  subscribed_ = mDirector;
  playedToken_ = d->played.Add([this](engine::PlayableDirector*) { _mIsDirectorPlaying = true; });
  pausedToken_ = d->paused.Add([this](engine::PlayableDirector*) { _mIsDirectorPlaying = false; });
  stoppedToken_ = d->stopped.Add([this](engine::PlayableDirector*) { _mIsDirectorPlaying = false; });
}

void CustomTimelineDriver::OnDestroy() { Unsubscribe(); }

void CustomTimelineDriver::Unsubscribe() {
  if (engine::PlayableDirector* d = subscribed_.Get()) {
    d->played.Remove(playedToken_);
    d->paused.Remove(pausedToken_);
    d->stopped.Remove(stoppedToken_);
  }
  subscribed_ = {};
}

void CustomTimelineDriver::FixedUpdate() {
  // The step comes before the pause: pausing clears the playing flag through the paused event,
  // which would drop this last step.
  if (_mIsDirectorPlaying) Evaluate();
  if (_mNeedPause) {
    _mNeedPause = false;
    if (engine::PlayableDirector* d = mDirector.Get()) d->Pause();
  }
}

void CustomTimelineDriver::Evaluate() {
  engine::PlayableDirector* d = mDirector.Get();
  if (!d) return;
  float a = _mSpeedUpMultiple * DeltaTime;
  // With a multiple of 2.5, a starts at 0.05: two steps of 0.02 run here and the remaining 0.01 is
  // evaluated below. At 1 or less the loop is skipped.
  while (a > DeltaTime) {
    d->SetTime(d->Time() + DeltaTime);
    d->Evaluate();
    a -= DeltaTime;
    // A step can end the play (wrap mode none) or destroy the director; a
    // stopped one is not evaluated again, which would start it over.
    if (!mDirector.Get() || !_mIsDirectorPlaying) return;
  }
  d->SetTime(d->Time() + a);
  d->Evaluate();
}

void CustomTimelineDriver::ResetForTests() { MAllDrivers.Clear(); }

}  // namespace Timeline
