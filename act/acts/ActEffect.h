#pragma once
// Shows one effect, or a timed sequence of effects, at an actor, one of its
// bones or a position, attached or free, and ends each after its lifetime
// through an "End" state or a fade-away object. Delayed spawns hold the act
// weakly: one that comes due after the act ended or went does nothing.
#include <memory>
#include <string>
#include <vector>

#include "act/Act.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act {

class Actor;

class ActEffect : public Act {
 public:
  struct RuntimeData {
    engine::Ref<engine::SceneObject> effectObject;
    engine::Ref<engine::SceneObject> fadeAwayObject;
    float liveTime = 0;
  };

  ActEffect(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

  const std::vector<RuntimeData>& Records() const { return records_; }
  const engine::Vector3& CurrentOffset() const { return offset_; }

 private:
  RuntimeData CreateSingle(float delay);
  // True when the record is done.
  bool UpdateSingle(RuntimeData& record, float dt);
  void DestroySingle(RuntimeData& record);
  void Spawn(float delay);

  bool enable_;
  std::string asset_;
  float time_;
  engine::Vector3 targetPos_;
  engine::Vector3 offsetPos_;
  float offsetDegree_;
  engine::Vector3 scale_;
  std::string boneName_;
  bool useBoneScale_;
  std::string actorName_;
  bool isAttach_;
  bool isRandomOffsetPos_;
  bool isOnGround_;
  [[maybe_unused]] bool isAttachDegree_;  // read and unused
  bool isChild_;
  bool hasEndAni_;
  std::string endSound_;
  std::string fadeAway_;
  float sequenceTime_;
  int sequenceCount_;
  bool sequenceRandom_;
  std::string cookie_;

  std::shared_ptr<Actor> actor_;
  engine::Vector3 offset_;
  engine::Ref<engine::Transform> bone_;
  std::vector<RuntimeData> records_;
  int count_ = 1;
  bool allSpawned_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace KXW::Act
