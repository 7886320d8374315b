/*
 * Flies effect objects along a track from a start to a target and cleans them up afterwards. The
 * constructor reads the properties and resolves actors and track once; Start then spawns the first
 * projectile at once and schedules the rest. Each spawn adds one record with that projectile's end
 * points, flight time and objects. Update steps the records, and finished ones go through
 * DestroySingle, which End also calls for whatever is left. The act finishes only when every
 * planned spawn has added its record and all records are done.
 */
#include "act/acts/ActTrackEffect.h"

#include <cerrno>
#include <cstdlib>

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "act/acts/EffectSupport.h"
#include "act/track/TrackMgr.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/anim/Animator.h"
#include "engine/math/Random.h"
#include "engine/text/Format.h"

namespace KXW::Act {

using namespace effects;

namespace {

// Shorter flights are abandoned, which also keeps the inverse flight time finite, as a flight of 0
// is not divided by.
constexpr float kMinFlightTime = 0.01f;
constexpr float kEndDestroyDelay = 3.0f;

float Number(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so a leftover ERANGE
  // would turn a good number into 0. Trailing characters also give 0: "1.5s" reads as 0, not 1.5.
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  return end == text.c_str() || *end || errno == ERANGE ? 0.0f : v;
}

// Whether the chance beats a draw from [0, 1); a chance of 1 always does.
bool Chance(float probability) { return probability >= 1.0f || probability > engine::Random::Shared().Value(); }

void HideAndDestroy(engine::SceneObject* o) {
  if (o) ResourceMgr::Unload(o);
}

}  // namespace

std::pair<float, float> ActTrackEffect::ParseTimeRange(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '~' || c == '-') {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(std::move(part));
  const float min = parts.size() > 0 ? Number(parts[0]) : 0.0f;
  float max = parts.size() > 1 ? Number(parts[1]) : 0.0f;
  // A single value leaves max at 0 and is raised here: "1.23" gives 1.23 to 1.23. A leading minus
  // is read as a separator, so "-2" gives 0 to 2.
  if (max < min) max = min;
  return {min, max};
}

ActTrackEffect::ActTrackEffect(ActSet& set, PropertiesParameter& para) : Act(set, para), cookie_(set.Cookie) {
  asset_ = para.GetProperty<std::string>("asset", "");
  refAsset_ = para.GetProperty<std::string>("ref_asset", "");
  std::string time = para.GetProperty<std::string>("time", "", true);
  // A float time goes through text with two decimals: 1.234 becomes "1.23". With no time at all
  // the text is "0.00", a flight too short for any spawn to be kept.
  if (time.empty()) time = engine::text::Format("{0:F2}", para.GetProperty<float>("time", 0.0f, true));
  std::tie(minTime_, maxTime_) = ParseTimeRange(time);
  scale_ = para.GetProperty<engine::Vector3>("scale", engine::Vector3::One());
  directionType_ = para.GetProperty<TrackDirectionType>("direction_type", TrackDirectionType::Tangent);
  startPos_ = para.GetProperty<engine::Vector3>("start_pos", engine::Vector3::Zero());
  startActorName_ = para.GetProperty<std::string>("start_actor_id", "");
  startBone_ = para.GetProperty<std::string>("start_bone", "");
  startBones_ = para.GetProperty<std::vector<std::string>>("start_bones", {});
  randomStartBone_ = para.GetProperty<bool>("random_start_bone", false);
  targetActorName_ = para.GetProperty<std::string>("target_actor", "");
  targetPos_ = para.GetProperty<engine::Vector3>("target_pos", engine::Vector3::Zero());
  targetBone_ = para.GetProperty<std::string>("target_bone", "");
  startOffset_ = para.GetProperty<engine::Vector3>("start_offset_pos", engine::Vector3::Zero());
  targetOffset_ = para.GetProperty<engine::Vector3>("target_offset_pos", engine::Vector3::Zero());
  hasEndAni_ = para.GetProperty<bool>("has_end_ani", false);
  isOnGround_ = para.GetProperty<bool>("is_on_ground", false);
  trackId_ = para.GetProperty<std::string>("track_id", "");
  const auto trackIds = para.GetProperty<std::vector<std::string>>("track_ids", {"StraightLine"});
  trackRandomOffset_ = para.GetProperty<bool>("track_random_offset", false);
  sequenceTime_ = para.GetProperty<float>("sequence_time", 0.0f);
  sequenceCount_ = para.GetProperty<int>("sequence_count", 0);
  sequenceRandom_ = para.GetProperty<bool>("sequence_random", false);
  sourceEffect_ = para.GetProperty<std::string>("source_effect", "");
  sourceEffectProbability_ = para.GetProperty<float>("source_effect_probability", 0.0f);
  targetEffect_ = para.GetProperty<std::string>("target_effect", "");
  targetEffectProbability_ = para.GetProperty<float>("target_effect_probability", 0.0f);
  targetEffectLifetime_ = para.GetProperty<float>("target_effect_lifetime", 0.0f);

  startActor_ = ActorMgr::GetActor(startActorName_);
  targetActor_ = ActorMgr::GetActor(targetActorName_);
  std::string message = "[ActTrackEffect] ActTrackEffect in '";
  message += set.ActSetDataName();
  D::Assert(startActor_ != nullptr, message + "' Start actor not found, id: " + startActorName_);
  D::Assert(targetActor_ != nullptr, message + "' Target actor not found, id: " + targetActorName_);
  // An explicit track_id wins over the list. The draw is made once per act, so the projectiles of
  // a sequence share the track, unless track_random_offset makes each spawn call GetRandomTrack on
  // it.
  if (trackId_.empty() && !trackIds.empty())
    trackId_ = trackIds[static_cast<size_t>(engine::Random::Shared().Range(0, static_cast<int32_t>(trackIds.size())))];
  if (!trackId_.empty()) track_ = TrackMgr::GetTrack(trackId_);
}

bool ActTrackEffect::Start() {
  count_ = SequenceCount(sequenceCount_, "[ActTrackEffect]");
  const std::vector<float> delays = SequenceDelays(count_, sequenceTime_, sequenceRandom_);
  allSpawned_ = false;
  Spawn();
  for (float delay : delays) {
    CoroutineMgr::DelayCall(delay, [this, life = std::weak_ptr<int>(life_)] {
      // The token is tested first because the act may already be destroyed when the delay runs
      // out; IsEnded is a member and can be read only while the act exists.
      if (life.expired() || IsEnded) return;
      Spawn();
    });
  }
  return false;
}

void ActTrackEffect::Spawn() {
  // Abandoned spawns add an empty record too. They count towards count_, and without them
  // allSpawned_ would stay false and Update would never finish. The push can move the records, so
  // do not keep a reference to one across a spawn.
  records_.push_back(CreateSingle());
  if (static_cast<int>(records_.size()) >= count_) allSpawned_ = true;
}

// Builds one projectile: load or find the effect, fix both end points, draw the flight time, pick
// the track, then add the optional source and target effects. A failure before those optional
// effects returns an empty record.
ActTrackEffect::RuntimeData ActTrackEffect::CreateSingle() {
  RuntimeData r;
  engine::SceneObject* effect = nullptr;
  engine::SceneObject* source = nullptr;
  engine::SceneObject* target = nullptr;
  const bool loaded = refAsset_.empty();
  // An abandoned spawn destroys what it loaded and yields nothing.
  auto abandon = [&] {
    // A referenced object was found in the scene, not loaded here, so an abandoned spawn leaves it
    // alone.
    if (loaded) HideAndDestroy(effect);
    HideAndDestroy(source);
    HideAndDestroy(target);
    return RuntimeData{};
  };
  if (loaded) {
    effect = LoadHidden(asset_);
    if (!effect) {
      D::Error("[ActTrackEffect] Failed to effect " + asset_ + ".");
      return r;
    }
    if (startActor_) {
      engine::Transform* actorTransform = LoadedTransform(startActor_.get());
      if (!actorTransform) return abandon();
      std::string boneName = startBone_;
      // Drawn at each spawn, so the projectiles of a sequence can leave from different bones.
      // start_bone stays in use when the option is off or the list is empty.
      if (randomStartBone_ && !startBones_.empty())
        boneName = startBones_[static_cast<size_t>(
            engine::Random::Shared().Range(0, static_cast<int32_t>(startBones_.size())))];
      engine::Transform* bone = FindBone(actorTransform, boneName);
      startOffset_ = Scale(startOffset_, actorTransform->LocalScale());
      r.startPoint = (bone ? bone->Position() : startActor_->GetPosition()) + startOffset_;
      r.startBone = engine::Ref<engine::Transform>(bone);
    } else {
      r.startPoint = startPos_ + startOffset_;
    }
    effect->GetTransform()->SetPosition(r.startPoint);
    if (isOnGround_) SetWorldY(effect->GetTransform(), 0);
  } else {
    effect = engine::SceneObject::Find(refAsset_);
    if (!effect) {
      D::Error("找不到引用光效 " + refAsset_ + " ");
      return r;
    }
    r.startPoint = effect->GetTransform()->Position();
  }
  r.flightTime = engine::Random::Shared().Range(minTime_, maxTime_);
  if (r.flightTime < kMinFlightTime) return abandon();
  r.invFlightTime = 1.0f / r.flightTime;
  if (!track_) {
    D::Error("[ActTrackEffect] Track '" + trackId_ + "' not found");
    return abandon();
  }
  r.track = trackRandomOffset_ ? track_->GetRandomTrack() : track_;
  if (targetActor_) {
    engine::Transform* actorTransform = LoadedTransform(targetActor_.get());
    if (!actorTransform) return abandon();
    engine::Transform* bone = FindBone(actorTransform, targetBone_);
    targetOffset_ = Scale(targetOffset_, actorTransform->LocalScale());
    r.targetPoint = (bone ? bone->Position() : targetActor_->GetPosition()) + targetOffset_;
    r.targetBone = engine::Ref<engine::Transform>(bone);
  } else {
    r.targetPoint = targetPos_ + targetOffset_;
  }
  effect->GetTransform()->LookAt(r.targetPoint);
  if (loaded) effect->SetActive(true);
  // The chance is tested first, so a lost draw loads nothing. A failed load leaves source null and
  // the flight goes on without it.
  if (Chance(sourceEffectProbability_) && (source = LoadHidden(sourceEffect_))) {
    const engine::Transform* bone = r.startBone.Get();
    const engine::Quaternion rotation = bone ? bone->Rotation()
                                        : startActor_ ? startActor_->GetRotation()
                                                      : engine::Quaternion::Identity();
    source->GetTransform()->SetPositionAndRotation(r.track->Evaluate(0, r.startPoint, r.targetPoint), rotation);
    source->SetActive(true);
  }
  if (Chance(targetEffectProbability_) && (target = LoadHidden(targetEffect_))) {
    const engine::Transform* bone = r.targetBone.Get();
    const engine::Quaternion rotation = bone ? bone->Rotation()
                                        : targetActor_ ? targetActor_->GetRotation()
                                                       : engine::Quaternion::Identity();
    // Placed at the track's end now but left hidden; UpdateSingle shows it on arrival.
    target->GetTransform()->SetPositionAndRotation(r.track->Evaluate(1, r.startPoint, r.targetPoint), rotation);
  }
  effect->GetTransform()->SetLocalScale(scale_);
  // Effect objects are named after their asset path and the set's cookie; a referenced object keeps its name.
  if (loaded) effect->SetName(asset_ + cookie_);
  if (source) source->SetName(sourceEffect_ + cookie_);
  if (target) target->SetName(targetEffect_ + cookie_);
  Trace("flying", effect);
  Trace("target", target);
  r.effect = engine::Ref<engine::SceneObject>(effect);
  r.sourceEffect = engine::Ref<engine::SceneObject>(source);
  r.targetEffect = engine::Ref<engine::SceneObject>(target);
  r.liveTime = 0;
  return r;
}

// Advances one projectile and returns true when it is done. A record with no effect, or one
// playing its end state, counts as done at once, so it does not hold up the act.
bool ActTrackEffect::UpdateSingle(RuntimeData& r, float dt) {
  engine::SceneObject* effect = r.effect.Get();
  if (!effect || r.ending) return true;
  engine::Transform* t = effect->GetTransform();
  r.liveTime += dt;
  if (r.liveTime < r.flightTime) {
    // Read before SetPosition, because the difference between the two positions is the heading.
    // When it is zero there is no direction to face and the rotation stays.
    const engine::Vector3 before = t->Position();
    // Progress is live time over flight time: after 0.615 s of a 1.23 s flight it is 0.5. The last
    // step does not come through here; it puts the effect exactly on the target point.
    engine::Vector3 p = r.track->Evaluate(r.liveTime * r.invFlightTime, r.startPoint, r.targetPoint);
    if (isOnGround_) p.y = 0;
    t->SetPosition(p);
    if (++r.steps % 5 == 0) Trace("flying", effect);
    if (directionType_ == TrackDirectionType::Target) {
      t->SetLocalRotation(engine::Quaternion::LookRotation(r.targetPoint - p));
    } else if (directionType_ == TrackDirectionType::Tangent && !(p - before == engine::Vector3::Zero())) {
      t->SetLocalRotation(engine::Quaternion::LookRotation(p - before));
    }
    return false;
  }
  t->SetPosition(r.targetPoint);
  engine::SceneObject* target = r.targetEffect.Get();
  if (!target) return true;
  if (effect->ActiveSelf()) {
    Trace("arrived", effect);
    Trace("shown", target);
  }
  effect->SetActive(false);
  target->SetActive(true);
  // With a flight of 1.23 s and a lifetime of 2 s the record is done at 3.23 s. The hidden effect
  // is kept until then, because a record without it counts as done.
  return r.liveTime >= r.flightTime + targetEffectLifetime_;
}

bool ActTrackEffect::Update(const TimeDeltaInfo& delta) {
  const bool allDone = StepRecords(
      records_, [&](RuntimeData& r) { return UpdateSingle(r, delta.DeltaTime); }, [this](RuntimeData& r) { DestroySingle(r); });
  // Between two delayed spawns all existing records may be done already; allSpawned_ keeps the act
  // running for the ones still to come.
  return allDone && allSpawned_;
}

void ActTrackEffect::DestroySingle(RuntimeData& r) {
  engine::SceneObject* effect = r.effect.Get();
  // Both the stepping and End can reach the same record, and this check makes the second call do
  // nothing.
  if (!effect || r.ending) return;
  Trace(hasEndAni_ ? "ending" : "removed", effect);
  if (engine::Animator* controller = hasEndAni_ ? FindController(effect) : nullptr) {
    // Once: later steps and the act's end pass over it, so the end state plays through.
    controller->CrossFade("End", 0.05f);
    r.ending = true;
    // Copies of the refs are captured, not the act or the record, because both can be gone before
    // the delay ends.
    CoroutineMgr::DelayCall(kEndDestroyDelay, [e = r.effect, s = r.sourceEffect, t = r.targetEffect] {
      HideAndDestroy(e.Get());
      HideAndDestroy(s.Get());
      HideAndDestroy(t.Get());
    });
    return;
  }
  HideAndDestroy(effect);
  HideAndDestroy(r.sourceEffect.Get());
  HideAndDestroy(r.targetEffect.Get());
  r.effect = {};
  r.sourceEffect = {};
  r.targetEffect = {};
}

void ActTrackEffect::End(bool isCancel) {
  Act::End(isCancel);
  for (RuntimeData& r : records_) DestroySingle(r);
}

}  // namespace KXW::Act
