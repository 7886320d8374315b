// Troop marches for templates and scripts: the component and asset types,
// and explicit exports of what scripts reach (no reflection here): lists from
// Lua sequences, points as {x, y, z} tables, ids and milliseconds as integers.
#include "troops/TroopsExports.h"

#include <map>
#include <optional>

#include "act/actor/Actor.h"
#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "troops/GameServerTimeMgr.h"
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsFollow.h"
#include "troops/TroopsPicture.h"

namespace {

using engine::lua::Class;
using engine::Vector3;
using Points = std::vector<std::vector<float>>;

// Missing coordinates become 0 and extra ones are ignored: {3} turns into (3, 0, 0) and {1, 2}
// into (1, 2, 0). A short point from a script is therefore accepted, not rejected.
std::vector<Vector3> ToVectors(const Points& points) {
  std::vector<Vector3> out;
  out.reserve(points.size());
  for (const auto& p : points)
    out.emplace_back(p.size() > 0 ? p[0] : 0.0f, p.size() > 1 ? p[1] : 0.0f, p.size() > 2 ? p[2] : 0.0f);
  return out;
}

// Always writes three numbers per point, so a route that came in with short points reads back with
// its zeros filled in. The result is a copy, and changing it in a script leaves the troop's own
// route alone.
Points FromVectors(const std::vector<Vector3>& points) {
  Points out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x, p.y, p.z});
  return out;
}

}  // namespace

// Called both from the startup hook and from ExportTroops, so whatever is added here must bear
// being registered more than once. One-time work belongs in the hook instead.
void RegisterTroopsTypes() {
  using engine::prefab::ComponentType;
  TroopsData::RegisterAssetType();
  ModelArray::RegisterAssetType();
  ComponentType<GameServerTimeMgr>{"GameServerTimeMgr"};
  // Only these two settings come from a template. The rest of a troop's state arrives through
  // calls such as Init, SetTarget and InitData.
  ComponentType<Troops>{Troops::kTypeName}
      .Field("TroopsModelNew", &Troops::TroopsModelNew)
      .Field("FireDistance", &Troops::FireDistance);
  // These are the same members that TroopsDetail's copy constructor carries over. A new setting
  // has to be added in both places: left out there, a clone would fall back to the default in the
  // header; left out here, a template could not set it.
  ComponentType<TroopsDetail>{TroopsDetail::kTypeName}
      .Field("data", &TroopsDetail::data)
      .Field("MCSpeedAngle", &TroopsDetail::MCSpeedAngle)
      .Field("NPCSpeedAngle", &TroopsDetail::NPCSpeedAngle)
      .Field("UnitScaleInfo", &TroopsDetail::UnitScaleInfo)
      .Field("SwitchIconLevel1_Y", &TroopsDetail::SwitchIconLevel1_Y)
      .Field("SwitchIconLevel2_Y", &TroopsDetail::SwitchIconLevel2_Y)
      .Field("SpeedA", &TroopsDetail::SpeedA)
      .Field("RandomShakeAnimTime", &TroopsDetail::RandomShakeAnimTime)
      .Field("TurnDis", &TroopsDetail::TurnDis)
      .Field("SpeedAttRate", &TroopsDetail::SpeedAttRate)
      .Field("SpeedCoverRate", &TroopsDetail::SpeedCoverRate);
  // No template fields, because a unit gets its values from its SoliderInfo record in SetTroopOff,
  // and its copy constructor passes on nothing but the base class.
  ComponentType<TroopsFollow>{TroopsFollow::kTypeName};
  ComponentType<Unit>{Unit::kTypeName}.Field("atkCd", &Unit::atkCd).Field("atkDelay", &Unit::atkDelay);
}

namespace {
void ExportTroops() {
  // Registered here too, so the classes below do not depend on the startup hook having run first.
  RegisterTroopsTypes();
  // Scripts meet these values in ShowLevel and m_ShowLevel of a formation and in m_showLevel of a
  // unit, and pass them to ChangeLevel and SetShowLevel. A level added to the C++ enum needs a
  // line here to have a name in scripts.
  engine::lua::Enum<TroopsDetailLevel>{"TroopsDetailLevel"}
      .Value("HD", TroopsDetailLevel::HD)
      .Value("MD", TroopsDetailLevel::MD)
      .Value("LD", TroopsDetailLevel::LD)
      .Value("All", TroopsDetailLevel::All)
      .Value("UnSet", TroopsDetailLevel::UnSet);
  Class<GameServerTimeMgr>("GameServerTimeMgr")
      .Base<engine::Behaviour>()
      .Static("SetTimeDelta", &GameServerTimeMgr::SetTimeDelta)
      .Static("GetGameTimeMS", &GameServerTimeMgr::GetGameTimeMS)
      .Static("GetGameTimeSec", &GameServerTimeMgr::GetGameTimeSec)
      .Static("GetLocalNowStampMS", &GameServerTimeMgr::GetLocalNowStampMS)
      .Static("AddTo", [](engine::SceneObject& o) { return o.AddComponent<GameServerTimeMgr>(); });
  // Scripts create an empty record and fill in its fields before handing over the lists. In the
  // formation, `path` chooses the pooled actor and `index` the slot of a soldier. A hero's slot
  // follows from its place in the hero list instead, so `index` has no effect there. The attack
  // and death fields are copied into the unit when it is built, and later edits to the record do
  // not reach it.
  Class<SoliderInfo>("SoliderInfo")
      .Constructor<>()
      .Field("id", &SoliderInfo::id)
      .Field("soldierType", &SoliderInfo::soldierType)
      .Field("path", &SoliderInfo::path)
      .Field("index", &SoliderInfo::index)
      .Field("atkDelay", &SoliderInfo::atkDelay)
      .Field("atkCD", &SoliderInfo::atkCD)
      .Field("dead_skill_act", &SoliderInfo::dead_skill_act)
      .Field("normal_atk_skill_act", &SoliderInfo::normal_atk_skill_act)
      .Field("max_atk_count", &SoliderInfo::max_atk_count)
      .Field("name", &SoliderInfo::name);
  // Members are bound directly where the script's types fit. Lambdas step in for point lists, for
  // references that must be unwrapped, and for StartAttack, which has one form for a troop and one
  // for an actor.
  Class<Troops>("Troops")
      .Base<engine::Behaviour>()
      .Method("Init", &Troops::Init)
      .Method("SetTroopType", &Troops::SetTroopType)
      .Method("SetActor", &Troops::SetActor)
      .Method("InitSoliderInfo", &Troops::InitSoliderInfo)
      .Method("SetTarget",
              [](Troops& t, std::optional<Points> poss, const std::vector<float>& costs, Vector3 pos, int64_t startTime,
                 bool isRally, Vector3 forward) {
                // Keeps nil apart from an empty list: nil reaches SetTarget as a null pointer,
                // while an empty table arrives as a pointer to an empty route.
                std::optional<std::vector<Vector3>> route;
                if (poss) route = ToVectors(*poss);
                // The pointer leads to a local that ends with this lambda, so it is good for the
                // length of the call and no longer.
                t.SetTarget(route ? &*route : nullptr, costs, pos, startTime, isRally, forward);
              })
      .Method("InitData",
              [](Troops& t, std::optional<Points> poss, const std::vector<float>& costs) {
                // Same handling as in SetTarget: nil becomes a null pointer, and the converted
                // route lives just as long as the call.
                std::optional<std::vector<Vector3>> route;
                if (poss) route = ToVectors(*poss);
                t.InitData(route ? &*route : nullptr, costs);
              })
      .Method("GetStep", &Troops::GetStep)
      .Method("GetPosRateIncurrentStep", &Troops::GetPosRateIncurrentStep)
      .Method("GetCurrentStepDistance", &Troops::GetCurrentStepDistance)
      .Method("GetDistance", &Troops::GetDistance)
      .Method("GetStartDis", &Troops::GetStartDis)
      .Method("HasStartMoving", &Troops::HasStartMoving)
      .Method("IsMoving", &Troops::IsMoving)
      .Method("FinishMoving", &Troops::FinishMoving)
      .Method("GetMoveDirection", &Troops::GetMoveDirection)
      .Method("IsFireFormation", &Troops::IsFireFormation)
      .Method("SetLookTarget", &Troops::SetLookTarget)
      .Method("HasTarget", &Troops::HasTarget)
      .Method("GetCenter", &Troops::GetCenter)
      .Method("GetCenterPos", &Troops::GetCenterPos)
      .Method("IsVisible", &Troops::IsVisible)
      .Method("HaveInitSoldier", &Troops::HaveInitSoldier)
      .Property("GetIsShow", &Troops::GetIsShow)
      .Method("IsOutScreen", &Troops::IsOutScreen)
      .Method("Show", &Troops::Show)
      .Method("Attack", &Troops::Attack)
      .Method("AttackActor", &Troops::AttackActor)
      .Method("HeroSkill", &Troops::HeroSkill)
      .Method("HeroSkillActor", &Troops::HeroSkillActor)
      .Method("DeleteUnitByType", &Troops::DeleteUnitByType)
      .Method("StartAttack", [](Troops& t, Troops* target) { t.StartAttack(target); })
      .Method("StartAttack", [](Troops& t, std::shared_ptr<KXW::Act::Actor> target) { t.StartAttack(target); })
      .Method("StopAttack", &Troops::StopAttack)
      .Method("DestroyFollows", &Troops::DestroyFollows)
      .Method("Destroy", &Troops::Destroy)
      .Method("Pop", &Troops::Pop)
      .Method("Push", &Troops::Push)
      .Event("onclickEvent", &Troops::onclickEvent)
      .Field("FireDistance", &Troops::FireDistance)
      .ReadOnlyField("m_troopType", &Troops::m_troopType)
      .ReadOnlyField("m_troopID", &Troops::m_troopID)
      .ReadOnlyField("m_startTime", &Troops::m_startTime)
      .ReadOnlyField("m_ReachTime", &Troops::m_ReachTime)
      .ReadOnlyField("m_movingTime", &Troops::m_movingTime)
      .Property("m_troopsModel", [](const Troops& t) { return t.m_troopsModel.Get(); })
      .Property("m_detail", [](const Troops& t) { return t.m_detail.Get(); })
      .Property("m_Poss", [](const Troops& t) { return t.m_Poss ? FromVectors(*t.m_Poss) : Points(); });
  // Most state is read-only for scripts; ShowLevel is the one property here with a setter. Writing
  // it changes that field alone: the units follow ChangeLevel, which compares against m_ShowLevel,
  // and the next OnScaling overwrites ShowLevel again. The two StartAttack forms fill different
  // members, m_AtkTarget for a formation and m_AtkActor for an actor, and setting one leaves the
  // other as it was.
  Class<TroopsDetail>("TroopsDetail")
      .Base<engine::Behaviour>()
      .Method("Show", &TroopsDetail::Show)
      .Method("SetSpeed", &TroopsDetail::SetSpeed)
      .Method("OnScaling", &TroopsDetail::OnScaling)
      .Method("ChangeLevel", &TroopsDetail::ChangeLevel)
      .Method("GetUnitScaleFloat", &TroopsDetail::GetUnitScaleFloat)
      .Method("GetCenterPos", &TroopsDetail::GetCenterPos)
      .Method("GetHeroById", &TroopsDetail::GetHeroById)
      .Method("GetHeroIndexById", &TroopsDetail::GetHeroIndexById)
      .Method("FindFollowByActorName", &TroopsDetail::FindFollowByActorName)
      .Method("RemoveUnit", &TroopsDetail::RemoveUnit)
      .Method("DeleteAllTroopFollows", &TroopsDetail::DeleteAllTroopFollows)
      .Method("Destroy", &TroopsDetail::Destroy)
      .Static("GetUniqueName", &TroopsDetail::GetUniqueName)
      .Method("Attack", &TroopsDetail::Attack)
      .Method("AttackActor", &TroopsDetail::AttackActor)
      .Method("HeroSkill", &TroopsDetail::HeroSkill)
      .Method("HeroSkillActor", &TroopsDetail::HeroSkillActor)
      .Method("StartAttack", [](TroopsDetail& d, TroopsDetail* target) { d.StartAttack(target); })
      .Method("StartAttack", [](TroopsDetail& d, std::shared_ptr<KXW::Act::Actor> target) { d.StartAttack(target); })
      .Method("StopAttack", &TroopsDetail::StopAttack)
      .Method("DeleteUnitByType", &TroopsDetail::DeleteUnitByType)
      .Method("DeleteUnit", &TroopsDetail::DeleteUnit)
      .Method("CoverUnit", &TroopsDetail::CoverUnit)
      .Method("GetSoldierByType", &TroopsDetail::GetSoldierByType)
      .Method("GetAllSoldierByType", &TroopsDetail::GetAllSoldierByType)
      .Method("GetAllSoldierByID", &TroopsDetail::GetAllSoldierByID)
      .Method("GetOneFollows", &TroopsDetail::GetOneFollows)
      .Method("SetMultiTargets",
              [](const TroopsDetail& d, std::map<std::string, std::string> parameters, const TroopsDetail* target,
                 std::shared_ptr<KXW::Act::Actor> exclude) {
                // Adds its entries to the map by reference, but `parameters` is the lambda's own
                // copy of what the script passed. `exclude` is held by its shared pointer until
                // the call ends, so the raw pointer stays valid.
                d.SetMultiTargets(parameters, target, exclude.get());
                // Scripts have to go on with this returned table, since the one they passed in is
                // not changed.
                return parameters;
              })
      .Property("m_HeroTroops", [](const TroopsDetail& d) {
        // Leaves out heroes whose unit is gone, so places in this list can differ from
        // GetHeroIndexById, which counts the gaps. With heroes A, B and C and A gone, B is first
        // here but still has index 1 there. Even without gaps the two are one apart, because Lua
        // sequences start at 1 and that index at 0.
        std::vector<TroopsFollow*> heroes;
        for (const auto& h : d.m_HeroTroops())
          if (h) heroes.push_back(h.Get());
        return heroes;
      })
      .Property("m_AtkTarget", [](const TroopsDetail& d) { return d.m_AtkTarget.Get(); })
      .Property("m_AtkActor", [](const TroopsDetail& d) { return d.m_AtkActor; })
      .Property("m_troopsModel", [](const TroopsDetail& d) { return d.Units(); })
      .Property("ShowLevel", [](const TroopsDetail& d) { return d.ShowLevel; },
                [](TroopsDetail& d, TroopsDetailLevel l) { d.ShowLevel = l; })
      .ReadOnlyField("m_ShowLevel", &TroopsDetail::m_ShowLevel)
      .ReadOnlyField("InitSoldier", &TroopsDetail::InitSoldier)
      .ReadOnlyField("IsDestroyed", &TroopsDetail::m_IsDestroyed);
  // What a unit is, such as its slot, soldier id and type, is read-only, since SetTroopOff sets it
  // from the record. Destroy is not among these methods: a script ends a unit through Dead, which
  // has it removed after a delay, or through the formation's RemoveUnit. Both take the unit off
  // the formation's list before it is destroyed.
  Class<TroopsFollow>("TroopsFollow")
      .Base<engine::Behaviour>()
      .Method("GetLookPos", &TroopsFollow::GetLookPos)
      .Method("GetSpeed", &TroopsFollow::GetSpeed)
      .Method("GetPosition", &TroopsFollow::GetPosition)
      .Method("ForceHide", &TroopsFollow::ForceHide)
      .Method("SetShowLevel", &TroopsFollow::SetShowLevel)
      .Method("ShowEffectPoint", &TroopsFollow::ShowEffectPoint)
      .Method("ShowRootPoint", &TroopsFollow::ShowRootPoint)
      .Method("PlayAnim", &TroopsFollow::PlayAnim)
      .Method("HasParam", &TroopsFollow::HasParam)
      .Method("CanAttack", &TroopsFollow::CanAttack)
      .Method("ResetAttackCD", &TroopsFollow::ResetAttackCD)
      .Method("BeginSkill", &TroopsFollow::BeginSkill)
      .Method("IsSkilling", &TroopsFollow::IsSkilling)
      .Method("IsHero", &TroopsFollow::IsHero)
      .Method("GetIsDead", &TroopsFollow::GetIsDead)
      .Method("ToCover", &TroopsFollow::ToCover)
      .Method("StopAttack", &TroopsFollow::StopAttack)
      .Method("Dead", &TroopsFollow::Dead)
      .Property("Visible", &TroopsFollow::Visible)
      .ReadOnlyField("m_index", &TroopsFollow::m_index)
      .ReadOnlyField("m_AtkActSet", &TroopsFollow::m_AtkActSet)
      .ReadOnlyField("max_atk_count", &TroopsFollow::max_atk_count)
      .ReadOnlyField("m_SoldierId", &TroopsFollow::m_SoldierId)
      .ReadOnlyField("m_SoldierType", &TroopsFollow::m_SoldierType)
      .Property("m_showLevel", [](const TroopsFollow& f) { return f.m_showLevel; })
      .Property("m_Actor", [](const TroopsFollow& f) { return f.m_Actor; });
}
// Nothing calls ExportTroops by name; constructing this static object hands it to the Lua layer.
const engine::lua::Exports kTroopsExports(&ExportTroops);

// Templates and assets may load before the first script environment exists.
const engine::StartupHook kTroopsTypes(engine::StartupPhase::BeforeFirstScene, "Troops types", [] {
  RegisterTroopsTypes();
  // Added in the hook and not in RegisterTroopsTypes, because that function runs again with the
  // script exports and would add the painter a second time.
  KXW::Map::MapTrace::AddPainter(&PaintTroops);
});
}  // namespace
