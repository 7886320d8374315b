#pragma once
// Zombies that decorate the world map without server data: groups around a
// city pushed out by a zoom-dependent distance, zombies behind a locked
// area's wall that idle, walk and attack at random, and wild zombies whose
// trigger box reports whatever enters it. Their settings are scene content.
// Main thread only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/collections/Event.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class CityZombiesBehaviour : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CityZombiesBehaviour";

  struct ConfigItem {
    float Zoom = 0;
    float Speed = 0;
    float WalkRange = 0;
    float Offset = 0;
  };

  // Ascending by Zoom.
  std::vector<ConfigItem> Configs;
  // (speed, walk range) for the scripts that walk the zombies.
  engine::Event<float, float> OnZoomChanged;
  // Read by the scripts, not by the component.
  int32_t MaxCount = 1;
  float WalkIntervalMin = 2;
  float WalkIntervalMax = 4;
  float AttackProbality = 0.3f;

  CityZombiesBehaviour() = default;
  CityZombiesBehaviour(const CityZombiesBehaviour& o)
      : Behaviour(o), Configs(o.Configs), MaxCount(o.MaxCount), WalkIntervalMin(o.WalkIntervalMin),
        WalkIntervalMax(o.WalkIntervalMax), AttackProbality(o.AttackProbality) {}

  // The table read piecewise-linearly at zoom (see the .cpp); all zeros for an empty table.
  ConfigItem GetConfig(float zoom) const;

  void Start() override;
  void Update() override;

  float curZoom() const { return _curZoom; }
  // The groups that move and their directions, in child order.
  const std::vector<std::pair<engine::Ref<engine::Transform>, engine::Vector3>>& offsetDir() const {
    return _offsetDir;
  }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CityZombiesBehaviour>(); }

 private:
  float _curZoom = 0;
  std::vector<std::pair<engine::Ref<engine::Transform>, engine::Vector3>> _offsetDir;
};

class LockedAreaZombieBehaviour : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LockedAreaZombieBehaviour";

  enum class WallDirection : int32_t { LeftDown = 0, LeftUp = 1, RightUp = 2, RightDown = 3 };
  enum State : int32_t { kIdle = 0, kWalk = 1, kAttack = 2 };

  struct RuntimeData {
    engine::Ref<engine::Animator> Zombie;
    float Timer = 0;
    int32_t State = kIdle;
    engine::Vector3 WalkTarget{0, 0, 0};
  };

  // The animator's hash of "IsMove".
  static int AniStateIsMove();
  static constexpr const char* kAttackState = "fire";

  std::vector<engine::Ref<engine::Animator>> Zombies;
  // Walk destinations in the zombies' local space.
  std::vector<engine::Vector3> PathPoints;
  WallDirection FaceTo = WallDirection::LeftDown;
  float RandomRange = 1;
  float ActionIntervalMin = 2;
  float ActionIntervalMax = 4;
  float IdleWeight = 1;
  float WalkWeight = 1;
  float AttackWeight = 1;
  // The share of the remaining distance a walking zombie covers per second.
  float WalkSpeed = 1;

  LockedAreaZombieBehaviour() = default;
  LockedAreaZombieBehaviour(const LockedAreaZombieBehaviour& o)
      : Behaviour(o), Zombies(o.Zombies), PathPoints(o.PathPoints), FaceTo(o.FaceTo), RandomRange(o.RandomRange),
        ActionIntervalMin(o.ActionIntervalMin), ActionIntervalMax(o.ActionIntervalMax), IdleWeight(o.IdleWeight),
        WalkWeight(o.WalkWeight), AttackWeight(o.AttackWeight), WalkSpeed(o.WalkSpeed) {}

  // Draws the zombie's next action by the weights.
  void SetNewAction(RuntimeData& data);

  void Start() override;
  void Update() override;

  const std::vector<RuntimeData>& runtimeData() const { return _runtimeData; }
  std::vector<RuntimeData>& runtimeData() { return _runtimeData; }
  const engine::Vector3& faceTo() const { return _faceTo; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LockedAreaZombieBehaviour>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& z : Zombies) z = map.Map(z);
  }

 private:
  engine::Vector3 _faceTo{0, 0, 0};
  // False when FaceTo named no direction: attacks then keep the zombie's facing.
  bool _faceValid = false;
  std::vector<RuntimeData> _runtimeData;
};

class WildZombieBehaviour : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "WildZombieBehaviour";
  static constexpr const char* kTag = "wild_zombie";
  using WildZombieCollidingEvent = engine::Event<engine::Collider*>;

  engine::Ref<engine::Animator> Animator;
  engine::Ref<engine::SceneObject> IntoFx;
  engine::Ref<engine::SceneObject> DeathFx;
  WildZombieCollidingEvent OnZombieCollision;

  WildZombieBehaviour() = default;
  WildZombieBehaviour(const WildZombieBehaviour& o)
      : Behaviour(o), Animator(o.Animator), IntoFx(o.IntoFx), DeathFx(o.DeathFx) {}

  void SetColliderEnabled(bool isEnabled);

  void Awake() override;
  void OnTriggerEnter(engine::Collider* other) override;

  engine::BoxCollider* collider() const { return _collider.Get(); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<WildZombieBehaviour>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    Animator = map.Map(Animator);
    IntoFx = map.Map(IntoFx);
    DeathFx = map.Map(DeathFx);
  }

 private:
  engine::Ref<engine::BoxCollider> _collider;
};
