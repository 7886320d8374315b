#pragma once
// Flies one effect at a set speed from a start actor to a first target and on
// from target to target, showing a hit effect at each target it reaches.
#include <memory>
#include <string>
#include <vector>

#include "act/Act.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act {

class Actor;

class ActLinkEffect : public Act {
 public:
  ActLinkEffect(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

  // The world position of the bone, of a direct child named like a bone, or of the actor's transform.
  static engine::Vector3 GetPositionWithActorBone(const Actor* actor, const std::string& boneName);

  const std::vector<std::shared_ptr<Actor>>& Targets() const { return targets_; }
  engine::SceneObject* FlyEffect() const { return flyEffect_.Get(); }
  const std::vector<engine::Ref<engine::SceneObject>>& HitEffects() const { return hitEffects_; }

 private:
  bool RefreshEffect(float deltaDistance);
  bool ChangeNextTarget();
  void CleanUpResources();
  bool Stop(const std::string& message);

  std::string cookie_;
  bool enable_;
  float speed_;
  std::string flyEffectPath_;
  std::string hitEffectPath_;
  float delayDestroy_;
  std::string startBone_;
  std::string targetBone_;

  std::shared_ptr<Actor> startActor_;
  std::vector<std::shared_ptr<Actor>> targets_;
  engine::Ref<engine::SceneObject> flyEffect_;
  std::vector<engine::Ref<engine::SceneObject>> hitEffects_;
  size_t next_ = 0;
  engine::Vector3 hopStart_;
  engine::Vector3 hopEnd_;
  float hopLength_ = 0;
  float covered_ = 0;
  float destroyTimer_ = -1;
};

}  // namespace KXW::Act
