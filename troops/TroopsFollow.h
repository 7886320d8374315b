#pragma once
// One unit of a formation, on a pooled actor's model: late in each frame it
// works out its slot from the troop's position and heading, the layout and
// the unit scale, and places or steers the actor node there; it owns the
// unit's visibility (renderers and click box), its move and shake animation,
// its cooldown, skill timing, death and release back to the actor pool.
// `Unit` is a separate cooldown timer that the formation does not use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/timing/TimerScheduler.h"
#include "troops/TroopsAssets.h"

namespace engine {
class Animator;
class BoxCollider;
class Renderer;
}  // namespace engine
namespace KXW::Act {
class Actor;
}
class Troops;
class TroopsDetail;

class TroopsFollow : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TroopsFollow";

  TroopsFollow();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TroopsFollow>(); }

  engine::Ref<Troops> m_MC;
  TroopsDetailLevel m_showLevel = TroopsDetailLevel::UnSet;
  int32_t m_index = 0;
  bool m_isRally = false;
  float m_speedTroop = 1;
  float speedArgle = 360;
  bool IsInitPos = false;
  bool m_isCover = false;
  bool m_IsMoving = false;
  engine::Quaternion OldMcQuaterning;
  bool m_IsFlip = false;
  bool IsDead = false;
  bool IsDelayShow = true;
  bool m_IsShow = false;
  bool m_forceHide = false;
  std::vector<engine::Ref<engine::Renderer>> m_Renders;
  engine::Ref<engine::BoxCollider> m_boxColliders;
  engine::Ref<engine::Animator> m_anim;
  bool m_HasParamIsMove = false, m_HasParamShake = false;
  engine::Ref<engine::SceneObject> m_effectPoint;
  bool pointIsShowing = true;
  engine::Ref<engine::SceneObject> m_rootPoint;
  std::shared_ptr<KXW::Act::Actor> m_Actor;
  std::string assetPath;
  int32_t m_SoldierId = 0, m_SoldierType = 0;
  float m_AtkDelay = 1, m_AtkCD = 1;
  int32_t max_atk_count = 3;
  float m_AtkCdTimer = 999999;
  std::vector<std::string> m_DeadSkillAct, m_NormalAtkSkillAct;
  std::string m_AtkActSet;
  float skillStartTime = -1, skillDurationTime = 0;
  float LastShakeTime = 0;
  std::shared_ptr<engine::TimerHandle> skillActSetHandle, atkActSetHandle, deadHandle;
  bool m_IsHero = false;

  void SetTroopOff(Troops* MC, TroopsDetailLevel level, int index, std::shared_ptr<KXW::Act::Actor> actor,
                   const SoliderInfo& soliderInfo, bool isHero, const std::string& path, bool isRally);

  engine::Vector3 GetLookPos();
  float GetSpeed() const;
  void SetSpeed(float speed, float speedA);
  bool TryLookAt(engine::Transform* trans, const engine::Quaternion& toQuaternion, float maxSpeed);
  bool TryLookAt(engine::Transform* trans, const engine::Vector3& toPos, float maxSpeed);
  engine::Vector3 GetPosition() const;
  static bool IsOutScreen(const engine::Transform* tran);

  void SetAlpha(bool isShow, bool isInit);
  void ForceHide(bool isHide);
  void SetShowLevel(TroopsDetailLevel showLevel, bool delay);
  bool Visible() const { return m_IsShow; }
  void ShowEffectPoint(bool isShow);
  void ShowRootPoint(bool isShow);

  void PlayAnim(bool isMoving);
  bool HasParam(const std::string& name) const;

  bool CanAttack() const { return m_AtkCD <= m_AtkCdTimer; }
  void ResetAttackCD() { m_AtkCdTimer = 0; }
  void BeginSkill(float durationTime);
  bool IsSkilling() const;
  bool IsHero() const { return m_showLevel == TroopsDetailLevel::All; }
  bool GetIsDead() const { return IsDead; }
  void ToCover(int index) {
    m_index = index;
    m_isCover = true;
  }
  void StopAttack();
  void Dead();
  void Destroy();

  // The unit's node: the actor node, the parent of the model this component is on.
  engine::Transform* Node() const;


  TroopsFollow(const TroopsFollow& o);
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  TroopsDetail* Detail() const;
  float SpeedFor(const Troops* mc, const TroopsDetail* detail) const;
  // The slot for the troop's pose at unit scale s; the mirror check on the way.
  engine::Vector3 SlotOf(const Troops& mc, const TroopsDetail& detail, float s);
  static bool IsOutScreenAt(const engine::Vector3& point);
};

class Unit : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "Unit";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Unit>(); }
  Unit() = default;

  float atkCd = 0;
  float atkDelay = 0;
  float m_AtkCdTimer = 0;

  bool CanAttack() const { return m_AtkCdTimer >= atkCd; }
  void ResetAttackCD() { m_AtkCdTimer = 0; }


  Unit(const Unit&) = default;
  void Start() override { m_AtkCdTimer = 0; }
  void Update() override;
};
