#pragma once
// One marching troop: moves and turns its parent (the march root) along a
// route whose points carry cumulative arrival times from a server departure
// time, advancing by the device's real time; owns the troop model chosen by
// type, whose formation (TroopsDetail) makes the units; and passes the
// formation's operations on. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "engine/collections/Event.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "troops/TroopsAssets.h"

namespace KXW::Act {
class Actor;
}
class TroopsDetail;

class Troops : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Troops";
  static void RegisterComponentType();

  Troops() = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Troops>(); }

  // Settings of the march template.
  std::shared_ptr<ModelArray> TroopsModelNew;
  float FireDistance = 5.0f;

  // Troop and model.
  int32_t m_troopType = 0;
  engine::Ref<engine::SceneObject> m_troopsModel;
  engine::Ref<TroopsDetail> m_detail;
  engine::Ref<engine::SceneObject> m_troopsCenter;
  std::shared_ptr<KXW::Act::Actor> m_Actor;
  int64_t m_troopID = 0;
  bool m_IsRally = false;
  bool m_IsShow = true;
  bool m_isDestroyed = false;
  engine::Ref<engine::Transform> m_target;
  engine::Event<> onclickEvent;

  // Route.
  std::optional<std::vector<engine::Vector3>> m_Poss;
  std::optional<std::vector<float>> m_distances;
  float m_distance = 0;
  std::optional<std::vector<float>> m_CostTimeEachStep;
  float m_allCostTime = 0;
  float m_speed = 0;

  // Timing.
  int64_t m_startTime = -1;
  float m_movingTime = 0;
  float m_ReachTime = 0;
  float m_lastRecordTime = 0;
  bool inMoving = false;

  // Parked model instances by troop type, shared by every troop.
  static engine::Dictionary<int32_t, std::vector<engine::Ref<engine::SceneObject>>>& TroopsMap();

  void Init(int troopType, std::shared_ptr<KXW::Act::Actor> actor);
  void SetTroopType(int troopType);
  void SetActor(std::shared_ptr<KXW::Act::Actor> actor) { m_Actor = std::move(actor); }
  void InitSoliderInfo(int64_t troop_id, const std::vector<SoliderInfo>& soliders, const std::vector<SoliderInfo>& heros,
                       bool isRally, bool onlyHero);

  void SetTarget(const std::vector<engine::Vector3>* Poss, const std::vector<float>& costTime, const engine::Vector3& pos,
                 int64_t startTime, bool isRally, const engine::Vector3& forward);
  void InitData(const std::vector<engine::Vector3>* Poss, const std::vector<float>& costTime);
  int GetStep() const;
  float GetPosRateIncurrentStep() const;
  float GetCurrentStepDistance() const;
  float GetDistance() const { return m_distance; }
  float GetStartDis() const;
  bool HasStartMoving() const { return m_movingTime >= 0; }
  bool IsMoving() const { return inMoving; }
  bool FinishMoving();
  engine::Vector3 GetMoveDirection() const;
  bool IsFireFormation() const;

  void SetLookTarget(engine::Transform* tar) { m_target = tar; }
  bool HasTarget() const { return static_cast<bool>(m_target); }
  engine::Transform* GetCenter() const;
  engine::Vector3 GetCenterPos() const;
  bool IsVisible() const { return static_cast<bool>(m_troopsModel); }
  bool HaveInitSoldier() const;
  bool GetIsShow() const { return m_IsShow; }
  bool IsOutScreen(const engine::Vector3& point) const;

  void Show(bool isShow);
  void Attack(int atkSoldierType, Troops* defTroops, int defSodlierType);
  void AttackActor(int atkSoldierType, const std::shared_ptr<KXW::Act::Actor>& defActor);
  void HeroSkill(const std::string& actSetName, int heroId, Troops* defTroops, float durationTime);
  void HeroSkillActor(const std::string& actSetName, int heroId, const std::shared_ptr<KXW::Act::Actor>& defActor,
                      float durationTime);
  void DeleteUnitByType(int soldierType);
  void StartAttack(Troops* target);
  void StartAttack(const std::shared_ptr<KXW::Act::Actor>& target);
  void StopAttack();
  void DestroyFollows();
  void Destroy();

  engine::SceneObject* Pop(int type);
  void Push(int type, engine::SceneObject* obj);
  void OnClick();

  // The march root: the parent of this object (this object itself without one).
  engine::Transform* Root() const;
  // This object's world pose, read again only after it or a parent changed:
  // every unit of the formation reads it late in each frame.
  struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 right, forward;
  };
  const Pose& WorldPose() const;

  static void ResetForTests();


  // A template's copy: its settings.
  Troops(const Troops& o) : engine::Behaviour(o), TroopsModelNew(o.TroopsModelNew), FireDistance(o.FireDistance) {}
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::SceneObject* Instantiate(int type) const;

  mutable Pose pose_;
  mutable uint64_t poseStamp_ = UINT64_MAX;
};
