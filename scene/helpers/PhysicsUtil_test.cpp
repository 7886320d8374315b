/*
 * Builds small scenes of boxes and runs the physics queries and TriggerHandler against them,
 * mostly from Lua, reading results back through Text, Number and Bool. The queries answer at once,
 * but the removal of a collider and the trigger callbacks show only after StepFixed, so a test has
 * to step before it looks for them.
 */
#include "scene/helpers/PhysicsUtil.h"

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "scene/helpers/SceneObjectUtil.h"
#include "scene/helpers/SceneScriptTesting.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector3;

class PhysicsUtilTest : public testing::SceneScriptTest {
 protected:
  SceneObject* Box(const std::string& name, Vector3 pos, Vector3 size = {1, 1, 1}, int layer = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(pos);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
  }
  // A composite: a root with two collider children that name it.
  SceneObject* Composite(const std::string& name, Vector3 pos) {
    SceneObject* root = SceneObject::Create(name);
    root->GetTransform()->SetPosition(pos);
    for (float dx : {-0.5f, 0.5f}) {
      // Cubes of 1.2 centred 0.5 to either side overlap from -0.1 to 0.1 in x, so a ray through
      // the root's centre finds no gap. A query meets two colliders here and must still report one
      // object.
      SceneObject* part = Box(name + "_part", pos + Vector3(dx, 0, 0), {1.2f, 1.2f, 1.2f});
      part->GetTransform()->SetParent(root->GetTransform());
      part->AddComponent<GetRootNode>()->root = engine::Ref<SceneObject>(root);
    }
    return root;
  }
  static std::string Names(const std::string& query) {
    return Text("(function(t) local s = {} for i = 1, #t do s[i] = t[i] end return table.concat(s, ',') end)(" +
                query + ")");
  }
};

TEST_F(PhysicsUtilTest, OverlapsNameEachReportedObjectOnceInQueryOrder) {
  Composite("tank", {0, 0, 0});
  Box("rock", {2, 0, 0});
  Box("rock", {-2, 0, 0});  // another object of the same name
  Box("far", {30, 0, 0});
  SceneObject* stray = Box("stray", {0, 0, 3});
  stray->AddComponent<GetRootNode>();  // its root is never set: it stands for itself
  // Radius 4 reaches the rocks at x = 2 and -2 and the stray at z = 3, but not the box at x = 30.
  // The two tank parts come out as one name, and so do the two rocks.
  EXPECT_EQ(Names("PhysicsUtil.OverlapSphere(0, 0, 0, 4, -1)"), "tank,rock,stray");
  EXPECT_EQ(Names("PhysicsUtil.OverlapBox(0, 0, 0, 4, 1, 1, 0, 0, 0, 1, -1)"), "tank,rock");
  EXPECT_EQ(Names("PhysicsUtil.OverlapSphere(100, 0, 0, 1, -1)"), "");

  // A mask without the objects' layer finds nothing; one with it finds them.
  const int drop = engine::Layers::NameToLayer("drop");
  Box("crate", {0, 10, 0}, {1, 1, 1}, drop);
  EXPECT_EQ(Names("PhysicsUtil.OverlapSphere(0, 10, 0, 1, 1)"), "");
  EXPECT_EQ(Names("PhysicsUtil.OverlapSphere(0, 10, 0, 1, " + std::to_string(1 << drop) + ")"), "crate");
}

TEST_F(PhysicsUtilTest, RaycastRecordsAHitOrOnlyTheMiss) {
  Composite("tank", {0, 0, 50});
  Run("hit = PhysicsUtil.Raycast(0, 0, 0, 0, 0, 1, -1, -1)");
  EXPECT_TRUE(Bool("hit.isHit"));
  EXPECT_EQ(Text("hit.hitObj"), "tank");
  // The parts' near faces lie at 50 - 0.6 = 49.4. A length of -1 sets no limit on the ray, whereas
  // the length of 20 below ends it short of the tank.
  EXPECT_NEAR(Number("hit.distance"), 49.4, 1e-3);
  EXPECT_NEAR(Number("hit.point.z"), 49.4, 1e-3);
  EXPECT_NEAR(Number("hit.point.x"), 0, 1e-3);
  EXPECT_TRUE(Bool("hit.hitSceneObject == nil"));

  Run("short = PhysicsUtil.Raycast(0, 0, 0, 0, 0, 1, 20, -1)");
  // next walks the table's keys: isHit comes first and nothing follows it, so a miss carries no
  // distance or point.
  EXPECT_TRUE(Bool("short.isHit == false and next(short) == 'isHit' and next(short, 'isHit') == nil"));
  Run("away = PhysicsUtil.Raycast(0, 0, 0, 0, 0, -1, -1, -1)");
  EXPECT_FALSE(Bool("away.isHit"));
}

TEST_F(PhysicsUtilTest, RayCastOutScreenReportsTheObjectAndAMissingCameraMisses) {
  engine::Screen::SetResolution(1280, 720);
  SceneObject* camObject = SceneObject::Create("Cam");
  auto* cam = camObject->AddComponent<engine::Camera>();
  Composite("tank", {0, 0, 20});
  Global("cam", cam);
  // (640, 360) is the centre of the 1280 x 720 screen, so the ray runs straight ahead to the tank.
  // Unlike Raycast, this query also fills hitSceneObject.
  Run("hit = PhysicsUtil.RayCastOutScreen(cam, 640, 360, -1, -1)");
  EXPECT_TRUE(Bool("hit.isHit and hit.hitObj == 'tank' and hit.hitSceneObject.Name == 'tank'"));
  EXPECT_FALSE(Bool("PhysicsUtil.RayCastOutScreen(nil, 640, 360, -1, -1).isHit"));
  // The script's cam still refers to the destroyed camera, which must count as missing just as nil
  // does.
  engine::Object::DestroyImmediate(camObject);
  EXPECT_FALSE(Bool("PhysicsUtil.RayCastOutScreen(cam, 640, 360, -1, -1).isHit"));
}

TEST_F(PhysicsUtilTest, QueriesWithoutAScriptEnvironmentRaise) {
  LuaHost::ResetForTests();
  EXPECT_THROW(PhysicsUtil::OverlapSphere(0, 0, 0, 1, -1), engine::Error);
}

TEST_F(PhysicsUtilTest, TriggerTypesDestroyTheOtherColliderAndTheMaskOnlyGrows) {
  SceneObject* go = SceneObject::Create("zone");
  auto* h = go->AddComponent<TriggerHandler>();
  auto* capsule = go->GetComponent<engine::CapsuleCollider>();
  auto* box = go->GetComponent<engine::BoxCollider>();
  ASSERT_TRUE(capsule && box);
  EXPECT_TRUE(capsule->IsTrigger() && box->IsTrigger());
  EXPECT_FALSE(capsule->Enabled() || box->Enabled());

  h->SetUseTriggerType(TriggerHandler::kBox);
  EXPECT_TRUE(box->Enabled());
  EXPECT_FALSE(capsule->Enabled());
  StepFixed();
  EXPECT_EQ(go->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_EQ(h->useTriggerType, 2);
  h->SetCapsuleColliderRadius(3);  // no capsule: nothing
  // The mask goes from 2 to 3 because the new type is added to the old one. The box is destroyed
  // although the capsule is already gone, which leaves the object without a trigger collider.
  h->SetUseTriggerType(TriggerHandler::kCapsule);
  StepFixed();
  EXPECT_EQ(h->useTriggerType, 3);
  EXPECT_EQ(go->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(go->GetComponent<engine::CapsuleCollider>(), nullptr) << "no trigger collider is left";
  h->SetColliderEnable(true);  // skips what is not there
}

TEST_F(PhysicsUtilTest, AnExistingNonTriggerCapsuleIsKeptAndSwitchedByTheMask) {
  SceneObject* go = SceneObject::Create("body");
  auto* capsule = go->AddComponent<engine::CapsuleCollider>();
  capsule->SetRadius(0.25f);
  // The handler adopts the capsule it finds instead of adding a second one, and leaves its radius,
  // trigger flag and enabled state alone.
  auto* h = go->AddComponent<TriggerHandler>();
  EXPECT_EQ(go->GetComponents<engine::CapsuleCollider>().size(), 1u);
  EXPECT_FALSE(capsule->IsTrigger());
  EXPECT_TRUE(capsule->Enabled());
  EXPECT_FLOAT_EQ(capsule->Radius(), 0.25f);
  h->SetColliderEnable(false);
  EXPECT_FALSE(capsule->Enabled());
  // Writing the field directly changes the mask without destroying a collider, so both are still
  // there for SetColliderEnable to switch.
  h->useTriggerType = TriggerHandler::kCapsule;
  h->SetColliderEnable(true);
  EXPECT_TRUE(capsule->Enabled());
  EXPECT_FALSE(go->GetComponent<engine::BoxCollider>()->Enabled());
}

TEST_F(PhysicsUtilTest, TriggerCallbacksArriveThroughPhysicsSteps) {
  SceneObject* zone = SceneObject::Create("zone");
  SceneObject* car = Box("car", {-10, 0, 0});
  car->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  Global("zone", zone);
  Run(R"(
    log = {}
    local W = SceneObjectWrap
    W.SetOnTriggerEnter(zone, function(o) log[#log + 1] = 'enter ' .. o.Name end)
    W.SetOnTriggerStay(zone, function(o) log[#log + 1] = 'stay ' .. o.Name end)
    W.SetOnTriggerExit(zone, function(o) log[#log + 1] = 'exit ' .. o.Name end)
    W.SetTriggerBoxColliderSize(zone, 4, 4, 4)
  )");
  // The zone's box spans -2 to 2 and the car is 1 wide. The rows depend on their order: x = 1
  // gives a stay only because the row before had already brought the car inside.
  struct Case {
    float x;
    const char* log;
  } cases[] = {{-10, ""}, {0, "enter car"}, {1, "stay car"}, {10, "exit car"}, {10, ""}};
  for (const Case& c : cases) {
    car->GetTransform()->SetPosition({c.x, 0, 0});
    StepFixed();
    EXPECT_EQ(Text("table.concat(log, ',')"), c.log) << "at x = " << c.x;
    // The callbacks look up the global log on each call, so they append to this new table and the
    // next row sees its own step alone.
    Run("log = {}");
  }
  // Switched off, the zone reports nothing.
  Run("SceneObjectWrap.SetTriggerEnable(zone, false)");
  car->GetTransform()->SetPosition({0, 0, 0});
  StepFixed();
  EXPECT_EQ(Text("table.concat(log, ',')"), "");
}

}  // namespace
}  // namespace KXW
