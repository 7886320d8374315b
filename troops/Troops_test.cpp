// Troop marches, formations and units (the fixture is in TroopsTesting.h).
#include "troops/Troops.h"

#include "troops/TroopsTesting.h"

namespace {

using engine::LogType;
using engine::Vector3;
using KXW::Map::MapMgr;
using troops_testing::Near;
using troops_testing::Record;
using troops_testing::TroopsTest;

TEST_F(TroopsTest, TheServerClockTruncatesExactly) {
  // A millisecond before a whole second at today's magnitude.
  const int64_t ms = 1766000000999;
  // One tick short of the next millisecond, at 10000 ticks a millisecond. The tick count is beyond
  // 2^53, so a conversion through double could round up, and both the millisecond and the second
  // would come out one too high.
  engine::Clock::SetUtcTicks(GameServerTimeMgr::UTC_NOW_1970_TICK + ms * 10000 + 9999);
  EXPECT_EQ(GameServerTimeMgr::GetLocalNowStampMS(), ms);
  EXPECT_EQ(GameServerTimeMgr::GetGameTimeSec(), 1766000000);
  // The delta is in milliseconds and applies before the cut to seconds: 1766000000999 - 1000 is
  // 1765999999999, which truncates to 1765999999.
  GameServerTimeMgr::SetTimeDelta(-1000);
  EXPECT_EQ(GameServerTimeMgr::GetGameTimeMS(), ms - 1000);
  EXPECT_EQ(GameServerTimeMgr::GetGameTimeSec(), 1765999999);
}

TEST_F(TroopsTest, AMarchFollowsItsTimedRouteOnRealTime) {
  Troops* t = March(0, 2);
  ASSERT_TRUE(t && t->m_detail);
  engine::Transform* root = t->Root();
  const auto route = Route();
  t->SetTarget(&route, {1000, 3000}, {}, GameServerTimeMgr::GetGameTimeMS() - 500, false, {});
  EXPECT_TRUE(t->IsMoving());
  EXPECT_FLOAT_EQ(t->GetDistance(), 20);
  // A frame of zero length places the troop exactly 500 ms after departure. The costs are
  // cumulative arrival times, so that is half of the first 1000 ms segment: x = 5.
  player.Step(0);
  EXPECT_TRUE(Near(root->Position(), {5, 0, 0})) << root->Position().x;
  EXPECT_TRUE(Near(root->Forward(), {1, 0, 0}));
  EXPECT_EQ(t->GetStep(), 0);
  EXPECT_NEAR(t->GetCurrentStepDistance(), 5, 1e-3);
  // 2000 ms after departure is 1000 ms into the second segment, which lasts 3000 - 1000 = 2000 ms,
  // hence z = 5. Counted in game time, only 750 ms would have been added and z would be 1.25.
  StepMs(1500);
  EXPECT_TRUE(Near(root->Position(), {10, 0, 5}));
  EXPECT_TRUE(Near(root->Forward(), {0, 0, 1}));
  // Exactly 3000 ms: the troop stands on the last point but still counts as moving. The march ends
  // only in a frame after that time.
  StepMs(1000);
  EXPECT_TRUE(Near(root->Position(), {10, 0, 10}));
  EXPECT_TRUE(t->IsMoving());
  StepMs(20);
  EXPECT_FALSE(t->IsMoving());  // the frame's own FinishMoving ended it
  EXPECT_FALSE(t->m_Poss);
  EXPECT_FALSE(t->FinishMoving());

  // Shown after its march ended (a reconnect): the first frame stands it on the last point, facing along
  // the last segment, and ends the march.
  root->SetPosition({600, 0, 600});
  // Root position and heading are both set wrong on purpose, so the checks below can pass only if
  // the first frame sets them from the route.
  root->SetForward({-1, 0, 0});
  t->SetTarget(&route, {1000, 3000}, {}, GameServerTimeMgr::GetGameTimeMS() - 60000, false, {});
  StepMs(20);
  EXPECT_TRUE(Near(root->Position(), {10, 0, 10})) << root->Position().x;
  EXPECT_TRUE(Near(root->Forward(), {0, 0, 1}));
  EXPECT_FALSE(t->IsMoving());
}

TEST_F(TroopsTest, RouteEdgeCases) {
  Troops* t = March(0, 1);
  ASSERT_TRUE(t);
  engine::Transform* root = t->Root();
  const auto route = Route();
  // Departure ahead: behind the first point on the first segment's line.
  t->SetTarget(&route, {1000, 3000}, {}, GameServerTimeMgr::GetGameTimeMS() + 500, false, {});
  // 500 ms before departure gives a rate of -500 / 1000 = -0.5 on a 10 unit segment, so the line
  // is extended backwards to x = -5.
  player.Step(0);
  EXPECT_TRUE(Near(root->Position(), {-5, 0, 0}));
  EXPECT_FALSE(t->HasStartMoving());

  // Placement.
  t->SetTarget(nullptr, {}, {3, 0, 4}, 0, false, {0, 0, -1});
  // With no route, the third argument is the place to stand and the last one the heading. Both
  // take effect inside SetTarget, without a frame.
  EXPECT_TRUE(Near(root->Position(), {3, 0, 4}));
  EXPECT_TRUE(Near(root->Forward(), {0, 0, -1}));
  EXPECT_FALSE(t->IsMoving());

  // Three points and three costs.
  t->SetTarget(&route, {1000, 2000, 3000}, {}, 99, false, {});
  // A route needs one cost per segment, so three points go with two costs. Any other count is
  // logged and leaves the troop without a route.
  EXPECT_TRUE(WasLogged(LogType::Error, "SetTarget 参数错误"));
  EXPECT_FALSE(t->m_Poss);

  // Each case gives the cumulative costs, the time since departure in milliseconds and the
  // expected share of the current segment. A segment that lasts 0 ms counts as fully covered,
  // because its share can't be found by division.
  const struct {
    std::vector<float> costs;
    float moving;
    float rate;
  } cases[] = {
      {{0, 3000}, 0, 1},        // first cost 0
      {{1000, 1000}, 1500, 1},  // equal last costs: covered, not NaN
      {{1000, 3000}, 500, 0.5f},
      {{1000, 3000}, -500, -0.5f},  // before departure: not clamped below 0
  };
  // Route and moving time are set by hand after InitData, so the rate is computed for exactly this
  // time with no frame in between.
  for (const auto& c : cases) {
    t->InitData(&route, c.costs);
    t->m_Poss = route;
    t->m_movingTime = c.moving;
    EXPECT_FLOAT_EQ(t->GetPosRateIncurrentStep(), c.rate) << c.costs[0] << "," << c.costs[1] << " at " << c.moving;
  }
  // A total time of 0 gives no speed by division. Both errors are logged and m_speed gets a huge
  // fixed value instead.
  t->InitData(&route, {0, 0});
  EXPECT_TRUE(WasLogged(LogType::Error, "行军所需总时间<=0"));
  EXPECT_TRUE(WasLogged(LogType::Error, "行军所需时间小于=0  m_CostTimeEachStep[i] ===0"));
  EXPECT_FLOAT_EQ(t->m_speed, 9999999);
  const std::vector<Vector3> one = {{1, 0, 1}};
  t->InitData(&one, {});
  // A single point has no segment, so there are no distances to keep.
  EXPECT_FALSE(t->m_distances);
}

TEST_F(TroopsTest, FireFormation) {
  Troops* t = March(0, 1);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsFireFormation());  // standing
  engine::Transform* root = t->Root();
  const std::vector<Vector3> route = {{0, 0, 0}, {100, 0, 0}};
  t->SetTarget(&route, {100000}, {}, GameServerTimeMgr::GetGameTimeMS(), false, {});
  player.Step(0);
  EXPECT_FALSE(t->IsFireFormation());  // marching, no target
  engine::SceneObject* target = engine::SceneObject::Create("target");
  t->SetLookTarget(target->GetTransform());
  const Vector3 at = root->Position();
  // The target stays 3 units from the troop through the next two checks. Only the route's end
  // changes, 0.5 and then 2 units from the target, so it is that gap which decides between the two
  // results.
  target->GetTransform()->SetPosition(at + Vector3(3, 0, 0));
  t->m_Poss = std::vector<Vector3>{at, at + Vector3(3.5f, 0, 0)};
  EXPECT_TRUE(t->IsFireFormation());  // the route ends 0.5 from the target
  t->m_Poss = std::vector<Vector3>{at, at + Vector3(5, 0, 0)};
  EXPECT_FALSE(t->IsFireFormation());  // 2 from it
  // The route still ends 5 units ahead, now 25 from the target.
  target->GetTransform()->SetPosition(at + Vector3(30, 0, 0));
  EXPECT_FALSE(t->IsFireFormation());
}

TEST_F(TroopsTest, ShowModelsAndThePool) {
  Troops* t = March(0, 3);
  ASSERT_TRUE(t);
  TroopsDetail* d = t->m_detail.Get();
  ASSERT_TRUE(d);
  t->Show(true);  // already shown: the formation hears nothing
  for (TroopsFollow* u : d->Units()) EXPECT_FALSE(u->m_forceHide);
  t->Show(false);
  for (TroopsFollow* u : d->Units()) EXPECT_TRUE(u->m_forceHide);
  t->Show(true);
  for (TroopsFollow* u : d->Units()) EXPECT_FALSE(u->m_forceHide);

  engine::SceneObject* model = t->m_troopsModel.Get();
  const int modelId = model->GetInstanceID();
  // Switched off by hand to show that setting the type the troop already has keeps the same model
  // but activates it again.
  model->SetActive(false);
  t->SetTroopType(0);
  EXPECT_EQ(t->m_troopsModel.Get(), model);
  EXPECT_TRUE(model->ActiveSelf());
  // Another type swaps the model. The old one is not destroyed but detached and kept in the pool
  // under its own type, 0.
  t->SetTroopType(1);
  EXPECT_NE(t->m_troopsModel->GetInstanceID(), modelId);
  EXPECT_EQ(t->m_troopType, 1);
  EXPECT_EQ(model->GetTransform()->Parent(), nullptr);  // parked at the root
  // Popping takes the object out of the pool, so the second Pop(0) finds none there and has to
  // return a new instance.
  EXPECT_EQ(t->Pop(0), model);
  engine::SceneObject* fresh = t->Pop(0);
  EXPECT_TRUE(fresh && fresh != model);
  // The pool is keyed by whatever type is pushed; type 5 works here although this object was made
  // for type 0.
  t->Push(5, fresh);
  EXPECT_EQ(t->Pop(5), fresh);
  // A type without template changes nothing.
  t->SetTroopType(9);
  EXPECT_EQ(t->m_troopType, 1);
  EXPECT_TRUE(WasLogged(LogType::Error, "troop type 9 has no model template"));
}

TEST_F(TroopsTest, HeroSlotsAndLayouts) {
  // Slots depend on the number of heroes and on onlyHero. One hero takes slot 0, two take 1 and 2
  // beside soldiers, or 3 and 4 when only heroes are asked for.
  const struct {
    int heroes;
    bool onlyHero;
    std::vector<int> slots;
  } cases[] = {{1, false, {0}}, {2, false, {1, 2}}, {2, true, {3, 4}}};
  for (const auto& c : cases) {
    Troops* t = March(c.heroes, 2, c.onlyHero);
    ASSERT_TRUE(t && t->m_detail);
    const auto& heroes = t->m_detail->m_HeroTroops();
    ASSERT_EQ(heroes.size(), c.slots.size());
    for (size_t i = 0; i < heroes.size(); ++i) {
      // March() gives every hero record index 0, so slots such as 1 and 2 can only have been
      // assigned by the formation.
      EXPECT_EQ(heroes[i]->m_index, c.slots[i]);
      EXPECT_TRUE(heroes[i]->IsHero());
    }
    EXPECT_EQ(t->m_detail->Units().size(), c.slots.size() + 2);
    EXPECT_TRUE(t->GetCenter() != t->GetTransform());  // the "center" object
  }
  // Two layouts: a rally troop uses them as a normal one does.
  Troops* rally = March(0, 1, false, true);
  const TroopsData& data = *rally->m_detail->data;
  // Addresses are compared: the rally flag must select the very same layout object, while the
  // first flag must select a different one.
  EXPECT_EQ(&data.Layout(false, true), &data.Layout(false, false));
  EXPECT_EQ(&data.Layout(true, true), &data.Layout(true, false));
  EXPECT_NE(&data.Layout(true, false), &data.Layout(false, false));
  EXPECT_TRUE(Near(rally->GetCenter()->LocalPosition(), {0, 0, -2}));
  // The sample layout has 8 slots. An index past them must not read out of range: the show level
  // falls back to 1 with an error, the cover to null and the position to zero.
  EXPECT_EQ(data.GetShowLevel(99, false, false, false), 1);
  EXPECT_TRUE(WasLogged(LogType::Error, "index===99    allIndex===8"));
  EXPECT_EQ(data.GetCover(99, false, false), nullptr);
  EXPECT_FLOAT_EQ(data.GetPos(99, false, false, false).x, 0);
}

TEST_F(TroopsTest, DetailLevelsByZoomAndTheUnitScale) {
  Troops* t = March(1, 8);
  ASSERT_TRUE(t && t->m_detail);
  TroopsDetail& d = *t->m_detail;
  const struct {
    float zoom;
    TroopsDetailLevel level;
  } levels[] = {{10.9f, TroopsDetailLevel::HD}, {11, TroopsDetailLevel::MD}, {24.99f, TroopsDetailLevel::MD},
                {25, TroopsDetailLevel::LD}};
  // OnScaling is called directly, so the camera zoom plays no part. Each limit belongs to the
  // coarser level: 11 is already MD and 25 already LD.
  for (const auto& c : levels) {
    d.OnScaling(c.zoom);
    EXPECT_EQ(d.ShowLevel, c.level) << c.zoom;
    EXPECT_EQ(d.m_ShowLevel, c.level);
  }
  // MD after the reveal: level-HD soldiers (slots 6, 7) hidden, the others and the hero shown.
  d.OnScaling(12);
  for (TroopsFollow* u : d.Units()) {
    // While IsDelayShow is set, a unit may still be waiting for its first reveal. Clearing it lets
    // the level alone decide visibility.
    u->IsDelayShow = false;
    u->SetShowLevel(TroopsDetailLevel::MD, false);
    const bool shown = u->IsHero() || u->m_index < 6;
    EXPECT_EQ(u->Visible(), shown) << u->m_index;
  }
  // ForceHide twice, then false: shown whatever its level.
  TroopsFollow* low = d.Units().back();
  // Hiding is a flag and not a count: two calls with true are undone by one call with false.
  low->ForceHide(true);
  low->ForceHide(true);
  EXPECT_FALSE(low->Visible());
  low->ForceHide(false);
  EXPECT_TRUE(low->Visible());

  // Pairs of zoom and scale, interpolated between entries and held at the ends. Zoom 20 lies
  // halfway between 10 and 30, so the scale is 1 + 0.5 * (2 - 1) = 1.5; zoom 5 gives 1 and zoom 40
  // gives 2.
  d.UnitScaleInfo = {{10, 1}, {30, 2}};
  for (const auto& [zoom, scale] : std::vector<std::pair<float, float>>{{5, 1}, {20, 1.5f}, {40, 2}}) {
    MapMgr::SetZoom(zoom);
    EXPECT_FLOAT_EQ(d.GetUnitScaleFloat(), scale) << zoom;
  }
  // One entry is not enough to interpolate, so the scale is 1 and the entry's 7 is ignored.
  d.UnitScaleInfo = {{10, 7}};
  EXPECT_FLOAT_EQ(d.GetUnitScaleFloat(), 1);
}

TEST_F(TroopsTest, UniqueNamesAndTearDowns) {
  Troops* a = March(0, 2);
  Troops* b = March(0, 2);
  ASSERT_TRUE(a && b);
  // The counter is shared by all formations, whichever one is asked. The fixture resets it, which
  // is why numbering starts at 1 here.
  EXPECT_EQ(TroopsDetail::GetUniqueName(), "troopActName1");
  EXPECT_EQ(b->m_detail->GetUniqueName(), "troopActName2");
  EXPECT_EQ(a->m_detail->GetUniqueName(), "troopActName3");

  // A stranger is not removed (nor destroyed).
  TroopsFollow* stranger = b->m_detail->Units()[0];
  // RemoveUnit acts only on units of its own formation; the other formation's unit keeps its
  // actor.
  a->m_detail->RemoveUnit(stranger);
  EXPECT_EQ(a->m_detail->Units().size(), 2u);
  EXPECT_TRUE(stranger->m_Actor);

  // Emptied and built again from pooled actors.
  TroopsDetail& d = *a->m_detail;
  std::shared_ptr<KXW::Act::Actor> first = d.Units()[0]->m_Actor;
  a->DestroyFollows();
  // DestroyFollows clears InitSoldier along with the units, and the build below sets it again.
  EXPECT_FALSE(d.InitSoldier);
  EXPECT_TRUE(d.Units().empty());
  player.Step(0.02);
  a->InitSoliderInfo(77, {Record(1, 0), Record(2, 1)}, {}, false, false);
  ASSERT_EQ(d.Units().size(), 2u);
  EXPECT_TRUE(d.InitSoldier);
  // The pool may hand its actors out in either order, so the old actor is accepted in either unit.
  EXPECT_TRUE(d.Units()[0]->m_Actor == first || d.Units()[1]->m_Actor == first);  // from the pool

  // Destroyed: built again on request, but marked destroyed.
  a->Destroy();
  EXPECT_TRUE(d.m_IsDestroyed);
  EXPECT_TRUE(d.Units().empty());
  // SetTroopDetail does not look at m_IsDestroyed and does not clear it: the unit is built, yet
  // the formation stays marked.
  d.SetTroopDetail({Record(1, 0)}, {}, 77, false, false);
  EXPECT_EQ(d.Units().size(), 1u);
  EXPECT_TRUE(d.m_IsDestroyed);
}

TEST_F(TroopsTest, AFormationDestroyedByTheEngineReleasesItsUnits) {
  Troops* t = March(1, 3);
  ASSERT_TRUE(t && t->m_detail);
  player.Step(0.02);  // started: subscribed to the zoom
  // These pointers keep the actors reachable after the formation and its unit list are gone.
  std::vector<std::shared_ptr<KXW::Act::Actor>> actors;
  for (TroopsFollow* u : t->m_detail->Units()) actors.push_back(u->m_Actor);
  engine::Event<float>* zoom = MapMgr::ZoomChangeEvent();
  const int handlers = zoom->Count();
  // The object is destroyed directly, without Troops::Destroy(), so the cleanup has to come from
  // the components' own teardown. The frame after it lets that teardown run.
  engine::Object::Destroy(t->Root()->GetSceneObject());
  player.Step(0.02);
  EXPECT_EQ(zoom->Count(), handlers - 1);
  for (const auto& a : actors) {
    ASSERT_TRUE(a->Model());
    EXPECT_FALSE(a->Model()->GetComponent<TroopsFollow>()) << "back in the pool without its unit";
  }
  // Raises the zoom event once more: a handler left behind would now call into a destroyed
  // formation.
  EXPECT_NO_FATAL_FAILURE(MapMgr::SetZoom(30));
}

TEST_F(TroopsTest, UnitsFollowTheirSlots) {
  Troops* t = March(0, 3);
  ASSERT_TRUE(t && t->m_detail);
  engine::Transform* root = t->Root();
  const std::vector<Vector3> route = {{600, 0, 600}, {700, 0, 600}};
  t->SetTarget(&route, {100000}, {}, GameServerTimeMgr::GetGameTimeMS(), false, {});
  StepMs(20);
  StepMs(20);
  TroopsFollow* u = t->m_detail->Units()[1];  // slot (0, -2)
  const float s = t->m_detail->GetUnitScaleFloat();
  // Slot (0, -2) has no sideways part, so it lies 2 units, times the unit scale, straight behind
  // the root. The troop covers only 0.02 units in a 20 ms frame, well within the tolerance of
  // 0.05.
  const Vector3 slot = root->Position() + root->Forward() * (-2 * s);
  EXPECT_TRUE(Near(u->Node()->Position(), slot, 0.05f)) << u->Node()->Position().x;
  EXPECT_TRUE(u->IsInitPos);
  EXPECT_FLOAT_EQ(u->Node()->LocalScale().x, s);

  // Turning by 150 degrees mirrors the layout; by 90 it does not.
  TroopsFollow* side = t->m_detail->Units()[0];  // slot (-2, -2)
  // Makes the present heading the one that the mirror check compares with.
  side->OldMcQuaterning = t->GetTransform()->Rotation();
  root->SetRotation(root->Rotation() * engine::Quaternion::Euler({0, 90, 0}));
  // Called for its side effect: computing the slot also runs the mirror check that sets m_IsFlip.
  // The returned position is not needed.
  side->GetLookPos();
  EXPECT_FALSE(side->m_IsFlip);
  root->SetRotation(root->Rotation() * engine::Quaternion::Euler({0, 150, 0}));
  side->GetLookPos();
  EXPECT_TRUE(side->m_IsFlip);
}

TEST_F(TroopsTest, CooldownSkillsAndDeath) {
  Troops* t = March(0, 2);
  ASSERT_TRUE(t && t->m_detail);
  TroopsDetail& d = *t->m_detail;
  TroopsFollow* u = d.Units()[0];
  player.Step(0.02);  // started: a new unit may attack at once
  EXPECT_TRUE(u->CanAttack());
  u->ResetAttackCD();
  EXPECT_FALSE(u->CanAttack());
  // Record() sets a cooldown of 1.5 s, counted in game time. 2000 ms real make 1.0 s, which is too
  // short; 1200 more make 1.6 s.
  StepMs(2000);  // one second of game time
  EXPECT_FALSE(u->CanAttack());
  StepMs(1200);
  EXPECT_TRUE(u->CanAttack());

  EXPECT_FALSE(u->IsSkilling());
  // Skill time is in real milliseconds, unlike the cooldown: it still runs at 1900 and is over at
  // 2100. In game time only 1050 ms would have passed by then.
  u->BeginSkill(2000);
  StepMs(1900);
  EXPECT_TRUE(u->IsSkilling());
  StepMs(200);
  EXPECT_FALSE(u->IsSkilling());

  std::shared_ptr<KXW::Act::Actor> actor = u->m_Actor;
  u->Dead();
  EXPECT_TRUE(u->GetIsDead());
  // Removal comes 2 s of game time after Dead(), which is 4000 ms real. 3000 ms is too early, and
  // 4200 ms is past it.
  StepMs(3000);  // 1.5 s of game time: still there
  EXPECT_EQ(d.Units().size(), 2u);
  StepMs(1200);
  EXPECT_EQ(d.Units().size(), 1u);
  // The actor went back to its pool, so its model must no longer carry the unit component.
  EXPECT_FALSE(actor->Model()->GetComponent<TroopsFollow>());

  // Dead, then the formation torn down within the 2 s: released once.
  TroopsFollow* v = d.Units()[0];
  // Copied before the teardown so that the timer can still be queried once the unit is released.
  std::shared_ptr<engine::TimerHandle> removal = v->deadHandle;
  v->Dead();
  EXPECT_TRUE(engine::TimerScheduler::IsPending(removal));
  // Tearing down the formation must cancel the pending removal. Otherwise the timer would fire
  // later for a unit that has already given its actor back.
  d.Destroy();
  EXPECT_FALSE(engine::TimerScheduler::IsPending(removal));
  StepMs(5000);
  EXPECT_TRUE(d.Units().empty());
}

TEST_F(TroopsTest, CornersSnapsAndOffScreenPlacing) {
  Troops* t = MarchOf({}, {Record(1, 1)}, {});  // slot (0, -2)
  ASSERT_TRUE(t && t->m_detail);
  // An empty table gives scale 1, so slot offsets are plain world units in the sums below.
  t->m_detail->UnitScaleInfo.clear();  // unit scale 1; TurnDis 4
  TroopsFollow* u = t->m_detail->Units()[0];
  engine::Transform* node = u->Node();
  t->SetTarget(nullptr, {}, {600, 0, 600}, 0, false, {1, 0, 0});
  StepMs(20);
  StepMs(20);
  ASSERT_TRUE(u->IsInitPos && u->Visible());
  ASSERT_FALSE(TroopsFollow::IsOutScreen(node));
  // 10 units east in 10 s, then north: one unit a second, so m_speedTroop is 1.
  const std::vector<Vector3> route = {{600, 0, 600}, {610, 0, 600}, {610, 0, 700}};
  const auto marchFrom = [&](int64_t msAgo) {
    t->SetTarget(&route, {10000, 110000}, {}, GameServerTimeMgr::GetGameTimeMS() - msAgo, false, {});
  };
  const float dt = 0.05f;  // a frame of 100 ms real, of game time at half the rate
  const Vector3 north(0, 0, 1);
  const auto frame = [&] {
    // MoveTowards starts from where the unit stood before the frame, so the helper returns that
    // position for the expected value.
    const Vector3 before = node->Position();
    StepMs(100);
    return before;
  };

  // 1 unit after the corner: it aims 3 ahead of its slot, at m_speedTroop x distance / 3.
  marchFrom(10900);
  Vector3 p0 = frame();
  const float left = 4 - t->GetCurrentStepDistance();
  EXPECT_NEAR(left, 3, 1e-3);
  const Vector3 aim = u->GetLookPos() + north * left;
  EXPECT_TRUE(Near(node->Position(), Vector3::MoveTowards(p0, aim, Vector3::Distance(p0, aim) / left * dt)));
  // From 4 units on: the slot itself, at 1.5 x the troop's speed.
  marchFrom(14400);
  p0 = frame();
  EXPECT_TRUE(Near(node->Position(), Vector3::MoveTowards(p0, u->GetLookPos(), 1.5f * dt)));

  // 25 units from its slot it is placed; at 15 it walks. (The troop moves 0.1 north a frame.)
  node->SetPosition(u->GetLookPos() + north * 0.1f + Vector3(25, 0, 0));
  frame();
  EXPECT_TRUE(Near(node->Position(), u->GetLookPos()));
  node->SetPosition(u->GetLookPos() + north * 0.1f + Vector3(15, 0, 0));
  p0 = frame();
  EXPECT_TRUE(Near(node->Position(), Vector3::MoveTowards(p0, u->GetLookPos(), 1.5f * dt)));
  // One step takes off only about 0.075 of the 15 units, so a large remainder proves that the unit
  // was not placed.
  EXPECT_GT(Vector3::Distance(node->Position(), u->GetLookPos()), 14);

  // Unit and troop both off screen: placed every frame.
  Vector3 far;
  bool found = false;
  // Tries points near the map's corners and takes the first from which both ends of a 100 unit
  // route to the north are off screen, wherever the camera looks.
  for (const Vector3 p : {Vector3(5, 0, 5), Vector3(1195, 0, 1195), Vector3(5, 0, 1195), Vector3(1195, 0, 5)})
    if (!found && t->IsOutScreen(p) && t->IsOutScreen(p + Vector3(0, 0, 100))) far = p, found = true;
  ASSERT_TRUE(found);
  const std::vector<Vector3> away = {far, far + Vector3(0, 0, 100)};
  // Departure 50000 ms ago on a 100000 ms route puts the troop midway between the two ends that
  // were checked.
  t->SetTarget(&away, {100000}, {}, GameServerTimeMgr::GetGameTimeMS() - 50000, false, {});
  frame();
  ASSERT_TRUE(TroopsFollow::IsOutScreen(node));
  // The same 15 unit gap that was walked on screen is now closed in a single frame.
  node->SetPosition(u->GetLookPos() + north * 0.1f + Vector3(15, 0, 0));
  frame();
  EXPECT_TRUE(Near(node->Position(), u->GetLookPos()));
}

TEST_F(TroopsTest, TheFirstLevelWhileMarchingRevealsASlotOnceTheTroopCoveredIt) {
  // One slot 3 units behind the centre, at unit scale 2: revealed once GetStartDis passes 2 x 3 x 2.
  auto layout = std::make_shared<TroopsData>();
  layout->posMC = {{0, 0}};
  TroopData d;
  d.Pos = {{0, -3}};
  d.showLevel = {2};
  layout->Troops = {d};
  layout->centerPos = {{0, 0}, {0, 0}};
  // The same layout and march for both types: type 0 waits for the distance, type 1 shows its unit
  // from the first frame.
  for (const int type : {0, 1}) {
    Options o;
    o.type = type;
    o.layout = layout;
    o.build = false;
    Troops* t = MarchOf({}, {}, o);
    ASSERT_TRUE(t && t->m_detail);
    // Two equal entries give scale 2 at any zoom from 0 to 100. A single entry would give 1.
    t->m_detail->UnitScaleInfo = {{0, 2}, {100, 2}};
    const std::vector<Vector3> route = {{600, 0, 600}, {700, 0, 600}};
    // The march has to start before the units are built, since the delay applies to a first detail
    // level that is set while marching.
    t->SetTarget(&route, {10000}, {}, GameServerTimeMgr::GetGameTimeMS(), false, {});  // 0.01 a millisecond
    t->InitSoliderInfo(77, {Record(1, 0)}, {}, false, false);
    TroopsFollow* u = t->m_detail->Units()[0];
    for (int i = 0; i < 20; ++i) {
      StepMs(100);
      // Each frame adds 100 ms * 0.01 = 1 unit, so 20 frames pass the limit of 12. Nothing is
      // checked between 11.5 and 12.5, where the exact frame of the reveal is left open.
      const float dis = t->GetStartDis();
      if (type == 1) {
        EXPECT_TRUE(u->Visible()) << "type 1 at once";
      } else if (dis < 11.5f) {
        EXPECT_FALSE(u->Visible()) << dis;
      } else if (dis > 12.5f) {
        EXPECT_TRUE(u->Visible()) << dis;
      }
    }
  }
}

TEST_F(TroopsTest, TheFirstShakeIsOnlyScheduled) {
  Troops* t = March(0, 1);
  ASSERT_TRUE(t && t->m_detail);
  StepMs(20);
  TroopsFollow* u = t->m_detail->Units()[0];
  engine::Animator* anim = u->m_anim.Get();
  ASSERT_TRUE(anim && u->m_HasParamShake);
  // Zero means that no shake is scheduled yet. It is reset because the frame above may already
  // have set a time.
  u->LastShakeTime = 0;
  u->PlayAnim(true);
  EXPECT_FALSE(anim->GetBool("Shake"));
  const float now = engine::Time::GameTime();
  // The first call only picks a moment 5 to 10 s ahead, so LastShakeTime holds the time of the
  // next shake and not of the last one.
  EXPECT_GE(u->LastShakeTime, now + 5);
  EXPECT_LE(u->LastShakeTime, now + 10);
  u->PlayAnim(true);
  EXPECT_FALSE(anim->GetBool("Shake")) << "not due yet";
  // Moves the scheduled time just into the past, so the shake is due without stepping the clock.
  u->LastShakeTime = now - 0.01f;
  u->PlayAnim(true);
  EXPECT_TRUE(anim->GetBool("Shake"));
  EXPECT_TRUE(anim->GetBool("IsMove"));
}

}  // namespace
