#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

constexpr float kDt = 0.02f;

struct Rig {
  SceneObject* root;
  Rigidbody* body;
  std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
  float ForwardSpeed() const { return Vector3::Dot(body->Velocity(), root->GetTransform()->Forward()); }
};

// Records trigger calls as "Enter other", "Stay other", "Exit other".
class Recorder : public Behaviour {
 public:
  std::vector<std::string>* log = nullptr;
  std::function<void(Collider*)> onEnter;
  void OnTriggerEnter(Collider* other) override {
    log->push_back(Name() + " Enter " + other->Name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider* other) override { log->push_back(Name() + " Stay " + other->Name()); }
  void OnTriggerExit(Collider* other) override { log->push_back(Name() + " Exit " + other->Name()); }
};

class PhysicsTest : public testing::EngineTest {
 protected:
  PhysicsTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }

  void StepFixed(int steps = 1) {
    for (int i = 0; i < steps; ++i) player.Step(0.02);  // whole nanoseconds: one fixed step a frame
  }

  BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(position);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }

  void Ground() { Box("ground", {0, -0.5f, 0}, {400, 1, 400}); }

  Rig MakeRig(Vector3 at, float mass = 3000.0f) {
    Rig rig;
    rig.root = SceneObject::Create("rig");
    rig.root->GetTransform()->SetPosition(at);
    rig.root->AddComponent<BoxCollider>()->SetSize({2, 1, 4});
    rig.body = rig.root->AddComponent<Rigidbody>();
    rig.body->SetMass(mass);
    const Vector3 places[] = {{-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
    for (const Vector3& p : places) {
      SceneObject* w = SceneObject::Create("wheel");
      w->GetTransform()->SetParent(rig.root->GetTransform(), false);
      w->GetTransform()->SetLocalPosition(p);
      auto* wheel = w->AddComponent<WheelCollider>();
      wheel->radius = 0.4f;
      wheel->suspensionDistance = 0.3f;
      rig.wheels.push_back(wheel);
    }
    return rig;
  }
};

TEST_F(PhysicsTest, ABoxDroppedOnAPlaneComesToRest) {
  Ground();
  BoxCollider* box = Box("box", {0, 3, 0}, {1, 1, 1});
  auto* body = box->GetSceneObject()->AddComponent<Rigidbody>();
  StepFixed(10);
  EXPECT_LT(box->GetTransform()->Position().y, 3.0f);
  EXPECT_LT(body->Velocity().y, -1.0f);
  StepFixed(190);
  EXPECT_NEAR(box->GetTransform()->Position().y, 0.5f, 0.03f);
  EXPECT_LT(body->Velocity().Magnitude(), 0.05f);
}

TEST_F(PhysicsTest, ARigAtRestStandsOnItsWheelsWithAQuarterOfItsWeightEach) {
  Ground();
  Rig rig = MakeRig({0, 1.0f, 0});
  StepFixed(200);
  float total = 0.0f;
  for (WheelCollider* w : rig.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 3000.0f * 9.81f / 4.0f, 3000.0f * 9.81f / 4.0f * 0.05f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.collider->Name(), "ground");
    Vector3 pose;
    Quaternion rot;
    w->GetWorldPose(pose, rot);
    EXPECT_EQ(w->WorldPosition(), pose) << "the position alone is the pose's, to the bit";
    const float travel = (w->GetTransform()->Position().y - pose.y);
    EXPECT_GT(travel, 0.0f);
    EXPECT_LT(travel, w->suspensionDistance);
    EXPECT_NEAR(pose.y, w->radius, 0.02f);
    total += hit.force;
  }
  EXPECT_NEAR(total, 3000.0f * 9.81f, 3000.0f * 9.81f * 0.02f);
  EXPECT_LT(rig.body->Velocity().Magnitude(), 0.02f);
}

TEST_F(PhysicsTest, MotorTorqueDrivesBrakeStopsWithoutReversingAndSteeringTurns) {
  Ground();
  Rig rig = MakeRig({0, 1.0f, 0});
  StepFixed(100);
  for (WheelCollider* w : rig.wheels) w->SetMotorTorque(2000.0f);
  StepFixed(100);
  const float driven = rig.ForwardSpeed();
  EXPECT_GT(driven, 8.0f);
  EXPECT_NEAR(rig.root->GetTransform()->Forward().x, 0.0f, 1e-3f);

  for (WheelCollider* w : rig.wheels) {
    w->SetMotorTorque(0.0f);
    w->SetBrakeTorque(1e9f);
    EXPECT_EQ(w->BrakeTorque(), WheelCollider::kMaxBrakeTorque);
  }
  float slowest = rig.ForwardSpeed();
  for (int i = 0; i < 100; ++i) {
    StepFixed();
    slowest = std::min(slowest, rig.ForwardSpeed());
  }
  EXPECT_GT(slowest, -0.01f) << "the brake never drives the rig backwards";
  EXPECT_NEAR(rig.ForwardSpeed(), 0.0f, 0.01f);

  for (WheelCollider* w : rig.wheels) {
    w->SetBrakeTorque(0.0f);
    w->SetMotorTorque(2000.0f);
  }
  rig.wheels[0]->SetSteerAngle(20.0f);
  rig.wheels[1]->SetSteerAngle(20.0f);
  StepFixed(100);
  EXPECT_GT(rig.root->GetTransform()->Forward().x, 0.05f) << "a positive steer angle turns right";
  EXPECT_GT(rig.body->AngularVelocity().y, 0.05f);
}

TEST_F(PhysicsTest, ALiftedRigReadsAirborneInThatStep) {
  Ground();
  Rig rig = MakeRig({0, 1.0f, 0});
  StepFixed(50);
  for (WheelCollider* w : rig.wheels) EXPECT_TRUE(w->IsGrounded());
  rig.root->GetTransform()->SetPosition({0, 6, 0});
  StepFixed();
  for (WheelCollider* w : rig.wheels) {
    EXPECT_FALSE(w->IsGrounded());
    WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
    Vector3 pose;
    Quaternion rot;
    w->GetWorldPose(pose, rot);
    EXPECT_NEAR(w->GetTransform()->Position().y - pose.y, w->suspensionDistance, 1e-4f) << "fully extended";
  }
}

TEST_F(PhysicsTest, ATeleportMidDriveKeepsTheSpeed) {
  Ground();
  Rig rig = MakeRig({0, 1.0f, 0});
  StepFixed(50);
  for (WheelCollider* w : rig.wheels) w->SetMotorTorque(1000.0f);
  StepFixed(50);
  const Vector3 before = rig.body->Velocity();
  const Vector3 at = rig.root->GetTransform()->Position();
  rig.root->GetTransform()->SetPosition(at + Vector3(0, 0, 20));
  StepFixed();
  EXPECT_NEAR(rig.root->GetTransform()->Position().z, at.z + 20 + before.z * kDt, 0.05f);
  EXPECT_NEAR(rig.body->Velocity().z, before.z, 0.2f);
}

TEST_F(PhysicsTest, LinearDragIsOneOverOnePlusDragTimesTheStep) {
  SceneObject* o = SceneObject::Create("floating");
  o->AddComponent<SphereCollider>();
  auto* body = o->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetDrag(2.0f);
  body->SetAngularDrag(0.5f);
  body->SetVelocity({10, 0, 0});
  body->SetAngularVelocity({0, 4, 0});
  StepFixed();
  EXPECT_FLOAT_EQ(body->Velocity().x, 10.0f / (1.0f + 2.0f * kDt));
  EXPECT_FLOAT_EQ(body->AngularVelocity().y, 4.0f / (1.0f + 0.5f * kDt));
  EXPECT_NEAR(o->GetTransform()->Position().x, 10.0f * kDt, 1e-4f);
}

TEST_F(PhysicsTest, TheWrittenInertiaTensorIsTheOneIntegrated) {
  SceneObject* o = SceneObject::Create("spinner");
  o->AddComponent<BoxCollider>()->SetSize({4, 1, 1});
  auto* body = o->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetAngularDrag(0.0f);
  body->SetMass(2.0f);
  body->SetInertiaTensor({1, 2, 3});
  o->AddComponent<SphereCollider>()->SetCenter({3, 0, 0});  // a later collider recomputes nothing
  StepFixed();
  EXPECT_EQ(body->InertiaTensor(), Vector3(1, 2, 3));
  body->AddForceAtPosition({0, 1, 0}, body->WorldCenterOfMass() + Vector3(1, 0, 0), ForceMode::Impulse);
  const Vector3 w = body->AngularVelocity();
  EXPECT_NEAR(w.z, 1.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(w.x, 0.0f, 1e-6f);
  EXPECT_NEAR(body->Velocity().y, 0.5f, 1e-6f);
  StepFixed();
  EXPECT_NEAR(body->AngularVelocity().z, 1.0f / 3.0f, 1e-4f);
}

TEST_F(PhysicsTest, TheCentreOfMassMovesTheBodyNotTheTransform) {
  SceneObject* o = SceneObject::Create("car");
  o->GetTransform()->SetPosition({5, 0, 0});
  o->AddComponent<BoxCollider>();
  auto* body = o->AddComponent<Rigidbody>();
  body->SetUseGravity(false);
  body->SetCenterOfMass({0, -1, 0});
  StepFixed();
  EXPECT_EQ(o->GetTransform()->Position(), Vector3(5, 0, 0));
  EXPECT_EQ(body->WorldCenterOfMass(), Vector3(5, -1, 0));
  // A push at the centre of mass turns nothing.
  body->AddForceAtPosition({10, 0, 0}, {5, -1, 0}, ForceMode::Impulse);
  EXPECT_LT(body->AngularVelocity().Magnitude(), 1e-6f);
}

TEST_F(PhysicsTest, KinematicAndGravityFlags) {
  Ground();
  BoxCollider* k = Box("kinematic", {0, 5, 0}, {1, 1, 1});
  auto* kb = k->GetSceneObject()->AddComponent<Rigidbody>();
  kb->SetIsKinematic(true);
  BoxCollider* f = Box("floating", {5, 5, 0}, {1, 1, 1});
  f->GetSceneObject()->AddComponent<Rigidbody>()->SetUseGravity(false);
  StepFixed(20);
  EXPECT_EQ(k->GetTransform()->Position(), Vector3(0, 5, 0));
  EXPECT_EQ(f->GetTransform()->Position(), Vector3(5, 5, 0));
  kb->MovePosition({0, 5, 1});
  StepFixed();
  EXPECT_NEAR(k->GetTransform()->Position().z, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
  BoxCollider* box = Box("box", {0, 3, 0}, {1, 1, 1});
  auto* body = box->GetSceneObject()->AddComponent<Rigidbody>();
  StepFixed(5);
  EXPECT_EQ(box->AttachedRigidbody(), body);
  Object::DestroyImmediate(body);
  const Vector3 at = box->GetTransform()->Position();
  StepFixed(20);
  EXPECT_EQ(box->GetTransform()->Position(), at);
  EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_NEAR(hit.point.y, at.y + 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, AJointHoldsABodyUntilItIsDestroyed) {
  BoxCollider* box = Box("hanging", {0, 5, 0}, {1, 1, 1});
  SceneObject* o = box->GetSceneObject();
  o->AddComponent<Rigidbody>();
  auto* joint = o->AddComponent<CharacterJoint>();
  joint->SetAnchor({0, 0.5f, 0});
  StepFixed(50);
  EXPECT_NEAR(o->GetTransform()->Position().y, 5.0f, 0.05f);
  Object::DestroyImmediate(joint);
  StepFixed(50);
  EXPECT_LT(o->GetTransform()->Position().y, 3.0f);
}

// ---- queries ----

TEST_F(PhysicsTest, RaycastsTestTheLayerMaskAndReachAnyDistance) {
  const int player = Layers::NameToLayer("player");
  const int monster = Layers::NameToLayer("monster");
  Box("near", {0, 0, 5}, {1, 1, 1}, player);
  Box("far", {0, 0, 5000}, {1, 1, 1}, monster);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));
  EXPECT_EQ(hit.collider->Name(), "near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 1 << monster));
  EXPECT_EQ(hit.collider->Name(), "far");
  EXPECT_NEAR(hit.distance, 4999.5f, 0.01f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 4000.0f, 1 << monster));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, Physics::kInfinity, 1 << 3));
}

TEST_F(PhysicsTest, RaycastAllComesNearestFirstOncePerCollider) {
  Box("c", {0, 0, 9}, {1, 1, 1});
  Box("a", {0, 0, 3}, {1, 1, 1});
  Box("b", {0, 0, 6}, {1, 1, 1})->SetIsTrigger(true);
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  mesh->triangles = {0, 1, 2, 0, 2, 1};  // both faces
  SceneObject* m = SceneObject::Create("m");
  m->GetTransform()->SetPosition({0, 0, 12});
  m->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  std::vector<std::string> names;
  for (const RaycastHit& h : Physics::RaycastAll({0, 0, 0}, {0, 0, 1})) names.push_back(h.collider->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "m"}));
  names.clear();
  for (const RaycastHit& h : Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, false))
    names.push_back(h.collider->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "m"})) << "triggers left out when asked";
}

TEST_F(PhysicsTest, ALinecastReportsTheFirstColliderOfAnyLayer) {
  Box("wall", {0, 0, 3}, {4, 4, 0.5f}, Layers::NameToLayer("terrain"));
  Box("target", {0, 0, 8}, {1, 1, 1}, Layers::NameToLayer("player"));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 8}, hit));
  EXPECT_EQ(hit.collider->Name(), "wall");
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 2}, hit));
}

TEST_F(PhysicsTest, OverlapsComeByDistanceToTheBoundsCentreThenById) {
  Box("far", {4, 0, 0}, {1, 1, 1});
  Box("near", {1, 0, 0}, {1, 1, 1});
  Box("tieFirst", {0, 0, 2}, {1, 1, 1});
  Box("tieSecond", {0, 0, -2}, {1, 1, 1});
  Box("outside", {20, 0, 0}, {1, 1, 1});
  Box("otherLayer", {0, 1, 0}, {1, 1, 1}, 5);
  auto names = [](const std::vector<Collider*>& found) {
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->Name());
    return out;
  };
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 4.0f, 1 << 0)),
            (std::vector<std::string>{"near", "tieFirst", "tieSecond", "far"}));
  EXPECT_EQ(names(Physics::OverlapBox({0, 0, 0}, {2.6f, 1.2f, 0.2f}, Quaternion::Identity())),
            (std::vector<std::string>{"near", "otherLayer"}));
  EXPECT_EQ(names(Physics::OverlapBox({0, 0, 0}, {2.6f, 1.2f, 0.2f}, Quaternion::Euler(0, 90, 0))),
            (std::vector<std::string>{"otherLayer", "tieFirst", "tieSecond"}));
}

TEST_F(PhysicsTest, CollidersTellTheirBoundsAndClosestPoints) {
  BoxCollider* box = Box("box", {1, 2, 3}, {2, 4, 6});
  box->SetCenter({0, 1, 0});
  box->GetTransform()->SetLocalScale({2, 1, 1});
  const Bounds b = box->GetBounds();
  EXPECT_EQ(b.center, Vector3(1, 3, 3));
  EXPECT_EQ(b.Size(), Vector3(4, 4, 6));
  EXPECT_EQ(box->ClosestPoint({1, 3, 3}), Vector3(1, 3, 3)) << "a point inside is its own";
  EXPECT_EQ(box->ClosestPoint({10, 3, 3}), Vector3(3, 3, 3));

  SceneObject* o = SceneObject::Create("capsule");
  auto* cap = o->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.5f);
  cap->SetHeight(3.0f);
  cap->SetDirection(0);
  EXPECT_EQ(cap->GetBounds().Size(), Vector3(3, 1, 1));
  EXPECT_EQ(cap->ClosestPoint({0, 5, 0}), Vector3(0, 0.5f, 0));
  EXPECT_EQ(cap->ClosestPoint({5, 0, 0}), Vector3(1.5f, 0, 0));
  auto* sphere = o->AddComponent<SphereCollider>();
  EXPECT_EQ(sphere->ClosestPoint({0, 0, -3}), Vector3(0, 0, -0.5f));
}

// ---- refusals ----

TEST_F(PhysicsTest, NonFiniteValuesAreRefusedAndNeverReachTheWorld) {
  Ground();
  BoxCollider* box = Box("box", {0, 3, 0}, {1, 1, 1});
  auto* body = box->GetSceneObject()->AddComponent<Rigidbody>();
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  body->SetVelocity({nan, 0, 0});
  body->AddForce({0, inf, 0});
  body->AddForceAtPosition({1, 0, 0}, {nan, 0, 0});
  body->MovePosition({0, nan, 0});
  body->SetMass(nan);
  box->SetSize({1, inf, 1});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({nan, 0, 0}, {0, -1, 0}, hit));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, inf}, 1.0f).empty());
  EXPECT_EQ(CountLogged(LogType::Error), 8u);
  StepFixed(150);
  const Vector3 p = box->GetTransform()->Position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.y, 0.5f, 0.03f);
  EXPECT_EQ(box->Size(), Vector3(1, 1, 1));
}

TEST_F(PhysicsTest, AMeshWithAnIndexOutsideItsVerticesIsRefused) {
  auto bad = std::make_shared<Mesh>("bad");
  bad->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  bad->triangles = {0, 1, 3};
  SceneObject* o = SceneObject::Create("floor");
  auto* mc = o->AddComponent<MeshCollider>();
  mc->SetSharedMesh(bad);
  EXPECT_EQ(mc->SharedMesh(), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "index 3 lies outside its 3 vertices"));

  auto good = std::make_shared<Mesh>("good");
  good->vertices = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
  good->triangles = {0, 2, 1, 1, 2, 3};
  mc->SetSharedMesh(good);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 3, 1}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
  // A mesh spoilt after it was set collides with nothing and says why.
  good->triangles.push_back(-1);
  good->triangles.push_back(0);
  good->triangles.push_back(1);
  mc->SetSharedMesh(good);
  EXPECT_FALSE(Physics::Raycast({1, 3, 1}, {0, -1, 0}, hit));
}

// ---- triggers ----

class TriggerTest : public PhysicsTest {
 protected:
  Recorder* Record(SceneObject* o) {
    auto* r = o->AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

TEST_F(TriggerTest, StaticTriggerAgainstAKinematicBody) {
  BoxCollider* gate = Box("gate", {0, 0, 0}, {2, 2, 2});
  gate->SetIsTrigger(true);
  Record(gate->GetSceneObject());
  BoxCollider* car = Box("car", {-5, 0, 0}, {1, 1, 1});
  car->GetSceneObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Record(car->GetSceneObject());
  BoxCollider* wall = Box("wall", {0, 0, 0.5f}, {1, 1, 1});  // static: never reports
  (void)wall;

  struct Case {
    float x;
    std::vector<std::string> expected;
  } cases[] = {
      {-5, {}},
      {0, {"gate Enter car", "car Enter gate"}},
      {0.5f, {"gate Stay car", "car Stay gate"}},
      {5, {"gate Exit car", "car Exit gate"}},
      {5, {}},
  };
  for (const Case& c : cases) {
    car->GetTransform()->SetPosition({c.x, 0, 0});
    StepFixed();
    EXPECT_EQ(Take(), c.expected) << "at x = " << c.x;
  }
}

TEST_F(TriggerTest, ADisabledColliderEndsItsPairWithoutAnExit) {
  BoxCollider* gate = Box("gate", {0, 0, 0}, {2, 2, 2});
  gate->SetIsTrigger(true);
  Record(gate->GetSceneObject());
  SceneObject* car = SceneObject::Create("car");
  car->AddComponent<Rigidbody>()->SetUseGravity(false);
  SceneObject* bumper = SceneObject::Create("bumper");
  bumper->GetTransform()->SetParent(car->GetTransform(), false);
  auto* solid = bumper->AddComponent<BoxCollider>();
  Record(car);

  struct Step {
    std::function<void()> act;
    std::vector<std::string> expected;
  } steps[] = {
      {[] {}, {"gate Enter bumper", "car Enter gate"}},
      {[] {}, {"gate Stay bumper", "car Stay gate"}},
      {[&] { solid->SetEnabled(false); }, {}},
      {[] {}, {}},
      {[&] { solid->SetEnabled(true); }, {"gate Enter bumper", "car Enter gate"}},
      {[&] { car->SetActive(false); }, {}},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.act();
    StepFixed();
    EXPECT_EQ(Take(), s.expected) << "step " << i++;
  }
}

TEST_F(TriggerTest, ABodysOwnCollidersNeverTriggerEachOther) {
  SceneObject* car = SceneObject::Create("car");
  car->AddComponent<BoxCollider>();
  car->AddComponent<Rigidbody>()->SetUseGravity(false);
  SceneObject* zone = SceneObject::Create("zone");
  zone->GetTransform()->SetParent(car->GetTransform(), false);
  zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
  Record(car);
  Record(zone);
  StepFixed(3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, CollidersDestroyedInACallbackLeaveAfterTheDelivery) {
  BoxCollider* gate = Box("gate", {0, 0, 0}, {4, 2, 2});
  gate->SetIsTrigger(true);
  Recorder* r = Record(gate->GetSceneObject());
  BoxCollider* a = Box("a", {-1, 0, 0}, {1, 1, 1});
  a->GetSceneObject()->AddComponent<Rigidbody>()->SetUseGravity(false);
  BoxCollider* b = Box("b", {1, 0, 0}, {1, 1, 1});
  b->GetSceneObject()->AddComponent<Rigidbody>()->SetUseGravity(false);
  r->onEnter = [&](Collider* other) {
    Object::DestroyImmediate(a);
    Object::DestroyImmediate(b);
    (void)other;
  };
  StepFixed();
  EXPECT_EQ(Take(), (std::vector<std::string>{"gate Enter a"}));
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit, 10, Physics::kAllLayers, false));
  StepFixed();
  EXPECT_TRUE(Take().empty());
}

TEST_F(PhysicsTest, SceneDescriptionsSetTheFields) {
  RegisterPhysicsTypes();
  SceneObject* o = SceneObject::Create("described");
  auto* box = static_cast<BoxCollider*>(o->AddComponent(BoxCollider::kTypeName));
  ASSERT_NE(box, nullptr);
  auto* body = static_cast<Rigidbody*>(o->AddComponent(Rigidbody::kTypeName));
  ASSERT_NE(body, nullptr);
  EXPECT_NE(o->AddComponent(WheelCollider::kTypeName), nullptr);
  EXPECT_EQ(box->AttachedRigidbody(), body);
}

TEST_F(PhysicsTest, ScriptsDriveBodiesAndColliders) {
  RegisterPhysicsTypes();
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("scripted")
    local box = o:AddComponent("engine.BoxCollider")
    box:SetSize(2, 1, 2)
    box.IsTrigger = true
    local rb = o:AddComponent("engine.Rigidbody")
    rb.Mass = 4
    rb.UseGravity = false
    rb:SetVelocity(1, 0, 0)
    rb:AddForce(0, 8, 0, engine.ForceMode.Impulse)
    local vx, vy, vz = rb:GetVelocity()
    local cx, cy, cz, sx, sy, sz = box:GetBounds()
    return vx, vy, box.IsTrigger, box.AttachedRigidbody == rb, sx, rb.Mass
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_DOUBLE_EQ(r[0].AsNumber(), 1);
  EXPECT_DOUBLE_EQ(r[1].AsNumber(), 2);
  EXPECT_EQ(r[2], lua::LuaValue(true));
  EXPECT_EQ(r[3], lua::LuaValue(true));
  EXPECT_DOUBLE_EQ(r[4].AsNumber(), 2);
  EXPECT_DOUBLE_EQ(r[5].AsNumber(), 4);
}

}  // namespace
}  // namespace engine
