#pragma once
// Projectiles: flies effects from a start (an actor, one of its bones or a
// position) to a target along a track asset within a random flight time,
// singly or as a timed sequence, with optional effects at the source and at
// the target. Delayed spawns and destroys hold the act and objects weakly.
#include <memory>
#include <string>
#include <vector>

#include "act/Act.h"
#include "act/ActTypes.h"
#include "act/track/TrackInfo.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act {

class Actor;

class ActTrackEffect : public Act {
 public:
  struct RuntimeData {
    engine::Ref<engine::SceneObject> effect;
    engine::Ref<engine::SceneObject> sourceEffect;
    engine::Ref<engine::SceneObject> targetEffect;
    std::shared_ptr<TrackInfo> track;
    float liveTime = 0;
    float flightTime = 0;
    float invFlightTime = 0;
    engine::Ref<engine::Transform> startBone;
    engine::Ref<engine::Transform> targetBone;
    engine::Vector3 startPoint;
    engine::Vector3 targetPoint;
    bool ending = false;  // its end state plays; the delayed destroy is scheduled
    int steps = 0;
    bool IsEmpty() const { return !track && !effect.Get(); }
  };

  ActTrackEffect(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo& delta) override;
  void End(bool isCancel) override;

  float MinTime() const { return minTime_; }
  float MaxTime() const { return maxTime_; }
  const std::shared_ptr<TrackInfo>& Track() const { return track_; }
  const std::vector<RuntimeData>& Records() const { return records_; }

  // "a~b", "a-b" or "a": the flight-time range, the maximum raised to the minimum.
  static std::pair<float, float> ParseTimeRange(const std::string& text);

 private:
  RuntimeData CreateSingle();
  bool UpdateSingle(RuntimeData& record, float dt);
  void DestroySingle(RuntimeData& record);
  void Spawn();

  std::string asset_;
  std::string refAsset_;
  engine::Vector3 scale_;
  TrackDirectionType directionType_;
  engine::Vector3 startPos_;
  std::string startActorName_;
  std::string startBone_;
  std::vector<std::string> startBones_;
  bool randomStartBone_;
  std::string targetActorName_;
  engine::Vector3 targetPos_;
  std::string targetBone_;
  bool hasEndAni_;
  bool isOnGround_;
  std::string trackId_;
  bool trackRandomOffset_;
  float sequenceTime_;
  int sequenceCount_;
  bool sequenceRandom_;
  std::string sourceEffect_;
  float sourceEffectProbability_;
  std::string targetEffect_;
  float targetEffectProbability_;
  float targetEffectLifetime_;

  std::string cookie_;
  std::shared_ptr<Actor> startActor_;
  std::shared_ptr<Actor> targetActor_;
  float minTime_ = 0;
  float maxTime_ = 0;
  std::shared_ptr<TrackInfo> track_;
  engine::Vector3 startOffset_;
  engine::Vector3 targetOffset_;
  std::vector<RuntimeData> records_;
  int count_ = 1;
  bool allSpawned_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace KXW::Act
