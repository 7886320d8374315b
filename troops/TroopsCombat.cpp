// The formation's combat: which units act, their staggered attacks and the
// heroes' skills and own attacks through act sets, deaths and the covers that
// fill dead units' slots. Delayed steps keep actor names, not units, and look
// them up again when they fire: a unit that died or left meanwhile is missing.
#include <algorithm>
#include <string>
#include <utility>

#include "act/ActMgr.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "engine/math/Random.h"
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsFollow.h"

using KXW::Act::Actor;
using KXW::Act::ActMgr;
using KXW::Act::ActorMgr;

namespace {

engine::Random& Rng() { return engine::Random::Shared(); }

// A random index below n (n > 0).
size_t Pick(size_t n) { return static_cast<size_t>(Rng().Range(0, static_cast<int32_t>(n))); }

// A unit without an actor yields a static empty string, so the returned reference is valid in both
// cases. The delayed steps copy the name into their captures rather than keep this reference.
const std::string& NameOf(const TroopsFollow& u) {
  static const std::string kNone;
  return u.m_Actor ? u.m_Actor->Name() : kNone;
}

TroopsDetail* FormationOf(Troops* troop) { return troop ? troop->m_detail.Get() : nullptr; }

// The enemy formation of a delayed step, while it is still there.
TroopsDetail* Enemy(const engine::Ref<Troops>& troop) {
  // Null covers three cases here: the troop reference no longer resolves, the troop has no
  // formation, or the formation is marked destroyed. The calling step then drops itself.
  TroopsDetail* d = FormationOf(troop.Get());
  return d && !d->m_IsDestroyed ? d : nullptr;
}

}  // namespace

// A unit runs one set at a time through here: the old set is cancelled before a fresh cookie
// overwrites its cookie, which is the unit's only handle on it. Attacks and hero skills share
// m_AtkActSet, so a skill cuts off the hero's running attack.
void TroopsDetail::StartFor(TroopsFollow& unit, const std::string& name, Args parameters) {
  if (!unit.m_AtkActSet.empty()) {
    ActMgr::CancelActSet(unit.m_AtkActSet);
    unit.m_AtkActSet.clear();
  }
  unit.m_AtkActSet = GetUniqueName();
  ActMgr::StartActSet(name, unit.m_AtkActSet, std::move(parameters));
}

// Common filter of the choosing methods. The result keeps the order of Units(), and keep is asked
// only about units that are visible and alive.
template <class Keep>
std::vector<TroopsFollow*> TroopsDetail::Shown(Keep keep) const {
  std::vector<TroopsFollow*> out;
  for (TroopsFollow* u : Units())
    if (u->Visible() && !u->GetIsDead() && keep(*u)) out.push_back(u);
  return out;
}

std::vector<TroopsFollow*> TroopsDetail::GetAllSoldierByType(int soldierType) const {
  return Shown([soldierType](const TroopsFollow& u) { return u.m_SoldierType == soldierType && !u.IsHero(); });
}

std::vector<TroopsFollow*> TroopsDetail::GetAllSoldierByID(int soldierID) const {
  return Shown([soldierID](const TroopsFollow& u) { return u.m_SoldierId == soldierID && !u.IsHero(); });
}

// Null means the formation has no units, an empty list that none qualifies. The first match's
// max_atk_count caps the result: of five matches, a cap of 5 or 7 returns all five in list order,
// a cap of 3 returns three in random order, and a negative cap counts as 0.
std::optional<std::vector<TroopsFollow*>> TroopsDetail::GetSoldierByType(int soldierType) const {
  if (units_.empty()) return std::nullopt;
  std::vector<TroopsFollow*> all = GetAllSoldierByType(soldierType);
  // An empty list has no front() to read. The 3 then only has to be at least the size 0, so the
  // next line returns the empty list.
  const size_t cap = all.empty() ? 3 : static_cast<size_t>(std::max(0, all.front()->max_atk_count));
  if (cap >= all.size()) return all;
  std::vector<TroopsFollow*> drawn;
  drawn.reserve(cap);
  for (size_t i = 0; i < cap; ++i) {
    const size_t k = Pick(all.size());
    drawn.push_back(all[k]);
    // Erasing the drawn unit keeps it from being drawn again.
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return drawn;
}

// Heroes and soldiers are equally likely. Null when the formation is not live or has nobody shown,
// which HeroAttacks takes as a sign to end its pass.
TroopsFollow* TroopsDetail::GetOneFollows() const {
  if (!IsLive()) return nullptr;
  const std::vector<TroopsFollow*> shown = Shown([](const TroopsFollow&) { return true; });
  return shown.empty() ? nullptr : shown[Pick(shown.size())];
}

// Adds targets_1, targets_2 and so on for the living units in list order. The number rises only
// for a unit that is written, so the excluded one leaves no gap. Hidden units are listed too,
// since only death is checked; a null exclude lists every living unit.
void TroopsDetail::SetMultiTargets(Args& parameters, const TroopsDetail* targetTroop, const Actor* exclude) const {
  if (!targetTroop) return;
  int n = 1;
  for (TroopsFollow* u : targetTroop->Units()) {
    if (u->GetIsDead() || (exclude && u->m_Actor.get() == exclude)) continue;
    std::string key = "targets_";
    key += std::to_string(n++);
    parameters[key] = NameOf(*u);
  }
}

// Pairs are chosen now, but each attack starts after its own random delay. The step then repeats
// the checks, because either side may have changed in between.
void TroopsDetail::Attack(int atkSoldierType, Troops* defTroops, int defSoldierType) {
  if (!IsLive()) return;
  const auto attackers = GetSoldierByType(atkSoldierType);
  TroopsDetail* enemy = FormationOf(defTroops);
  if (!attackers || attackers->empty() || !enemy) return;
  // A formation without units and one without a matching soldier both become an empty list, which
  // sends the attack to the heroes.
  std::vector<TroopsFollow*> defenders = enemy->GetSoldierByType(defSoldierType).value_or(std::vector<TroopsFollow*>{});
  if (defenders.empty())
    for (const auto& h : enemy->heroes_)
      if (TroopsFollow* hero = h.Get()) defenders.push_back(hero);
  if (defenders.empty()) return;
  const engine::Ref<TroopsDetail> self(this);
  const engine::Ref<Troops> enemyTroop(defTroops);
  for (size_t i = 0; i < attackers->size(); ++i) {
    TroopsFollow& a = *(*attackers)[i];
    // An attacker without normal attacks has nothing to show.
    if (a.m_NormalAtkSkillAct.empty()) continue;
    // Attacker i takes defender i while there is one, and later attackers take a random one. With
    // four attackers and two defenders, 0 and 1 get their own, 2 and 3 share.
    const TroopsFollow& d = *defenders[i < defenders.size() ? i : Pick(defenders.size())];
    const std::string& act = a.m_NormalAtkSkillAct[Pick(a.m_NormalAtkSkillAct.size())];
    const float delay = Rng().Range(0.0f, a.m_AtkDelay);
    // The timer sits on the attacker's own handle, so a second order inside the delay replaces the
    // first. The act name is copied into the step, so later edits to the unit's act list don't
    // reach it.
    engine::TimerScheduler::Schedule(
        a.atkActSetHandle, delay, [self, enemyTroop, source = NameOf(a), target = NameOf(d), act] {
          TroopsDetail* me = self.Get();
          TroopsDetail* them = Enemy(enemyTroop);
          if (!me || me->m_IsDestroyed || !them) return;
          TroopsFollow* attacker = me->FindFollowByActorName(source);
          TroopsFollow* defender = them->FindFollowByActorName(target);
          if (!attacker || !attacker->m_Actor || !attacker->CanAttack() || !defender) return;
          Args parameters{{"source", source}, {"target", target}};
          // Filled when the step fires, so units that died during the delay are not numbered.
          me->SetMultiTargets(parameters, them, defender->m_Actor.get());
          StartFor(*attacker, act, std::move(parameters));
          attacker->ResetAttackCD();
        });
  }
}

// Same staggering as Attack, but against a single actor and without numbered targets. The step
// keeps the actor's name instead of the shared pointer, so it doesn't prolong the actor's life,
// and it is dropped if the registry no longer knows the name.
void TroopsDetail::AttackActor(int atkSoldierType, const std::shared_ptr<Actor>& defActor) {
  if (!IsLive() || !defActor) return;
  const auto attackers = GetSoldierByType(atkSoldierType);
  if (!attackers) return;
  const engine::Ref<TroopsDetail> self(this);
  for (TroopsFollow* a : *attackers) {
    if (a->m_NormalAtkSkillAct.empty()) continue;
    const std::string& act = a->m_NormalAtkSkillAct[Pick(a->m_NormalAtkSkillAct.size())];
    const float delay = Rng().Range(0.0f, a->m_AtkDelay);
    engine::TimerScheduler::Schedule(a->atkActSetHandle, delay,
                                     [self, source = NameOf(*a), target = defActor->Name(), act] {
                                       TroopsDetail* me = self.Get();
                                       if (!me || me->m_IsDestroyed) return;
                                       TroopsFollow* attacker = me->FindFollowByActorName(source);
                                       if (!attacker || !attacker->m_Actor || !attacker->CanAttack()) return;
                                       if (!ActorMgr::GetActor(target)) return;
                                       StartFor(*attacker, act, {{"source", source}, {"target", target}});
                                       attacker->ResetAttackCD();
                                     });
  }
}

// The main target is the enemy troop's own actor, not one of its units. The cast goes out at once
// except for the hero at index 1.
void TroopsDetail::HeroSkill(const std::string& actSetName, int heroId, Troops* defTroops, float durationTime) {
  if (!IsLive() || !defTroops) return;
  TroopsFollow* hero = GetHeroById(heroId);
  const int index = GetHeroIndexById(heroId);
  // A skill needs the enemy troop's actor and formation now; a dead hero casts nothing.
  TroopsDetail* enemy = FormationOf(defTroops);
  if (!hero || index < 0 || hero->GetIsDead() || !defTroops->m_Actor || !enemy) return;
  const std::string target = defTroops->m_Actor->Name();
  if (index != 1) {
    hero->BeginSkill(durationTime);
    Args parameters{{"source", NameOf(*hero)}, {"target", target}};
    // The troop's own actor is excluded because it already is the main target.
    SetMultiTargets(parameters, enemy, defTroops->m_Actor.get());
    StartFor(*hero, actSetName, std::move(parameters));
    return;
  }
  // The second hero casts a second later.
  const engine::Ref<TroopsDetail> self(this);
  const engine::Ref<TroopsFollow> caster(hero);
  const engine::Ref<Troops> enemyTroop(defTroops);
  // The skill handle is separate from the attack handle. BeginSkill waits for the step as well, so
  // the hero can go on with its own attacks during that second.
  engine::TimerScheduler::Schedule(hero->skillActSetHandle, 1.0f,
                                   [self, caster, enemyTroop, target, actSetName, durationTime] {
                                     TroopsDetail* me = self.Get();
                                     TroopsFollow* h = caster.Get();
                                     TroopsDetail* them = Enemy(enemyTroop);
                                     if (!me || me->m_IsDestroyed || !h || h->GetIsDead() || !them) return;
                                     // Looked up again by name: the troop's actor may be gone
                                     // although its formation is still there.
                                     const std::shared_ptr<Actor> aimed = ActorMgr::GetActor(target);
                                     if (!aimed) return;
                                     h->BeginSkill(durationTime);
                                     Args parameters{{"source", NameOf(*h)}, {"target", target}};
                                     me->SetMultiTargets(parameters, them, aimed.get());
                                     StartFor(*h, actSetName, std::move(parameters));
                                   });
}

// Follows the timing of HeroSkill, with the actor as the only target and no numbered ones.
void TroopsDetail::HeroSkillActor(const std::string& actSetName, int heroId, const std::shared_ptr<Actor>& defActor,
                                  float durationTime) {
  if (!IsLive() || !defActor) return;
  TroopsFollow* hero = GetHeroById(heroId);
  const int index = GetHeroIndexById(heroId);
  if (!hero || index < 0 || hero->GetIsDead()) return;
  const std::string target = defActor->Name();
  if (index != 1) {
    hero->BeginSkill(durationTime);
    StartFor(*hero, actSetName, {{"source", NameOf(*hero)}, {"target", target}});
    return;
  }
  const engine::Ref<TroopsDetail> self(this);
  const engine::Ref<TroopsFollow> caster(hero);
  engine::TimerScheduler::Schedule(hero->skillActSetHandle, 1.0f, [self, caster, target, actSetName, durationTime] {
    TroopsDetail* me = self.Get();
    TroopsFollow* h = caster.Get();
    if (!me || me->m_IsDestroyed || !h || h->GetIsDead() || !ActorMgr::GetActor(target)) return;
    h->BeginSkill(durationTime);
    StartFor(*h, actSetName, {{"source", NameOf(*h)}, {"target", target}});
  });
}

// The targets are cleared first, so the next Update starts no new hero attacks. Dead units are
// passed over.
void TroopsDetail::StopAttack() {
  m_AtkTarget = nullptr;
  m_AtkActor = nullptr;
  for (TroopsFollow* u : Units())
    if (!u->GetIsDead()) u->StopAttack();
}

// One pass over the heroes. The callback is asked only once a hero is ready, so every attack gets
// its own target and waiting heroes use up no random draw. False means no target was available;
// heroes earlier in the list may already have attacked.
bool TroopsDetail::HeroAttacks(const std::function<std::optional<std::string>()>& target) {
  for (const auto& ref : heroes_) {
    TroopsFollow* hero = ref.Get();
    // A dead hero keeps its index in the list but attacks no more.
    if (!hero || hero->GetIsDead() || hero->m_NormalAtkSkillAct.empty()) continue;
    // Restarting the cooldown on every pass during a skill makes it count from the skill's last
    // frame.
    if (hero->IsSkilling()) {
      hero->ResetAttackCD();
      continue;
    }
    if (!hero->CanAttack()) continue;
    const std::optional<std::string> name = target();
    if (!name) return false;
    StartFor(*hero, hero->m_NormalAtkSkillAct[Pick(hero->m_NormalAtkSkillAct.size())],
             {{"source", NameOf(*hero)}, {"target", *name}});
    hero->ResetAttackCD();
  }
  return true;
}

void TroopsDetail::Update() {
  if (!IsLive()) return;
  if (TroopsDetail* enemy = m_AtkTarget.Get()) {
    const bool found = HeroAttacks([enemy]() -> std::optional<std::string> {
      TroopsFollow* u = enemy->GetOneFollows();
      if (!u) return std::nullopt;
      return NameOf(*u);
    });
    // An enemy formation with nobody to aim at ends the update here, before the actor target is
    // tried.
    if (!found) return;
  }
  if (const std::shared_ptr<Actor> actor = m_AtkActor)
    HeroAttacks([&actor]() -> std::optional<std::string> { return actor->Name(); });
}

// Kills one unit per call, the first living one of the type in list order.
void TroopsDetail::DeleteUnitByType(int soldierType) {
  for (TroopsFollow* u : Units())
    if (u->m_SoldierType == soldierType && !u->GetIsDead()) return DeleteUnit(u);
}

// The freed slot is noted before Dead() and then offered to the covering units. Without an MC
// troop the normal formation's cover list is used.
void TroopsDetail::DeleteUnit(TroopsFollow* ma) {
  if (!IsLive() || !ma) return;
  const int slot = ma->m_index;
  ma->Dead();
  Troops* mc = MC.Get();
  CoverUnit(slot, mc && mc->IsFireFormation());
}

// Fills a freed slot, then the slot its cover left, one move per 1.5 to 1.8 s. The chain ends at a
// slot without a cover list or when no living soldier stands in a listed slot. All moves share
// coverHandle, so a new death replaces the pending move.
void TroopsDetail::CoverUnit(int index, bool isFire) {
  if (!IsLive() || !data) return;
  const std::vector<uint8_t>* covers = data->GetCover(index, isFire, m_isRally);
  if (!covers || covers->empty()) return;
  const engine::Ref<TroopsDetail> self(this);
  engine::TimerScheduler::Schedule(coverHandle, Rng().Range(1.5f, 1.8f), [self, index, isFire, covers = *covers] {
    TroopsDetail* me = self.Get();
    if (!me || me->m_IsDestroyed) return;
    // Unit order decides, not the order of the cover list: with covers {7, 9}, the unit in slot 9
    // moves if it comes before the one in slot 7.
    for (TroopsFollow* u : me->Units()) {
      if (u->GetIsDead() || u->IsHero()) continue;
      for (uint8_t c : covers) {
        if (u->m_index != c) continue;
        u->ToCover(index);
        me->CoverUnit(c, isFire);
        return;
      }
    }
  });
}
