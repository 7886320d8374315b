/*
 * Spawns one or more copies of an effect over time and tracks each in its own record. Start
 * creates the first at once and schedules the others as delayed calls; Update ages the records and
 * destroys those whose time is up; End destroys what is left. The act finishes only when the
 * existing records are done and the planned number has been spawned. The offset is shared by all
 * spawns and changed by them, so their order affects where they appear.
 */
#include "act/acts/ActEffect.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "act/acts/EffectSupport.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/text/Format.h"

namespace KXW::Act {

using namespace effects;

ActEffect::ActEffect(ActSet& set, PropertiesParameter& para) : Act(set, para), cookie_(set.Cookie) {
  enable_ = para.GetProperty<bool>("is_enable", true);
  asset_ = para.GetProperty<std::string>("asset", "");
  time_ = para.GetProperty<float>("time", 1.0f);
  targetPos_ = para.GetProperty<engine::Vector3>("target_pos", engine::Vector3::Zero());
  offsetPos_ = para.GetProperty<engine::Vector3>("offset_pos", engine::Vector3::Zero());
  offsetDegree_ = para.GetProperty<float>("offset_degree", 0.0f);
  scale_ = para.GetProperty<engine::Vector3>("scale", engine::Vector3::One());
  boneName_ = para.GetProperty<std::string>("bone", "");
  useBoneScale_ = para.GetProperty<bool>("use_bone_scale", false);
  actorName_ = para.GetProperty<std::string>("target_actor", "");
  isAttach_ = para.GetProperty<bool>("is_attach", false);
  isRandomOffsetPos_ = para.GetProperty<bool>("is_random_offset_pos", false);
  isOnGround_ = para.GetProperty<bool>("is_on_ground", false);
  isAttachDegree_ = para.GetProperty<bool>("is_attach_degree", false);
  isChild_ = para.GetProperty<bool>("is_child", false);
  hasEndAni_ = para.GetProperty<bool>("has_end_ani", false);
  endSound_ = para.GetProperty<std::string>("end_sound", "");
  fadeAway_ = para.GetProperty<std::string>("fade_away", "");
  sequenceTime_ = para.GetProperty<float>("sequence_time", 0.0f);
  sequenceCount_ = para.GetProperty<int>("sequence_count", 0);
  sequenceRandom_ = para.GetProperty<bool>("sequence_random", false);
  actor_ = ActorMgr::GetActor(actorName_);
  offset_ = offsetPos_;
}

bool ActEffect::Start() {
  if (!enable_) return true;
  count_ = SequenceCount(sequenceCount_, "[ActEffect]");
  const std::vector<float> delays = SequenceDelays(count_, sequenceTime_, sequenceRandom_);
  // Reset before the first spawn, which may already set it when the count is 1.
  allSpawned_ = false;
  Spawn(0);
  for (float delay : delays) {
    // The callback can outlive the act, so it also holds a weak pointer to a token the act owns.
    // The token has to be tested first: once it has expired, reading IsEnded through the captured
    // pointer would touch a destroyed object.
    CoroutineMgr::DelayCall(delay, [this, life = std::weak_ptr<int>(life_), delay] {
      if (life.expired() || IsEnded) return;
      Spawn(delay);
    });
  }
  return false;
}

// A failed creation still adds an empty record, so the count is reached even if an asset is
// missing. With a count of 3 the third record sets the flag; finished records must stay in the
// vector for this to work.
void ActEffect::Spawn(float delay) {
  records_.push_back(CreateSingle(delay));
  if (static_cast<int>(records_.size()) >= count_) allSpawned_ = true;
}

ActEffect::RuntimeData ActEffect::CreateSingle(float delay) {
  RuntimeData record;
  engine::SceneObject* effect = LoadHidden(asset_);
  if (!effect) {
    // The empty record returned here counts as done at its first update.
    D::Error("[ActEffect] Failed to load effect " + asset_ + ".");
    return record;
  }
  engine::SceneObject* fade = nullptr;
  if (!fadeAway_.empty()) {
    fade = LoadHidden(fadeAway_);
    if (fade) {
      // The delay is part of the name, which tells apart fades spawned at different delays.
      std::string name = fadeAway_;
      name += cookie_;
      name += engine::text::Format("{0}", delay);
      fade->SetName(name);
    }
  }
  // Overwrites the shared offset, so the next spawn randomises the result of this one rather than
  // the authored value.
  if (isRandomOffsetPos_) offset_ = RandomOffset(offset_);
  engine::Transform* t = effect->GetTransform();
  engine::Transform* actorTransform = LoadedTransform(actor_.get());
  if ((actor_ && !actorTransform) || (!actor_ && isAttach_)) {
    // Abandoned: an actor that is not loaded, or nothing to attach to.
    ResourceMgr::Unload(effect);
    ResourceMgr::Unload(fade);
    return record;
  }
  if (actorTransform && !isAttach_) {
    engine::Transform* bone = FindBone(actorTransform, boneName_);
    bone_ = engine::Ref<engine::Transform>(bone);
    // A child sits at the offset from the actor itself; the bone then matters only for the scale
    // below.
    if (isChild_) {
      t->SetParent(actorTransform, true);
      t->SetLocalPosition(offset_);
    } else {
      // Multiplied again at every spawn of a sequence, as authored effects expect.
      offset_ = Scale(offset_, actorTransform->LocalScale());
      // The offset was just scaled in place: 2 under an actor scale of 1.5 is 3 at the first spawn
      // and 4.5 at the second.
      t->SetPosition((bone ? bone->Position() : actor_->GetPosition()) + offset_);
    }
    // The authored scale is kept as a factor: own 2, bone 0.5 and configured 3 give 3 with the
    // bone scale, 6 without.
    const engine::Vector3 own = t->LocalScale();
    t->SetLocalScale(useBoneScale_ && bone ? Scale(Scale(own, bone->LocalScale()), scale_) : Scale(own, scale_));
    if (isOnGround_) SetWorldY(t, 0);
  } else if (actorTransform) {
    engine::Transform* bone = FindBone(actorTransform, boneName_);
    bone_ = engine::Ref<engine::Transform>(bone);
    t->SetParent(bone ? bone : actorTransform, true);
    t->SetLocalPosition(offset_);
    t->SetLocalEulerAngles({0, 0, 1});
    // Here the flag replaces the authored scale, as the parent already contributes its own:
    // configured 3 on an authored 2 gives 3 with it, 6 without.
    t->SetLocalScale(useBoneScale_ ? scale_ : Scale(t->LocalScale(), scale_));
  } else {
    t->SetLocalPosition(targetPos_ + offset_);
  }
  effect->SetName(asset_ + cookie_);
  TurnAboutUp(t, offsetDegree_);
  effect->SetActive(true);
  Trace("shown", effect);
  // Recorded only after full placement, so a record with an effect always refers to one that has
  // been shown.
  record.effectObject = engine::Ref<engine::SceneObject>(effect);
  record.fadeAwayObject = engine::Ref<engine::SceneObject>(fade);
  record.liveTime = 0;
  return record;
}

bool ActEffect::UpdateSingle(RuntimeData& record, float dt) {
  engine::SceneObject* effect = record.effectObject.Get();
  if (!effect) return true;
  // Pins an attached effect to its parent again on each update, undoing movement or rotation from
  // elsewhere.
  if (isAttach_) {
    effect->GetTransform()->SetLocalPosition(offset_);
    effect->GetTransform()->SetLocalEulerAngles(engine::Vector3::Zero());
  }
  record.liveTime += dt;
  return record.liveTime >= time_;
}

bool ActEffect::Update(const TimeDeltaInfo& delta) {
  const bool allDone = StepRecords(
      records_, [&](RuntimeData& r) { return UpdateSingle(r, delta.DeltaTime); }, [this](RuntimeData& r) { DestroySingle(r); });
  // Both parts are needed: with a lifetime of 1 and a second spawn due at 3, the records are all
  // done at 1 but the act has to wait for the second.
  return allDone && allSpawned_;
}

// Safe to repeat for one record, because the references are cleared on the first pass. End relies
// on this when it walks records that Update has already destroyed.
void ActEffect::DestroySingle(RuntimeData& record) {
  engine::SceneObject* effect = record.effectObject.Get();
  if (!effect) return;
  if (!endSound_.empty()) D::Log("[ActEffect] Play sound " + endSound_);
  Trace(hasEndAni_ ? "ending" : "removed", effect);
  engine::SceneObject* fade = record.fadeAwayObject.Get();
  record.effectObject = {};
  record.fadeAwayObject = {};
  // The "End" state stands in for the fade, which is unloaded without being shown.
  if (hasEndAni_) {
    PlayEnd(FindController(effect));
    ResourceMgr::Unload(effect, 5.0f);
    ResourceMgr::Unload(fade);
    return;
  }
  // Takes over the effect's last position and rotation, so this has to happen before the effect is
  // unloaded.
  if (fade) {
    fade->GetTransform()->SetPositionAndRotation(effect->GetTransform()->Position(), effect->GetTransform()->Rotation());
    fade->SetActive(true);
    ResourceMgr::Unload(fade, 5.0f);
  }
  ResourceMgr::Unload(effect);
}

void ActEffect::End(bool isCancel) {
  Act::End(isCancel);
  if (!enable_) return;
  for (RuntimeData& record : records_) DestroySingle(record);
}

}  // namespace KXW::Act
