/*
 * Builds one troop's formation out of pooled actors and keeps its units in step with the map's
 * zoom, the troop's visibility and its speed. SetTroopDetail stores the records, InitView turns
 * them into units through MakeUnit, and OnScaling picks the detail level that ChangeLevel passes
 * on. The unit lists hold references that can come back null, so loops go through Units or test
 * each entry. TearDown is the shared way out for OnDestroy, Destroy and DeleteAllTroopFollows.
 */
#include "troops/TroopsDetail.h"

#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "map/camera/facade/MapMgr.h"

using KXW::Map::MapMgr;
#include "troops/Troops.h"
#include "troops/TroopsFollow.h"
#include "ui/framework/EventTriggerListener.h"

using KXW::Act::Actor;
using KXW::Act::ActorMgr;

TroopsDetail::TroopsDetail() = default;

// Carries over the template settings alone. A clone shares `data` with its source but starts
// without units or a zoom token, so it cannot drop the source's subscription.
TroopsDetail::TroopsDetail(const TroopsDetail& o)
    : engine::Behaviour(o),
      data(o.data),
      MCSpeedAngle(o.MCSpeedAngle),
      NPCSpeedAngle(o.NPCSpeedAngle),
      UnitScaleInfo(o.UnitScaleInfo),
      SwitchIconLevel1_Y(o.SwitchIconLevel1_Y),
      SwitchIconLevel2_Y(o.SwitchIconLevel2_Y),
      SpeedA(o.SpeedA),
      RandomShakeAnimTime(o.RandomShakeAnimTime),
      TurnDis(o.TurnDis),
      SpeedAttRate(o.SpeedAttRate),
      SpeedCoverRate(o.SpeedCoverRate) {}

TroopsDetail::~TroopsDetail() { Subscribe(false); }

// Drops the token it holds before adding a new callback, so subscribing twice still leaves one.
// Token 0 means not subscribed. The callback captures `this`, which is why the destructor also
// comes through here.
void TroopsDetail::Subscribe(bool on) {
  if (zoomToken_) {
    if (engine::Event<float>* zoom = MapMgr::IsLoaded() ? MapMgr::ZoomChangeEvent() : nullptr) zoom->Remove(zoomToken_);
    zoomToken_ = 0;
  }
  // Without a loaded map there is no zoom to follow.
  if (!on || !MapMgr::IsLoaded()) return;
  if (engine::Event<float>* zoom = MapMgr::ZoomChangeEvent()) zoomToken_ = zoom->Add([this](float y) { OnScaling(y); });
}

// Made here, not in the constructor: a handle watches its owner through a shared pointer.
void TroopsDetail::Awake() {
  if (!coverHandle) coverHandle = engine::TimerHandle::Create(this);
}

void TroopsDetail::Start() {
  Subscribe(true);
  m_IsDestroyed = false;
}

// Destroyed with its troop's object, a map or a scene: the units go back to
// their pools and nothing stays subscribed or scheduled, as Destroy leaves it.
void TroopsDetail::OnDestroy() { TearDown(true); }

// A snapshot of raw pointers. Entries whose unit is gone are skipped, so positions here can differ
// from those in units_.
std::vector<TroopsFollow*> TroopsDetail::Units() const {
  std::vector<TroopsFollow*> out;
  out.reserve(units_.size());
  for (const auto& u : units_)
    if (TroopsFollow* f = u.Get()) out.push_back(f);
  return out;
}

void TroopsDetail::SetTroopDetail(const std::vector<SoliderInfo>& soldiers, const std::vector<SoliderInfo>& heros,
                                  int64_t troop_id, bool isRally, bool onlyHero) {
  m_troopID = troop_id;
  InitSoldier = true;
  mOnlyHero = onlyHero;
  m_isRally = isRally;
  soliderList = soldiers;
  herosList = heros;
  // Reads the lists and flags set above, so it has to come after them. While units still exist it
  // builds nothing, and new records wait for the next build.
  InitView();
  // A formation that started before the map loaded follows its zoom from here.
  if (!zoomToken_ && !m_IsDestroyed && GetSceneObject() && IsActiveAndEnabled()) Subscribe(true);
  OnScaling(MapMgr::GetZoom());
}

void TroopsDetail::SetParentTroops(Troops* tr) { m_parentTroops = tr; }

engine::Vector2 TroopsDetail::GetCenterPos() const { return data ? data->GetCenterPos(m_isRally) : engine::Vector2(); }

// Gives null when the pool yields no actor or the component cannot be added; a unit enters the
// lists only once SetTroopOff has filled it in.
TroopsFollow* TroopsDetail::MakeUnit(const SoliderInfo& record, TroopsDetailLevel level, int index, bool hero,
                                     float turn) {
  std::shared_ptr<Actor> actor = ActorMgr::CreateActorUsePool(record.path, false);
  if (!actor) return nullptr;
  actor->SetParent(nullptr, true);
  TroopsFollow* unit = actor->GetModelComponent<TroopsFollow>();
  if (!unit) unit = actor->AddModelComponent<TroopsFollow>();
  if (!unit) return nullptr;
  unit->speedArgle = turn;
  unit->ShowEffectPoint(false);
  unit->SetTroopOff(MC.Get(), level, index, actor, record, hero, record.path, m_isRally);
  units_.push_back(unit);
  if (hero) heroes_.push_back(unit);
  // A reused actor may still carry the listener component, so it is added only when absent.
  if (!actor->GetComponent("KXW.EventTriggerListener")) actor->AddComponent("KXW.EventTriggerListener");
  KXW::UIEventHandler handler;
  handler.fn = [this](engine::SceneObject* o, engine::PointerEventData& d) { OnClick(o, d); };
  handler.key = engine::EventKey{this, 0};
  actor->AddListener("onClick", std::move(handler));
  return unit;
}

void TroopsDetail::InitView() {
  if (!units_.empty()) return;
  engine::Transform* parent = GetTransform()->Parent();
  MC = parent ? parent->GetSceneObject()->GetComponent<Troops>() : nullptr;
  // First formation slot for the heroes: a lone hero takes 0, two heroes take 1 and 2, and in a
  // hero-only troop two heroes take 3 and 4.
  const int base = mOnlyHero ? 3 : (herosList.size() > 1 ? 1 : 0);
  for (size_t i = 0; i < herosList.size(); ++i)
    MakeUnit(herosList[i], TroopsDetailLevel::All, base + static_cast<int>(i), true, MCSpeedAngle);
  for (const SoliderInfo& record : soliderList) {
    const bool fire = MC && MC->IsFireFormation();
    const auto level =
        static_cast<TroopsDetailLevel>(data ? data->GetShowLevel(record.index, fire, false, m_isRally) : 1);
    MakeUnit(record, level, record.index, false, NPCSpeedAngle);
  }
  if (Troops* mc = MC.Get()) Show(mc->GetIsShow());
}

void TroopsDetail::OnScaling(float y) {
  // Each limit belongs to the coarser level: with the defaults 11 and 25, zoom 10 gives HD, 11
  // gives MD and 25 gives LD.
  ShowLevel = y < SwitchIconLevel1_Y   ? TroopsDetailLevel::HD
              : y < SwitchIconLevel2_Y ? TroopsDetailLevel::MD
                                       : TroopsDetailLevel::LD;
  ChangeLevel(ShowLevel);
}

void TroopsDetail::ChangeLevel(TroopsDetailLevel level) {
  if (level == m_ShowLevel) return;
  // The first level ever set is passed as a delay, so soldiers stay hidden until their own
  // LateUpdate lets them appear.
  const bool first = m_ShowLevel == TroopsDetailLevel::UnSet;
  for (TroopsFollow* unit : Units()) unit->SetShowLevel(level, first);
  m_ShowLevel = level;
}

// Interpolates between (zoom, scale) points, which must be sorted by rising zoom. With (10, 1) and
// (20, 2), zoom 15 gives 1 + 1 * 5 / 10 = 1.5. Zooms outside the points take the nearest end's
// scale.
float TroopsDetail::GetUnitScaleFloat() const {
  if (UnitScaleInfo.size() < 2) return 1;
  const float z = MapMgr::GetZoom();
  for (size_t i = 0; i < UnitScaleInfo.size(); ++i) {
    if (z > UnitScaleInfo[i].x) continue;
    if (i == 0) return UnitScaleInfo[0].y;
    const engine::Vector2 a = UnitScaleInfo[i - 1], b = UnitScaleInfo[i];
    return b.x == a.x ? b.y : a.y + (b.y - a.y) * (z - a.x) / (b.x - a.x);
  }
  return UnitScaleInfo.back().y;
}

void TroopsDetail::Show(bool isShow) {
  m_IsShow = isShow;
  for (TroopsFollow* unit : Units()) unit->ForceHide(!isShow);
}

void TroopsDetail::SetSpeed(float speed) {
  for (TroopsFollow* unit : Units()) unit->SetSpeed(speed, SpeedA);
}

bool TroopsDetail::IsMoving() const {
  Troops* p = m_parentTroops.Get();
  return p && p->IsMoving();
}

void TroopsDetail::OnClick(engine::SceneObject*, engine::PointerEventData&) {
  if (Troops* mc = MC.Get()) mc->OnClick();
}

TroopsFollow* TroopsDetail::GetHeroById(int id) const {
  for (const auto& h : heroes_)
    if (TroopsFollow* f = h.Get(); f && f->m_SoldierId == id) return f;
  return nullptr;
}

// Counts positions in heroes_ including entries whose unit is gone, so a hero's index does not
// shift when another one disappears.
int TroopsDetail::GetHeroIndexById(int id) const {
  for (size_t i = 0; i < heroes_.size(); ++i)
    if (TroopsFollow* f = heroes_[i].Get(); f && f->m_SoldierId == id) return static_cast<int>(i);
  return -1;
}

TroopsFollow* TroopsDetail::FindFollowByActorName(const std::string& actorName) const {
  for (TroopsFollow* unit : Units())
    if (unit->m_Actor && unit->m_Actor->Name() == actorName && !unit->GetIsDead()) return unit;
  return nullptr;
}

// The counter is shared by all formations, so names do not repeat between troops: troopActName1,
// then troopActName2.
std::string TroopsDetail::GetUniqueName() {
  std::string s = "troopActName";
  s += std::to_string(++uniqueIndex);
  return s;
}

void TroopsDetail::RemoveUnit(TroopsFollow* ma) {
  if (!ma) return;
  auto it = std::find_if(units_.begin(), units_.end(), [ma](const engine::Ref<TroopsFollow>& u) { return u.Get() == ma; });
  if (it == units_.end()) return;
  // Off the list before it is destroyed, so no later loop meets it. heroes_ is left as it is,
  // which keeps hero indices steady.
  units_.erase(it);
  ma->Destroy();
}

void TroopsDetail::TearDown(bool final) {
  Subscribe(false);
  if (final) m_IsDestroyed = true;
  // Each unit's release may reach back into the lists: walk a copy.
  const std::vector<TroopsFollow*> units = Units();
  units_.clear();
  heroes_.clear();
  for (TroopsFollow* unit : units) unit->Destroy();
  engine::TimerScheduler::Cancel(coverHandle);
}

void TroopsDetail::Destroy() { TearDown(true); }

void TroopsDetail::DeleteAllTroopFollows() {
  if (m_IsDestroyed || !InitSoldier) return;
  // Cleared first, so a repeated call stops at the check above. m_IsDestroyed stays false, and
  // SetTroopDetail can build the formation again.
  InitSoldier = false;
  TearDown(false);
}
