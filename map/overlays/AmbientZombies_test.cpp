// Ambient zombies: the city table over a map loaded through the facade, the
// locked-area decisions and walk on a stepped clock with seeded draws, and
// the wild zombies' trigger box in the physics world.
#include "map/overlays/AmbientZombies.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/AnimatorController.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapMgr.h"

namespace {

using engine::Vector3;
using KXW::Map::MapMgr;
using Item = CityZombiesBehaviour::ConfigItem;

// Seeds the shared generator, because the locked-area zombies draw from it and the tests should
// see the same sequence on every run.
class ZombieTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  ZombieTest() { engine::Random::Shared().SetSeed(11); }
};

TEST_F(ZombieTest, TheCityTableIsReadPiecewiseLinearlyUnderTheAskedZoom) {
  // GetConfig reads only the table, so a bare component without a scene object is enough here.
  CityZombiesBehaviour z;
  EXPECT_FLOAT_EQ(z.GetConfig(3).Zoom, 0) << "an empty table gives zeros";
  z.Configs = {{2, 1, 5, 10}};
  EXPECT_FLOAT_EQ(z.GetConfig(7).Zoom, 2) << "one entry, its own zoom included";
  z.Configs = {{2, 1, 5, 10}, {4, 3, 9, 20}};
  struct Row {
    float zoom;
    Item want;
  };
  // Zoom 3 is halfway between the entries. Zoom 1 lies below the table: it keeps its own zoom and
  // takes the first entry's values. Zoom 6 lies above it and returns the last entry, with that
  // entry's zoom of 4. Zoom 2 sits exactly on the first entry.
  for (const Row& r : {Row{3, {3, 2, 7, 15}}, Row{1, {1, 1, 5, 10}}, Row{6, {4, 3, 9, 20}}, Row{2, {2, 1, 5, 10}}}) {
    const Item got = z.GetConfig(r.zoom);
    EXPECT_FLOAT_EQ(got.Zoom, r.want.Zoom) << r.zoom;
    EXPECT_FLOAT_EQ(got.Speed, r.want.Speed) << r.zoom;
    EXPECT_FLOAT_EQ(got.WalkRange, r.want.WalkRange) << r.zoom;
    EXPECT_FLOAT_EQ(got.Offset, r.want.Offset) << r.zoom;
  }
}

// Follows one group through a step without a map, a first zoom, a change too small to matter and a
// zoom beyond the table.
TEST_F(ZombieTest, CityGroupsMoveOutByTheZoomsOffsetAndListenersHearSpeedAndRange) {
  engine::SceneObject* city = engine::SceneObject::Create("city");
  auto* z = city->AddComponent<CityZombiesBehaviour>();
  z->Configs = {{2, 1, 5, 10}, {4, 3, 9, 20}};
  engine::SceneObject* east = engine::SceneObject::Create("east");
  east->GetTransform()->SetParent(city->GetTransform(), false);
  // The length of 3 must not matter: the direction is normalised, so the offsets checked below are
  // 15 and 20 and not multiples of 3.
  east->GetTransform()->SetLocalPosition({3, 0, 0});
  engine::SceneObject* group = engine::SceneObject::Create("group");
  group->GetTransform()->SetParent(east->GetTransform(), false);
  // This child has nothing under it, so Start logs it and leaves it out of the directions.
  engine::SceneObject* lonely = engine::SceneObject::Create("lonely");
  lonely->GetTransform()->SetParent(city->GetTransform(), false);
  lonely->GetTransform()->SetLocalPosition({0, 0, 5});
  std::vector<std::pair<float, float>> heard;
  z->OnZoomChanged.Add([&](float speed, float range) { heard.emplace_back(speed, range); });

  // Start runs in this step and collects the groups, while Update returns early because no map is
  // loaded.
  player.Step(1.0 / 30);  // no map: nothing
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(DLogged("lonely has no zombie group under it; skipped"));
  EXPECT_EQ(z->offsetDir().size(), 1u);
  Load();
  MapMgr::SetZoom(3);
  player.Step(1.0 / 30);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(heard[0].first, 2);
  EXPECT_FLOAT_EQ(heard[0].second, 7);
  // Direction (1, 0, 0) times the offset 15 interpolated for zoom 3. The position is relative to
  // "east", not to the city.
  EXPECT_EQ(group->GetTransform()->LocalPosition(), Vector3(15, 0, 0));
  MapMgr::SetZoom(3.005f);
  player.Step(1.0 / 30);
  EXPECT_EQ(heard.size(), 1u) << "within 0.01 of the zoom applied: nothing";
  MapMgr::SetZoom(6);
  player.Step(1.0 / 30);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_FLOAT_EQ(heard[1].first, 3);
  EXPECT_EQ(group->GetTransform()->LocalPosition(), Vector3(20, 0, 0));
  // The zoom remembered is the map's 6, although the entry applied is the one for 4.
  EXPECT_FLOAT_EQ(z->curZoom(), 6);
}

// Adds a helper that builds zombies with just enough animator set-up for the locked-area
// behaviour: the "fire" state it plays and the "IsMove" flag it sets.
class LockedTest : public ZombieTest {
 protected:
  engine::Animator* Zombie(const char* name) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    auto* a = o->AddComponent<engine::Animator>();
    // Built first only to turn the state names into layers; the controller that is actually
    // assigned reuses those layers and adds the parameter.
    const auto states = std::make_shared<engine::AnimatorController>("zombie", std::vector<std::string>{"idle", "fire"});
    a->SetController(std::make_shared<engine::AnimatorController>(
        "zombie", states->Layers(),
        std::vector<engine::AnimatorControllerParameter>{{"IsMove", engine::AnimatorControllerParameterType::Bool}}));
    return a;
  }
};

TEST_F(LockedTest, WithoutPathPointsTheWalkShareAttacksFacingTheWall) {
  engine::Animator* a = Zombie("a");
  engine::Animator* b = Zombie("b");
  auto* area = engine::SceneObject::Create("area")->AddComponent<LockedAreaZombieBehaviour>();
  // Start copies this list into the runtime data, so it has to be filled before the first step.
  area->Zombies = {a, b};
  // With idling at 0, the draw falls in the walk or the attack band. Since there are no path
  // points, both must end in an attack.
  area->IdleWeight = 0;
  area->FaceTo = LockedAreaZombieBehaviour::WallDirection::RightUp;
  // Twenty seconds at 2 to 4 seconds per action gives each zombie at least five draws, so the walk
  // band is very likely to be hit.
  for (int i = 0; i < 200; ++i) {
    player.Step(0.1);
    for (const auto& d : area->runtimeData()) ASSERT_EQ(d.State, LockedAreaZombieBehaviour::kAttack) << i;
  }
  EXPECT_EQ(a->CurrentState(), "fire");
  EXPECT_EQ(area->faceTo(), Vector3(1, 0, 1));
  // The zombies have no parent, so the local rotation set by the attack is also the world facing.
  EXPECT_NEAR(Vector3::Angle(a->GetTransform()->Forward(), {1, 0, 1}), 0, 0.01f);
  EXPECT_FALSE(b->GetBool(LockedAreaZombieBehaviour::AniStateIsMove()));
  for (const auto& d : area->runtimeData()) {
    EXPECT_GE(d.Timer, 0 - 0.1f);
    EXPECT_LE(d.Timer, 4);
  }
}

TEST_F(LockedTest, AWalkCoversAShareOfTheRemainingDistanceAndStopsWithinATenth) {
  engine::Animator* a = Zombie("a");
  auto* area = engine::SceneObject::Create("area")->AddComponent<LockedAreaZombieBehaviour>();
  area->Zombies = {a};
  area->PathPoints = {{10, 0, 0}};
  // No scatter, a single path point, a walk weight as the only one above 0 and an interval of 1000
  // seconds: together they fix the target at (10, 0, 0) and rule out a second decision during the
  // test.
  area->RandomRange = 0;
  area->ActionIntervalMin = area->ActionIntervalMax = 1000;
  area->IdleWeight = area->AttackWeight = 0;
  player.Step(0.02);  // 50 frames a second: the first decision walks, then the first step
  const auto& d = area->runtimeData()[0];
  ASSERT_EQ(d.State, LockedAreaZombieBehaviour::kWalk);
  EXPECT_EQ(d.WalkTarget, Vector3(10, 0, 0));
  // One step covers 10 * 0.02 * 1 = 0.2 units.
  EXPECT_NEAR(a->GetTransform()->LocalPosition().x, 0.2f, 1e-5f);
  EXPECT_TRUE(a->GetBool(LockedAreaZombieBehaviour::AniStateIsMove()));
  EXPECT_NEAR(Vector3::Angle(a->GetTransform()->Forward(), {1, 0, 0}), 0, 0.01f);
  int frames = 1;
  // Each step leaves 98% of the distance, so 10 units shrink to 0.1 after about 228 steps. The
  // limit of 1000 only stops the loop if the flag is not cleared.
  while (a->GetBool(LockedAreaZombieBehaviour::AniStateIsMove()) && frames < 1000) {
    player.Step(0.02);
    ++frames;
  }
  const float x = a->GetTransform()->LocalPosition().x;
  // The last step starts just outside 0.1 and covers 2% of that, about 0.002, which is why the
  // tolerance has this size.
  EXPECT_GT(x, 9.9f - 0.002f);
  EXPECT_LT(x, 9.9f + 0.002f) << "it stops at the first step within 0.1";
  // Within 0.1 of the target, a further step must not move the zombie.
  player.Step(0.02);
  EXPECT_FLOAT_EQ(a->GetTransform()->LocalPosition().x, x);
  EXPECT_EQ(d.State, LockedAreaZombieBehaviour::kWalk) << "until the next decision";
}

TEST_F(LockedTest, AFaceToOutsideTheEnumerationIsLoggedAndAttacksKeepTheFacing) {
  engine::Animator* a = Zombie("a");
  // Points the zombie somewhere that is none of the four wall directions, so an attack that turned
  // it would be noticed.
  a->GetTransform()->SetForward({0, 0, -1});
  auto* area = engine::SceneObject::Create("area")->AddComponent<LockedAreaZombieBehaviour>();
  area->Zombies = {a};
  area->IdleWeight = area->WalkWeight = 0;
  // The enumeration has a fixed underlying type, so 9 is a valid value of it even though no
  // enumerator has it. Start's switch then takes its default branch.
  area->FaceTo = static_cast<LockedAreaZombieBehaviour::WallDirection>(9);
  player.Step(0.1);
  EXPECT_TRUE(DLogged("FaceTo 9 is no wall direction"));
  EXPECT_EQ(area->runtimeData()[0].State, LockedAreaZombieBehaviour::kAttack);
  EXPECT_NEAR(Vector3::Angle(a->GetTransform()->Forward(), {0, 0, -1}), 0, 0.01f);
}

TEST_F(ZombieTest, AWildZombieWithoutAColliderMakesATriggerBoxAndHidesItsEffects) {
  engine::SceneObject* fx = engine::SceneObject::Create("into");
  engine::SceneObject* o = engine::SceneObject::Create("wild");
  // Inactive while the component is added, which holds back Awake until IntoFx is set. Otherwise
  // the effect would not be there yet to be hidden.
  o->SetActive(false);
  auto* w = o->AddComponent<WildZombieBehaviour>();
  w->IntoFx = fx;
  o->SetActive(true);
  EXPECT_TRUE(DLogged("Zombie need a collider component, will create one"));
  engine::BoxCollider* box = w->collider();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Size(), Vector3(0.7f, 1.9f, 0.7f));
  EXPECT_EQ(box->Center(), Vector3(0, 1.1f, 0));
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_FALSE(fx->ActiveSelf());

  engine::SceneObject* own = engine::SceneObject::Create("own");
  auto* authored = own->AddComponent<engine::BoxCollider>();
  // Drops the first zombie's warning, so that the last check can only find one raised for this
  // object.
  dmessages.clear();
  // The object is active, so Awake has already run when AddComponent returns and the collider can
  // be read at once.
  EXPECT_EQ(own->AddComponent<WildZombieBehaviour>()->collider(), authored);
  EXPECT_FALSE(DLogged("Zombie need a collider"));
}

// Moves two wild zombies and a walker in and out of contact and counts the entries by name. The
// positions 0, 50 and 80 are far enough apart for just the intended boxes to touch.
TEST_F(ZombieTest, OnlyCollidersThatAreNoWildZombiesRaiseTheEventOncePerEntry) {
  auto zombie = [](const char* name, Vector3 at) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->SetTag(WildZombieBehaviour::kTag);
    o->GetTransform()->SetPosition(at);
    return o->AddComponent<WildZombieBehaviour>();
  };
  WildZombieBehaviour* a = zombie("a", {0, 0, 0});
  // The boxes are 0.7 wide and their centres 0.3 apart, so the two overlap from the start and the
  // tag check is really exercised.
  WildZombieBehaviour* b = zombie("b", {0.3f, 0, 0});
  a->GetSceneObject()->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);  // a body, so the pair reports
  std::vector<std::string> entered;
  // Both zombies write to the same list, so a report from either one would show up.
  for (WildZombieBehaviour* w : {a, b})
    w->OnZombieCollision.Add([&entered](engine::Collider* c) { entered.push_back(c->GetSceneObject()->Name()); });

  engine::SceneObject* walker = engine::SceneObject::Create("walker");
  walker->GetTransform()->SetPosition({50, 0, 0});
  walker->AddComponent<engine::BoxCollider>();
  walker->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  for (int i = 0; i < 5; ++i) player.Step(0.02);
  EXPECT_TRUE(entered.empty()) << "two wild zombies touching raise nothing";

  b->GetTransform()->SetPosition({50, 0, 0});  // b away from a, onto the walker
  for (int i = 0; i < 5; ++i) player.Step(0.02);
  EXPECT_EQ(entered, std::vector<std::string>{"walker"}) << "once per entry, not per step";
  // Leaving and coming back makes a new entry, which brings the count to 2.
  walker->GetTransform()->SetPosition({80, 0, 0});
  for (int i = 0; i < 3; ++i) player.Step(0.02);
  walker->GetTransform()->SetPosition({50, 0, 0});
  for (int i = 0; i < 3; ++i) player.Step(0.02);
  EXPECT_EQ(entered.size(), 2u);
  // Switched off while the walker is still inside. It then leaves and returns as before, so the
  // same movement that raised an event above now has to stay silent.
  b->SetColliderEnabled(false);
  walker->GetTransform()->SetPosition({80, 0, 0});
  for (int i = 0; i < 3; ++i) player.Step(0.02);
  walker->GetTransform()->SetPosition({50, 0, 0});
  for (int i = 0; i < 3; ++i) player.Step(0.02);
  EXPECT_EQ(entered.size(), 2u) << "a switched-off box reports nothing";
}

}  // namespace
