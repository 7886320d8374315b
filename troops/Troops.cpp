/*
 * Moves a troop's root along a timed route and manages the model that carries its formation.
 * SetTroopType loads the model and finds its TroopsDetail, InitSoliderInfo fills that formation,
 * and SetTarget either starts a route or places the root at once. Update advances two millisecond
 * clocks, m_movingTime elapsed and m_ReachTime remaining; GetStep and GetPosRateIncurrentStep turn
 * the elapsed one into a segment and a fraction of it. Attack and skill calls go on to the
 * formation and do nothing without one.
 */
#include "troops/Troops.h"

#include <algorithm>
#include <cmath>

#include "act/actor/Actor.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/text/NumberFormat.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"

using KXW::Map::MapMgr;
#include "troops/GameServerTimeMgr.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsFollow.h"

using engine::Vector3;

engine::Dictionary<int32_t, std::vector<engine::Ref<engine::SceneObject>>>& Troops::TroopsMap() {
  // Kept past static destruction: troops may be destroyed after it.
  static auto* map = new engine::Dictionary<int32_t, std::vector<engine::Ref<engine::SceneObject>>>();
  return *map;
}

void Troops::ResetForTests() { TroopsMap().Clear(); }

void Troops::Awake() { inMoving = false; }

// Baseline for the first frame's delta in Update; left at 0, that frame would count all the time
// since startup as marching time.
void Troops::Start() { m_lastRecordTime = engine::Time::RealtimeSinceStartup(); }

void Troops::OnDestroy() {
  // Only the model in use is destroyed; one handed to Push is no longer referenced by
  // m_troopsModel and stays parked.
  if (engine::SceneObject* model = m_troopsModel.Get()) engine::Object::Destroy(model);
  m_troopsModel = nullptr;
}

engine::Transform* Troops::Root() const {
  engine::Transform* t = GetTransform();
  return t->Parent() ? t->Parent() : t;
}

const Troops::Pose& Troops::WorldPose() const {
  const engine::Transform* t = GetTransform();
  const uint64_t stamp = t->ChangeStamp();
  // The cached stamp starts at UINT64_MAX, so the first call fills the pose. The two direction
  // vectors are worked out here once per change, not once per unit.
  if (stamp != poseStamp_) {
    poseStamp_ = stamp;
    pose_.position = t->Position();
    pose_.rotation = t->Rotation();
    pose_.right = pose_.rotation * Vector3::Right();
    pose_.forward = pose_.rotation * Vector3::Forward();
  }
  return pose_;
}

// Returns null when there is no template asset, no path for the type, or the load fails; callers
// must check.
engine::SceneObject* Troops::Instantiate(int type) const {
  const std::string path = TroopsModelNew ? TroopsModelNew->getSceneObject(type) : std::string();
  if (path.empty()) return nullptr;
  engine::SceneObject* o = ResourceMgr::LoadSceneObject(path);
  if (o) o->GetTransform()->SetPositionAndRotation(Vector3::Zero(), engine::Quaternion::Identity());
  return o;
}

void Troops::Init(int troopType, std::shared_ptr<KXW::Act::Actor> actor) {
  SetTroopType(troopType);
  SetActor(std::move(actor));
}

void Troops::SetTroopType(int troopType) {
  // Asking for the type already shown just reactivates the model, without loading again or losing
  // its formation.
  if (engine::SceneObject* model = m_troopsModel.Get(); model && troopType == m_troopType) {
    model->SetActive(true);
    return;
  }
  // A type without a template changes nothing: the troop keeps its model and type.
  if (!TroopsModelNew || TroopsModelNew->getSceneObject(troopType).empty()) {
    std::string m = "Troops: troop type ";
    m += std::to_string(troopType);
    m += " has no model template";
    engine::Log::Error(m);
    return;
  }
  if (engine::SceneObject* model = m_troopsModel.Get()) {
    // Must run before m_troopType is overwritten, since the old model is parked under its own
    // type.
    Push(m_troopType, model);
    m_troopsModel = nullptr;
  }
  m_troopType = troopType;
  engine::SceneObject* model = Instantiate(troopType);
  m_troopsModel = model;
  // Cleared before the null check, so a failed load does not leave the troop driving the formation
  // of the model it just parked.
  m_detail = nullptr;
  if (!model) return;
  engine::Transform* t = model->GetTransform();
  t->SetParent(GetTransform(), true);
  // Clearing the local pose after parenting puts the model exactly on the troop, whatever pose the
  // parenting left.
  t->SetLocalPosition(Vector3::Zero());
  t->SetLocalRotation(engine::Quaternion::Identity());
  m_detail = model->GetComponent<TroopsDetail>();
  if (!m_detail) {
    std::string m = "type==";
    m += std::to_string(m_troopType);
    m += "的troopmodel没有TroopsDetail脚本";
    engine::Log::Error(m);
  }
}

// Needs a model from SetTroopType first. The id and rally flag are stored even when the call then
// fails for lack of a formation.
void Troops::InitSoliderInfo(int64_t troop_id, const std::vector<SoliderInfo>& soliders,
                             const std::vector<SoliderInfo>& heros, bool isRally, bool onlyHero) {
  m_troopID = troop_id;
  m_IsRally = isRally;
  TroopsDetail* detail = m_detail.Get();
  if (!m_troopsModel || !detail) {
    engine::Log::Error("Troops 没有 Init");
    return;
  }
  detail->SetTroopDetail(soliders, heros, m_troopID, m_IsRally, onlyHero);
  detail->SetParentTroops(this);
  for (TroopsFollow* unit : detail->Units()) unit->IsInitPos = false;
  if (!m_troopsCenter) {
    // The formation's flat centre maps onto the ground plane: (1, 2) becomes the local position
    // (1, 0, 2). The object is made once and reused by GetCenter.
    const engine::Vector2 c = detail->GetCenterPos();
    engine::SceneObject* center = engine::SceneObject::Create("center");
    center->GetTransform()->SetParent(GetTransform(), true);
    center->GetTransform()->SetLocalPosition({c.x, 0, c.y});
    center->GetTransform()->SetLocalRotation(engine::Quaternion::Identity());
    m_troopsCenter = center;
  }
}

// costTime holds one cumulative arrival time in milliseconds per segment, so it is one shorter
// than the points. With segments of 3 and 4 units and times 1000 and 3500, the distance is 7, the
// total time 3500 and the speed 0.002 units per millisecond.
void Troops::InitData(const std::vector<Vector3>* Poss, const std::vector<float>& costTime) {
  m_distance = 0;
  m_allCostTime = 0;
  // Fewer than two points hold no route, as a count mismatch does.
  if (!Poss || Poss->size() < 2 || Poss->size() != costTime.size() + 1) {
    m_distances.reset();
    m_CostTimeEachStep.reset();
    if (Poss && Poss->size() < 2) engine::Log::Error("Troops.InitData: a route has at least two points");
    return;
  }
  const size_t n = Poss->size();
  m_distances.emplace(n - 1);
  m_CostTimeEachStep.emplace(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    (*m_distances)[i] = Vector3::Distance((*Poss)[i], (*Poss)[i + 1]);
    m_distance += (*m_distances)[i];
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    (*m_CostTimeEachStep)[i] = costTime[i];
    // A non-positive time is only logged; the value stays in the route.
    if (costTime[i] <= 0) {
      std::string m = "行军所需时间小于=0  m_CostTimeEachStep[i] ===";
      m += engine::text::FormatFloat(costTime[i], "R");
      engine::Log::Error(m);
    }
  }
  m_allCostTime = costTime.back();
  if (m_allCostTime <= 0) {
    engine::Log::Error("行军所需总时间<=0");
    m_speed = 9999999;
    return;
  }
  m_speed = m_distance / m_allCostTime;
}

void Troops::SetTarget(const std::vector<Vector3>* Poss, const std::vector<float>& costTime, const Vector3& pos,
                       int64_t startTime, bool /*isRally*/, const Vector3& forward) {
  TroopsDetail* detail = m_detail.Get();
  if (!detail) {
    engine::Log::Error("SetTarget 部队未初始化");
    return;
  }
  if (startTime != 0 && Poss && Poss->size() > 1) {
    if (Poss->size() != costTime.size() + 1) {
      m_Poss.reset();
      engine::Log::Error("SetTarget 参数错误");
      return;
    }
    const int64_t now = GameServerTimeMgr::GetGameTimeMS();
    InitData(Poss, costTime);
    m_Poss = *Poss;
    // Joining a march late starts it partway: departure 10000, now 12000 and a total of 5000 give
    // 2000 elapsed and 3000 remaining. If the march is already over, the remainder is zero or
    // negative and Update puts the troop on the last point.
    const auto since = static_cast<float>(now - startTime);
    m_ReachTime = m_allCostTime - since;
    m_movingTime = since;
    inMoving = true;
    detail->SetSpeed(m_speed);
  } else {
    // A departure time without points places the troop, as startTime 0 does.
    engine::Transform* root = Root();
    root->SetPosition(pos);
    // A zero vector gives no direction, so the root keeps its current facing.
    if (forward.SqrMagnitude() > 0) root->SetForward(forward);
    inMoving = false;
    m_Poss.reset();
    m_ReachTime = 0;
    m_movingTime = 0;
  }
  m_startTime = startTime;
}

// Finds the first segment whose arrival time is later than the elapsed time. With times 1000 and
// 2500, 999 gives step 0 and 1000 gives step 1; from 2500 on the last step, 1, is kept so that the
// index stays valid.
int Troops::GetStep() const {
  if (!m_Poss || !m_CostTimeEachStep || m_CostTimeEachStep->empty()) return 0;
  const auto& costs = *m_CostTimeEachStep;
  for (size_t i = 0; i < costs.size(); ++i)
    if (costs[i] > m_movingTime) return static_cast<int>(i);
  return static_cast<int>(costs.size()) - 1;
}

float Troops::GetPosRateIncurrentStep() const {
  if (!m_Poss || !m_CostTimeEachStep || m_CostTimeEachStep->empty()) return 0;
  const auto& costs = *m_CostTimeEachStep;
  const int s = GetStep();
  float t = m_movingTime;
  // Arrival times are cumulative, so the previous one is subtracted. With times 1000 and 2500 and
  // 1750 elapsed, 750 of 1500 gives a rate of 0.5.
  if (s > 0) t -= costs[static_cast<size_t>(s - 1)];
  if (costs[0] == 0) return 1;
  const float d = s == 0 ? costs[0] : costs[static_cast<size_t>(s)] - costs[static_cast<size_t>(s - 1)];
  // A segment between two equal costs takes no time: covered, as a first cost of 0 is.
  if (d == 0) return 1;
  // The cap keeps the troop from running past the end point when a frame overshoots the last
  // arrival time.
  return std::min(t / d, 1.0f);
}

// Distance covered within the current segment, not from the start of the route.
float Troops::GetCurrentStepDistance() const {
  if (!m_Poss || !m_distances || !m_CostTimeEachStep || m_CostTimeEachStep->empty()) return 0;
  return (*m_distances)[static_cast<size_t>(GetStep())] * GetPosRateIncurrentStep();
}

// Uses the server clock and the route's average speed rather than the current segment, and is not
// capped at m_distance. At 0.002 units per millisecond, 1000 ms after departure gives 2.
float Troops::GetStartDis() const {
  return m_speed * static_cast<float>(GameServerTimeMgr::GetGameTimeMS() - m_startTime);
}

// Returns true once, on the call that ends the march. Dropping m_Poss also makes the step helpers
// return 0, though the segment times remain.
bool Troops::FinishMoving() {
  if (m_ReachTime <= 0 && inMoving) {
    inMoving = false;
    m_Poss.reset();
    return true;
  }
  return false;
}

Vector3 Troops::GetMoveDirection() const { return Root()->Forward(); }

// A standing troop counts as in fire formation. A moving one must be within FireDistance of its
// target and have a route that ends less than one unit from it, so merely passing by does not
// count.
bool Troops::IsFireFormation() const {
  if (!inMoving) return true;
  engine::Transform* target = m_target.Get();
  if (!target) return false;
  const Vector3 tp = target->Position();
  if (Vector3::Distance(tp, Root()->Position()) < FireDistance) {
    if (!m_Poss || m_Poss->empty()) return true;
    return (m_Poss->back() - tp).SqrMagnitude() < 1.0f;
  }
  return false;
}

engine::Transform* Troops::GetCenter() const {
  if (engine::SceneObject* c = m_troopsCenter.Get()) return c->GetTransform();
  return GetTransform();
}

Vector3 Troops::GetCenterPos() const { return GetCenter()->Position(); }

bool Troops::HaveInitSoldier() const {
  TroopsDetail* detail = m_detail.Get();
  return detail && detail->InitSoldier;
}

bool Troops::IsOutScreen(const Vector3& point) const {
  ::MapCamera* camera = MapMgr::MapCamera();
  // Without a camera, points count as on screen. Viewport edges at exactly 0 or 1 are inside too.
  if (!camera) return false;
  const Vector3 v = camera->WorldToViewportPoint(point);
  return v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1;
}

void Troops::Show(bool isShow) {
  if (isShow == m_IsShow) return;
  m_IsShow = isShow;
  if (TroopsDetail* detail = m_detail.Get()) detail->Show(isShow);
}

void Troops::Attack(int atkSoldierType, Troops* defTroops, int defSodlierType) {
  if (TroopsDetail* detail = m_detail.Get()) detail->Attack(atkSoldierType, defTroops, defSodlierType);
}

void Troops::AttackActor(int atkSoldierType, const std::shared_ptr<KXW::Act::Actor>& defActor) {
  if (TroopsDetail* detail = m_detail.Get()) detail->AttackActor(atkSoldierType, defActor);
}

void Troops::HeroSkill(const std::string& actSetName, int heroId, Troops* defTroops, float durationTime) {
  if (TroopsDetail* detail = m_detail.Get()) detail->HeroSkill(actSetName, heroId, defTroops, durationTime);
}

void Troops::HeroSkillActor(const std::string& actSetName, int heroId, const std::shared_ptr<KXW::Act::Actor>& defActor,
                            float durationTime) {
  if (TroopsDetail* detail = m_detail.Get()) detail->HeroSkillActor(actSetName, heroId, defActor, durationTime);
}

void Troops::DeleteUnitByType(int soldierType) {
  if (TroopsDetail* detail = m_detail.Get()) detail->DeleteUnitByType(soldierType);
}

void Troops::StartAttack(Troops* target) {
  TroopsDetail* detail = m_detail.Get();
  TroopsDetail* theirs = target ? target->m_detail.Get() : nullptr;
  // Both sides need a formation; otherwise the call has no effect.
  if (detail && theirs) detail->StartAttack(theirs);
}

void Troops::StartAttack(const std::shared_ptr<KXW::Act::Actor>& target) {
  TroopsDetail* detail = m_detail.Get();
  if (detail && target) detail->StartAttack(target);
}

void Troops::StopAttack() {
  // Clearing the target also stops Update from turning the root towards it.
  m_target = nullptr;
  if (TroopsDetail* detail = m_detail.Get()) detail->StopAttack();
}

void Troops::DestroyFollows() {
  if (TroopsDetail* detail = m_detail.Get()) detail->DeleteAllTroopFollows();
}

void Troops::Destroy() {
  // Update returns early from now on, so it does not touch the formation released below. The model
  // itself stays until OnDestroy.
  m_isDestroyed = true;
  if (TroopsDetail* detail = m_detail.Get()) {
    detail->Destroy();
    m_detail = nullptr;
  }
}

// Hands out the longest-parked model first, discarding references whose object is gone, and loads
// a new one when none is left.
engine::SceneObject* Troops::Pop(int type) {
  auto& list = TroopsMap()[type];
  while (!list.empty()) {
    engine::Ref<engine::SceneObject> first = list.front();
    list.erase(list.begin());
    if (first) return first.Get();
  }
  return Instantiate(type);
}

void Troops::Push(int type, engine::SceneObject* obj) {
  if (!obj) return;
  TroopsMap()[type].push_back(obj);
  // Detached from the troop, so the parked model no longer follows its transform.
  obj->GetTransform()->SetParent(nullptr, true);
}

void Troops::OnClick() { onclickEvent.Invoke(); }

void Troops::Update() {
  if (m_isDestroyed) return;
  if (!m_troopsModel) {
    engine::Log::Error("Not Init troop's model");
    return;
  }
  engine::Transform* root = Root();
  // The target sets the facing only without a route; on a march the segment direction does.
  if (engine::Transform* target = m_target.Get(); target && !m_Poss) root->LookAt(target->Position());
  // A march that ends here stands on its last point: one that ended before its first frame was never placed.
  if (m_ReachTime <= 0 && inMoving && m_Poss && m_Poss->size() > 1) {
    const Vector3 last = m_Poss->back();
    const Vector3 seg = last - (*m_Poss)[m_Poss->size() - 2];
    root->SetPosition(last);
    if (seg.SqrMagnitude() > 0) root->SetForward(seg);
  }
  // Must follow the placement above, because it drops the points that placement reads.
  FinishMoving();
  const float now = engine::Time::RealtimeSinceStartup();
  // Realtime is in seconds, while the route clocks are in milliseconds.
  const float dt = (now - m_lastRecordTime) * 1000.0f;
  m_lastRecordTime = now;
  if (inMoving) {
    // Stopping at 0 leaves the end to the next frame's check: 10 ms remaining and a 16 ms frame
    // give 0 now, and the march finishes on the next Update.
    m_ReachTime = std::max(m_ReachTime - dt, 0.0f);
    m_movingTime += dt;
    if (m_Poss && m_Poss->size() > 1) {
      const int s = GetStep();
      const Vector3 from = (*m_Poss)[static_cast<size_t>(s)];
      const Vector3 seg = (*m_Poss)[static_cast<size_t>(s + 1)] - from;
      root->SetPosition(from + seg * GetPosRateIncurrentStep());
      if (seg.SqrMagnitude() > 0) root->SetForward(seg);
    }
  } else if (HasStartMoving() && m_ReachTime > 0) {
    // Reached when time remains but inMoving is off, for example if Awake cleared it after
    // SetTarget; movement resumes on the next frame.
    inMoving = true;
  } else {
    // The clocks run while idle too, so a negative m_movingTime climbs to 0 and lets the branch
    // above start the march: -3000 elapsed and 8000 remaining become 0 and 5000 after three
    // seconds.
    m_ReachTime -= dt;
    if (m_ReachTime < 0) m_ReachTime = 0;
    m_movingTime += dt;
  }
}
