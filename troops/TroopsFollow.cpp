/*
 * Moves, turns, shows and retires one unit of a formation. SetTroopOff gives it its identity and
 * slot, Start collects what has to be switched on and off, and LateUpdate then steers it each
 * frame to the place SlotOf works out from the troop's pose. ForceHide, SetShowLevel and the
 * delayed first appearance all act through SetAlpha. Dead starts a death act set and a timer that
 * has the formation remove the unit, and Destroy gives the actor back to its pool.
 */
#include "troops/TroopsFollow.h"

#include <algorithm>
#include <cmath>

#include "act/ActMgr.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "engine/anim/Animator.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"

using KXW::Map::MapMgr;
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// Looks at direct children only and returns the first with that name. A null object gives null,
// because the loop condition also tests the transform.
engine::SceneObject* Child(engine::SceneObject* o, const char* name) {
  engine::Transform* t = o ? o->GetTransform() : nullptr;
  for (size_t i = 0; t && i < t->ChildCount(); ++i)
    if (t->GetChild(i)->GetSceneObject()->Name() == name) return t->GetChild(i)->GetSceneObject();
  return nullptr;
}

}  // namespace

TroopsFollow::TroopsFollow() = default;

// A copy gets handles of its own when it wakes.
TroopsFollow::TroopsFollow(const TroopsFollow& o) : engine::Behaviour(o) {}

// The transform that gets moved, turned and scaled is the model's parent when it has one, so the
// model's own local offset stays untouched.
engine::Transform* TroopsFollow::Node() const {
  engine::Transform* t = GetTransform();
  return t->Parent() ? t->Parent() : t;
}

TroopsDetail* TroopsFollow::Detail() const {
  Troops* mc = m_MC.Get();
  return mc ? mc->m_detail.Get() : nullptr;
}

void TroopsFollow::Awake() {
  // Made here, not in the constructor: a handle watches its owner through a shared pointer.
  for (auto* h : {&skillActSetHandle, &atkActSetHandle, &deadHandle})
    if (!*h) *h = engine::TimerHandle::Create(this);
  // Makes the first LateUpdate put the unit straight into its slot instead of walking it there.
  IsInitPos = false;
  m_isCover = false;
  m_IsMoving = false;
  IsDelayShow = true;
  engine::SceneObject* model = GetSceneObject();
  m_anim = model->GetComponentInChildren<engine::Animator>(true);
  m_rootPoint = Child(model, "root");
  m_effectPoint = Child(model, "point");
}

void TroopsFollow::SetTroopOff(Troops* MC, TroopsDetailLevel level, int index, std::shared_ptr<KXW::Act::Actor> actor,
                               const SoliderInfo& info, bool isHero, const std::string& path, bool isRally) {
  m_AtkCD = info.atkCD;
  m_AtkDelay = info.atkDelay;
  m_SoldierId = info.id;
  m_SoldierType = info.soldierType;
  m_DeadSkillAct = info.dead_skill_act;
  m_NormalAtkSkillAct = info.normal_atk_skill_act;
  max_atk_count = info.max_atk_count;
  // The timer counts up in Update while CanAttack is false, so a new unit starts far along and not
  // at zero.
  m_AtkCdTimer = 999999;
  m_IsHero = isHero;
  m_Actor = std::move(actor);
  m_showLevel = level;
  m_index = index;
  m_isRally = isRally;
  m_MC = MC;
  assetPath = path;
  if (MC) {
    // The starting heading is the baseline for SlotOf; without it the first frame could read as a
    // sharp turn and mirror the slot.
    OldMcQuaterning = MC->GetTransform()->Rotation();
    Node()->SetRotation(OldMcQuaterning);
  }
}

void TroopsFollow::Start() {
  engine::SceneObject* model = GetSceneObject();
  m_boxColliders = model->GetComponent<engine::BoxCollider>();
  m_AtkCdTimer = 999999;
  m_Renders.clear();
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) m_Renders.emplace_back(r);
  // Forced, because the renderers have only just been collected and may not match m_IsShow even
  // though that flag has not changed.
  SetAlpha(m_IsShow, true);
  m_HasParamIsMove = HasParam("IsMove");
  m_HasParamShake = HasParam("Shake");
}

// More than a query: SlotOf updates the remembered heading and may mirror the slot.
Vector3 TroopsFollow::GetLookPos() {
  Troops* mc = m_MC.Get();
  TroopsDetail* detail = Detail();
  if (!mc || !detail || !detail->data) return Node()->Position();
  return SlotOf(*mc, *detail, detail->GetUnitScaleFloat());
}

// Slot x runs along the troop's right and y along its forward, both times the scale. Slot (2, -3)
// at scale 1.5 lies 3 to the right and 4.5 behind, or 3 to the left once mirrored.
Vector3 TroopsFollow::SlotOf(const Troops& mc, const TroopsDetail& detail, float s) {
  const Troops::Pose& pose = mc.WorldPose();
  const Quaternion& rotation = pose.rotation;
  const engine::Vector2 p = detail.data->GetPos(m_index, mc.IsFireFormation(), IsHero(), m_isRally);
  // An unchanged heading (the common case) has angle 0 without the arc cosine.
  const bool same = rotation.x == OldMcQuaterning.x && rotation.y == OldMcQuaterning.y &&
                    rotation.z == OldMcQuaterning.z && rotation.w == OldMcQuaterning.w;
  const float a = same ? 0.0f : Quaternion::Angle(OldMcQuaterning, rotation);
  if (a != 0) {
    // On a sharp turn the sides swap, so units keep their ground and do not cross over. After a
    // half turn the troop's right points the other way, and -x along it is the same side as
    // before. The baseline moves with each change, so ten turns of 20 degrees in separate calls
    // never mirror.
    if (a > 120) m_IsFlip = !m_IsFlip;
    OldMcQuaterning = rotation;
  }
  return pose.position + pose.right * ((m_IsFlip ? -p.x : p.x) * s) + pose.forward * (p.y * s);
}

float TroopsFollow::GetSpeed() const { return SpeedFor(m_MC.Get(), Detail()); }

float TroopsFollow::SpeedFor(const Troops* mc, const TroopsDetail* detail) const {
  // Half as fast again as the troop, so a unit that has fallen behind can catch up with its slot.
  if (mc && mc->IsMoving()) return m_speedTroop * 1.5f;
  if (!detail) return 0;
  return m_isCover ? detail->SpeedCoverRate : detail->SpeedAttRate;
}

// Stored a thousand times larger because later steps multiply it by the frame time: 0.004 becomes
// 4, and 6 with the marching factor.
void TroopsFollow::SetSpeed(float speed, float /*speedA*/) { m_speedTroop = speed * 1000; }

bool TroopsFollow::TryLookAt(engine::Transform* trans, const Quaternion& to, float maxSpeed) {
  const Quaternion from = trans->Rotation();
  const float a = Quaternion::Angle(from, to);
  const float step = engine::Time::DeltaTime() * maxSpeed;
  // Turns by at most maxSpeed degrees per second. At 180 and a frame of 0.02 s the step is 3.6
  // degrees, so a gap of 36 closes by a tenth, while a gap under 3.6 closes fully.
  trans->SetRotation(a < step ? to : Quaternion::Lerp(from, to, step / a));
  return true;
}

bool TroopsFollow::TryLookAt(engine::Transform* trans, const Vector3& toPos, float maxSpeed) {
  const Vector3 d = toPos - trans->Position();
  // A zero vector has no direction to look in, so the rotation stays.
  if (d.SqrMagnitude() == 0) return true;
  return TryLookAt(trans, Quaternion::LookRotation(d), maxSpeed);
}

Vector3 TroopsFollow::GetPosition() const { return m_Actor ? m_Actor->position() : Node()->Position(); }

bool TroopsFollow::IsOutScreen(const engine::Transform* tran) { return tran && IsOutScreenAt(tran->Position()); }

bool TroopsFollow::IsOutScreenAt(const Vector3& point) {
  ::MapCamera* camera = MapMgr::MapCamera();
  // Without a camera a point counts as on screen, so units keep steering.
  if (!camera) return false;
  const Vector3 v = camera->WorldToViewportPoint(point);
  return v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1;
}

// Switches the renderers and the box collider together. A forced hide outranks any request to
// show, and an unchanged state returns early unless isInit asks for it to be applied again.
void TroopsFollow::SetAlpha(bool isShow, bool isInit) {
  if (m_forceHide) {
    m_IsShow = false;
    isShow = false;
  } else if (isShow == m_IsShow && !isInit) {
    return;
  } else {
    m_IsShow = isShow;
  }
  for (const auto& r : m_Renders)
    if (engine::Renderer* renderer = r.Get()) renderer->SetEnabled(isShow);
  if (engine::BoxCollider* box = m_boxColliders.Get()) box->SetEnabled(isShow);
}

void TroopsFollow::ForceHide(bool isHide) {
  if (isHide == m_forceHide) return;
  // Set before SetAlpha, which reads it.
  m_forceHide = isHide;
  SetAlpha(!isHide, false);
}

// Heroes ignore detail levels. A soldier shows when its own level is not below the requested one,
// and a delay keeps it hidden until LateUpdate settles it.
void TroopsFollow::SetShowLevel(TroopsDetailLevel level, bool delay) {
  if (IsHero()) {
    IsDelayShow = false;
    SetAlpha(true, false);
    return;
  }
  IsDelayShow = delay;
  SetAlpha(!(m_showLevel < level || delay), false);
}

void TroopsFollow::ShowEffectPoint(bool isShow) {
  // Compared first: the late step asks every frame, and the object is rarely in cache.
  if (isShow == pointIsShowing) return;
  engine::SceneObject* p = m_effectPoint.Get();
  if (!p) return;
  p->SetActive(isShow);
  pointIsShowing = isShow;
}

void TroopsFollow::ShowRootPoint(bool isShow) {
  if (engine::SceneObject* p = m_rootPoint.Get()) p->SetActive(isShow);
}

bool TroopsFollow::HasParam(const std::string& name) const {
  engine::Animator* anim = m_anim.Get();
  return anim && anim->HasParameter(name);
}

void TroopsFollow::PlayAnim(bool isMoving) {
  // Recorded before the animator check, because LateUpdate uses it for steering even when there is
  // no animator.
  m_IsMoving = isMoving;
  engine::Animator* anim = m_anim.Get();
  if (!anim || !anim->IsActiveAndEnabled()) return;
  static const int kIsMove = engine::Animator::StringToHash("IsMove");
  static const int kShake = engine::Animator::StringToHash("Shake");
  if (m_HasParamIsMove) anim->SetBool(kIsMove, isMoving);
  const float now = engine::Time::GameTime();
  if (isMoving && m_HasParamShake && LastShakeTime < now) {
    // LastShakeTime holds the next due time, and 0 means none was drawn yet. The first pass
    // therefore only draws one, so units do not all shake as they set off. At time 100 a draw of 7
    // makes the next shake due after 107.
    if (LastShakeTime != 0) anim->SetTrigger(kShake);
    TroopsDetail* detail = Detail();
    const bool own = detail && detail->RandomShakeAnimTime.size() == 2;
    const float lo = own ? detail->RandomShakeAnimTime[0] : 5.0f, hi = own ? detail->RandomShakeAnimTime[1] : 10.0f;
    LastShakeTime = now + engine::Random::Shared().Range(lo, hi);
  }
}

void TroopsFollow::BeginSkill(float durationTime) {
  skillDurationTime = durationTime;
  skillStartTime = engine::Time::RealtimeSinceStartup() * 1000.0f;
}

bool TroopsFollow::IsSkilling() const {
  if (skillStartTime < 0) return false;
  // Both sides are in milliseconds: a duration of 1500 keeps the unit skilling for 1.5 seconds. A
  // negative start time means no skill has begun.
  return engine::Time::RealtimeSinceStartup() * 1000.0f - skillStartTime <= skillDurationTime;
}

// Leaves deadHandle running, so stopping the attack of a dying unit does not keep it from being
// removed.
void TroopsFollow::StopAttack() {
  if (!m_AtkActSet.empty()) {
    KXW::Act::ActMgr::CancelActSet(m_AtkActSet);
    m_AtkActSet.clear();
  }
  engine::TimerScheduler::Cancel(skillActSetHandle);
  engine::TimerScheduler::Cancel(atkActSetHandle);
}

void TroopsFollow::Dead() {
  if (!m_AtkActSet.empty()) {
    KXW::Act::ActMgr::CancelActSet(m_AtkActSet);
    m_AtkActSet.clear();
  }
  IsDead = true;
  const std::string actorName = m_Actor ? m_Actor->Name() : std::string();
  if (m_DeadSkillAct.empty()) {
    std::string m = "TroopsFollow: ";
    m += actorName;
    m += " has no death act set";
    engine::Log::Warning(m);
  } else {
    const auto pick = engine::Random::Shared().Range(0, static_cast<int32_t>(m_DeadSkillAct.size()));
    // The cookie is not kept in m_AtkActSet, so the StopAttack inside Destroy does not cut the
    // death act set short.
    KXW::Act::ActMgr::StartActSet(m_DeadSkillAct[static_cast<size_t>(pick)], TroopsDetail::GetUniqueName(),
                                  {{"source", actorName}});
  }
  if (!deadHandle) deadHandle = engine::TimerHandle::Create(this);
  // Two seconds leave the death time to be seen. RemoveUnit then takes the unit off the list and
  // calls Destroy; if the formation is gone by then, nothing happens.
  engine::TimerScheduler::Schedule(deadHandle, 2.0f, [this] {
    if (TroopsDetail* detail = Detail()) detail->RemoveUnit(this);
  });
}

void TroopsFollow::Destroy() {
  engine::TimerScheduler::Cancel(deadHandle);
  StopAttack();
  // A local owner, because m_Actor goes with this component when it is removed below.
  std::shared_ptr<KXW::Act::Actor> actor = m_Actor;
  if (!actor) return;
  actor->SetAssetLoadHandler(nullptr);
  KXW::Act::ActorMgr::DeleteActorToPool(actor, assetPath, 200);
  // Last: this component goes with it, and a reused actor gets a fresh one.
  actor->RemoveModelComponent<TroopsFollow>();
}

void TroopsFollow::Update() {
  // Counts only until the attack is ready, so the timer does not grow without end.
  if (!CanAttack()) m_AtkCdTimer += engine::Time::DeltaTime();
}

void Unit::Update() {
  if (!CanAttack()) m_AtkCdTimer += engine::Time::DeltaTime();
}

void TroopsFollow::LateUpdate() {
  Troops* mc = m_MC.Get();
  TroopsDetail* detail = Detail();
  if (!mc || !detail) return;
  if (IsDead) {
    PlayAnim(false);
    return;
  }
  engine::Transform* node = Node();
  const float s = detail->GetUnitScaleFloat();
  node->SetLocalScale({s, s, s});
  if (IsDelayShow) {
    const float y = detail->data ? detail->data->GetPos(m_index, false, IsHero(), m_isRally).y * s : 0.0f;
    // Keeps a rear unit from appearing before the march's starting point. At scale 1, a slot 3
    // behind the centre waits until GetStartDis is above 3. Standing troops and those of type 1 do
    // not wait.
    const bool wait = mc->m_troopType != 1 && mc->IsMoving() && mc->GetStartDis() <= -(s * y);
    if (!wait) {
      IsDelayShow = false;
      SetAlpha(IsHero() || m_showLevel >= detail->m_ShowLevel, false);
    }
  }
  const Troops::Pose& troop = mc->WorldPose();
  const Quaternion troopRotation = troop.rotation;
  const Vector3 nodeAt = node->Position();
  Vector3 t = detail->data ? SlotOf(*mc, *detail, s) : nodeAt;
  const float dt = engine::Time::DeltaTime();
  const float speed = SpeedFor(mc, detail);
  // While no reach time is set, the unit counts as moving only if its slot is at least one frame's
  // step away.
  const bool moving = mc->m_ReachTime > 0 || Vector3::Distance(nodeAt, t) >= speed * dt;
  PlayAnim(moving);
  const bool onScreen = !IsOutScreenAt(nodeAt) || !IsOutScreenAt(troop.position);
  const bool steer = m_IsShow && onScreen && (m_IsMoving || mc->IsMoving() || m_isCover) && IsInitPos;
  // Hidden, off-screen, resting or newly made units jump to the slot, as do those more than 20
  // away, which would take too long to walk back.
  if (!steer || Vector3::Distance(nodeAt, t) > 20) {
    node->SetRotation(troopRotation);
    node->SetPosition(t);
    IsInitPos = true;
    m_isCover = false;
    return;
  }
  // Covering ends once the troop moves; the speed read above did not depend on it then.
  if (mc->IsMoving()) m_isCover = false;
  float v = speed;
  if (detail->TurnDis > 0 && mc->IsMoving()) {
    const float d = mc->GetCurrentStepDistance();
    const float L = s * detail->TurnDis;
    if (d < L) {
      t = t + troop.forward * (L - d);
      // Times the unit to arrive when the troop has covered L - d. With L 4, d 1, troop speed 2
      // and a gap of 4.5, v is 3, and both take 1.5 seconds. The check above keeps the divisor
      // positive.
      v = m_speedTroop * Vector3::Distance(nodeAt, t) / (L - d);
    }
  }
  const float dist = Vector3::Distance(nodeAt, t);
  // The target is within this frame's step, so the unit lands on it exactly and cannot overshoot.
  if (dist < v * dt) {
    if (dist == 0) m_isCover = false;
    // Closer than about 0.00001 the direction to the target means nothing, so the troop's heading
    // is used.
    if (mc->IsMoving() && (nodeAt - t).SqrMagnitude() < 1e-10f) {
      TryLookAt(node, troopRotation, speedArgle);
    } else if (mc->IsMoving()) {
      TryLookAt(node, t, speedArgle);
      node->SetPosition(t);
    } else {
      TryLookAt(node, troopRotation, speedArgle);
      node->SetPosition(t);
    }
  } else {
    TryLookAt(node, t, speedArgle);
    node->SetPosition(Vector3::MoveTowards(nodeAt, t, v * dt));
  }
  // Reached only on steered frames, so the effect point MakeUnit switched off stays off for a unit
  // that has only been placed.
  ShowEffectPoint(true);
}
