/*
 * Exercises the cargo dropper and the lane streamer in a simulated scene advanced by explicit
 * player steps. CargoTest builds a vehicle with chosen array lengths, so one helper serves the
 * working case as well as the mismatched and bodiless ones. StreamerTest extends that fixture with
 * a trigger box and cars that are moved into it by setting their position. The checks read state
 * after a step, because set-up, trigger entry and removal take effect while the player runs.
 * Expected positions follow from the vehicle standing at x = 100 and the streamer at z = 50.
 */
#include "chase/track/CarDropController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chase/track/OpenGravityBySpeed.h"
#include "chase/track/TrackExports.h"
#include "chase/vehicles/VehicleTesting.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

class CargoTest : public engine::testing::EngineTest {
 protected:
  CargoTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }

  static SceneObject* Child(SceneObject* parent, const std::string& name, Vector3 local = {}) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    o->GetTransform()->SetLocalPosition(local);
    return o;
  }

  // A vehicle with "other/boomPoint" at its origin and n pieces, each shown
  // and thrown 2 to the right of the boom point; thrown pieces weigh 10.
  CarDropController* Vehicle(size_t shown, size_t thrown, size_t fx, bool bodies = true) {
    SceneObject* v = SceneObject::Create("ai_car");
    // Kept inactive while it is assembled, so that Start finds the arrays filled; the activation
    // and the single step at the end let it run.
    v->SetActive(false);
    v->GetTransform()->SetPosition({100, 5, 0});
    Child(Child(v, "other"), "boomPoint");
    auto* d = v->AddComponent<CarDropController>();
    for (size_t i = 0; i < shown; ++i)
      d->hideDropSceneObject.emplace_back(Child(v, "cargo" + std::to_string(i), {2, 1, static_cast<float>(i)}));
    for (size_t i = 0; i < thrown; ++i) {
      SceneObject* piece = Child(v, "piece" + std::to_string(i), {2, 1, static_cast<float>(i)});
      piece->AddComponent<engine::BoxCollider>();
      Child(piece, "mesh");
      if (bodies) {
        auto* rb = piece->AddComponent<engine::Rigidbody>();
        rb->SetMass(10);
        rb->SetUseGravity(false);
      }
      d->dropSceneObject.emplace_back(piece);
    }
    // Entry 1 is deliberately empty when there are at least two, which covers a piece without an
    // effect.
    for (size_t i = 0; i < fx; ++i) d->hideFxPoint.emplace_back(i == 1 ? nullptr : Child(v, "fx" + std::to_string(i)));
    v->SetActive(true);
    player.Step(0.02);
    return d;
  }
};

TEST_F(CargoTest, ArraysOfDifferentLengthsLeaveItInert) {
  // Two effects against three pieces are enough to fail the length check.
  CarDropController* d = Vehicle(3, 3, 2);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "个数不同"));
  EXPECT_FALSE(d->initSuccess);
  EXPECT_FALSE(d->Drop());
  EXPECT_EQ(d->GetCurIndex(), 0);
  EXPECT_TRUE(std::isinf(d->GetDropPosition().x));
}

TEST_F(CargoTest, APieceWithoutABodyEndsTheSetUp) {
  // The first piece already lacks a rigidbody, so Start returns before it sets initSuccess.
  CarDropController* d = Vehicle(2, 2, 2, false);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "diaoluo wupinmeiyou gangti huozhe pengzhuangti"));
  EXPECT_FALSE(d->Drop());
}

TEST_F(CargoTest, ThreeDropsThrowThePiecesAwayAndRemoveThem) {
  // A fixed seed makes the random impulses repeatable.
  engine::Random::Shared().SetSeed(7);
  CarDropController* d = Vehicle(3, 3, 3);
  ASSERT_TRUE(d->initSuccess);
  for (const auto& p : d->dropSceneObject) {
    EXPECT_FALSE(p->ActiveSelf());
    EXPECT_EQ(p->Layer(), engine::Layers::NameToLayer("drop"));
    EXPECT_EQ(p->GetTransform()->GetChild(0)->GetSceneObject()->Layer(), engine::Layers::NameToLayer("drop"));
  }
  // References copied up front, so that the pieces can still be asked about after their removal,
  // when a reference tests false.
  std::vector<engine::Ref<SceneObject>> thrown = d->dropSceneObject;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d->GetCurIndex(), i);
    const Vector3 at = d->GetDropPosition();
    // The vehicle's x of 100 plus the local 2 gives 102, and z equals the piece's index, which
    // shows that the pieces come in array order.
    EXPECT_NEAR(at.x, 102, 1e-4f);
    EXPECT_NEAR(at.z, static_cast<float>(i), 1e-4f);
    EXPECT_TRUE(d->Drop());
    EXPECT_FALSE(d->hideDropSceneObject[static_cast<size_t>(i)]->ActiveSelf());
    // Index 1 has no effect object to look at; the drop itself must still succeed.
    if (i != 1) {
      EXPECT_FALSE(d->hideFxPoint[static_cast<size_t>(i)]->ActiveSelf());
    }
    SceneObject* piece = thrown[static_cast<size_t>(i)].Get();
    EXPECT_TRUE(piece->ActiveSelf());
    EXPECT_EQ(piece->GetTransform()->Parent(), nullptr);
    EXPECT_NEAR(piece->GetTransform()->Position().x, 102, 1e-4f) << "the world pose is kept";
    auto* rb = piece->GetComponent<engine::Rigidbody>();
    EXPECT_TRUE(rb->UseGravity());
    player.Step(0.02);
  }
  EXPECT_EQ(d->GetCurIndex(), 3);
  EXPECT_FALSE(d->Drop());
  EXPECT_TRUE(std::isinf(d->GetDropPosition().y));
  // The first piece: away from the boom point, mostly to the right, with an
  // impulse of 10 to 50 on a mass of 10.
  const Vector3 v = thrown[0]->GetComponent<engine::Rigidbody>()->Velocity();
  const float dir = std::sqrt(4.0f + 1.0f);  // (2, 1, 0) from the boom point
  // Undoes the throw: x takes 2/√5, about 0.894, of the direction, and velocity is impulse over
  // mass. An impulse of 10 on a mass of 10 gives v.x of about 0.894, and dividing by that share
  // and multiplying by 10 returns 10. The slack of 0.5 below absorbs what the simulated step
  // changes.
  const float impulse = v.x / (2.0f / dir) * 10.0f;
  EXPECT_GT(v.x, 0);
  EXPECT_GE(impulse, 10 - 0.5f);
  EXPECT_LE(impulse, 50 + 0.5f);
  // One step followed the last drop, so after 140 more its piece is 141 × 0.02 = 2.82 s old; ten
  // further steps make it 3.02 s.
  player.StepFrames(140, 0.02);
  EXPECT_TRUE(thrown[2]) << "not yet 3 s";
  player.StepFrames(10, 0.02);
  for (const auto& p : thrown) EXPECT_FALSE(p) << "removed 3 s after its drop";
}

TEST_F(CargoTest, TheLKeyDropsOnlyInTheEditor) {
  CarDropController* d = Vehicle(2, 2, 2);
  const int l = engine::KeyCode::A + ('l' - 'a');
  // The player case runs first and must leave the index at 0, so the later 1 comes from the editor
  // press alone.
  for (bool editor : {false, true}) {
    engine::Application::SetIsEditor(editor);
    engine::Input::SetKey(l, true);
    player.Step(0.02);
    // Released for a step, so that the next press counts as a new key-down.
    engine::Input::SetKey(l, false);
    player.Step(0.02);
    EXPECT_EQ(d->GetCurIndex(), editor ? 1 : 0) << "editor " << editor;
  }
  // Set through a static call, so it is put back for whatever runs next.
  engine::Application::SetIsEditor(false);
}

TEST_F(CargoTest, ScriptsDropCargo) {
  Vehicle(2, 2, 2);
  engine::lua::LuaEnv env;
  // The position is read before the first drop, hence x = 102. Two pieces allow two drops; the
  // third call returns false, and the position after it is infinite.
  auto r = env.DoString(R"(
    local d = engine.SceneObject.Find("ai_car"):GetComponent("CarDropController")
    local x, y, z = d:GetDropPosition()
    local first = d:Drop()
    return first, d:GetCurIndex(), x, d:Drop(), d:Drop(), d:GetDropPosition()
  )");
  ASSERT_EQ(r.size(), 8u);  // the last position as x, y, z
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1].AsInteger(), 1);
  EXPECT_NEAR(r[2].AsNumber(), 102, 1e-4);
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_FALSE(r[4].ToBool());
  EXPECT_TRUE(std::isinf(r[5].AsNumber()));
}

// ---- the streamer ----

class StreamerTest : public CargoTest {
 protected:
  // The trigger is centred at z = 50 and 2 deep, so a car at the origin starts outside it. Passing
  // false leaves out the middle child to provoke the set-up error.
  SceneObject* Streamer(bool complete = true) {
    SceneObject* s = SceneObject::Create("streamer");
    s->SetActive(false);
    s->GetTransform()->SetPosition({0, 0, 50});
    auto* trigger = s->AddComponent<engine::BoxCollider>();
    trigger->SetSize({20, 4, 2});
    trigger->SetIsTrigger(true);
    s->AddComponent<OpenGravityBySpeed>();
    for (const char* n : {"piaodai_ani_left", "piaodai_ani4", "piaodai_ani_right"}) {
      if (!complete && std::string(n) == "piaodai_ani4") continue;
      Child(s, n)->AddComponent<engine::Animator>();
    }
    s->SetActive(true);
    return s;
  }
  // Stopped and without gravity, so that the car stays where a test puts it.
  V07::CarController* Car(const std::string& name, int lane) {
    V07::CarController* car = vehicles::testing::MakeCar(name, {0, 0, 0}, nullptr);
    car->currentLane = lane;
    car->GetSceneObject()->SetActive(true);
    car->Stop();
    car->rb->SetUseGravity(false);
    return car;
  }
  // Reports the first active child in left, middle, right order. It dereferences Find, so it needs
  // a streamer built with all three children.
  static const char* Shown(SceneObject* s) {
    for (const char* n : {"piaodai_ani_left", "piaodai_ani4", "piaodai_ani_right"})
      if (s->GetTransform()->Find(n)->GetSceneObject()->ActiveSelf()) return n;
    return "none";
  }
  // Looks at the last recorded animator call only; an earlier "hit" followed by another state does
  // not count.
  static bool PlayedHit(SceneObject* s, const char* n) {
    const auto& calls = s->GetTransform()->Find(n)->GetComponent<engine::Animator>()->Calls();
    return !calls.empty() && calls.back().state == "hit";
  }
};

TEST_F(StreamerTest, TheHeroCarsLanePicksTheStreamer) {
  // The fourth row repeats lane -1 with a width of 1 instead of 3 and expects the other side, so
  // the choice depends on lane and width together.
  const struct {
    int lane;
    float width;
    const char* shown;
  } cases[] = {{-1, 3, "piaodai_ani_left"}, {0, 3, "piaodai_ani4"}, {1, 3, "piaodai_ani_right"},
               {-1, 1, "piaodai_ani_right"}};
  int n = 0;
  for (const auto& c : cases) {
    SceneObject* s = Streamer();
    player.Step(0.02);
    EXPECT_STREQ(Shown(s), "piaodai_ani4") << "only the middle one at first";
    // A static shared by all cars, set before the car enters the trigger and put back to 3 once
    // the step has used it.
    LaneInfo::laneWidth = c.width;
    V07::CarController* car = Car("HERO_car" + std::to_string(n++), c.lane);
    player.Step(0.02);
    // The step before this one ran with the car outside, so the move produces an entry into the
    // trigger.
    car->GetTransform()->SetPosition({0, 0, 50});
    player.Step(0.02);
    LaneInfo::laneWidth = 3;
    auto* o = s->GetComponent<OpenGravityBySpeed>();
    EXPECT_TRUE(o->isOpen) << c.lane;
    EXPECT_STREQ(Shown(s), c.shown) << "lane " << c.lane << " of width " << c.width;
    EXPECT_TRUE(PlayedHit(s, c.shown));
    engine::Object::Destroy(s);
    engine::Object::Destroy(car->GetSceneObject());
    player.Step(0.02);
  }
}

TEST_F(StreamerTest, OnlyAnUpperCaseHeroIsFollowedUntilItIsDestroyed) {
  SceneObject* s = Streamer();
  // Same lane and same move as the hero below; only the case of the name differs.
  V07::CarController* other = Car("hero_car", 1);
  player.Step(0.02);
  other->GetTransform()->SetPosition({0, 0, 50});
  player.Step(0.02);
  auto* o = s->GetComponent<OpenGravityBySpeed>();
  EXPECT_FALSE(o->isOpen);
  EXPECT_STREQ(Shown(s), "piaodai_ani4");
  engine::Object::Destroy(other->GetSceneObject());

  V07::CarController* hero = Car("HERO_car", 1);
  player.Step(0.02);
  hero->GetTransform()->SetPosition({0, 0, 50});
  player.Step(0.02);
  ASSERT_TRUE(o->isOpen);
  // An opened streamer follows the car in x and z, even outside the place where it was triggered.
  hero->GetTransform()->SetPosition({4, 0, 60});
  player.Step(0.02);
  EXPECT_NEAR(s->GetTransform()->Position().x, 4, 1e-3f);
  EXPECT_NEAR(s->GetTransform()->Position().z, 60, 1e-3f);
  engine::Object::Destroy(hero->GetSceneObject());
  player.Step(0.02);
  player.Step(0.02);
  // Losing the car closes the streamer but leaves it at the last followed position.
  EXPECT_FALSE(o->isOpen);
  EXPECT_NEAR(s->GetTransform()->Position().z, 60, 1e-3f);
}

TEST_F(StreamerTest, AMissingStreamerChildLogsAndStaysInert) {
  SceneObject* s = Streamer(false);
  V07::CarController* hero = Car("HERO_car", 0);
  player.Step(0.02);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "piaodai_ani4"));
  // The same move opens a complete streamer, so staying closed here comes from the failed set-up.
  hero->GetTransform()->SetPosition({0, 0, 50});
  player.Step(0.02);
  EXPECT_FALSE(s->GetComponent<OpenGravityBySpeed>()->isOpen);
}

}  // namespace
