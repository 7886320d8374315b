#pragma once
// Shows one effect for a set time at an actor, a bone or an absolute centre,
// and ends it through its "End" state or a separate end effect.
#include <memory>
#include <string>

#include "act/Act.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act {

class Actor;

class ActAreaEffect : public Act {
 public:
  ActAreaEffect(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

  engine::SceneObject* EffectObject() const { return effect_.Get(); }
  engine::SceneObject* EndEffectObject() const { return endEffect_.Get(); }

 private:
  bool enable_;
  std::string asset_;
  float time_;
  engine::Vector3 offsetPos_;
  float offsetDegree_;
  std::string boneName_;
  std::string actorName_;
  bool isAttach_;
  bool isRandomOffsetPos_;
  bool isOnGround_;
  bool isAttachDegree_;
  bool isOnlyAttachPos_;
  bool isChild_;
  bool bindBone_;
  bool hasEndAni_;
  std::string endSound_;
  bool isAbsPos_;
  engine::Vector3 centerPos_;
  std::string endEffectPath_;
  std::string cookie_;

  std::shared_ptr<Actor> actor_;
  engine::Vector3 offset_;
  engine::Ref<engine::Transform> bone_;
  engine::Ref<engine::SceneObject> effect_;
  engine::Ref<engine::SceneObject> endEffect_;
  float liveTime_ = 0;
};

}  // namespace KXW::Act
