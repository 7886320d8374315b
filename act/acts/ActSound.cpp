/*
 * Plays a named sound event on an actor's node at the start, then keeps the act running until its
 * time is reached. The constructor looks the actor up once, and Start, Update and End all work
 * from that result. A missing actor is logged and does not shorten the act.
 */
#include "act/acts/ActSound.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/log/D.h"
#include "engine/text/Format.h"

namespace KXW::Act {

ActSound::ActSound(ActSet& set, PropertiesParameter& para) : Act(set, para) {
  enable_ = para.GetProperty<bool>("enable", true);
  eventName_ = para.GetProperty<std::string>("ak_event_name", "");
  volume_ = para.GetProperty<float>("volume", 1.0f);
  time_ = para.GetProperty<float>("time", 0.0f);
  loop_ = para.GetProperty<bool>("loop", false);
  actorName_ = para.GetProperty<std::string>("target_actor", "");
  actor_ = ActorMgr::GetActor(actorName_);
  debugText_ = engine::text::Format("{0}-{1}", set.ActSetDataName(), actorName_);
  std::string message = "[ActSound] ActSound in '";
  message += set.ActSetDataName();
  message += "' Target actor not found, id: ";
  message += actorName_;
  message += "-";
  message += debugText_;
  D::Assert(actor_ != nullptr, message);
  liveTime_ = 1.5f;
}

bool ActSound::Start() {
  if (!enable_) return true;
  // With fight audio off the act stays silent but still runs for its time, whereas a disabled act
  // returns true at once.
  if (!SDKWwiseMgr::PlayFightAudio) return false;
  if (actor_) {
    const GameObj node(actor_->ActorNode());
    SDKWwiseMgr::AddComponent(node, AKWwiseComponent::AkGameObj);
    SDKWwiseMgr::PlayEvent(eventName_, node, {}, 1, false);
  } else {
    D::Log("播放声音的目标对象缺失，必须加上--start:" + debugText_);
  }
  return false;
}

bool ActSound::Update(const TimeDeltaInfo& delta) {
  liveTime_ += delta.DeltaTime;
  // A time of 2 is reached once the deltas add up to 0.5 s; 1.5 or less is reached at the first
  // update.
  return time_ <= liveTime_;
}

void ActSound::End(bool isCancel) {
  Act::End(isCancel);
  if (enable_ && !actor_) D::Log("播放声音的目标对象缺失，必须加上--end:" + debugText_);
}

}  // namespace KXW::Act
