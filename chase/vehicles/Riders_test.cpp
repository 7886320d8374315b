/*
 * Runs both person components in a stepped test player and reads the results back from the
 * animator, the scene and the ragdoll parts. The fixture builds each person inactive; a test sets
 * what it needs, activates the person and steps once, so that Start has run before the component
 * is checked or called. The cases cover IK goals, ragdoll stripping, death, the editor keys and
 * calls from Lua.
 */
#include "chase/vehicles/Riders.h"

#include <gtest/gtest.h>

#include "chase/vehicles/VehicleExports.h"
#include "engine/assets/AnimatorController.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::AvatarIKGoal;
using engine::SceneObject;
using engine::Vector3;

// A person with an animator of three layers (the middle one asks for the IK
// pass) and the attack states; the rider's model carries ragdoll parts.
class RiderTest : public engine::testing::EngineTest {
 protected:
  RiderTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }

  template <class P>
  P* Person(const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    // Inactive while it is put together, so the component does not start before the animator has
    // its controller and the test has set its fields.
    o->SetActive(false);
    auto* animator = o->AddComponent<engine::Animator>();
    // Three layers, because Start writes the weight of layer 2.
    std::vector<engine::AnimatorLayer> layers(3);
    layers[0].name = "base";
    layers[0].states = {{"idle", "idle", 1, true, 1, {}}, {"atk_right", "atk_right", 1, false, 1, {}},
                        {"atk_left", "atk_left", 1, false, 1, {}}};
    layers[1].name = "ik";
    layers[1].ikPass = true;
    layers[1].states = {{"hold", "hold", 1, true, 1, {}}};
    layers[2].name = "extra";
    layers[2].states = {{"wave", "wave", 1, true, 1, {}}};
    animator->SetController(std::make_shared<engine::AnimatorController>(name + "_controller", layers));
    SceneObject* model = SceneObject::Create("model");
    model->GetTransform()->SetParent(o->GetTransform(), false);
    SceneObject* bone = SceneObject::Create("bone");
    bone->GetTransform()->SetParent(model->GetTransform(), false);
    // Parts at two depths: a search that stopped at the direct children would miss the bone and
    // get 1 collider instead of 2.
    model->AddComponent<engine::BoxCollider>();
    bone->AddComponent<engine::BoxCollider>();
    model->AddComponent<engine::Rigidbody>();
    bone->AddComponent<engine::Rigidbody>();
    bone->AddComponent<engine::CharacterJoint>();
    return o->AddComponent<P>();
  }
  SceneObject* Target(const std::string& name, Vector3 at) {
    SceneObject* t = SceneObject::Create(name);
    t->GetTransform()->SetPosition(at);
    // The yaw follows from x, so targets at different x also differ in rotation: x = 3 gives 30
    // degrees.
    t->GetTransform()->SetRotation(engine::Quaternion::Euler(0, at.x * 10, 0));
    return t;
  }
};

TEST_F(RiderTest, TheIKPassSetsTheGoalsThatHaveTargets) {
  auto* p = Person<peopleAnimatorController>("person");
  p->IK_rightHandTarget = Target("rh", {1, 1, 0})->GetTransform();
  p->IK_leftHandTarget = Target("lh", {2, 1, 0})->GetTransform();
  p->IK_leftFootTarget = Target("lf", {3, 0, 0})->GetTransform();
  p->IK_leftHandWeight = 0;  // a target, but off
  p->lookPoint = Target("look", {0, 2, 9})->GetTransform();
  p->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  // The test does not set myAnimator itself; finding it filled shows that Start ran.
  engine::Animator* a = p->myAnimator.Get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetLayerWeight(2), 0.0f);
  const struct {
    AvatarIKGoal goal;
    float weight;
    Vector3 at;
  } goals[] = {{AvatarIKGoal::RightHand, 1, {1, 1, 0}},
               {AvatarIKGoal::LeftHand, 0, {2, 1, 0}},
               {AvatarIKGoal::RightFoot, 0, {}},  // no target: left to the animation
               {AvatarIKGoal::LeftFoot, 1, {3, 0, 0}}};
  // LeftHand shows that a target with weight 0 still has its position written. RightFoot reads 0
  // although its weight member is 1, since the loop skips a goal without a target.
  for (const auto& g : goals) {
    EXPECT_EQ(a->GetIKPositionWeight(g.goal), g.weight) << static_cast<int>(g.goal);
    EXPECT_EQ(a->GetIKRotationWeight(g.goal), g.weight) << static_cast<int>(g.goal);
    EXPECT_EQ(a->GetIKPosition(g.goal), g.at) << static_cast<int>(g.goal);
  }
  EXPECT_EQ(a->GetIKRotation(AvatarIKGoal::LeftFoot), engine::Quaternion::Euler(0, 30, 0));
  EXPECT_EQ(a->GetLookAtPosition(), Vector3(0, 2, 9));
  EXPECT_EQ(a->GetLookAtWeights()[0], 0.5f);

  // A null look point keeps the one before; a new one applies at once.
  p->SetLookPoint(nullptr);
  EXPECT_EQ(p->lookPoint.Get(), SceneObject::Find("look")->GetTransform());
  p->SetLookPoint(Target("look2", {5, 5, 5})->GetTransform());
  EXPECT_EQ(a->GetLookAtPosition(), Vector3(5, 5, 5));
  // The setter only stores the number; the animator gets it in the IK pass of the next step.
  p->SetRightHandWeight(0);
  player.Step(0.02);
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
  p->PlayAnimation("atk_left");
  EXPECT_EQ(a->Calls().back().state, "atk_left");
}

TEST_F(RiderTest, TheRiderStripsItsRagdollAtStart) {
  auto* rider = Person<motoManController>("rider");
  rider->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  EXPECT_EQ(rider->characterJoints.size(), 1u);
  // The list keeps its entry, hence the size of 1 above, but the reference tests false once the
  // joint is destroyed.
  EXPECT_FALSE(rider->characterJoints[0]) << "destroyed";
  ASSERT_EQ(rider->colliders.size(), 2u);
  for (const auto& c : rider->colliders) EXPECT_FALSE(c->Enabled());
  ASSERT_EQ(rider->rigidbodys.size(), 2u);
  for (const auto& r : rider->rigidbodys) {
    EXPECT_TRUE(r->IsKinematic());
    EXPECT_FALSE(r->UseGravity());
  }
  // The person component strips nothing.
  auto* person = Person<peopleAnimatorController>("walker");
  person->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  EXPECT_TRUE(person->GetTransform()->Find("model")->GetSceneObject()->GetComponent<engine::Collider>()->Enabled());
}

TEST_F(RiderTest, DeadLeavesAFrozenCopyForFiveSeconds) {
  auto* rider = Person<motoManController>("rider");
  rider->GetSceneObject()->SetActive(true);
  rider->GetTransform()->SetPosition({4, 0, 2});
  player.Step(0.02);
  rider->Dead();
  EXPECT_FALSE(rider->GetSceneObject()->ActiveSelf());
  SceneObject* copy = SceneObject::Find("rider(Clone)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTransform()->Position(), Vector3(4, 0, 2));
  EXPECT_FALSE(copy->GetComponent<engine::Animator>()->Enabled());
  engine::Ref<SceneObject> held(copy);
  // 245 steps of 0.02 s make 4.9 s and 10 more make 5.1 s, so the 5 s limit falls between the two
  // checks with 0.1 s to spare on each side.
  player.StepFrames(245, 0.02);
  EXPECT_TRUE(held);
  player.StepFrames(10, 0.02);
  EXPECT_FALSE(held) << "gone after 5 s";

  auto* dead = Person<peopleAnimatorController>("ghost");
  // Set beforehand, the flag makes Dead return before it copies or hides anything.
  dead->isDead = true;
  dead->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  dead->Dead();
  EXPECT_TRUE(dead->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(SceneObject::Find("ghost(Clone)"), nullptr);
}

TEST_F(RiderTest, TheKeysActOnlyInTheEditor) {
  auto* p = Person<peopleAnimatorController>("person");
  p->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  // One step with the key down and one with it up, so that GetKeyDown sees a fresh press each
  // time.
  auto press = [&](char key) {
    engine::Input::SetKey(engine::KeyCode::A + (key - 'a'), true);
    player.Step(0.02);
    engine::Input::SetKey(engine::KeyCode::A + (key - 'a'), false);
    player.Step(0.02);
  };
  engine::Application::SetIsEditor(false);
  press('r');
  press('d');
  // An empty call list passes too, so the check does not depend on whether the animator logged
  // anything at its start.
  EXPECT_TRUE(p->myAnimator->Calls().empty() || p->myAnimator->Calls().back().state != "atk_right");
  EXPECT_TRUE(p->GetSceneObject()->ActiveSelf());
  engine::Application::SetIsEditor(true);
  press('r');
  EXPECT_EQ(p->myAnimator->Calls().back().state, "atk_right");
  press('l');
  EXPECT_EQ(p->myAnimator->Calls().back().state, "atk_left");
  // The d key comes last: Dead makes the person inactive, and the other keys need its Update to
  // run.
  press('d');
  EXPECT_FALSE(p->GetSceneObject()->ActiveSelf());
  // The flag is static and not part of the person, so it is switched off again here.
  engine::Application::SetIsEditor(false);
}

TEST_F(RiderTest, ScriptsDriveTheRider) {
  auto* rider = Person<motoManController>("rider");
  rider->GetSceneObject()->SetActive(true);
  player.Step(0.02);
  engine::lua::LuaEnv env;
  // nil has to arrive as a null Transform pointer, which SetLookPoint ignores. Dead is called
  // last, so the weight and the animation are set while the rider is still active.
  env.DoString(R"(
    local r = engine.SceneObject.Find("rider"):GetComponent("motoManController")
    r:SetLeftFootWeight(0)
    r:SetLookPoint(nil)
    r:PlayAnimation("atk_right")
    r:Dead()
  )");
  EXPECT_EQ(rider->IK_leftFootWeight, 0);
  EXPECT_EQ(rider->myAnimator->Calls().back().state, "atk_right");
  EXPECT_FALSE(rider->GetSceneObject()->ActiveSelf());
}

}  // namespace
