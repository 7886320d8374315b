/*
 * Drives motoController bikes through a simulated scene and checks their fields after each
 * stretch. The BikeTest fixture loads a scene and builds the loop track; Bike() then hands a test
 * an active bike, whose fields the test sets or whose methods it calls directly. Steps() runs
 * frames of 0.02 s so that the controller and the physics act on this, which makes the waits in
 * the tests step counts: 50 steps are one second.
 */
#include "chase/vehicles/motoController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chase/track/TrackTesting.h"
#include "chase/vehicles/VehicleExports.h"
#include "chase/vehicles/VehicleTesting.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using V07::InputDirection;
using V07::motoController;

// Speed over the ground: y is left out, so bouncing does not count, and 3.6 turns m/s into km/h.
// (3, 9, 4) gives 5 m/s, so 18.
float HorizontalKmh(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z) * 3.6f; }

// The cars' track: a flat "terrain", an entry along +z onto a 12-point loop
// of radius 60; bikes of five lanes on it.
class BikeTest : public engine::testing::EngineTest {
 protected:
  BikeTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    track = vehicles::testing::MakeLoopTrack();
  }
  // The spline and the lane are given before SetActive, because activation runs the controller's
  // initialisation and the bike should wake with both.
  motoController* Bike(Vector3 at = {60, 1, -70}, int lane = 0) {
    motoController* b = vehicles::testing::MakeBike("moto_ai", at, track->GetComponent<MulHermiteSpline>());
    b->currentLane = lane;
    b->GetSceneObject()->SetActive(true);
    return b;
  }
  void Steps(int n) { player.StepFrames(n, 0.02); }
  engine::SceneObject* track;
};

// Initialisation runs on activation, so the good bike reports success before a single step. The
// broken one loses a part while still inactive and must log an error, and a further Init() must
// fail too.
TEST_F(BikeTest, WakesAsAMotoAndFailsWithoutItsParts) {
  motoController* b = Bike();
  EXPECT_TRUE(b->initSuccess);
  EXPECT_EQ(b->GetVehicleType(), V07::VehicleType::Moto);
  EXPECT_EQ(b->laneInfo.GetTotalLane(), 5);
  EXPECT_EQ(b->normalFrontSuspSpring, 20000.0f);
  EXPECT_NEAR(b->m_localPositionWheelFront.z, 0.8f, 1e-5f);
  EXPECT_EQ(b->rb->interpolation, engine::RigidbodyInterpolation::Interpolate);
  // The wheel mesh: c + up × (c.y − w.y − suspension distance).
  Steps(3);
  engine::WheelCollider* w = b->coll_frontWheel.Get();
  const Vector3 c = w->GetTransform()->TransformPoint(w->Center());
  Vector3 pose;
  Quaternion q;
  w->GetWorldPose(pose, q);
  const Vector3 want = c + w->GetTransform()->Up() * (c.y - pose.y - w->suspensionDistance);
  EXPECT_LT(Vector3::Distance(b->mesh_frontWheel->Position(), want), 0.05f);
  motoController* broken = vehicles::testing::MakeBike("broken", {60, 1, -40}, track->GetComponent<MulHermiteSpline>());
  broken->mesh_rearWheel = nullptr;
  broken->GetSceneObject()->SetActive(true);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "moto controller 初始化 失败"));
  EXPECT_FALSE(broken->Init());
}

// The nitro's own limit of 120 lies above maxSpeed, so a top speed of 60 shows that maxSpeed wins.
// 300 steps give 6 s of full throttle to reach it.
TEST_F(BikeTest, NitroNeverPassesMaxSpeed) {
  motoController* b = Bike();
  b->maxSpeed = 60;
  b->nosMaxSpeed = 120;
  b->OpenNos(true);
  float top = 0;
  for (int i = 0; i < 300; ++i) {
    b->Move(1, 0);
    Steps(1);
    top = std::max(top, b->speed);  // the capped speed, before the step's forces
  }
  EXPECT_LE(top, 60.0f + 1e-3f);
  EXPECT_GT(top, 59.0f) << "it does drive";
  EXPECT_GT(HorizontalKmh(b->rb->Velocity()), 55.0f);
  // The drags follow the speed.
  EXPECT_NEAR(b->rb->Drag(), 60.0f / 3.6f / 210.0f, 0.005f);
  // 60 km/h is 16.67 m/s, so the drag should be 16.67 / 210 = 0.079 and the angular drag 16.67 /
  // 20 + 7 = 7.83.
  EXPECT_NEAR(b->rb->AngularDrag(), 60.0f / 3.6f / 20.0f + 7.0f, 0.1f);
}

// Euler angles run from 0 to 360, so 329 stands for -31 degrees and is held at 330, as 31 is held
// at 30; 20 and 340 lie inside the limits and stay.
TEST_F(BikeTest, PitchIsHeldWithinThirtyDegrees) {
  motoController* b = Bike();
  Steps(5);
  const struct {
    float in, out;
  } cases[] = {{31, 30}, {329, 330}, {20, 20}, {340, 340}};
  for (const auto& c : cases) {
    engine::Transform* t = b->GetTransform();
    t->SetRotation(Quaternion::Euler(c.in, t->EulerAngles().y, 0));
    b->rb->SetAngularVelocity({1, 0, 0});
    b->UpdatePosition();
    EXPECT_NEAR(t->EulerAngles().x, c.out, 0.01f) << c.in;
    if (c.in != c.out) {
      EXPECT_EQ(b->rb->AngularVelocity(), Vector3::Zero()) << c.in;
    }
  }
}

// A reaction lasts 0.5 s. Forward sets isJiasu to 2, which brakes, and Back sets it to 1, which
// gives throttle; it returns to 0 at the end.
TEST_F(BikeTest, CrashExpressions) {
  motoController* b = Bike();
  Steps(5);
  b->BeCrashExpression(static_cast<InputDirection>(7));
  EXPECT_FALSE(b->beCrash) << "not one of the four";
  b->BeCrashExpression(InputDirection::Forward);
  EXPECT_TRUE(b->beCrash);
  EXPECT_EQ(b->isJiasu, 2);
  const float at = b->crashTime;
  b->zRotAngle = 10.0f;
  // 4 steps are 0.08 s, inside the 0.1 s of easing; the 6 after them make 0.2 s, past the easing
  // but still inside the reaction.
  Steps(4);
  EXPECT_GT(b->zRotAngle, 0.0f) << "the lean eases for 0.1 s";
  Steps(6);
  EXPECT_EQ(b->zRotAngle, 0.0f) << "then it is zeroed";
  b->BeCrashExpression(InputDirection::Back);
  EXPECT_EQ(b->isJiasu, 2) << "a second one within 0.5 s is ignored";
  EXPECT_EQ(b->crashTime, at);
  EXPECT_EQ(b->GetAccelInput(), 0.0f) << "full brake while reacting";
  EXPECT_EQ(b->Handbrake, 1.0f);
  // 26 steps since the crash make 0.52 s, just past the 0.5 s.
  Steps(16);
  EXPECT_FALSE(b->beCrash);
  EXPECT_EQ(b->isJiasu, 0);
  EXPECT_EQ(b->Handbrake, 0.0f) << "released";
  b->BeCrashExpression(InputDirection::Back);
  EXPECT_EQ(b->isJiasu, 1);
  Steps(1);
  EXPECT_EQ(b->GetAccelInput(), 1.0f) << "full throttle while reacting";
}

// The trigger handlers are called by hand, so the number and order of contacts are fixed.
// curSplineIndex decides the outcome: a vehicle on another spline knocks the bike off, one on the
// same spline starts a crash reaction.
TEST_F(BikeTest, ContactsOnItsTrigger) {
  motoController* b = Bike({60, 1, -60});
  b->curSplineIndex = 0;
  V07::CarController* car = vehicles::testing::MakeCar("car", {58, 1, -60}, track->GetComponent<MulHermiteSpline>());
  car->alpha = 0.75f;  // apart: only the contacts called below count
  car->GetSceneObject()->SetActive(true);
  car->Stop();
  car->curSplineIndex = 1;
  Steps(2);
  std::vector<engine::Collider*> heard;
  b->delegateOnTriggerEnter.Add([&](engine::Collider* c) { heard.push_back(c); });
  engine::Collider* touching = car->GetComponent<engine::BoxCollider>();
  b->OnTriggerEnter(touching);
  EXPECT_EQ(heard, std::vector<engine::Collider*>{touching}) << "a vehicle on the player layer";
  EXPECT_FALSE(b->connected) << "knocked off by a vehicle on another spline";
  const float out = b->crashOutTime;
  EXPECT_GT(out, 0.0f);
  Steps(5);
  b->OnTriggerStay(touching);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_GT(b->crashOutTime, out) << "the wait starts again while they touch";
  // A vehicle on the same spline crashes into it.
  car->curSplineIndex = 0;
  car->alpha = b->alpha + 0.01f;
  b->OnTriggerEnter(touching);
  EXPECT_TRUE(b->beCrash);
}

// After a knock-off each spring moves by 500 a step towards 20000: the front climbs from 0, the
// rear sinks from above. The rear starts at 21500, so it reads 21000 after one step and 20000
// after three, where it must stay.
TEST_F(BikeTest, SpringsAfterAKnockOff) {
  motoController* b = Bike();
  Steps(5);
  engine::WheelCollider* front = b->coll_frontWheel.Get();
  engine::WheelCollider* rear = b->coll_rearWheel.Get();
  rear->suspensionSpring.spring = 20000.0f + 1500.0f;
  b->connected = false;
  Steps(1);
  EXPECT_EQ(front->suspensionSpring.spring, 500.0f) << "dropped to 0, then 500 a step";
  EXPECT_EQ(rear->suspensionSpring.spring, 21000.0f);
  Steps(2);
  EXPECT_EQ(front->suspensionSpring.spring, 1500.0f);
  EXPECT_EQ(rear->suspensionSpring.spring, 20000.0f);
  Steps(5);
  EXPECT_EQ(rear->suspensionSpring.spring, 20000.0f) << "not below its normal";
  b->connected = true;
  Steps(1);
  b->connected = false;
  const float now = front->suspensionSpring.spring;
  Steps(1);
  EXPECT_EQ(front->suspensionSpring.spring, now + 500.0f) << "a later knock-off does not drop it";
  front->suspensionSpring.spring = 20000.0f;
  Steps(1);
  EXPECT_EQ(front->suspensionSpring.spring, 20000.0f);
}

// An input given by hand lasts until the next frame, when the AI replaces it; after 8 s the speed
// should have settled near midSpeed.
TEST_F(BikeTest, AnAIBikeCruisesOnItsOwnInput) {
  motoController* b = Bike();
  b->isAI = true;
  Steps(2);
  b->Move(1, 0);
  EXPECT_EQ(b->GetAccelInput(), 1.0f);
  player.Step(0.02);
  EXPECT_EQ(b->GetAccelInput(), 0.0f) << "Move(0, 0) every frame";
  Steps(400);
  EXPECT_NEAR(std::fabs(b->speed), b->midSpeed, 6.0f) << "held in its middle band";
}

// Lanes lie 3 units apart, so lane -2 is at -6 and lane 2 at 6. The bike crosses them one at a
// time and is then asked to go one further.
TEST_F(BikeTest, ALaneChangeAcrossFiveLanes) {
  motoController* b = Bike({60, 1, -70}, -2);
  Steps(2);
  EXPECT_EQ(b->xOffset, -6.0f);
  for (int lane = -1; lane <= 2; ++lane) {
    b->RoateCar(InputDirection::Right);
    float minLean = 0, maxYaw = 0;
    int steps = 0;
    // At least one step is run, since fromLane and toLane may still be equal straight after the
    // request; the limit of 200 steps ends a change that never finishes.
    while (b->fromLane != b->toLane || steps == 0) {
      b->Move(1, 0);
      Steps(1);
      minLean = std::min(minLean, b->zRotAngle);
      maxYaw = std::max(maxYaw, b->roteAngle);
      if (++steps > 200) break;
    }
    EXPECT_EQ(b->xOffset, 3.0f * static_cast<float>(lane)) << "snapped onto lane " << lane;
    EXPECT_LT(minLean, 0.0f) << "leans opposite to s·d";
    EXPECT_GT(maxYaw, 0.0f);
    EXPECT_LE(maxYaw, b->curMaxSteerAngle + 2.5f);
    Steps(12);  // past the cool-down
    EXPECT_EQ(b->GetCurrentLane(), lane);
  }
  b->RoateCar(InputDirection::Right);
  Steps(5);
  EXPECT_EQ(b->GetDesiredLane(), 2) << "no lane right of 2";
  Steps(100);
  EXPECT_EQ(b->roteAngle, 0.0f);
  EXPECT_EQ(b->zRotAngle, 0.0f);
}

// The turn is spread over frames, and beginTurnRound is above 0 while it lasts. A dot product
// below -0.95 means within about 18 degrees of the opposite heading.
TEST_F(BikeTest, TheHeadingEasesAfterADirectionFlip) {
  motoController* b = Bike();
  Steps(20);
  const Vector3 before = b->GetTransform()->Forward();
  b->directionIsRight = false;
  Steps(1);
  const float first = Vector3::Angle(before, b->GetTransform()->Forward());
  EXPECT_GT(first, 1.0f);
  EXPECT_LT(first, 60.0f) << "eased, not snapped";
  EXPECT_GT(b->beginTurnRound, 0.0f);
  Steps(30);
  EXPECT_EQ(b->beginTurnRound, 0.0f);
  EXPECT_LT(Vector3::Dot(b->GetTransform()->Forward(), before), -0.95f) << "turned round";
}

// alpha is a fraction of the spline, so ten metres are 10 / length of it. The velocity is set
// beforehand to show that the reset clears it.
TEST_F(BikeTest, ResetsTenMetresAheadAndOneUp) {
  motoController* b = Bike({60, 1, 20});
  Steps(5);
  b->curSplineIndex = 1;
  b->alpha = 0.1f;
  const float length = b->GetPathLength();
  b->rb->SetVelocity({1, 2, 3});
  b->ReSetPosition();
  int idx = 1;
  float a = 0.1f + 10.0f / length;
  const Vector3 p = track->GetComponent<MulHermiteSpline>()->Interpolate(idx, a, false);
  EXPECT_LT(Vector3::Distance(b->GetTransform()->Position(), p + Vector3(0, 1, 0)), 1e-3f);
  EXPECT_EQ(b->rb->Velocity(), Vector3::Zero());
  EXPECT_NEAR(b->alpha, 0.1f + 10.0f / length, 1e-6f);
  // Below -10 it resets itself.
  b->GetTransform()->SetPosition({60, -11, 0});
  Steps(1);
  EXPECT_GT(b->GetTransform()->Position().y, -1.0f);
}

TEST_F(BikeTest, PathLengthOnTheMainLoopByIdentity) {
  motoController* b = Bike({60, 1, 20});
  b->curSplineIndex = 1;
  Steps(30);
  ASSERT_EQ(b->curSplineIndex, 1);
  EXPECT_GE(b->totalMoveSplineLen, 0.0f);
  // A temporary spline after the loop leaves it the main one.
  track->GetComponent<MulHermiteSpline>()->CreateTempHermite({0, 0.5f, 0}, {1, 0, 0});
  Steps(1);
  EXPECT_GE(b->totalMoveSplineLen, 0.0f);
}

// Two switches are needed: isEditor on the bike alone leaves the key without effect, and with the
// application's flag on as well it gives full throttle.
TEST_F(BikeTest, DeveloperKeysNeedTheEditor) {
  motoController* b = Bike();
  b->isEditor = true;
  Steps(2);
  engine::Input::SetKey(engine::KeyCode::RightArrow, true);
  Steps(1);
  EXPECT_EQ(b->GetAccelInput(), 0.0f);
  engine::Application::SetIsEditor(true);
  Steps(1);
  EXPECT_EQ(b->GetAccelInput(), 1.0f);
  // The key and the editor flag are static state, so they are put back for the tests that follow.
  engine::Input::SetKey(engine::KeyCode::RightArrow, false);
  engine::Application::SetIsEditor(false);
}

// A missing path is a normal state, not an error: Init() returns false without logging, and a
// later SetConfig with a path completes both vehicles.
TEST_F(BikeTest, VehiclesWithoutAPathWaitQuietlyForOne) {
  V07::CarController* car = vehicles::testing::MakeCar("pathless_car", {60, 1, -70}, nullptr);
  motoController* bike = vehicles::testing::MakeBike("pathless_bike", {50, 1, -70}, nullptr);
  const std::vector<V07::AVehicleController*> vehicles = {car, bike};
  auto errors = [&] { return CountLogged(engine::LogType::Error) + CountLogged(engine::LogType::Exception); };
  for (auto* v : vehicles) v->GetSceneObject()->SetActive(true);
  Steps(50);
  EXPECT_EQ(errors(), 0u);
  for (auto* v : vehicles) {
    EXPECT_FALSE(v->pathInitSuccess) << v->Name();
    EXPECT_FALSE(v->Init()) << v->Name();
  }
  CarPathInfo info;
  info.path = track;
  car->SetConfig(info);
  bike->SetConfig(track, 1);
  Steps(5);
  for (auto* v : vehicles) {
    EXPECT_TRUE(v->pathInitSuccess) << v->Name();
    EXPECT_NE(v->totalMoveSplineLen, 0.0f) << v->Name() << " steps on the path it was given";
  }
  EXPECT_EQ(errors(), 0u);
}

// The bike is driven through its script names. Lane 2 lies at 2 x 3 = 6, which is the x that the
// script returns beside the lane.
TEST_F(BikeTest, ScriptsConfigureTheBike) {
  motoController* b = Bike();
  Steps(2);
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local b = engine.SceneObject.Find("moto_ai"):GetComponent("V07.motoController")
    b:SetConfig(engine.SceneObject.Find("track"), 2)
    b:Stop()
    b:Sart()
    local x, y = b:GetPathPosition()
    return b:GetCurrentLane(), x
  )");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsInteger(), 2);
  EXPECT_EQ(r[1].AsNumber(), 6.0);
  EXPECT_FALSE(b->isStop);
  env.DoString(R"(engine.SceneObject.Find("moto_ai"):GetComponent("V07.motoController"):Hide())");
  EXPECT_TRUE(b->isStop);
  EXPECT_FALSE(b->rb);
}

}  // namespace
