/*
 * Moves one flying effect along a chain of actors, hop by hop. Start loads a hidden hit effect per
 * target and the flying effect, then opens the first hop through ChangeNextTarget. Update turns
 * time into distance and hands it to RefreshEffect, which places the effect and asks for the next
 * hop once the current one is passed. After the last target a timer lets the effects linger before
 * the act ends. The index next_ ties targets_ and hitEffects_ together, so both must keep the same
 * length and order.
 */
#include "act/acts/ActLinkEffect.h"

#include <string>

#include "act/ActSet.h"
#include "act/ActTrace.h"
#include "act/actor/ActorMgr.h"
#include "act/acts/EffectSupport.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/text/Format.h"

namespace KXW::Act {

using namespace effects;

namespace {

// For the act trace: "effect hop <n>: <name> from (x, y, z) to (x, y, z)".
void TraceHop(const engine::SceneObject* fly, size_t hop, const engine::Vector3& from, const engine::Vector3& to) {
  if (!ActTrace::Enabled || !fly) return;
  std::string line = "effect hop ";
  line += std::to_string(hop);
  line += ": ";
  line += fly->Name();
  line += engine::text::Format(" from ({0:F2}, {1:F2}, {2:F2}) to ({3:F2}, {4:F2}, {5:F2})", from.x, from.y, from.z, to.x,
                               to.y, to.z);
  ActTrace::Record(std::move(line));
}

}  // namespace

ActLinkEffect::ActLinkEffect(ActSet& set, PropertiesParameter& para) : Act(set, para), cookie_(set.Cookie) {
  enable_ = para.GetProperty<bool>("enable", true);
  speed_ = para.GetProperty<float>("speed", 1.0f);
  flyEffectPath_ = para.GetProperty<std::string>("fly_effect", "");
  hitEffectPath_ = para.GetProperty<std::string>("hit_effect", "");
  delayDestroy_ = para.GetProperty<float>("delay_destroy", 1.0f);
  startActor_ = ActorMgr::GetActor(para.GetProperty<std::string>("start_actor", ""));
  startBone_ = para.GetProperty<std::string>("start_bone", "");
  if (auto first = ActorMgr::GetActor(para.GetProperty<std::string>("target_actor", ""))) targets_.push_back(first);
  // Numbered targets from 1 until the first that names no actor.
  for (int i = 1;; ++i) {
    // A gap ends the list: with targets_1 and targets_3 given, the third is not read.
    auto actor = ActorMgr::GetActor(para.GetProperty<std::string>(engine::text::Format("targets_{0}", i), ""));
    if (!actor) break;
    targets_.push_back(std::move(actor));
  }
  targetBone_ = para.GetProperty<std::string>("target_bone", "");
}

engine::Vector3 ActLinkEffect::GetPositionWithActorBone(const Actor* actor, const std::string& boneName) {
  engine::Transform* t = LoadedTransform(actor);
  if (!t) return engine::Vector3::Zero();
  engine::Transform* bone = FindBone(t, boneName);
  // The loop stops at the first direct child whose name matches; the name test is case-sensitive
  // and deeper levels are not searched.
  for (size_t i = 0; !bone && i < t->ChildCount(); ++i) {
    engine::Transform* child = t->GetChild(i);
    const std::string& name = child->GetSceneObject()->Name();
    if (name.find("Bone") != std::string::npos || name.find("Bip") != std::string::npos ||
        name.find("Dummy") != std::string::npos)
      bone = child;
  }
  if (!bone) {
    D::Warning("尝试获取骨骼失败, name = " + boneName);
    bone = t;
  }
  return bone->Position();
}

// Returns true so that Start can pass the result on as "finished" after releasing what was loaded
// so far.
bool ActLinkEffect::Stop(const std::string& message) {
  D::Error(message);
  CleanUpResources();
  return true;
}

bool ActLinkEffect::Start() {
  // Checked before anything is loaded. The lower limit on speed keeps a zero or negative value
  // from leaving the effect in flight forever.
  if (!enable_ || speed_ < 0.01f || !startActor_) return true;
  for (size_t i = 0; i < targets_.size(); ++i) {
    engine::SceneObject* hit = LoadHidden(hitEffectPath_);
    if (!hit) return Stop("加载受击特效" + hitEffectPath_ + "失败");
    hit->SetName(hitEffectPath_ + cookie_);
    hitEffects_.emplace_back(hit);
  }
  engine::SceneObject* fly = LoadHidden(flyEffectPath_);
  if (!fly) return Stop("加载轨迹特效资源 " + flyEffectPath_ + " 失败.");
  fly->SetName(flyEffectPath_ + cookie_);
  flyEffect_ = engine::Ref<engine::SceneObject>(fly);
  if (!ChangeNextTarget()) return Stop("没有目标");
  // Hidden while it is moved to the start of the hop, so it does not show up at the place where it
  // was loaded.
  fly->SetActive(false);
  RefreshEffect(0);
  fly->SetActive(true);
  destroyTimer_ = -1;
  return false;
}

bool ActLinkEffect::ChangeNextTarget() {
  // next_ counts the hops begun, so next_ - 1 is the target just reached. The hit effect goes to
  // hopEnd_, the position taken when the hop began, even if the target has moved since.
  if (next_ > 0) {
    if (engine::SceneObject* hit = hitEffects_[next_ - 1].Get()) {
      hit->GetTransform()->SetPosition(hopEnd_);
      hit->SetActive(true);
      Trace("hit", hit);
    }
  }
  if (next_ == targets_.size()) return false;
  // Later hops leave from the previous target, at the bone named by startBone_ and not at the one
  // the effect arrived at.
  const Actor* source = next_ == 0 ? startActor_.get() : targets_[next_ - 1].get();
  hopStart_ = GetPositionWithActorBone(source, startBone_);
  hopEnd_ = GetPositionWithActorBone(targets_[next_].get(), targetBone_);
  ++next_;
  covered_ = 0;
  hopLength_ = engine::Vector3::Distance(hopStart_, hopEnd_);
  TraceHop(flyEffect_.Get(), next_, hopStart_, hopEnd_);
  return true;
}

bool ActLinkEffect::RefreshEffect(float deltaDistance) {
  covered_ += deltaDistance;
  // A hop of zero length counts as complete, which also avoids dividing by zero.
  const float f = hopLength_ > 0 ? std::clamp(covered_ / hopLength_, 0.0f, 1.0f) : 1.0f;
  if (engine::SceneObject* fly = flyEffect_.Get()) fly->GetTransform()->SetPosition(engine::Vector3::Lerp(hopStart_, hopEnd_, f));
  // The overshoot of a hop is dropped.
  if (covered_ > hopLength_) return !ChangeNextTarget();
  return false;
}

bool ActLinkEffect::Update(const TimeDeltaInfo& delta) {
  if (!flyEffect_) return true;
  // A negative timer means the effect is still flying; reaching the last target sets it to 0 and
  // starts the linger time.
  if (destroyTimer_ < 0) {
    if (RefreshEffect(delta.DeltaTime * speed_)) destroyTimer_ = 0;
    return false;
  }
  destroyTimer_ += delta.DeltaTime;
  return delayDestroy_ < destroyTimer_;
}

void ActLinkEffect::CleanUpResources() {
  ResourceMgr::Unload(flyEffect_.Get());
  flyEffect_ = {};
  for (auto& hit : hitEffects_) ResourceMgr::Unload(hit.Get());
  hitEffects_.clear();
}

void ActLinkEffect::End(bool isCancel) {
  Act::End(isCancel);
  CleanUpResources();
}

}  // namespace KXW::Act
