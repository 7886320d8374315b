/*
 * Starts a named animation state on an actor and waits until it is over. The constructor resolves
 * the actor and settings, Start hands over to PlayStep, and Update then polls the actor. True from
 * Start or Update means the act is finished, while PlayStep returns true when there is something
 * to wait for, hence the negation between them.
 */
#include "act/acts/ActAnimation.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "core/log/D.h"
#include "engine/math/Random.h"

namespace KXW::Act {

namespace {
constexpr float kCrossFade = 0.05f;

// An empty text inherits the set's channel; other text than the one word tested means constant
// speed.
SpeedControlType Channel(const std::string& text, SpeedControlType setType) {
  if (text.empty()) return setType;
  if (text == "SCT_SHOW_TIME") return SpeedControlType::SCT_SHOW_TIME;
  return SpeedControlType::SCT_CONSTANT;
}
}  // namespace

ActAnimation::ActAnimation(ActSet& set, PropertiesParameter& para) : Act(set, para) {
  enable_ = para.GetProperty<bool>("enable", true);
  actorName_ = para.GetProperty<std::string>("target_actor", "");
  actor_ = ActorMgr::GetActor(actorName_);
  name_ = para.GetProperty<std::string>("name", "");
  resetTimePosition_ = para.GetProperty<float>("reset_time_position", 0.0f);
  isLoop_ = para.GetProperty<bool>("is_loop", false);
  // Defaults to the loop flag, which therefore has to be read first.
  isRandomStart_ = para.GetProperty<bool>("is_random_start", isLoop_);
  speedType_ = Channel(para.GetProperty<std::string>("speed_factor", ""), set.TimeType());
}

bool ActAnimation::Start() {
  if (!enable_) return true;
  if (!actor_) {
    D::Error("Actor is null, can not paly animation");
    return true;
  }
  if (!actor_->IsLoaded()) return true;
  return !PlayStep();
}

bool ActAnimation::PlayStep() {
  actor_->SetActive(true);
  // With no name the act only activates the actor and finishes.
  if (name_.empty()) return false;
  if (actor_->IsPlayingAnimation(name_)) {
    // For a state already playing, a loop or a negative reset position lets it run on; 0.3 sends
    // it back to 0.3.
    if (isLoop_ || resetTimePosition_ < 0) return true;
    actor_->SetAnimation(name_, speedType_, resetTimePosition_, kCrossFade);
    return true;
  }
  const float start = isRandomStart_ ? engine::Random::Shared().Value() : 0.0f;
  actor_->SetAnimation(name_, speedType_, start, kCrossFade);
  return true;
}

// A loop ends here only when the actor is gone or unloaded, or plays another state.
bool ActAnimation::Update(const TimeDeltaInfo&) {
  if (!actor_ || !actor_->IsLoaded() || !actor_->IsPlayingAnimation(name_)) return true;
  if (isLoop_) return false;
  return actor_->GetCurrentNormalizedTime() >= 1.0f;
}

}  // namespace KXW::Act
