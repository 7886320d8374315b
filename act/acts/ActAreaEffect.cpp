/*
 * Places one effect in the scene, keeps it for a set time and then replaces it with its ending.
 * Start loads the effect and the end effect hidden, positions them and shows only the first;
 * Update keeps the position and counts the time; End plays the ending and unloads both. The
 * references to the two objects are the shared state: End does nothing without a live effect, and
 * clears them before unloading.
 */
#include "act/acts/ActAreaEffect.h"

#include "act/ActSet.h"
#include "act/actor/ActorMgr.h"
#include "act/acts/EffectSupport.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"

namespace KXW::Act {

using namespace effects;

ActAreaEffect::ActAreaEffect(ActSet& set, PropertiesParameter& para) : Act(set, para), cookie_(set.Cookie) {
  enable_ = para.GetProperty<bool>("is_enable", true);
  asset_ = para.GetProperty<std::string>("asset", "");
  time_ = para.GetProperty<float>("time", 1.0f);
  offsetPos_ = para.GetProperty<engine::Vector3>("offset_pos", engine::Vector3::Zero());
  offsetDegree_ = para.GetProperty<float>("offset_degree", 0.0f);
  boneName_ = para.GetProperty<std::string>("bone", "");
  actor_ = para.GetProperty<std::shared_ptr<Actor>>("actor", nullptr);
  actorName_ = para.GetProperty<std::string>("target_actor", "");
  isAttach_ = para.GetProperty<bool>("is_attach", false);
  isRandomOffsetPos_ = para.GetProperty<bool>("is_random_offset_pos", false);
  isOnGround_ = para.GetProperty<bool>("is_on_ground", false);
  isAttachDegree_ = para.GetProperty<bool>("is_attach_degree", false);
  isOnlyAttachPos_ = para.GetProperty<bool>("is_only_attach_pos", false);
  isChild_ = para.GetProperty<bool>("is_child", false);
  bindBone_ = para.GetProperty<bool>("bind_bone", false);
  hasEndAni_ = para.GetProperty<bool>("has_end_ani", false);
  endSound_ = para.GetProperty<std::string>("end_sound", "");
  isAbsPos_ = para.GetProperty<bool>("is_abs_pos", false);
  centerPos_ = para.GetProperty<engine::Vector3>("center_pos", engine::Vector3::Zero());
  endEffectPath_ = para.GetProperty<std::string>("end_effect", "");
  // An actor passed directly wins over one looked up by name.
  if (!actor_) actor_ = ActorMgr::GetActor(actorName_);
  offset_ = offsetPos_;
}

bool ActAreaEffect::Start() {
  if (!enable_) return true;
  engine::Transform* actorTransform = LoadedTransform(actor_.get());
  if (bindBone_) {
    engine::Transform* bone = FindBone(actorTransform, boneName_);
    if (!bone || bone->GetSceneObject()->ActiveSelf()) return true;
  }
  engine::SceneObject* effect = LoadHidden(asset_);
  if (!effect) {
    D::Error("加载光效资源 {0} 失败.", asset_);
    return true;
  }
  // Stored before the later early return, so that End can still find and unload the hidden object.
  effect_ = engine::Ref<engine::SceneObject>(effect);
  engine::SceneObject* endEffect = LoadHidden(endEffectPath_);
  // Not fatal: the effect is shown without an end effect, and the code below checks for null.
  if (!endEffect) D::Error("加载结束光效资源 {0} 失败", endEffectPath_);
  endEffect_ = engine::Ref<engine::SceneObject>(endEffect);
  effect->SetName(asset_ + cookie_);
  if (endEffect) endEffect->SetName(asset_ + cookie_);
  if (isRandomOffsetPos_) offset_ = RandomOffset(offset_);
  engine::Transform* t = effect->GetTransform();
  // Gives up when the actor is not loaded, or when attaching is asked for without an actor.
  if ((actor_ && !actorTransform) || (!actor_ && isAttach_)) return true;
  if (actorTransform && !isAttach_) {
    engine::Transform* bone = FindBone(actorTransform, boneName_);
    bone_ = engine::Ref<engine::Transform>(bone);
    // Stretches the offset with the actor, since a free effect does not inherit the actor's scale
    // from a parent.
    offset_ = Scale(offset_, actorTransform->LocalScale());
    t->SetPosition((bone ? bone->Position() : actor_->GetPosition()) + offset_);
    if (isAttachDegree_ && bone) t->SetRotation(bone->Rotation());
  } else if (actorTransform) {
    engine::Transform* bone = FindBone(actorTransform, boneName_);
    bone_ = engine::Ref<engine::Transform>(bone);
    // The parent is set first because the local position and rotation that follow are relative to
    // it.
    t->SetParent(bone ? bone : actorTransform, true);
    t->SetLocalPosition(offset_);
    t->SetLocalRotation(engine::Quaternion::Identity());
  } else {
    t->SetLocalPosition(offset_);
  }
  if (isChild_ && actorTransform) t->SetParent(actorTransform, true);
  // Comes after every other placement, so the absolute centre overrides bone, actor and offset.
  if (isAbsPos_) t->SetPosition(centerPos_);
  t->SetLocalScale(engine::Vector3::One());
  // The end effect copies the position only now that it is settled; it stays hidden until End.
  if (endEffect) {
    endEffect->GetTransform()->SetLocalScale(engine::Vector3::One());
    endEffect->GetTransform()->SetPosition(t->Position());
  }
  TurnAboutUp(t, offsetDegree_);
  effect->SetActive(true);
  Trace("shown", effect);
  liveTime_ = 0;
  return false;
}

bool ActAreaEffect::Update(const TimeDeltaInfo& delta) {
  engine::SceneObject* effect = effect_.Get();
  if (!effect) return true;
  engine::Transform* t = effect->GetTransform();
  if (isOnGround_) SetWorldY(t, 0);
  // Runs after the ground step, so with both flags the bone's height wins. The bone reference is
  // set only when Start found one, and the rotation is reset on each update.
  if (engine::Transform* bone = bone_.Get(); isOnlyAttachPos_ && bone)
    t->SetPositionAndRotation(bone->Position(), engine::Quaternion::Identity());
  liveTime_ += delta.DeltaTime;
  // With a time of 1 and steps of 0.4 the total reaches 0.4, 0.8 and 1.2, so the third update
  // finishes. A time of 0 finishes on the first.
  return time_ <= liveTime_;
}

void ActAreaEffect::End(bool isCancel) {
  Act::End(isCancel);
  engine::SceneObject* effect = effect_.Get();
  if (!enable_ || !effect) return;
  if (!endSound_.empty()) D::Log("Play sound " + endSound_);
  Trace("removed", effect);
  engine::SceneObject* endEffect = endEffect_.Get();
  // Cleared while the local pointers still hold the objects, so a second End returns early and
  // neither sound nor ending is repeated.
  effect_ = {};
  endEffect_ = {};
  // An end animation needs the effect itself to stay a while, so its unload is delayed and the end
  // effect is dropped unseen. Without a controller the flag has no effect and the end effect is
  // used instead.
  if (engine::Animator* controller = hasEndAni_ ? FindController(effect) : nullptr) {
    PlayEnd(controller);
    ResourceMgr::Unload(effect, 5.0f);
    ResourceMgr::Unload(endEffect);
    return;
  }
  ResourceMgr::Unload(effect);
  if (endEffect) {
    endEffect->SetActive(true);
    ResourceMgr::Unload(endEffect, 5.0f);
  }
}

}  // namespace KXW::Act
