/*
 * Plays an inner action on warped time: each step reads the track's curve at the elapsed fraction
 * and passes on the difference from the time already given.
 */
#include "act/track/TrackAction.h"

#include <cmath>

namespace KXW {

TrackAction::TrackAction(std::shared_ptr<UICostantAction> ac, const std::string& trackName)
    : mTime(ac ? ac->GetDuration() : 0), mAction(std::move(ac)), mTrackInfo(TrackMgr::GetTrack(trackName)) {}

void TrackAction::StartWithTarget(const ActionTarget& target) {
  if (StartBase(target)) innerPending_ = true;
}

bool TrackAction::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (!mAction || !mTrackInfo || !mTrackInfo->RouteCurve) {
    Stop();
    return true;
  }
  if (innerPending_) {
    innerPending_ = false;
    mAction->StartWithTarget(mObj);
    return true;
  }
  mCurTime = std::fmin(mTime, mCurTime + dt);
  const float v = mTrackInfo->RouteCurve->Evaluate(mTime == 0 ? 1.0f : mCurTime / mTime);
  // With mTime 2 and a curve value of 0.25 the inner time should be 0.5; if 0.3 was already given,
  // the step is 0.2. Where the curve falls, the step is negative.
  const float step = v * mTime - mFactTime;
  mFactTime += step;
  mAction->Update(step);
  if (mAction->IsEnd()) Stop();
  return true;
}

std::shared_ptr<UIAction> TrackAction::Clone() const {
  auto c = std::make_shared<TrackAction>();
  c->mAction = mAction;
  c->mTrackInfo = mTrackInfo;
  c->mTime = mTime;
  c->mCurTime = mCurTime;
  c->mFactTime = mFactTime;
  return CloneBase(c);
}

}  // namespace KXW
