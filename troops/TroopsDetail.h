#pragma once
// The formation of one troop, on the troop model: makes one unit per record
// out of pooled actors, switches them between detail levels by the map's
// zoom, scales them with the zoom, shows and hides them and tears them down;
// in combat it picks the acting units, staggers their attacks, lets heroes
// attack on their own cooldowns and fills the slots of the dead.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/timing/TimerScheduler.h"
#include "troops/TroopsAssets.h"

namespace engine {
class PointerEventData;
}
namespace KXW::Act {
class Actor;
}
class Troops;
class TroopsFollow;

class TroopsDetail : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TroopsDetail";
  static constexpr const char* PoolName = "troops";
  static constexpr int UnitTypeCount = 4;

  TroopsDetail();
  ~TroopsDetail() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TroopsDetail>(); }

  // Settings of the model template.
  std::shared_ptr<TroopsData> data;
  float MCSpeedAngle = 180;
  float NPCSpeedAngle = 360;
  std::vector<engine::Vector2> UnitScaleInfo;
  float SwitchIconLevel1_Y = 11;
  float SwitchIconLevel2_Y = 25;
  float SpeedA = 0.5f;
  std::vector<float> RandomShakeAnimTime = {5, 10};
  float TurnDis = 4;
  float SpeedAttRate = 0.5f;
  float SpeedCoverRate = 0.2f;

  // State.
  engine::Ref<Troops> MC;
  engine::Ref<Troops> m_parentTroops;
  std::vector<SoliderInfo> soliderList, herosList;
  int64_t m_troopID = 0;
  bool m_isRally = false;
  bool mOnlyHero = false;
  bool InitSoldier = false;
  // `IsDestroyed` to scripts (the engine object has IsDestroyed() already).
  bool m_IsDestroyed = false;
  bool m_IsShow = true;
  TroopsDetailLevel ShowLevel = TroopsDetailLevel::UnSet;
  TroopsDetailLevel m_ShowLevel = TroopsDetailLevel::UnSet;
  std::shared_ptr<engine::TimerHandle> coverHandle;
  static inline int32_t uniqueIndex = 0;
  // The heroes' own attack targets.
  engine::Ref<TroopsDetail> m_AtkTarget;
  std::shared_ptr<KXW::Act::Actor> m_AtkActor;

  // Every unit, heroes first; and the heroes alone (a hero's index is its position).
  const std::vector<engine::Ref<TroopsFollow>>& m_troopsModel() const { return units_; }
  const std::vector<engine::Ref<TroopsFollow>>& m_HeroTroops() const { return heroes_; }
  // The live units, in list order.
  std::vector<TroopsFollow*> Units() const;

  void SetTroopDetail(const std::vector<SoliderInfo>& soldiers, const std::vector<SoliderInfo>& heros, int64_t troop_id,
                      bool isRally, bool onlyHero);
  void SetParentTroops(Troops* tr);
  engine::Vector2 GetCenterPos() const;
  void InitView();

  void OnScaling(float y);
  void ChangeLevel(TroopsDetailLevel level);
  float GetUnitScaleFloat() const;
  engine::Vector3 GetUnitScale() const {
    const float s = GetUnitScaleFloat();
    return {s, s, s};
  }
  void Show(bool isShow);
  void SetSpeed(float speed);
  bool IsMoving() const;
  void OnClick(engine::SceneObject* o, engine::PointerEventData& data);

  TroopsFollow* GetHeroById(int id) const;
  int GetHeroIndexById(int id) const;
  TroopsFollow* FindFollowByActorName(const std::string& actorName) const;
  static std::string GetUniqueName();

  void RemoveUnit(TroopsFollow* ma);
  void DeleteAllTroopFollows();
  void Destroy();

  // Combat. Act sets start under fresh cookies with "source", "target" and "targets_{n}".
  using Args = std::map<std::string, std::string>;
  // Built, not torn down and not destroyed.
  bool IsLive() const { return !m_IsDestroyed && InitSoldier; }
  void Attack(int atkSoldierType, Troops* defTroops, int defSoldierType);
  void AttackActor(int atkSoldierType, const std::shared_ptr<KXW::Act::Actor>& defActor);
  void HeroSkill(const std::string& actSetName, int heroId, Troops* defTroops, float durationTime);
  void HeroSkillActor(const std::string& actSetName, int heroId, const std::shared_ptr<KXW::Act::Actor>& defActor,
                      float durationTime);
  void StartAttack(TroopsDetail* target) { m_AtkTarget = target; }
  void StartAttack(std::shared_ptr<KXW::Act::Actor> target) { m_AtkActor = std::move(target); }
  void StopAttack();
  void DeleteUnitByType(int soldierType);
  void DeleteUnit(TroopsFollow* ma);
  void CoverUnit(int index, bool isFire);
  // Null without units; otherwise at most the first one's attack cap, drawn at random.
  std::optional<std::vector<TroopsFollow*>> GetSoldierByType(int soldierType) const;
  std::vector<TroopsFollow*> GetAllSoldierByType(int soldierType) const;
  std::vector<TroopsFollow*> GetAllSoldierByID(int soldierID) const;
  TroopsFollow* GetOneFollows() const;
  void SetMultiTargets(Args& parameters, const TroopsDetail* targetTroop, const KXW::Act::Actor* exclude) const;

  static void ResetForTests() { uniqueIndex = 0; }


  TroopsDetail(const TroopsDetail& o);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The units and the zoom subscription go; `final` also marks the formation destroyed.
  void TearDown(bool final);
  void Subscribe(bool on);
  TroopsFollow* MakeUnit(const SoliderInfo& record, TroopsDetailLevel level, int index, bool hero, float turn);
  // Cancels the unit's running set and starts `name` under a fresh cookie kept in the unit.
  static void StartFor(TroopsFollow& unit, const std::string& name, Args parameters);
  // The living, visible units that pass `keep`, in list order.
  template <class Keep>
  std::vector<TroopsFollow*> Shown(Keep keep) const;
  // One frame of the heroes' normal attacks, each at the name `target` gives; false when it gave none.
  bool HeroAttacks(const std::function<std::optional<std::string>()>& target);

  std::vector<engine::Ref<TroopsFollow>> units_, heroes_;
  engine::EventToken zoomToken_ = 0;
};
