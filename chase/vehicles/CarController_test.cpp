/*
 * Checks the car in a small built scene, mostly by setting its public fields, calling one method
 * and reading the result back, and otherwise by letting the player run for a counted number of
 * fixed steps. MakeCar and Steps carry nearly all the set-up. Tests that call a rule by hand call
 * Stop first, so the car's own stepping doesn't overwrite the values they set. Recovery rules are
 * recognised by the text they log, so those strings are part of what is tested. Sound, explosion,
 * script and patch tests share the same car and track.
 */
#include "chase/vehicles/CarController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "chase/camera/MulCameraPathFollow.h"
#include "chase/track/TrackTesting.h"
#include "chase/vehicles/CarAudio.h"
#include "chase/vehicles/CarBoom.h"
#include "chase/vehicles/VehicleExports.h"
#include "chase/vehicles/VehicleTesting.h"
#include "engine/lua/LuaEnv.h"
#include "engine/math/Random.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vector3;
using V07::CarController;
using V07::InputDirection;

// Compares by axis with a small tolerance, because speeds pass through the km/h to m/s division
// and don't come back exact.
void ExpectVelocity(CarController* car, const Vector3& v) {
  const Vector3 got = car->rb->Velocity();
  EXPECT_NEAR(got.x, v.x, 1e-4f);
  EXPECT_NEAR(got.y, v.y, 1e-4f);
  EXPECT_NEAR(got.z, v.z, 1e-4f);
}

// A flat "terrain" ground, an entry spline along +z onto a 12-point loop of
// radius 60, and cars with the child structure the controller expects.
class CarTest : public engine::testing::EngineTest {
 protected:
  CarTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    track = vehicles::testing::MakeLoopTrack();
  }

  // The helper hands the car over inactive, and activation is what starts it. Passing true for
  // inactive leaves that to the test, which can then add children or set alpha first, so that
  // start-up sees them.
  CarController* MakeCar(const std::string& name, Vector3 at, bool inactive = false) {
    CarController* car = vehicles::testing::MakeCar(name, at, track->GetComponent<MulHermiteSpline>());
    if (!inactive) car->GetSceneObject()->SetActive(true);
    return car;
  }

  // Fifty steps make one second; the waits in the recovery and crash tests are counted this way.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) player.Step(0.02);
  }
  float Brake(CarController* c, CarController::Wheel w) { return c->WheelColliderOf(w)->BrakeTorque(); }
  float Motor(CarController* c, CarController::Wheel w) { return c->WheelColliderOf(w)->MotorTorque(); }
  // Writes the flags directly. Wheel contact would set them again on a running car, so the tests
  // that use this stop the car first.
  static void AllInTheAir(CarController* c, bool air) {
    c->FrontLeftWheelIsAir = c->FrontRightWheelIsAir = c->RearLeftWheelIsAir = c->RearRightWheelIsAir = air;
  }

  engine::SceneObject* track;
};

TEST_F(CarTest, TheDriveLawAsATable) {
  CarController* car = MakeCar("car", {60, 1, -70});
  car->Stop();  // the law alone, called by hand
  // m has to equal the body's mass, since the push column is force divided by it: a push of 40
  // stands for a force of 120000.
  const float f = car->inputfrc, b = car->inputbrk, m = 3000;
  struct Case {
    const char* what;
    std::function<void()> set;
    float speed;
    std::array<float, 4> torque;  // front brake, rear brake, front motor, rear motor
    Vector3 push;                 // the accumulated force, divided by the mass
  } cases[] = {
      {"force stop at 1.5 km/h ends at once", [&] { car->forceStop = true; }, 1.5f, {b, 0, 0, 0}, {}},
      {"force stop at 30 km/h pushes against the motion", [&] { car->forceStop = true; car->rb->SetVelocity({0, 0, 30 / 3.6f}); },
       30, {b, 0, 0, 0}, {0, 0, -40}},
      {"nitro", [&] { car->useNos = true; }, 50, {0, 0, f, f}, {0, 0, 40}},
      {"nitro above its limit does nothing", [&] { car->useNos = true; }, 101, {0, 0, 0, 0}, {}},
      {"throttle below the limit", [&] { car->Move(1, 0); }, 50, {0, 0, f, f}, {0, 0, 40}},
      {"throttle at the limit", [&] { car->Move(0.5f, 0); }, 79, {0, 0, f / 2, f / 2}, {}},
      {"brake below minSpeed drives", [&] { car->Move(0, 1); }, 10, {0, 0, f, f}, {}},
      {"brake above minSpeed", [&] { car->Move(0, 1); }, 40, {0, b, 0, 0}, {0, 0, -40}},
      {"brake slow with a negative floor reverses", [&] { car->Move(0, 1); car->minSpeed = -10; }, 1, {0, 0, -f, -f}, {0, 0, -40}},
      {"no input below midSpeed", [] {}, 30, {0, 0, f, f}, {}},
      {"no input below midSpeed, computer-driven", [&] { car->isAI = true; }, 30, {0, 0, f, f}, {0, 0, 40}},
      {"no input backwards", [] {}, -5, {b, 0, 0, 0}, {}},
      {"no input above midSpeed", [] {}, 60, {0, b, 0, 0}, {}},
      {"no input above midSpeed, computer-driven", [&] { car->isAI = true; }, 60, {0, b, 0, 0}, {0, 0, -40}},
  };
  // The rows share one car, so the loop first undoes what the row before may have left: flags,
  // inputs, torques, velocity, and the minSpeed that the reversing row sets to -10.
  for (const Case& c : cases) {
    car->forceStop = car->useNos = car->isAI = false;
    car->minSpeed = 20;
    car->Move(0, 0);
    car->ApplyTorque(0, 0, 0, 0);
    car->rb->SetVelocity({});
    // A fixed direction along +z puts the push on the z axis, the one component compared below.
    car->moveDirection = {0, 0, 1};
    player.Step(0.02);  // clears the forces of the step before
    c.set();
    // Set last and apart from the body's velocity, because the law reads this field. Most rows
    // leave the body at rest and still test 50 or 60 km/h.
    car->speed = c.speed;
    car->ApplyDrive();
    EXPECT_EQ(Brake(car, CarController::FrontLeft), c.torque[0]) << c.what;
    EXPECT_EQ(Brake(car, CarController::RearLeft), c.torque[1]) << c.what;
    EXPECT_EQ(Motor(car, CarController::FrontLeft), c.torque[2]) << c.what;
    EXPECT_EQ(Motor(car, CarController::RearRight), c.torque[3]) << c.what;
    const Vector3 push = car->rb->AccumulatedForce() / m;
    EXPECT_NEAR(push.z, c.push.z, 1e-3f) << c.what;
    // Picks the row out by its text, so rewording the "1.5 km/h" row would silently drop this
    // check.
    if (std::string(c.what).find("1.5") != std::string::npos) {
      EXPECT_FALSE(car->forceStop);
    }
  }
}

TEST_F(CarTest, LaneRequestsQueueWithACoolDownAndABound) {
  CarController* car = MakeCar("car", {60, 1, -70});
  car->Stop();
  // Makes the last change a left one at this very moment: another left falls inside the cool-down,
  // while a right is accepted at once.
  car->lastChangeLaneTime = engine::Time::GameTime();
  car->lastChangeLaneType = InputDirection::Left;
  car->RoateCar(InputDirection::Left);
  EXPECT_TRUE(car->inputQueue.empty()) << "a repeat within the cool-down";
  car->RoateCar(InputDirection::Right);
  EXPECT_EQ(car->inputQueue.size(), 1u);
  AllInTheAir(car, true);
  car->inputQueue.clear();
  car->RoateCar(InputDirection::Right);
  EXPECT_TRUE(car->inputQueue.empty()) << "in the air: dropped";
  AllInTheAir(car, false);
  // The recorded last change is still Left, so the cool-down doesn't hold these back. The queue is
  // empty at this point, and twelve requests end at the bound.
  for (int i = 0; i < 12; ++i) car->EvtOnSwipeRight();
  EXPECT_EQ(car->inputQueue.size(), V07::AVehicleController::kMaxQueuedLaneChanges);
  car->currentLane = car->desiredLane = -1;
  // The qualified call runs the base's version rather than the car's override. With three lanes
  // the numbers run from -1 to 1, so -1 is already the leftmost.
  car->AVehicleController::TurnLeft();
  EXPECT_EQ(car->desiredLane, -1) << "no lane left of -1";
}

TEST_F(CarTest, GearsRevsAndLoopComparisons) {
  CarController* car = MakeCar("car", {60, 1, -70});
  car->Stop();
  // maxSpeed is in km/h and the body's velocity in m/s, hence the division by 3.6.
  auto atFraction = [&](float fr) { car->rb->SetVelocity({0, 0, fr * car->maxSpeed / 3.6f}); };
  car->m_GearNum = 1;
  // The border between gears 1 and 2 lies near 0.4 of maxSpeed: 0.41 shifts up and 0.39 shifts
  // back down.
  atFraction(0.41f);
  car->GearChanging();
  EXPECT_EQ(car->m_GearNum, 2);
  atFraction(0.39f);
  car->GearChanging();
  EXPECT_EQ(car->m_GearNum, 1);
  car->m_GearNum = 0;
  atFraction(0.95f);
  car->GearChanging();
  EXPECT_EQ(car->m_GearNum, 1) << "one step per call";
  car->m_GearFactor = 0.5f;
  car->m_GearNum = 2;
  car->rb->SetVelocity({});
  // The curve is 1 - (1 - x) squared, so 0.4 gives 1 - 0.36 = 0.64.
  EXPECT_FLOAT_EQ(car->CurveFactor(0.4f), 1 - 0.6f * 0.6f);

  // The comparison goes the short way round the loop. From 0.9 to 0.1 is 0.2 forward across the
  // seam, so 0.1 counts as ahead; 0.5 is 0.4 behind 0.9, so it doesn't.
  car->alpha = 0.1f;
  EXPECT_TRUE(car->CheckAlphaIsBig(0.9f));
  car->alpha = 0.5f;
  EXPECT_FALSE(car->CheckAlphaIsBig(0.9f));

  car->originMidSpeed = 50;
  // While the car is immobilized its midSpeed stays 0 and a new value is not applied. Release
  // brings back originMidSpeed, 50, and not the 60 asked for meanwhile.
  car->Immobilized(true);
  car->SetMidSpeed(60);
  EXPECT_EQ(car->midSpeed, 0.0f);
  car->Immobilized(false);
  EXPECT_EQ(car->midSpeed, 50.0f);
  car->SetMidSpeed(500);
  EXPECT_EQ(car->midSpeed, car->maxSpeed);

  car->rb->SetVelocity({3, 2, 4});
  // 36 km/h is 10 m/s. The horizontal part (3, 4) has length 5, so it is doubled to (6, 8), and
  // the vertical 2 is kept.
  car->ForceSetSpeed(36);
  ExpectVelocity(car, {6, 2, 8});
  // With no horizontal motion there is no direction to scale, so the velocity stays as it was.
  car->rb->SetVelocity({0, 1, 0});
  car->ForceSetSpeed(36);
  ExpectVelocity(car, {0, 1, 0});
}

TEST_F(CarTest, TheCentrePositionsWrapAtTheLoopsSeam) {
  CarController* car = MakeCar("car", {60, 1, -70});
  Steps(1);
  car->Stop();
  // Index 0 is the entry spline and 1 the loop; only on the loop is there a seam to wrap at.
  car->curSplineIndex = 1;
  car->xOffset = 3;
  const float loop = car->GetPathLength();
  struct Case {
    float along;  // metres along the loop
    bool backWraps, frontWraps;
    float back, front;
  } cases[] = {
      {1, true, false, loop - 1, 3},
      {loop - 1, false, true, loop - 3, 1},
      {20, false, false, 18, 22},
  };
  // The centres lie 2 m behind and 2 m ahead of the car, and the return value says whether that
  // point crossed the seam. At 1 m along, the back centre is at 1 - 2 = -1, which becomes loop -
  // 1, while the front is at 3 without a wrap.
  for (const Case& c : cases) {
    car->alpha = c.along / loop;
    // The length along the loop is derived from alpha, so it has to be refreshed before the
    // centres are read.
    car->UpdateTotalMoveSplineLen();
    float x = 0, y = 0;
    EXPECT_EQ(car->GetBackCenterPosition(x, y), c.backWraps) << c.along;
    EXPECT_EQ(x, 3.0f);
    EXPECT_NEAR(y, c.back, 1e-2f) << c.along;
    EXPECT_EQ(car->GetFrontCenterPosition(x, y), c.frontWraps) << c.along;
    EXPECT_NEAR(y, c.front, 1e-2f) << c.along;
  }
}

TEST_F(CarTest, AHeroCarDrivesOntoTheLoopAndKeepsItsLane) {
  CarController* car = MakeCar("hero", {60, 1, -75});
  Steps(5);
  ASSERT_TRUE(car->initSuccess);
  float fastest = 0;
  // 600 steps are 12 s of full throttle, enough to leave the entry spline and drive on the loop.
  for (int i = 0; i < 600; ++i) {
    car->Move(1, 0);
    Steps(1);
    fastest = std::max(fastest, std::fabs(car->speed));  // the speed after the step's cap
  }
  EXPECT_EQ(car->curSplineIndex, 1);
  EXPECT_GT(car->GetTotalMoveSplineLen(), 0.0f);
  EXPECT_LE(fastest, car->maxSpeed + 0.5f);
  EXPECT_EQ(car->GetCurrentLane(), 0);
  float x, y;
  car->GetPathPosition(x, y);
  // The comparison is exact because the offset of lane 0 is the set value 0, not a measured
  // position.
  EXPECT_EQ(x, 0.0f);
  // A car that had fallen through the ground would be well below this height.
  EXPECT_GT(car->GetTransform()->Position().y, -1.0f);
}

// ---- sound and explosion ----

TEST_F(CarTest, EngineSoundVolumesAndPitch) {
  CarController* car = MakeCar("car", {60, 1, -70});
  car->Stop();
  auto* audio = car->GetSceneObject()->AddComponent<V07::CarAudio>();
  auto clip = std::make_shared<engine::AudioClip>("loop", 2.0f);
  audio->lowAccelClip = audio->lowDecelClip = audio->highAccelClip = audio->highDecelClip = clip;
  // A source that CarAudio did not make, there to show that StopSound removes it too.
  const engine::Ref<engine::AudioSource> unrelated(car->GetSceneObject()->AddComponent<engine::AudioSource>());
  struct Case {
    float revs, accel;
    float lowAccel, lowDecel, highAccel, highDecel, pitch;
  } cases[] = {
      {0, 1, 1, 0, 0, 0, 1},
      {1, 0, 0, 0, 0, 1, 6},
      {0.5f, 0.5f, 0.5625f, 0.5625f, 0.5625f, 0.5625f, 3.5f},
      {1.2f, 0, 0, 0, 0, 1, 6},
  };
  // Volumes are products of two fades of the form 1 - (1 - x) squared, one from the revs and one
  // from the throttle. At 0.5 and 0.5 each fade is 0.75, and 0.75 * 0.75 = 0.5625 for all four.
  // Pitch runs from 1 to 6, so 0.5 gives 3.5, and revs of 1.2 count as 1.
  for (const Case& c : cases) {
    car->Revs = c.revs;
    car->AccelInput = c.accel;
    audio->Update();
    EXPECT_NEAR(audio->m_LowAccel->Volume(), c.lowAccel, 1e-5f);
    EXPECT_NEAR(audio->m_LowDecel->Volume(), c.lowDecel, 1e-5f);
    EXPECT_NEAR(audio->m_HighAccel->Volume(), c.highAccel, 1e-5f);
    EXPECT_NEAR(audio->m_HighDecel->Volume(), c.highDecel, 1e-5f);
    EXPECT_NEAR(audio->m_LowDecel->pitch, c.pitch, 1e-5f);
    EXPECT_NEAR(audio->m_LowAccel->pitch, c.pitch * 0.2f, 1e-5f);
  }
  audio->StopSound();
  EXPECT_FALSE(audio->m_StartedSound);
  // One step does two things: the removed sources really go, which empties the reference, and the
  // next update builds a fresh set of four.
  player.Step(0.02);
  EXPECT_FALSE(unrelated) << "every audio source on the object";
  EXPECT_EQ(car->GetSceneObject()->GetComponents<engine::AudioSource>().size(), 4u) << "made again the next frame";
}

TEST_F(CarTest, ExplosionOddsOfAWheelAtTheCamera) {
  CarController* car = MakeCar("car", {60, 1, -70}, true);
  engine::SceneObject* root = car->GetSceneObject();
  auto* boom = root->AddComponent<V07::CarBoom>();
  // The car lacks the effect and boomPoint children that the next test adds, so Init reports
  // failure by its return value and in the log.
  EXPECT_FALSE(boom->Init());
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "CarBoom init error"));
}

TEST_F(CarTest, ExplosionThrowsAWheelAtTheCameraByTheOdds) {
  // Kept inactive until the effect, the boom point, the wheels and the camera are in place,
  // because the component looks for its parts when it starts.
  CarController* car = MakeCar("car", {60, 1, -70}, true);
  engine::SceneObject* root = car->GetSceneObject();
  auto* boom = root->AddComponent<V07::CarBoom>();
  engine::Transform* effect = root->GetTransform()->Find("car_model");
  engine::SceneObject* holder = engine::SceneObject::Create("tongyong_zhanche_siwangbaozha01");
  holder->GetTransform()->SetParent(root->GetTransform(), false);
  engine::SceneObject* flare = engine::SceneObject::Create("siwangbaozha01_flare01 (1)");
  flare->GetTransform()->SetParent(holder->GetTransform(), false);
  flare->AddComponent<engine::ParticleSystem>();
  engine::SceneObject* boomPoint = engine::SceneObject::Create("boomPoint");
  boomPoint->GetTransform()->SetParent(root->GetTransform()->Find("other"), false);
  boomPoint->GetTransform()->SetLocalPosition({0, 0, 5});
  (void)effect;
  for (size_t i = 0; i < 4; ++i) {
    engine::SceneObject* w = engine::SceneObject::Create("thrown");
    // Odd indices go to the right and the first two to the front: wheel 0 sits at (59, 20, -68.5)
    // and wheel 3 at (61, 20, -71.5).
    w->GetTransform()->SetPosition(Vector3(i % 2 ? 1.0f : -1.0f, 0, i < 2 ? 1.5f : -1.5f) + Vector3(60, 20, -70));
    w->AddComponent<engine::Rigidbody>()->SetMass(20);
    w->AddComponent<engine::MeshCollider>();
    boom->meshWheel[i] = w->GetTransform();
  }
  engine::SceneObject* camera = engine::SceneObject::Create("cam");
  camera->GetTransform()->SetPosition({60, 20, -40});
  boom->cam = camera->AddComponent<engine::Camera>();
  boom->canBoom = true;
  root->SetActive(true);
  Steps(1);  // it sets itself up when it starts
  ASSERT_TRUE(boom->initSuccess);
  boom->boomPoint = {60, 20, -50};  // between the wheels and the camera: the others fly away from it
  EXPECT_FALSE(boom->rbWheel[0]->UseGravity());
  auto thrownAtCamera = [&] {
    // Speed left from the previous blast would be counted again, so the wheels start at rest.
    for (auto& r : boom->rbWheel) r->SetVelocity({});
    boom->Boom();
    int count = 0;
    // The camera is on the +z side and the blast pushes toward -z, so a positive z velocity marks
    // a wheel thrown at the camera.
    for (auto& r : boom->rbWheel) count += r->Velocity().z > 0.0f;
    return count;
  };
  // A fixed seed makes the random draws below the same in each run.
  engine::Random::Shared().SetSeed(7);
  for (int gailv : {1, 2}) {
    boom->gailv = gailv;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(thrownAtCamera(), 1) << "gailv " << gailv;
  }
  EXPECT_TRUE(boom->rbWheel[0]->UseGravity());
  boom->gailv = 5;
  int hits = 0;
  for (int i = 0; i < 400; ++i) hits += thrownAtCamera();
  // A quarter of 400 is 100. The standard deviation is the root of 400 * 0.25 * 0.75, about 8.7,
  // so a margin of 30 is some three and a half deviations.
  EXPECT_NEAR(hits, 100, 30) << "about one in four";
  boom->cam = nullptr;
  boom->gailv = 1;
  EXPECT_EQ(thrownAtCamera(), 0) << "without a camera none is thrown at it";
}

TEST_F(CarTest, ScriptsPlaceAndDriveACarAndHandleItsTriggers) {
  CarController* car = MakeCar("scripted", {60, 1, -70});
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local car = engine.SceneObject.Find("scripted"):GetComponent("V07.CarController")
    local info = CarPathInfo.New()
    info.path = engine.SceneObject.Find("track")
    info.laneIndex = 1
    car:SetConfig(info)
    car:Move(1, 0)
    car:RoateCar(V07.InputDirection.Left)
    local heard = 0
    local f = function(c) heard = heard + 1 end
    car.delegateOnTriggerEnter:Add(f)
    local added = car.delegateOnTriggerEnter:Count()
    car.delegateOnTriggerEnter:Remove(f)
    return added, car.delegateOnTriggerEnter:Count(), car:GetXOffset(), car:GetCurrentLane()
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsInteger(), 1);
  EXPECT_EQ(r[1].AsInteger(), 0);
  // Lanes are 3 m apart, so lane index 1 is an offset of 3.
  EXPECT_DOUBLE_EQ(r[2].AsNumber(), 3.0);
  EXPECT_EQ(r[3].AsInteger(), 1);
  EXPECT_EQ(car->AccelInput, 1.0f);
  // The left turn is still waiting in the queue, which is why the script read lane 1 after asking
  // for it.
  EXPECT_EQ(car->inputQueue.size(), 1u);
}

TEST_F(CarTest, ScriptsReachTheBasePropertiesAndTheCarsNamedParts) {
  CarController* car = MakeCar("named", {60, 1, -70});
  car->Stop();
  car->lastEnterLaneTime = 2.5f;
  car->Move(0.5f, 0);
  // The vector has length 5, so RigidBodySpeed is shown to be in m/s and to include vertical
  // motion.
  car->rb->SetVelocity({3, 4, 0});
  // One lifted front wheel is enough for the script's FrontWheelIsAir() to return true.
  car->FrontRightWheelIsAir = true;
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local car = engine.SceneObject.Find("named"):GetComponent("V07.CarController")
    car.NosMaxSpeed = 120
    car.DirectionIsRight = false
    car.Mass = 2500
    local points, speeds = car:GetSkillLookPoints(), car:GetSkillLookPointsSpeeds()
    local _, _, z = car:m_localPositionWheelFrontRight()
    car.m_WheelMeshFrontLeft = car.m_WheelMeshRearRight
    return car.NosMaxSpeed, car.DirectionIsRight, car.dirInt, car.Mass, car.LastEnterLaneTime,
           car.GetAccelInput, car.RigidBodySpeed, car.CurSplineIndex, #points, points[1].Name, speeds[1],
           car:GetCameraPoint() == nil, car.m_WheelColliderRearLeft ~= nil,
           car.m_TransformWheelColliderRearLeft.SceneObject.Name, car.FrontRightWheelIsAir,
           car.FrontLeftWheelIsAirFirstTime, z, car:FrontWheelIsAir(), car:GetLaneOffset(7)
  )");
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(r[0].AsNumber(), 120.0);
  EXPECT_EQ(car->nosMaxSpeed, 120.0f);
  EXPECT_FALSE(r[1].ToBool());
  EXPECT_FALSE(car->directionIsRight);
  EXPECT_EQ(r[2].AsInteger(), -1);
  EXPECT_EQ(r[3].AsNumber(), 2500.0);
  EXPECT_EQ(car->rb->Mass(), 2500.0f);
  EXPECT_EQ(r[4].AsNumber(), 2.5);
  EXPECT_EQ(r[5].AsNumber(), 0.5);
  EXPECT_NEAR(r[6].AsNumber(), 5.0, 1e-5);
  EXPECT_EQ(r[7].AsInteger(), 0);
  EXPECT_EQ(r[8].AsInteger(), 1);
  EXPECT_EQ(r[9].AsString(), "skillLookPoint_1");
  EXPECT_EQ(r[10].AsNumber(), 1.0);
  EXPECT_TRUE(r[11].ToBool()) << "no \"point\" child, no camera point";
  EXPECT_TRUE(r[12].ToBool());
  EXPECT_EQ(r[13].AsString(), "wheel_collider_rear_left");
  // The script's assignment reached the C++ member: both names now refer to the same mesh.
  EXPECT_EQ(car->m_WheelMeshFrontLeft, car->m_WheelMeshRearRight);
  EXPECT_TRUE(r[14].ToBool());
  EXPECT_TRUE(r[15].ToBool());
  EXPECT_NEAR(r[16].AsNumber(), 1.4, 1e-5);
  EXPECT_TRUE(r[17].ToBool());
  // Lane 7 is cut down to lane 1, the rightmost of three, and 1 * 3 m = 3.
  EXPECT_EQ(r[18].AsNumber(), 3.0) << "clamped into the lanes";
}

TEST_F(CarTest, ALeftLaneChangeRampsTheYawAndSnapsToTheLane) {
  CarController* car = MakeCar("car", {60, 1, -75});
  Steps(5);
  car->rot_change_speed = 10;
  car->rb->SetVelocity({0, 0, 20});
  car->fromLane = 0;
  // Both targets name the lane left of the current one, so the car is in the middle of a change
  // from 0 to -1.
  car->toLane = car->desiredLane = -1;
  car->roteAngle = 0;
  car->UpdateChangeLane();
  EXPECT_NEAR(car->roteAngle, -200.0f * 0.02f, 1e-3f) << "200 degrees per second toward -M";
  // One millimetre short of lane -1 at -3 m. The next update lands exactly on the lane and moves
  // fromLane along, which ends the change.
  car->xOffset = -2.999f;
  car->roteAngle = -10;
  car->UpdateChangeLane();
  EXPECT_EQ(car->xOffset, -3.0f);
  EXPECT_EQ(car->fromLane, -1);
}

TEST_F(CarTest, RecoveryPutsAFallenCarBackAndThePathPositionFollowsTheMainLoop) {
  CarController* car = MakeCar("car", {60, 1, -75});
  Steps(5);
  const float alpha = car->alpha;
  const float length = car->GetPathLength();
  car->GetTransform()->SetPosition({60, -11, -60});
  car->rb->SetVelocity({0, -5, 2});
  // Nonzero torques beforehand, so that the zeros read after the reset prove it cleared them.
  car->ApplyTorque(1, 1, 1, 1);
  car->UpdatePosition();
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "xianrudixia"));
  // The reset point lies 10 m further along; dividing by the path length turns metres into alpha.
  EXPECT_NEAR(car->alpha, alpha + 10.0f / length, 1e-5f);
  int idx = car->curSplineIndex;
  float a = car->alpha;
  const Vector3 road = car->path->Interpolate(idx, a, false);
  EXPECT_NEAR(car->GetTransform()->Position().y, road.y + 5.0f, 1e-4f);
  EXPECT_EQ(car->rb->Velocity(), Vector3::Zero());
  EXPECT_EQ(Motor(car, CarController::FrontLeft), 0.0f);
  EXPECT_EQ(Brake(car, CarController::RearRight), 0.0f);

  // On the main loop the path position counts along it, temporary splines or not.
  car->curSplineIndex = 1;
  car->alpha = 0.3f;
  car->UpdateTotalMoveSplineLen();
  const float onLoop = car->GetTotalMoveSplineLen();
  EXPECT_GT(onLoop, 0.0f);
  // Splines 0 and 1 are the entry and the loop, so the first temporary one gets index 2.
  EXPECT_EQ(car->path->CreateTempHermite({10, 0, 10}, {0, 0, 1}), 2);
  car->UpdateTotalMoveSplineLen();
  EXPECT_EQ(car->GetTotalMoveSplineLen(), onLoop);
  car->curSplineIndex = 2;
  car->UpdateTotalMoveSplineLen();
  // -1 marks a car that is not on the loop and so has no length along it.
  EXPECT_EQ(car->GetTotalMoveSplineLen(), -1.0f);
}

TEST_F(CarTest, BalancePushesOnlyInTheAirAndNotAtZeroForce) {
  CarController* car = MakeCar("car", {60, 20, -75});
  Steps(1);
  car->Stop();
  // A pitch of 45 degrees gives the balance pushes something to correct.
  car->GetTransform()->SetEulerAngles({45, 0, 0});
  AllInTheAir(car, true);
  // The zero pass is the control: same pose and same flags, yet no turning, so the spin in the
  // second pass comes from the force.
  for (float force : {0.0f, 1.0f}) {
    car->keepBalanceWheelForce = force;
    car->rb->SetVelocity({});
    car->rb->SetAngularVelocity({});
    car->KeepVehicleBalance();
    if (force == 0.0f) {
      EXPECT_EQ(car->rb->AngularVelocity(), Vector3::Zero());
    } else {
      EXPECT_GT(car->rb->AngularVelocity().SqrMagnitude(), 0.0f);
    }
  }
}

// ---- recovery and crashes ----

TEST_F(CarTest, ARearWheelHangingInTheAirResetsTheCarUnlessAllFourTouchDown) {
  CarController* car = MakeCar("car", {60, 1, -75});
  car->inputfrc = 0;  // it stands where it landed
  // Half a second for the car to drop and settle on its wheels.
  Steps(25);
  ASSERT_TRUE(car->RearWheelIsGround());
  engine::WheelCollider* rear = car->m_WheelColliderRearLeft.Get();
  const float radius = rear->radius, travel = rear->suspensionDistance;
  auto lift = [&](bool up) {  // too short to reach past the body's box
    rear->radius = up ? 0.01f : radius;
    rear->suspensionDistance = up ? 0.05f : travel;
  };
  lift(true);
  // 4 s with the wheel up, a short touch-down, then 4.9 s up again. Together that is past the
  // limit, but neither stretch is, so no reset may happen unless the touch-down failed to restart
  // the timer.
  Steps(200);
  ASSERT_TRUE(car->RearLeftWheelIsAir);
  lift(false);
  Steps(10);
  ASSERT_FALSE(car->OneWheelIsAir());
  lift(true);
  Steps(245);
  EXPECT_FALSE(WasLogged(engine::LogType::Log, "fukong")) << "the touch-down restarted the timer";
  EXPECT_NE(car->stuckBeginTime, 0.0f);
  const float alpha = car->alpha;
  // Brings the second stretch to 260 steps, 5.2 s, which is past the limit.
  Steps(15);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "fukong")) << "5.1 s with a rear wheel up";
  EXPECT_GT(car->alpha, alpha) << "reset further along";
}

TEST_F(CarTest, ACarKnockedOffTheLoopDetachesReturnsAndIsResetWhenTheReturnFails) {
  CarController* car = MakeCar("car", {60, 1, -60});
  car->inputfrc = 0;  // it does not drive, so the return cannot reach the loop
  CarController* other = MakeCar("other", {58, 1, -60}, true);
  // Set before activation so that the car starts from this place on the path.
  other->alpha = 0.75f;  // apart: only the contacts called below count
  other->GetSceneObject()->SetActive(true);
  other->Stop();
  // The other car is on the loop while this one is still on the entry spline; the last part of the
  // test swaps the roles and expects the loop car to stay attached.
  other->curSplineIndex = 1;
  Steps(10);
  engine::Collider* touching = other->GetComponent<engine::BoxCollider>();
  car->OnTriggerEnter(touching);
  EXPECT_FALSE(car->connected);
  Steps(75);  // 1.5 s
  // Restarts the wait. By the check below 3.4 s have passed since the first contact but only 1.9 s
  // since this one, and the car is still detached; ten more steps make it 2.1 s and it reattaches.
  car->OnTriggerStay(touching);
  Steps(95);  // 1.9 s after the last contact
  EXPECT_FALSE(car->connected) << "the wait starts again while they touch";
  EXPECT_EQ(car->curSplineIndex, 0);
  Steps(10);
  EXPECT_TRUE(car->connected);
  EXPECT_EQ(car->curSplineIndex, 2) << "onto a temporary spline";
  EXPECT_GT(car->beginGotoMainSplineTime, 0.0f);
  EXPECT_FALSE(WasLogged(engine::LogType::Log, "10miaomeihuidaozhuxian"));
  // 2.8 s on the temporary spline is still within the time allowed; the 20 steps after it pass 3 s
  // and force the car onto the loop.
  Steps(140);
  EXPECT_FALSE(WasLogged(engine::LogType::Log, "10miaomeihuidaozhuxian"));
  Steps(20);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "10miaomeihuidaozhuxian")) << "3 s without reaching the loop";
  EXPECT_EQ(car->curSplineIndex, 1);
  EXPECT_TRUE(car->OnMainSpline());
  EXPECT_EQ(car->beginGotoMainSplineTime, 0.0f);

  // A car already on the loop stays attached.
  other->connected = true;
  car->curSplineIndex = 0;
  other->curSplineIndex = 1;
  other->OnTriggerEnter(car->GetComponent<engine::BoxCollider>());
  EXPECT_TRUE(other->connected);
  EXPECT_EQ(other->crashOutTime, 0.0f);
}

TEST_F(CarTest, AHitFromBehindPushesTheFrontCarOnAndBrakesTheRammer) {
  CarController* front = MakeCar("front", {60, 1, -50}, true);
  CarController* rammer = MakeCar("rammer", {60, 1, -56}, true);
  // 0.375 * 80 = 30 m and 0.3 * 80 = 24 m along the spline, matching the z positions -50 and -56.
  front->alpha = 0.375f;  // 6 m apart on the 80 m entry spline
  rammer->alpha = 0.3f;
  for (CarController* c : {front, rammer}) {
    c->inputfrc = 0;
    c->GetSceneObject()->SetActive(true);
  }
  Steps(25);
  front->rb->SetVelocity({0, 0, 10});
  rammer->rb->SetVelocity({0, 0, 15});
  // The same speeds in km/h: 10 m/s is 36 and 15 m/s is 54. No step runs before the contacts, so
  // the fields are set by hand to agree with the bodies.
  front->speed = 36;
  rammer->speed = 54;
  ASSERT_TRUE(front->CheckAlphaIsBig(rammer->alpha));
  // Clears any rocking left from landing, so the pitch measured below comes from the hit alone.
  for (CarController* c : {front, rammer}) c->rb->SetAngularVelocity({});
  front->OnTriggerEnter(rammer->GetComponent<engine::BoxCollider>());
  rammer->OnTriggerEnter(front->GetComponent<engine::BoxCollider>());
  EXPECT_NEAR(front->rb->Velocity().z, 10.0f, 1e-3f) << "moving forward, its speed is kept";
  EXPECT_NEAR(rammer->rb->Velocity().z, 10.0f, 1e-3f) << "the rammer takes the front car's speed";
  // Impulses down on the front wheels of one and the rear wheels of the other
  // pitch them opposite ways.
  const float frontPitch = front->GetTransform()->InverseTransformDirection(front->rb->AngularVelocity()).x;
  const float rammerPitch = rammer->GetTransform()->InverseTransformDirection(rammer->rb->AngularVelocity()).x;
  EXPECT_GT(std::fabs(frontPitch), 0.01f);
  EXPECT_LT(frontPitch * rammerPitch, 0.0f);
  EXPECT_EQ(front->isJiasu, 1);
  EXPECT_EQ(rammer->isJiasu, 2);
  // Nine steps are 0.18 s, just inside the reaction; the three after the loop reach 0.24 s, by
  // when both inputs must be back at zero.
  for (int i = 0; i < 9; ++i) {
    Steps(1);
    EXPECT_EQ(front->AccelInput, 1.0f) << "full throttle for 0.2 s";
    EXPECT_EQ(rammer->Handbrake, 1.0f) << "full brake for 0.2 s";
  }
  Steps(3);
  for (CarController* c : {front, rammer}) {
    EXPECT_FALSE(c->beCrash);
    EXPECT_EQ(c->AccelInput, 0.0f);
    EXPECT_EQ(c->Handbrake, 0.0f);
  }
}

TEST_F(CarTest, AMassCentreMarkerMovesTheCentreOfMassAndLogsTheTensors) {
  CarController* car = MakeCar("car", {60, 1, -70}, true);
  engine::SceneObject* marker = engine::SceneObject::Create("massCenter");
  // The marker has to hang under "other" before activation, because the car looks for it when it
  // starts.
  marker->GetTransform()->SetParent(car->GetTransform()->Find("other"), false);
  marker->GetTransform()->SetLocalPosition({0, -0.25f, 0.5f});
  car->GetSceneObject()->SetActive(true);
  EXPECT_EQ(car->massCenter.Get(), marker->GetTransform());
  EXPECT_EQ(car->centerOfMassPos, Vector3(0, -0.25f, 0.5f));
  const Vector3 t = car->oldTensor;
  char old[120];
  // Rebuilds the logged text character for character, spaces included, so the format here must
  // change together with the log line.
  std::snprintf(old, sizeof old, "         oldTensor==(%f, %f, %f)", static_cast<double>(t.x), static_cast<double>(t.y),
                static_cast<double>(t.z));
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "newTensor===(")) << old;
  EXPECT_TRUE(WasLogged(engine::LogType::Log, old)) << old;
}

// ---- sound hooks ----

TEST_F(CarTest, TheEngineSoundHooksAreReplaceableByPatches) {
  engine::patch::PatchRegistry::ResetForTests();
  engine::lua::LuaEnv env;
  const char* hooks[] = {"BeginAcc",       "StopAcc",       "BeginNos",           "PlaySmashGround", "PlaySmashGroundCarShake",
                         "PlayTireGround", "ChangeVolTireGround", "MuteAudio"};
  // Builds a script that replaces every listed hook with a function noting its name, plus its
  // first argument if it got one: BeginNos called with true is noted as "BeginNos(true)".
  std::string patch = "heard = {}\n";
  for (const char* h : hooks) {
    patch += "hotfix.Register('V07.NewCarAudio.";
    patch += h;
    patch += "', function(...) heard[#heard + 1] = '";
    patch += h;
    patch += "' .. (select('#', ...) > 0 and ('(' .. tostring((...)) .. ')') or '') end)\n";
  }
  engine::patch::PatchRegistry::Load(std::string_view(patch), "Game");
  // Applied before the car exists, so that even the sounds of its first landing are caught.
  engine::patch::PatchRegistry::ApplyTo(env);
  CarController* car = MakeCar("car", {60, 1, -75}, true);
  car->GetSceneObject()->AddComponent<V07::NewCarAudio>();
  car->GetSceneObject()->SetActive(true);
  auto heard = [&] {  // what was heard since the last call
    // Empties the list as it reads it, so a later check can't be met by an earlier sound.
    return env.DoString("local s = table.concat(heard, ' '); heard = {}; return s")[0].AsString();
  };
  auto has = [](const std::string& all, const std::string& what) { return all.find(what) != std::string::npos; };
  Steps(25);
  std::string all = heard();
  EXPECT_TRUE(has(all, "PlayTireGround(true)")) << all;
  EXPECT_FALSE(has(all, "PlaySmashGround")) << "not on the first landing: " << all;
  EXPECT_TRUE(has(all, "ChangeVolTireGround(")) << all;
  car->Move(1, 0);
  Steps(2);
  EXPECT_TRUE(has(heard(), "BeginAcc"));
  car->Move(0, 1);
  Steps(2);
  EXPECT_TRUE(has(heard(), "StopAcc"));
  car->OpenNos(true);
  car->MuteEngineAudio(true);
  // An exact match works here because no step runs between the two calls and this line.
  EXPECT_EQ(heard(), "BeginNos(true) MuteAudio(true)");
  car->Move(0, 0);
  // Lifts the car 4 m. A free fall from there takes about 0.9 s, so the 60 steps below, 1.2 s,
  // include the landing.
  car->GetTransform()->SetPosition(car->GetTransform()->Position() + Vector3(0, 4, 0));
  Steps(2);
  EXPECT_TRUE(has(heard(), "PlayTireGround(false)"));
  Steps(60);
  all = heard();
  EXPECT_TRUE(has(all, "PlaySmashGround(")) << all;
  EXPECT_TRUE(has(all, "PlaySmashGroundCarShake")) << all;
  EXPECT_TRUE(has(all, "PlayTireGround(true)")) << all;
  // The replacements are functions living in this local env, so they are dropped before it goes
  // out of scope; the reset then leaves the shared registry empty for other tests.
  engine::patch::PatchRegistry::DropReplacements(&env);
  engine::patch::PatchRegistry::ResetForTests();
}

}  // namespace
