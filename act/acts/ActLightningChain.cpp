/*
 * Loads an effect object, ties the lightning component inside it to two actors and keeps it until
 * its live time has passed. Properties and actors are resolved at construction, while bones are
 * looked up in Start, when the transforms are needed. A true result from Start or Update means the
 * act is finished; End then unloads the object.
 */
#include "act/acts/ActLightningChain.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "act/acts/EffectSupport.h"
#include "act/utils/LightningChain.h"
#include "boot/resources/ResourceMgr.h"

namespace KXW::Act {

using namespace effects;

ActLightningChain::ActLightningChain(ActSet& set, PropertiesParameter& para) : Act(set, para), cookie_(set.Cookie) {
  assetPath_ = para.GetProperty<std::string>("asset_path", "");
  detail_ = para.GetProperty<int>("detail", 1);
  displacement_ = para.GetProperty<int>("displacement", 5);
  liveTime_ = para.GetProperty<float>("live_time", 1.0f);
  startActor_ = ActorMgr::GetActor(para.GetProperty<std::string>("start_actor", ""));
  targetActor_ = ActorMgr::GetActor(para.GetProperty<std::string>("target_actor", ""));
  startBone_ = para.GetProperty<std::string>("start_bone", "");
  targetBone_ = para.GetProperty<std::string>("target_bone", "");
  startOffset_ = para.GetProperty<engine::Vector3>("start_offset", engine::Vector3::Zero());
  targetOffset_ = para.GetProperty<engine::Vector3>("target_offset", engine::Vector3::Zero());
}

::KXW::Utils::LightningChain* ActLightningChain::Chain() const { return chain_.Get(); }

bool ActLightningChain::Start() {
  engine::SceneObject* o = assetPath_.empty() ? nullptr : ResourceMgr::LoadSceneObject(assetPath_);
  if (!o) return true;
  o->SetName(assetPath_ + cookie_);
  // Kept before the checks below, so End can still unload the object when Start gives up for lack
  // of a component or an actor.
  object_ = engine::Ref<engine::SceneObject>(o);
  auto* chain = o->GetComponentInChildren<::KXW::Utils::LightningChain>();
  if (!chain) return true;
  chain_ = engine::Ref<::KXW::Utils::LightningChain>(chain);
  engine::Transform* from = startActor_ ? startActor_->ActorTransform() : nullptr;
  engine::Transform* to = targetActor_ ? targetActor_->ActorTransform() : nullptr;
  if (!from || !to) return true;
  engine::Transform* fromBone = FindBone(from, startBone_);
  engine::Transform* toBone = FindBone(to, targetBone_);
  // A bone that is not found falls back to the actor's own transform, so a wrong name does not
  // stop the effect.
  chain->start = engine::Ref<engine::Transform>(fromBone ? fromBone : from);
  chain->target = engine::Ref<engine::Transform>(toBone ? toBone : to);
  chain->detail = static_cast<float>(detail_);
  chain->displacement = static_cast<float>(displacement_);
  chain->startOffset = startOffset_;
  chain->targetOffset = targetOffset_;
  // Activated last, after both ends and the shape values are in place.
  o->SetActive(true);
  Trace("shown", o);
  return false;
}

bool ActLightningChain::Update(const TimeDeltaInfo& delta) {
  elapsed_ += delta.DeltaTime;
  // With a live time of 1 and steps of 0.25 this is true at the fourth update; a live time of 0
  // ends at the first.
  return liveTime_ <= elapsed_;
}

void ActLightningChain::End(bool isCancel) {
  Act::End(isCancel);
  Trace("removed", object_.Get());
  ResourceMgr::Unload(object_.Get());
  object_ = {};
  chain_ = {};
}

}  // namespace KXW::Act
