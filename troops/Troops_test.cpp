// Troop marches over the sample package: its map under the facade (zoom and
// camera), its march template, troop models, layout and soldier model, with
// real pooled actors. The clock is stepped; game time runs at half the real
// rate, so the march (real time) and the timers (game time) are told apart.
#include "troops/Troops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "act/ActExports.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Time.h"
#include "engine/timing/TimerScheduler.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "troops/GameServerTimeMgr.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsExports.h"
#include "troops/TroopsFollow.h"
#include "ui/framework/FrameworkExports.h"

namespace {

using engine::LogType;
using engine::Vector3;
using KXW::Map::MapMgr;

constexpr const char* kMarch = "Assets/Res/Map/Troop/sample_march.prefab";
constexpr const char* kSoldier = "Assets/Res/Map/Troop/soldier.prefab";
constexpr const char* kSampleMap = "Assets/Res/Map/MapData/mapData.bytes";

bool Near(const Vector3& a, const Vector3& b, float eps = 1e-3f) { return (a - b).Magnitude() < eps; }

SoliderInfo Record(int id, int index, int type = 1) {
  SoliderInfo r;
  r.id = id;
  r.soldierType = type;
  r.path = kSoldier;
  r.index = index;
  r.atkCD = 1.5f;
  r.dead_skill_act = {"soldier_dead"};
  return r;
}

class TroopsTest : public AB::testing::BundleTest {
 protected:
  TroopsTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterPhysicsTypes();
    RegisterMapCameraComponents();
    RegisterActTypes();
    KXW::RegisterUiFrameworkTypes();
    RegisterTroopsTypes();
    ResourceMgr::ResetForTests();
    KXW::Act::ActorMgr::ResetForTests();
    Troops::ResetForTests();
    TroopsDetail::ResetForTests();
    GameServerTimeMgr::ResetForTests();
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    Run(AB::Bundles::Initialize(false, false));
    MapMgr::Init();
    EXPECT_TRUE(MapMgr::LoadMap(kSampleMap, 600, 600));
    engine::Time::SetTimeScale(0.5f);
    player.Step(0.02);
  }
  ~TroopsTest() override {
    if (HasFailure())
      for (const auto& m : logged)
        if (m.type != LogType::Log) std::fprintf(stderr, "logged: %s\n", m.message.c_str());
    MapMgr::ResetForTests();
    Map::currentMap = nullptr;
    KXW::Act::ActorMgr::ResetForTests();
    ResourceMgr::ResetForTests();
    Troops::ResetForTests();
    GameServerTimeMgr::ResetForTests();
  }

  // A march at the map's centre; heroes and soldiers when asked.
  Troops* March(int heroes = 0, int soldiers = 0, bool onlyHero = false, bool rally = false) {
    engine::SceneObject* root = ResourceMgr::LoadSceneObject(kMarch);
    EXPECT_TRUE(root);
    if (!root) return nullptr;
    root->GetTransform()->SetPosition({600, 0, 600});
    Troops* t = root->GetTransform()->Find("troops")->GetSceneObject()->GetComponent<Troops>();
    t->Init(0, nullptr);
    std::vector<SoliderInfo> h, s;
    for (int i = 0; i < heroes; ++i) h.push_back(Record(100 + i, 0, 0));
    for (int i = 0; i < soldiers; ++i) s.push_back(Record(i + 1, i));
    if (heroes || soldiers) t->InitSoliderInfo(77, s, h, rally, onlyHero);
    return t;
  }
  // Real milliseconds (game time runs at half of them).
  void StepMs(double ms) { player.Step(ms / 1000.0); }

  static std::vector<Vector3> Route() { return {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}; }
};

TEST_F(TroopsTest, TheServerClockTruncatesExactly) {
  // A millisecond before a whole second at today's magnitude.
  const int64_t ms = 1766000000999;
  engine::Clock::SetUtcTicks(GameServerTimeMgr::UTC_NOW_1970_TICK + ms * 10000 + 9999);
  EXPECT_EQ(GameServerTimeMgr::GetLocalNowStampMS(), ms);
  EXPECT_EQ(GameServerTimeMgr::GetGameTimeSec(), 1766000000);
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
  player.Step(0);
  EXPECT_TRUE(Near(root->Position(), {5, 0, 0})) << root->Position().x;
  EXPECT_TRUE(Near(root->Forward(), {1, 0, 0}));
  EXPECT_EQ(t->GetStep(), 0);
  EXPECT_NEAR(t->GetCurrentStepDistance(), 5, 1e-3);
  StepMs(1500);
  EXPECT_TRUE(Near(root->Position(), {10, 0, 5}));
  EXPECT_TRUE(Near(root->Forward(), {0, 0, 1}));
  StepMs(1000);
  EXPECT_TRUE(Near(root->Position(), {10, 0, 10}));
  EXPECT_TRUE(t->IsMoving());
  StepMs(20);
  EXPECT_FALSE(t->IsMoving());  // the frame's own FinishMoving ended it
  EXPECT_FALSE(t->m_Poss);
  EXPECT_FALSE(t->FinishMoving());
}

TEST_F(TroopsTest, RouteEdgeCases) {
  Troops* t = March(0, 1);
  ASSERT_TRUE(t);
  engine::Transform* root = t->Root();
  const auto route = Route();
  // Departure ahead: behind the first point on the first segment's line.
  t->SetTarget(&route, {1000, 3000}, {}, GameServerTimeMgr::GetGameTimeMS() + 500, false, {});
  player.Step(0);
  EXPECT_TRUE(Near(root->Position(), {-5, 0, 0}));
  EXPECT_FALSE(t->HasStartMoving());

  // Placement.
  t->SetTarget(nullptr, {}, {3, 0, 4}, 0, false, {0, 0, -1});
  EXPECT_TRUE(Near(root->Position(), {3, 0, 4}));
  EXPECT_TRUE(Near(root->Forward(), {0, 0, -1}));
  EXPECT_FALSE(t->IsMoving());

  // Three points and three costs.
  t->SetTarget(&route, {1000, 2000, 3000}, {}, 99, false, {});
  EXPECT_TRUE(WasLogged(LogType::Error, "SetTarget 参数错误"));
  EXPECT_FALSE(t->m_Poss);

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
  for (const auto& c : cases) {
    t->InitData(&route, c.costs);
    t->m_Poss = route;
    t->m_movingTime = c.moving;
    EXPECT_FLOAT_EQ(t->GetPosRateIncurrentStep(), c.rate) << c.costs[0] << "," << c.costs[1] << " at " << c.moving;
  }
  t->InitData(&route, {0, 0});
  EXPECT_TRUE(WasLogged(LogType::Error, "行军所需总时间<=0"));
  EXPECT_TRUE(WasLogged(LogType::Error, "行军所需时间小于=0  m_CostTimeEachStep[i] ===0"));
  EXPECT_FLOAT_EQ(t->m_speed, 9999999);
  const std::vector<Vector3> one = {{1, 0, 1}};
  t->InitData(&one, {});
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
  target->GetTransform()->SetPosition(at + Vector3(3, 0, 0));
  t->m_Poss = std::vector<Vector3>{at, at + Vector3(3.5f, 0, 0)};
  EXPECT_TRUE(t->IsFireFormation());  // the route ends 0.5 from the target
  t->m_Poss = std::vector<Vector3>{at, at + Vector3(5, 0, 0)};
  EXPECT_FALSE(t->IsFireFormation());  // 2 from it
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
  model->SetActive(false);
  t->SetTroopType(0);
  EXPECT_EQ(t->m_troopsModel.Get(), model);
  EXPECT_TRUE(model->ActiveSelf());
  t->SetTroopType(1);
  EXPECT_NE(t->m_troopsModel.Get(), model);
  EXPECT_EQ(t->m_troopType, 1);
  EXPECT_EQ(model->GetTransform()->Parent(), nullptr);  // parked at the root
  EXPECT_EQ(t->Pop(0), model);
  engine::SceneObject* fresh = t->Pop(0);
  EXPECT_TRUE(fresh && fresh != model);
  t->Push(5, fresh);
  EXPECT_EQ(t->Pop(5), fresh);
  // A type without template changes nothing.
  t->SetTroopType(9);
  EXPECT_EQ(t->m_troopType, 1);
  EXPECT_TRUE(WasLogged(LogType::Error, "troop type 9 has no model template"));
}

TEST_F(TroopsTest, HeroSlotsAndLayouts) {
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
      EXPECT_EQ(heroes[i]->m_index, c.slots[i]);
      EXPECT_TRUE(heroes[i]->IsHero());
    }
    EXPECT_EQ(t->m_detail->Units().size(), c.slots.size() + 2);
    EXPECT_TRUE(t->GetCenter() != t->GetTransform());  // the "center" object
  }
  // Two layouts: a rally troop uses them as a normal one does.
  Troops* rally = March(0, 1, false, true);
  const TroopsData& data = *rally->m_detail->data;
  EXPECT_EQ(&data.Layout(false, true), &data.Layout(false, false));
  EXPECT_EQ(&data.Layout(true, true), &data.Layout(true, false));
  EXPECT_NE(&data.Layout(true, false), &data.Layout(false, false));
  EXPECT_TRUE(Near(rally->GetCenter()->LocalPosition(), {0, 0, -2}));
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
  for (const auto& c : levels) {
    d.OnScaling(c.zoom);
    EXPECT_EQ(d.ShowLevel, c.level) << c.zoom;
    EXPECT_EQ(d.m_ShowLevel, c.level);
  }
  // MD after the reveal: level-HD soldiers (slots 6, 7) hidden, the others and the hero shown.
  d.OnScaling(12);
  for (TroopsFollow* u : d.Units()) {
    u->IsDelayShow = false;
    u->SetShowLevel(TroopsDetailLevel::MD, false);
    const bool shown = u->IsHero() || u->m_index < 6;
    EXPECT_EQ(u->Visible(), shown) << u->m_index;
  }
  // ForceHide twice, then false: shown whatever its level.
  TroopsFollow* low = d.Units().back();
  low->ForceHide(true);
  low->ForceHide(true);
  EXPECT_FALSE(low->Visible());
  low->ForceHide(false);
  EXPECT_TRUE(low->Visible());

  d.UnitScaleInfo = {{10, 1}, {30, 2}};
  for (const auto& [zoom, scale] : std::vector<std::pair<float, float>>{{5, 1}, {20, 1.5f}, {40, 2}}) {
    MapMgr::SetZoom(zoom);
    EXPECT_FLOAT_EQ(d.GetUnitScaleFloat(), scale) << zoom;
  }
  d.UnitScaleInfo = {{10, 7}};
  EXPECT_FLOAT_EQ(d.GetUnitScaleFloat(), 1);
}

TEST_F(TroopsTest, UniqueNamesAndTearDowns) {
  Troops* a = March(0, 2);
  Troops* b = March(0, 2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(TroopsDetail::GetUniqueName(), "troopActName1");
  EXPECT_EQ(b->m_detail->GetUniqueName(), "troopActName2");
  EXPECT_EQ(a->m_detail->GetUniqueName(), "troopActName3");

  // A stranger is not removed (nor destroyed).
  TroopsFollow* stranger = b->m_detail->Units()[0];
  a->m_detail->RemoveUnit(stranger);
  EXPECT_EQ(a->m_detail->Units().size(), 2u);
  EXPECT_TRUE(stranger->m_Actor);

  // Emptied and built again from pooled actors.
  TroopsDetail& d = *a->m_detail;
  std::shared_ptr<KXW::Act::Actor> first = d.Units()[0]->m_Actor;
  a->DestroyFollows();
  EXPECT_FALSE(d.InitSoldier);
  EXPECT_TRUE(d.Units().empty());
  player.Step(0.02);
  a->InitSoliderInfo(77, {Record(1, 0), Record(2, 1)}, {}, false, false);
  ASSERT_EQ(d.Units().size(), 2u);
  EXPECT_TRUE(d.InitSoldier);
  EXPECT_TRUE(d.Units()[0]->m_Actor == first || d.Units()[1]->m_Actor == first);  // from the pool

  // Destroyed: built again on request, but marked destroyed.
  a->Destroy();
  EXPECT_TRUE(d.m_IsDestroyed);
  EXPECT_TRUE(d.Units().empty());
  d.SetTroopDetail({Record(1, 0)}, {}, 77, false, false);
  EXPECT_EQ(d.Units().size(), 1u);
  EXPECT_TRUE(d.m_IsDestroyed);
}

TEST_F(TroopsTest, AFormationDestroyedByTheEngineReleasesItsUnits) {
  Troops* t = March(1, 3);
  ASSERT_TRUE(t && t->m_detail);
  player.Step(0.02);  // started: subscribed to the zoom
  std::vector<std::shared_ptr<KXW::Act::Actor>> actors;
  for (TroopsFollow* u : t->m_detail->Units()) actors.push_back(u->m_Actor);
  engine::Event<float>* zoom = MapMgr::ZoomChangeEvent();
  const int handlers = zoom->Count();
  engine::Object::Destroy(t->Root()->GetSceneObject());
  player.Step(0.02);
  EXPECT_EQ(zoom->Count(), handlers - 1);
  for (const auto& a : actors) {
    ASSERT_TRUE(a->Model());
    EXPECT_FALSE(a->Model()->GetComponent<TroopsFollow>()) << "back in the pool without its unit";
  }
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
  const Vector3 slot = root->Position() + root->Forward() * (-2 * s);
  EXPECT_TRUE(Near(u->Node()->Position(), slot, 0.05f)) << u->Node()->Position().x;
  EXPECT_TRUE(u->IsInitPos);
  EXPECT_FLOAT_EQ(u->Node()->LocalScale().x, s);

  // Turning by 150 degrees mirrors the layout; by 90 it does not.
  TroopsFollow* side = t->m_detail->Units()[0];  // slot (-2, -2)
  side->OldMcQuaterning = t->GetTransform()->Rotation();
  root->SetRotation(root->Rotation() * engine::Quaternion::Euler({0, 90, 0}));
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
  StepMs(2000);  // one second of game time
  EXPECT_FALSE(u->CanAttack());
  StepMs(1200);
  EXPECT_TRUE(u->CanAttack());

  EXPECT_FALSE(u->IsSkilling());
  u->BeginSkill(2000);
  StepMs(1900);
  EXPECT_TRUE(u->IsSkilling());
  StepMs(200);
  EXPECT_FALSE(u->IsSkilling());

  std::shared_ptr<KXW::Act::Actor> actor = u->m_Actor;
  u->Dead();
  EXPECT_TRUE(u->GetIsDead());
  StepMs(3000);  // 1.5 s of game time: still there
  EXPECT_EQ(d.Units().size(), 2u);
  StepMs(1200);
  EXPECT_EQ(d.Units().size(), 1u);
  EXPECT_FALSE(actor->Model()->GetComponent<TroopsFollow>());

  // Dead, then the formation torn down within the 2 s: released once.
  TroopsFollow* v = d.Units()[0];
  std::shared_ptr<engine::TimerHandle> removal = v->deadHandle;
  v->Dead();
  EXPECT_TRUE(engine::TimerScheduler::IsPending(removal));
  d.Destroy();
  EXPECT_FALSE(engine::TimerScheduler::IsPending(removal));
  StepMs(5000);
  EXPECT_TRUE(d.Units().empty());
}

}  // namespace
