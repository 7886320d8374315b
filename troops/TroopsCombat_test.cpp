// Formation combat over two formations of the sample's march template on a
// layout of ten slots that every level shows: the act sets are recording
// sets that run until cancelled, and the act trace keeps each started set's
// name, cookie and parameters. Random choices come from the seeded generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "act/ActMgr.h"
#include "act/ActTesting.h"
#include "act/ActTrace.h"
#include "engine/lua/LuaEnv.h"
#include "engine/math/Random.h"
#include "troops/TroopsTesting.h"

namespace {

using KXW::Act::ActMgr;
using KXW::Act::ActTrace;
using troops_testing::kSoldier;
using troops_testing::Record;
using troops_testing::TroopsTest;

// One started act set, as the trace shows it.
struct Started {
  // The cookie is the key under which the set was started and can be cancelled.
  std::string name, cookie;
  std::map<std::string, std::string> parameters;
};

std::string NameOf(const TroopsFollow* u) { return u && u->m_Actor ? u->m_Actor->Name() : std::string(); }

// Soldier slots (i - 5, -2 - i / 5 * 2) all shown at every level; no covers unless set.
std::shared_ptr<TroopsData> Layout() {
  // Two rows of five: slots 0 to 4 at y -2, slots 5 to 9 at y -4, x from -2 to 2. Slot 7 stands at
  // (0, -4).
  auto data = std::make_shared<TroopsData>();
  data->posMC = {{0, 0}, {-1.5f, 0}, {1.5f, 0}, {-3, 0}, {3, 0}};
  TroopData d;
  for (int i = 0; i < 10; ++i) {
    d.Pos.push_back({static_cast<float>(i % 5 - 2), -2.0f - static_cast<float>(i / 5) * 2});
    d.showLevel.push_back(2);
    // An empty list makes CoverUnit stop at once, so deaths move nobody unless a test fills it.
    d.Cover.emplace_back();
  }
  // With a single layout the index is taken modulo 1, so normal, fire and rally formations all use
  // this one.
  data->Troops = {d};
  data->centerPos = {{0, -2}, {0, -2}};
  return data;
}

// Its attack delay is at most 0.5 s and its cooldown 1 s of game time; the waits in the tests are
// built on these two numbers.
SoliderInfo Fighter(int id, int index, int type, int cap = 5) {
  SoliderInfo r = Record(id, index, type);
  r.max_atk_count = cap;
  r.atkDelay = 0.5f;
  r.atkCD = 1;
  r.normal_atk_skill_act = {"atk"};
  r.dead_skill_act = {"death"};
  return r;
}

// A separate act name lets the trace tell a hero's own attacks from those of soldiers.
SoliderInfo Hero(int id) {
  SoliderInfo r = Fighter(id, 0, 0);
  r.normal_atk_skill_act = {"hero_atk"};
  return r;
}

class CombatTest : public TroopsTest {
 protected:
  CombatTest() {
    ActMgr::ResetForTests();
    KXW::Act::testing::RegisterActRecord();
    using KXW::Act::testing::ActSpec;
    using KXW::Act::testing::MakeActSet;
    // With steps at -1 these sets keep running, so a later start or StopAttack has something to
    // cancel.
    const std::vector<KXW::ActPropertyData> forever = {{"steps", "-1", "int"}};
    std::vector<std::shared_ptr<KXW::ActSetData>> sets;
    for (const char* name : {"atk", "atk2", "hero_atk", "skill"})
      sets.push_back(MakeActSet(name, {ActSpec("0", name, forever)}));
    sets.push_back(MakeActSet("death", {ActSpec("0", "death")}));
    KXW::Act::testing::FileActSets(sets);
    // Restarts the shared generator, so a test's random choices don't depend on the tests run
    // before it.
    engine::Random::ResetForTests();
    ActTrace::Enabled = true;
  }
  // Tracing is switched off before the trace is emptied, so no lines are left for the next test.
  ~CombatTest() override {
    ActTrace::Enabled = false;
    ActTrace::Take();
    ActMgr::ResetForTests();
  }

  // An actor is made only when a name is given. HeroSkill needs one on the enemy troop, so the
  // tests that cast at a troop name it. The layout default is built anew for every call, and a
  // test may pass its own.
  Troops* Formation(const std::vector<SoliderInfo>& heroes, const std::vector<SoliderInfo>& soldiers,
                    const std::string& actorName = "", std::shared_ptr<TroopsData> layout = Layout()) {
    Options o;
    o.layout = std::move(layout);
    if (!actorName.empty()) o.actor = KXW::Act::ActorMgr::CreateActor(actorName, kSoldier, false);
    Troops* t = MarchOf(heroes, soldiers, o);
    EXPECT_TRUE(t && t->m_detail);
    return t;
  }
  // Ids are one above the slots: Soldiers(2, 4, 5, 2) gives ids 3 and 4 in slots 2 and 3. This
  // allows two types in one formation without sharing slots.
  static std::vector<SoliderInfo> Soldiers(int count, int type, int cap = 5, int firstIndex = 0) {
    std::vector<SoliderInfo> s;
    for (int i = 0; i < count; ++i) s.push_back(Fighter(firstIndex + i + 1, firstIndex + i, type, cap));
    return s;
  }

  // Real milliseconds, in frames of at most 100, with the act manager stepped as the scripts do.
  void Run(double ms) {
    // Run(250) makes frames of 100, 100 and 50 ms. Game time runs at half speed in these tests, so
    // a full frame is 0.05 s of it and delays are met to within a frame.
    for (; ms > 0; ms -= 100) {
      StepMs(std::min(ms, 100.0));
      ActMgr::Update();
    }
  }
  // The sets started, and the cookies cancelled, since the last call.
  std::vector<Started> Take() {
    // Reading empties the trace, so a call with an unused result drops what came before. The
    // parser expects "act set started: name (cookie) {key = value, key = value}" and relies on
    // names without the separators in them.
    std::vector<Started> out;
    // Cleared on every call, so the list matches the same span as the returned sets.
    cancelled.clear();
    for (const std::string& line : ActTrace::Take()) {
      if (line.rfind("act set cancelled: ", 0) == 0) {
        const size_t open = line.find('('), close = line.find(')');
        cancelled.push_back(line.substr(open + 1, close - open - 1));
      }
      if (line.rfind("act set started: ", 0) != 0) continue;
      Started s;
      const size_t open = line.find(" ("), close = line.find(") {");
      // 17 is the length of "act set started: ".
      s.name = line.substr(17, open - 17);
      s.cookie = line.substr(open + 2, close - open - 2);
      // Skips the three characters ") {" and drops the closing brace. With no parameters the rest
      // is empty and the loop doesn't run.
      std::string rest = line.substr(close + 3, line.size() - close - 4);
      for (size_t at = 0; at < rest.size();) {
        size_t end = rest.find(", ", at);
        if (end == std::string::npos) end = rest.size();
        const std::string pair = rest.substr(at, end - at);
        const size_t eq = pair.find(" = ");
        s.parameters[pair.substr(0, eq)] = pair.substr(eq + 3);
        at = end + 2;
      }
      out.push_back(std::move(s));
    }
    return out;
  }
  static std::vector<Started> Named(const std::vector<Started>& all, const std::string& name) {
    std::vector<Started> out;
    for (const Started& s : all)
      if (s.name == name) out.push_back(s);
    return out;
  }
  // Points into the given vector, so the result is valid only as long as that vector is. Null when
  // the source started nothing.
  static const Started* BySource(const std::vector<Started>& all, const std::string& source) {
    for (const Started& s : all)
      if (s.parameters.count("source") && s.parameters.at("source") == source) return &s;
    return nullptr;
  }

  // Cookies of the sets cancelled in the span that the last Take() covered.
  std::vector<std::string> cancelled;
};

// Five soldiers of type 2 are tried with a cap below, at and above their number.
TEST_F(CombatTest, AttackersOfATypeAreCappedByTheFirstOne) {
  for (const int cap : {3, 5, 7}) {
    std::vector<SoliderInfo> s = Soldiers(5, 2, cap);
    s.push_back(Fighter(9, 5, 1, cap));
    Troops* t = Formation({Hero(100)}, s);
    // One frame has to pass first, because units not yet visible are left out of every choice.
    Run(20);  // revealed
    TroopsDetail& d = *t->m_detail;
    const std::vector<TroopsFollow*> all = d.GetAllSoldierByType(2);
    ASSERT_EQ(all.size(), 5u);
    const std::vector<TroopsFollow*> got = d.GetSoldierByType(2).value();
    if (cap >= 5) {
      EXPECT_EQ(got, all) << "all of them, in list order";
    } else {
      ASSERT_EQ(got.size(), 3u);
      // A set of three pointers shows that no unit was drawn twice.
      EXPECT_EQ(std::set<TroopsFollow*>(got.begin(), got.end()).size(), 3u);
      for (TroopsFollow* u : got) EXPECT_NE(std::find(all.begin(), all.end(), u), all.end());
    }
    EXPECT_EQ(d.GetAllSoldierByID(9).size(), 1u);
    // There are units, but none of type 4: the result is an empty list, not null.
    EXPECT_TRUE(d.GetSoldierByType(4).value().empty());
  }
  Troops* empty = Formation({}, {});
  EXPECT_FALSE(empty->m_detail->GetSoldierByType(2)) << "no units: null";
}

TEST_F(CombatTest, AttacksPairAttackersWithDefendersAndNameTheOthers) {
  Troops* a = Formation({}, Soldiers(4, 1));
  // The cap of 2 equals the number of type 3 defenders, so they stay in list order and the first
  // two pairs are predictable. The two units of type 4 are there to show up among the numbered
  // targets.
  std::vector<SoliderInfo> enemy = Soldiers(2, 3, 2);
  for (const SoliderInfo& r : Soldiers(2, 4, 5, 2)) enemy.push_back(r);
  Troops* b = Formation({}, enemy);
  Run(20);
  const std::vector<TroopsFollow*> attackers = a->m_detail->Units(), defenders = b->m_detail->Units();
  Take();
  a->Attack(1, b, 3);
  EXPECT_TRUE(Take().empty()) << "each waits for its random delay";
  // Even the longest delay of 0.5 s has run out, while the 1 s cooldown of the earliest attacker
  // has not, which the CanAttack check below needs.
  Run(1200);  // 0.6 s of game time: past every delay
  const std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Started* s = BySource(started, NameOf(attackers[i]));
    ASSERT_TRUE(s) << i;
    EXPECT_EQ(s->name, "atk");
    const std::string& target = s->parameters.at("target");
    if (i < 2) EXPECT_EQ(target, NameOf(defenders[i]));
    else EXPECT_TRUE(target == NameOf(defenders[0]) || target == NameOf(defenders[1])) << target;
    // The enemy's other living units, numbered from 1 in list order.
    std::map<std::string, std::string> expected{{"source", NameOf(attackers[i])}, {"target", target}};
    // Numbers skip the main target without a gap: if the target is the first of four defenders,
    // the second becomes targets_1 and the fourth targets_3.
    int n = 1;
    for (TroopsFollow* d : defenders)
      if (NameOf(d) != target) expected["targets_" + std::to_string(n++)] = NameOf(d);
    EXPECT_EQ(s->parameters, expected);
    EXPECT_FALSE(attackers[i]->CanAttack()) << "cooling down";
  }
}

TEST_F(CombatTest, DefendersFallBackToHeroesThenNothing) {
  Troops* a = Formation({}, Soldiers(2, 1));
  Troops* withHero = Formation({Hero(100)}, Soldiers(2, 4));
  Troops* withoutHero = Formation({}, Soldiers(2, 4));
  Run(20);
  Take();
  a->Attack(1, withHero, 3);
  Run(1200);
  const std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 2u);
  // Heroes come first in Units(), so index 0 is the hero.
  for (const Started& s : started) EXPECT_EQ(s.parameters.at("target"), NameOf(withHero->m_detail->Units()[0]));

  // 2200 ms are 1.1 s of game time, more than the 1 s cooldown, so a missing attack below can't be
  // put down to cooling units.
  Run(2200);  // cooled down
  a->Attack(1, withoutHero, 3);
  // Without defenders Attack returns before it schedules anything.
  for (TroopsFollow* u : a->m_detail->Units()) EXPECT_FALSE(u->atkActSetHandle->IsPending());
  Run(1200);
  EXPECT_TRUE(Take().empty());
}

TEST_F(CombatTest, OnlyTheLastAttackInsideTheDelaysShows) {
  Troops* a = Formation({}, Soldiers(3, 1));
  Troops* b = Formation({}, Soldiers(3, 1));
  Run(20);
  Take();
  a->Attack(1, b, 1);
  // The first order's steps already hold a copy of "atk", so seeing nothing but "atk2" proves they
  // were replaced, not merely renamed.
  for (TroopsFollow* u : a->m_detail->Units()) u->m_NormalAtkSkillAct = {"atk2"};
  a->Attack(1, b, 1);
  Run(1200);
  const std::vector<Started> started = Take();
  EXPECT_EQ(started.size(), 3u);
  EXPECT_EQ(Named(started, "atk2").size(), 3u);
}

TEST_F(CombatTest, HiddenUnitsAreNeverChosen) {
  Troops* a = Formation({}, Soldiers(3, 1));
  Troops* b = Formation({}, Soldiers(3, 1, 3));
  // Units are revealed first and hidden afterwards, so ForceHide is what excludes them.
  Run(20);
  TroopsFollow* hiddenAttacker = a->m_detail->Units()[0];
  TroopsFollow* hiddenDefender = b->m_detail->Units()[0];
  hiddenAttacker->ForceHide(true);
  hiddenDefender->ForceHide(true);
  Take();
  a->Attack(1, b, 1);
  Run(1200);
  const std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 2u);
  for (const Started& s : started) {
    EXPECT_NE(s.parameters.at("source"), NameOf(hiddenAttacker));
    // Only the main target is checked: a hidden unit that is alive may still appear among the
    // numbered targets.
    EXPECT_NE(s.parameters.at("target"), NameOf(hiddenDefender));
  }
  // The pick is random, so one draw would prove little.
  for (int i = 0; i < 50; ++i) EXPECT_NE(b->m_detail->GetOneFollows(), hiddenDefender);
  b->Show(false);
  EXPECT_EQ(b->m_detail->GetOneFollows(), nullptr) << "a hidden formation offers none";
}

TEST_F(CombatTest, TheSecondHeroCastsASecondLater) {
  // The list positions are 0, 1 and 2 for ids 100, 101 and 102, and position 1 is the one that
  // waits.
  Troops* a = Formation({Hero(100), Hero(101), Hero(102)}, {});
  Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
  Run(20);
  const auto heroes = a->m_detail->Units();
  const std::vector<TroopsFollow*> enemies = b->m_detail->Units();
  Take();
  // The waiting hero is ordered last, so the two immediate casts below depend on position in the
  // list and not on the order of the calls.
  a->HeroSkill("skill", 100, b, 3000);
  a->HeroSkill("skill", 102, b, 3000);
  a->HeroSkill("skill", 101, b, 3000);
  a->HeroSkill("skill", 999, b, 3000);  // no such hero
  std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 2u);
  // Both enemy soldiers are numbered, since the main target is the troop's actor and not one of
  // them.
  const std::map<std::string, std::string> aimed{{"target", "enemy_troop"},
                                                 {"targets_1", NameOf(enemies[0])},
                                                 {"targets_2", NameOf(enemies[1])}};
  for (size_t i : {0u, 2u}) {
    const Started* s = BySource(started, NameOf(heroes[i]));
    ASSERT_TRUE(s) << i;
    auto expected = aimed;
    expected["source"] = NameOf(heroes[i]);
    EXPECT_EQ(s->parameters, expected);
    EXPECT_TRUE(heroes[i]->IsSkilling());
  }
  Run(1800);  // 0.9 s of game time
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(heroes[1]->IsSkilling());
  // Together with the 1800 ms before, this makes 1.1 s of game time, just past the one second
  // wait.
  Run(400);
  started = Take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].parameters.at("source"), NameOf(heroes[1]));
  EXPECT_EQ(started[0].parameters.at("target"), "enemy_troop");
  EXPECT_TRUE(heroes[1]->IsSkilling());

  // At an actor: no numbered targets.
  std::shared_ptr<KXW::Act::Actor> tower = KXW::Act::ActorMgr::CreateActor("tower", kSoldier, false);
  // Hero 100 is at position 0, so the cast shows without running a frame.
  a->HeroSkillActor("skill", 100, tower, 1000);
  started = Take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].parameters,
            (std::map<std::string, std::string>{{"source", NameOf(heroes[0])}, {"target", "tower"}}));
}

TEST_F(CombatTest, ASkillHoldsTheHerosOwnAttacksAndRestartsItsCooldown) {
  Troops* a = Formation({Hero(100)}, {});
  Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
  Run(20);
  TroopsFollow* hero = a->m_detail->Units()[0];
  const std::vector<TroopsFollow*> enemies = b->m_detail->Units();
  Take();
  // Sets the target that Update reads; the attacks themselves start in the following frames.
  a->StartAttack(b);
  Run(100);
  std::vector<Started> started = Named(Take(), "hero_atk");
  ASSERT_EQ(started.size(), 1u) << "a new hero attacks at once";
  EXPECT_TRUE(started[0].parameters.at("target") == NameOf(enemies[0]) ||
              started[0].parameters.at("target") == NameOf(enemies[1]));
  EXPECT_EQ(started[0].parameters.size(), 2u) << "no numbered targets";

  // The cooldown ends about 2000 ms after the first attack and the next one about 2000 ms later,
  // so exactly one attack falls into this span.
  Run(2300);  // past the 1 s cooldown of game time
  EXPECT_EQ(Named(Take(), "hero_atk").size(), 1u);
  a->HeroSkill("skill", 100, b, 3000);
  EXPECT_EQ(Named(Take(), "skill").size(), 1u);
  // Just short of the skill's 3000, which count real milliseconds and not game time. The cooldown
  // alone would have ended long before.
  Run(2900);
  EXPECT_TRUE(Named(Take(), "hero_atk").empty()) << "held back while skilling";
  Run(200);  // the skill is over; the cooldown started again with its last frame
  EXPECT_FALSE(hero->IsSkilling());
  // The cooldown restarted at about 3000 ms and needs 2000 more. This stops at 4800, and the next
  // 400 ms pass the mark.
  Run(1700);
  EXPECT_TRUE(Named(Take(), "hero_atk").empty());
  Run(400);
  EXPECT_EQ(Named(Take(), "hero_atk").size(), 1u);

  a->StopAttack();
  EXPECT_EQ(a->m_detail->m_AtkTarget.Get(), nullptr);
  Run(3000);
  EXPECT_TRUE(Take().empty()) << "stopped";
}

TEST_F(CombatTest, CookiesRiseAndTheNextStartCancelsTheLast) {
  Troops* a = Formation({}, Soldiers(1, 1));
  std::shared_ptr<KXW::Act::Actor> tower = KXW::Act::ActorMgr::CreateActor("tower", kSoldier, false);
  TroopsFollow* u = a->m_detail->Units()[0];
  // Without delay and cooldown the second order can start while the first set is still running.
  u->m_AtkDelay = 0;
  u->m_AtkCD = 0;
  Run(20);
  Take();
  a->AttackActor(1, tower);
  Run(200);  // started, then moved into the running sets
  a->AttackActor(1, tower);
  Run(100);
  const std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].parameters, (std::map<std::string, std::string>{{"source", NameOf(u)}, {"target", "tower"}}));
  // Cookies are the 12 letters "troopActName" and a number. The numbers are compared as integers,
  // since as text "10" would sort before "9".
  const int first = std::stoi(started[0].cookie.substr(12)), second = std::stoi(started[1].cookie.substr(12));
  EXPECT_EQ(started[0].cookie.substr(0, 12), "troopActName");
  EXPECT_GT(second, first);
  EXPECT_EQ(cancelled, std::vector<std::string>{started[0].cookie});
  EXPECT_EQ(u->m_AtkActSet, started[1].cookie);

  // A target actor that left the registry meanwhile: nothing.
  a->AttackActor(1, tower);
  // Even a delay of 0 waits for the next frame, so the actor is gone before the step looks it up.
  KXW::Act::ActorMgr::DestroyActorImmediate("tower");
  Run(200);
  EXPECT_TRUE(Take().empty());
}

TEST_F(CombatTest, ADeathIsCoveredSlotBySlotInUnitListOrder) {
  auto layout = Layout();
  // Slot 4 may be covered from 7 or 9 and slot 9 from 8, which makes a chain of two moves: 9 to 4,
  // then 8 to 9.
  layout->Troops[0].Cover[4].bytes = {7, 9};
  layout->Troops[0].Cover[9].bytes = {8};
  std::vector<SoliderInfo> s;
  // The unit in slot 9 is listed before those in 7 and 8, the reverse of the cover list {7, 9}, so
  // the test can tell which order decides.
  for (int index : {0, 1, 2, 3, 4, 9, 7, 8}) s.push_back(Fighter(index + 1, index, 1));
  Troops* a = Formation({}, s, "", layout);
  Run(20);
  const std::vector<TroopsFollow*> u = a->m_detail->Units();  // u[4] slot 4, u[5] slot 9, u[6] slot 7, u[7] slot 8
  Take();
  a->m_detail->DeleteUnit(u[4]);
  EXPECT_TRUE(u[4]->GetIsDead());
  std::vector<Started> started = Take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].name, "death");
  // Still under the shortest cover delay of 1.5 s, so nobody has moved.
  Run(2900);  // 1.45 s of game time
  EXPECT_EQ(u[5]->m_index, 9);
  // Now past the longest delay of 1.8 s, so the first move is certain.
  Run(800);  // 1.85 s
  EXPECT_EQ(u[5]->m_index, 4) << "slot 9's unit comes first in the unit list";
  EXPECT_EQ(u[6]->m_index, 7);
  EXPECT_EQ(u[7]->m_index, 8);
  Run(2200);  // 2.95 s: the next step is at least 3 s after the death
  EXPECT_EQ(u[7]->m_index, 8);
  EXPECT_EQ(a->m_detail->Units().size(), 7u) << "the dead unit left after 2 s";
  // Two longest delays add up to 3.6 s, so the second move is certain as well.
  Run(1500);  // 3.7 s
  EXPECT_EQ(u[7]->m_index, 9) << "then slot 9's own cover list";
  EXPECT_FALSE(a->m_detail->coverHandle->IsPending()) << "slot 8 has no cover list";
}

TEST_F(CombatTest, OfTwoDeathsASecondApartOnlyTheSecondIsCovered) {
  auto layout = Layout();
  // Each of the two slots has its own cover unit, so the final slots show which death was
  // answered.
  layout->Troops[0].Cover[0].bytes = {5};
  layout->Troops[0].Cover[1].bytes = {6};
  Troops* a = Formation({}, Soldiers(7, 1), "", layout);
  Run(20);
  const std::vector<TroopsFollow*> u = a->m_detail->Units();
  a->DeleteUnitByType(1);  // the first living unit of the type: slot 0
  EXPECT_TRUE(u[0]->GetIsDead());
  // One second of game time is less than the shortest cover delay: the first move is still pending
  // when the second death replaces it.
  Run(2000);
  // The first dead unit is still in the list, as it leaves after 2 s, but it is passed over for
  // slot 1.
  a->DeleteUnitByType(1);
  EXPECT_TRUE(u[1]->GetIsDead());
  Run(8000);
  // The cover for slot 0 never left its place.
  EXPECT_EQ(u[5]->m_index, 5);
  EXPECT_EQ(u[6]->m_index, 1);
}

TEST_F(CombatTest, Decisions) {
  // An attacker without normal attacks is passed over.
  Troops* a = Formation({Hero(100), Hero(101)}, Soldiers(2, 1));
  Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
  Run(20);
  const std::vector<TroopsFollow*> u = a->m_detail->Units();  // heroes first
  // Index 2 is the first soldier, after the two heroes.
  u[2]->m_NormalAtkSkillAct.clear();
  Take();
  a->Attack(1, b, 1);
  EXPECT_FALSE(u[2]->atkActSetHandle->IsPending());
  EXPECT_TRUE(u[3]->atkActSetHandle->IsPending());

  // A step whose enemy formation is gone is dropped.
  b->Destroy();
  Run(1200);
  EXPECT_TRUE(Take().empty());

  // A dead hero keeps its index, but casts and attacks no more.
  Troops* c = Formation({}, Soldiers(2, 1), "third");
  Run(20);
  u[0]->Dead();
  // Drops the death set, so what follows counts only casts and attacks.
  Take();
  EXPECT_EQ(a->m_detail->GetHeroIndexById(101), 1);
  a->HeroSkill("skill", 100, c, 1000);
  a->StartAttack(c);
  Run(100);
  std::vector<Started> started = Take();
  // Neither the cast nor the attack of the dead hero shows, which leaves the one attack of hero
  // 101.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].parameters.at("source"), NameOf(u[1]));
  Run(4000);  // the dead hero is removed; the list keeps its place
  // Keeping the place matters because HeroSkill decides by index who waits: hero 101 must stay at
  // 1.
  EXPECT_EQ(a->m_detail->m_HeroTroops().size(), 2u);
  EXPECT_EQ(a->m_detail->GetHeroIndexById(101), 1);
}

TEST_F(CombatTest, StopAttackCancelsTheRunningSetAndBothPendingSteps) {
  Troops* a = Formation({Hero(100), Hero(101)}, Soldiers(2, 1));
  Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
  Run(20);
  const std::vector<TroopsFollow*> u = a->m_detail->Units();
  a->StartAttack(b);
  // Long enough for both heroes to have a set running.
  Run(200);
  const std::string running = u[1]->m_AtkActSet;
  ASSERT_FALSE(running.empty());
  // Hero 101 is at position 1, so its cast waits on the skill handle while the soldiers' attacks
  // wait on theirs.
  a->HeroSkill("skill", 101, b, 1000);  // pending a second
  a->Attack(1, b, 1);
  Take();
  a->StopAttack();
  // Called for its side effect: it refills the list of cancelled cookies with those of StopAttack.
  Take();
  EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), running), cancelled.end());
  EXPECT_TRUE(u[1]->m_AtkActSet.empty());
  EXPECT_FALSE(u[1]->skillActSetHandle->IsPending());
  EXPECT_FALSE(u[2]->atkActSetHandle->IsPending());
  Run(3000);
  EXPECT_TRUE(Take().empty());
}

// Steps of every kind are pending when the formation goes: attacks, a waiting cast, a cover move,
// and the enemy's attacks aimed at it. None may show afterwards.
TEST_F(CombatTest, AFormationDestroyedWithPendingStepsDoesNothing) {
  auto layout = Layout();
  layout->Troops[0].Cover[0].bytes = {1};
  for (const bool byEngine : {false, true}) {
    Troops* a = Formation({Hero(100), Hero(101)}, Soldiers(3, 1), "", layout);
    Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
    Run(20);
    a->Attack(1, b, 1);
    a->HeroSkill("skill", 101, b, 1000);
    // Index 2 is the soldier in slot 0, the slot with a cover list, so a cover move gets
    // scheduled.
    a->m_detail->DeleteUnit(a->m_detail->Units()[2]);
    b->Attack(1, a, 1);
    Take();
    if (byEngine) {
      engine::Object::Destroy(a->Root()->GetSceneObject());
      // A frame of no length lets the engine carry out the destruction without using up any delay.
      StepMs(0);  // gone at the frame's end, before any delay ran out
    } else {
      a->Destroy();
    }
    // 2.5 s of game time, past the longest of the pending delays.
    Run(5000);
    EXPECT_TRUE(Take().empty()) << (byEngine ? "destroyed by the engine" : "destroyed");
    // Frees the name "enemy_troop" for the next round.
    b->Destroy();
  }
}

TEST_F(CombatTest, ScriptsReachTheCombatOperations) {
  Troops* a = Formation({Hero(100), Hero(101)}, Soldiers(3, 1));
  Troops* b = Formation({}, Soldiers(2, 1), "enemy_troop");
  Troops* empty = Formation({}, {});
  Run(20);
  Take();
  engine::lua::LuaEnv env;
  env.Globals().Set("a", a);
  env.Globals().Set("b", b);
  env.Globals().Set("empty", empty);
  env.Globals().Set("enemyActor", b->m_Actor);
  // Troop and actor targets are both set and must both remain. The script passes nil as the
  // excluded actor, so both enemy soldiers are numbered and targets_2 is the second one. The kill
  // comes last, after the attacks have been paired.
  const auto r = env.DoString(R"(
    local d = a.m_detail
    a:StartAttack(b)
    a:StartAttack(enemyActor)
    local params = d:SetMultiTargets({source = "x"}, b.m_detail, nil)
    local picked = #d:GetSoldierByType(1)
    a:Attack(1, b, 1)
    a:HeroSkill("skill", 101, b, 1000)
    b:DeleteUnitByType(1)
    return picked, empty.m_detail:GetSoldierByType(1) == nil, params.source, params.targets_2,
           d.m_AtkTarget == b.m_detail, d.m_AtkActor ~= nil, #d.m_HeroTroops, #d:GetAllSoldierByID(2)
  )");
  ASSERT_EQ(r.size(), 8u);
  // Stops before the conversions below if a value didn't arrive.
  for (size_t i = 0; i < r.size(); ++i) ASSERT_FALSE(r[i].IsNil()) << i;
  EXPECT_EQ(r[0].AsNumber(), 3);
  EXPECT_TRUE(r[1].ToBool());
  // Entries already in the table are kept when the numbered targets are added.
  EXPECT_EQ(r[2].AsString(), "x");
  EXPECT_EQ(r[3].AsString(), NameOf(b->m_detail->Units()[1]));
  EXPECT_TRUE(r[4].ToBool());
  EXPECT_TRUE(r[5].ToBool());
  EXPECT_EQ(a->m_detail->m_AtkActor, b->m_Actor);
  EXPECT_EQ(r[6].AsNumber(), 2);
  EXPECT_EQ(r[7].AsNumber(), 1);
  TroopsFollow* fallen = b->m_detail->Units()[0];
  EXPECT_TRUE(fallen->GetIsDead());
  const std::string fallenName = NameOf(fallen);
  // 1.1 s of game time: past the attack delays and the second hero's wait.
  Run(2200);
  const std::vector<Started> started = Take();
  // Attacker 0 aimed at the soldier that died meanwhile: found missing, nothing shown.
  const std::vector<Started> attacks = Named(started, "atk");
  EXPECT_FALSE(attacks.empty());
  // Attacker 0 was paired with the fallen soldier and attacker 1 with the living one; attacker 2
  // chose at random. So one or two attacks show.
  EXPECT_LT(attacks.size(), 3u);
  for (const Started& s : attacks) EXPECT_NE(s.parameters.at("target"), fallenName);
  EXPECT_EQ(Named(started, "skill").size(), 1u);
  EXPECT_FALSE(Named(started, "hero_atk").empty());
}

}  // namespace
