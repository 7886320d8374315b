/*
 * Drives the aircraft frame by frame in a small scene with a road loop for the car and a flight
 * loop above it, and checks attacks, turns, speed setters, path position and the script binding.
 * The fixture builds the scene; Aircraft and Car add the actors, and Frames or RunAttack advance
 * the time by 0.02 s a step. The tests read the controller's public fields directly, so they
 * depend on its stages and offsets as well as on where it ends up.
 */
#include "chase/aircraft/AircraftController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chase/aircraft/AircraftExports.h"
#include "chase/track/TrackTesting.h"
#include "chase/vehicles/VehicleTesting.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using V07::CarController;

// The cars' loop (an entry along +z onto a 12-point loop of radius 60 on a
// flat "terrain"), and a flight loop of radius 60 twenty metres above it.
class AircraftTest : public engine::testing::EngineTest {
 protected:
  // The sky object is inactive while its spline list is filled, so the component does not become
  // active with an empty path.
  AircraftTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    road = vehicles::testing::MakeLoopTrack();
    auto* flight = track::testing::MakeSpline("flight", track::testing::Ellipse(12, 60, 60, {0, 20, 0}), true, false);
    sky = SceneObject::Create("sky");
    sky->SetActive(false);
    sky->AddComponent<MulHermiteSpline>()->path = {flight};
    sky->SetActive(true);
  }

  // Built inactive so that the path, the speeds and the stinger are in place before the controller
  // starts. The names "point" and "duci_point" must match the child path that Start looks up;
  // without them pokeOffset would stay zero.
  AircraftController* Aircraft(float startAlpha = 0.05f) {
    SceneObject* o = SceneObject::Create("aircraft");
    o->SetActive(false);
    auto* trigger = o->AddComponent<engine::BoxCollider>();
    trigger->SetSize({4, 2, 6});
    trigger->SetIsTrigger(true);
    SceneObject* stinger = SceneObject::Create("point");
    stinger->GetTransform()->SetParent(o->GetTransform(), false);
    SceneObject* tip = SceneObject::Create("duci_point");
    tip->GetTransform()->SetParent(stinger->GetTransform(), false);
    tip->GetTransform()->SetLocalPosition({0, -1.5f, 0});
    auto* a = o->AddComponent<AircraftController>();
    a->path = sky->GetComponent<MulHermiteSpline>();
    a->alpha = startAlpha;
    a->speed = 30;
    a->SetConfig(sky, 30, 40);
    o->SetActive(true);
    return a;
  }
  // A computer-driven car cruising in lane 0 of the loop.
  CarController* Car() {
    CarController* car = vehicles::testing::MakeCar("HERO_car", {60, 1, 5}, road->GetComponent<MulHermiteSpline>());
    car->isAI = true;
    // Index 1 is the loop; index 0 is the entry leading onto it.
    car->curSplineIndex = 1;
    car->GetSceneObject()->SetActive(true);
    return car;
  }
  void Frames(int n) { player.StepFrames(n, 0.02); }

  SceneObject* road;
  SceneObject* sky;
};

struct StageRun {
  std::vector<int> stages;     // in the order they began
  std::vector<float> lengths;  // seconds each lasted
};

// Runs the attack to its end, frame by frame.
StageRun RunAttack(engine::Player& player, AircraftController* a, const std::function<void(int)>& eachFrame = {}) {
  // Reads the stage before each step, so a length runs from the frame a stage is first seen to the
  // frame the next one is. The 2000 frames, 40 s of game time, keep an attack that never ends from
  // hanging the test.
  StageRun run;
  int last = -1;
  float since = engine::Time::GameTime();
  for (int f = 0; f < 2000 && !a->PokeIsOver(); ++f) {
    if (a->pokeStage != last) {
      if (last >= 0) run.lengths.push_back(engine::Time::GameTime() - since);
      run.stages.push_back(a->pokeStage);
      last = a->pokeStage;
      since = engine::Time::GameTime();
    }
    if (eachFrame) eachFrame(a->pokeStage);
    player.Step(0.02);
  }
  // The last stage has no successor to close it, so its length is added here, which keeps lengths
  // in step with stages.
  run.lengths.push_back(engine::Time::GameTime() - since);
  return run;
}

TEST_F(AircraftTest, AnAttackOnACarThatKeepsItsLaneHitsAndFollows) {
  CarController* car = Car();
  AircraftController* a = Aircraft();
  Frames(100);
  a->Poke(car->GetSceneObject(), 1.0f, 0.5f, 0.8f);
  EXPECT_EQ(a->pokeStage, 1);
  EXPECT_EQ(a->pokeXOffset, 0.0f) << "lane 0";
  EXPECT_NEAR(a->pokeOffset.y, 1.5f, 1e-4f) << "the stinger's height";
  Vector3 shadow;
  float strikeGap = 1e9f;
  int frames3 = 0;
  StageRun run = RunAttack(player, a, [&](int stage) {
    const Vector3 plane = a->GetTransform()->Position(), at = car->GetTransform()->Position();
    // Overwritten on each warning frame, so the check below sees the last one, just before the
    // dive.
    if (stage == 1) shadow = plane - at;
    if (stage == 3) {
      ++frames3;
      float w, l, h;
      car->GetSize(w, l, h);
      // The expected height is the car's position plus its height plus the 1.5 of the stinger. The
      // smallest gap counts, because the aircraft need only have been on the car at some frame of
      // the strike.
      strikeGap = std::min(strikeGap, std::fabs(plane.y - (at.y + h + 1.5f)));
    }
  });
  ASSERT_EQ(run.stages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_NEAR(run.lengths[0], 1.0f, 0.03f) << "the warning";
  EXPECT_NEAR(run.lengths[2], 0.5f, 0.05f) << "the strike after a hit";
  EXPECT_NEAR(run.lengths[4], 2.0f, 0.05f) << "the shadowing";
  EXPECT_TRUE(a->pokeSuccess);
  EXPECT_LT(strikeGap, 0.5f) << "on the car while striking";
  EXPECT_GT(shadow.y, 10.0f) << "the warning keeps the height";
  EXPECT_TRUE(a->PokeIsOver());
  EXPECT_EQ(a->pokeStage, 6) << "the stage stays";
  // Back on the flight line at its offset, flying on.
  const Vector3 before = a->GetTransform()->Position();
  Frames(1);
  EXPECT_NEAR(a->GetTransform()->Position().y, 20, 0.5f);
  // At 30 a second one frame covers about 0.6, so a step under 2 shows that the flight resumed
  // where the return ended, without a jump.
  EXPECT_LT(Vector3::Distance(before, a->GetTransform()->Position()), 2.0f);
}

// The lane change is ordered right after Poke has stored lane 0, and the one-second warning gives
// the car time to finish it before the dive ends.
TEST_F(AircraftTest, ACarThatChangedLaneIsMissedAndTheAircraftHolds) {
  CarController* car = Car();
  AircraftController* a = Aircraft();
  Frames(100);
  a->Poke(car->GetSceneObject(), 1.0f, 0.5f, 0.8f);
  car->RoateCar(V07::InputDirection::Right);
  Vector3 held;
  bool moved = false;
  int lastStage = 0;
  // -1 means the stage was never seen, so a skipped stage fails the checks below too.
  int gotStage4 = -1, gotStage3 = -1;
  StageRun run = RunAttack(player, a, [&](int stage) {
    // Compares two successive frames that both began in stage 3; the frame that enters it from the
    // dive is left out.
    if (stage == 3 && lastStage == 3 && Vector3::Distance(held, a->GetTransform()->Position()) > 1e-4f) moved = true;
    held = a->GetTransform()->Position();
    float x, y, z, rx, ry, rz, rw;
    const int got = a->GetWillPokePoint(x, y, z, rx, ry, rz, rw);
    if (stage == 3) gotStage3 = got == 3 && (x != 0 || z != 0) && rw != 0 ? 1 : 0;
    if (stage == 4) gotStage4 = got == 4 && x == 0 && y == 0 && z == 0 && rw == 0 ? 1 : 0;
    lastStage = stage;
  });
  ASSERT_EQ(run.stages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(car->GetCurrentLane(), 1);
  EXPECT_FALSE(a->pokeSuccess);
  EXPECT_FALSE(moved) << "held while striking after a miss";
  EXPECT_NEAR(run.lengths[2], 0.8f, 0.05f);
  EXPECT_EQ(gotStage3, 1);
  EXPECT_EQ(gotStage4, 1);
}

// From 6 to -6 the aircraft crosses 12 units at 10 a second, 0.2 a frame, which makes 60 frames.
// The one frame of tolerance covers rounding in the summed steps.
TEST_F(AircraftTest, TurnRoundCrossesToTheMirroredOffset) {
  AircraftController* a = Aircraft();
  Frames(5);
  const float speed = a->speed;
  a->TurnRound();
  EXPECT_FALSE(a->TurnRoundIsOver());
  int reversals = 0, frames = 0;
  float lastSpeed = a->speed, lastX = a->xOffset;
  while (!a->TurnRoundIsOver() && frames < 200) {
    Frames(1);
    ++frames;
    if (a->speed != lastSpeed) ++reversals;
    // The finishing frame is left out because it snaps to the exact offset and may move by less or
    // more than 0.2.
    if (frames > 1 && !a->TurnRoundIsOver()) {
      EXPECT_NEAR(lastX - a->xOffset, 0.2f, 1e-3f);
    }
    lastSpeed = a->speed;
    lastX = a->xOffset;
  }
  EXPECT_EQ(a->xOffset, -6.0f);
  EXPECT_EQ(reversals, 1);
  EXPECT_EQ(a->speed, -speed);
  EXPECT_NEAR(frames, 60, 1) << "12 at 10 per second";
  EXPECT_EQ(a->trunRoundRotation, Vector3::Zero());
  // Flying the other way round now.
  const float length = a->moveLenght;
  Frames(10);
  // Comparing lengths works because the flight stays clear of the loop's start: it begins at about
  // 19 of 377, gains as much as it loses in the turn, and flies back only 6 here.
  EXPECT_LT(a->moveLenght, length);
  // Asked on the centre line it only reverses.
  a->xOffset = 0;
  a->TurnRound();
  Frames(1);
  EXPECT_EQ(a->speed, speed);
  EXPECT_TRUE(a->TurnRoundIsOver());
  EXPECT_TRUE(std::isfinite(a->GetTransform()->Position().x));
}

// The sign of the written value is ignored and that of the current speed kept, so writing 45 at
// -30 gives -45. SetConfig skips values of zero or less, hence the unchanged 30 and 40 after 0 and
// -5.
TEST_F(AircraftTest, SpeedsKeepTheFlightDirection) {
  AircraftController* a = Aircraft();
  const struct {
    float current, write, read;
  } cases[] = {{30, -30, 30}, {-30, -30, -30}, {-30, 45, -45}, {30, 45, 45}};
  for (const auto& c : cases) {
    a->speed = c.current;
    a->SetSpeed(c.write);
    EXPECT_EQ(a->Speed(), c.read) << c.current << " " << c.write;
  }
  a->speed = 30;
  a->SetConfig(sky, 0, -5);
  EXPECT_EQ(a->speed, 30);
  EXPECT_EQ(a->downSpeed, 40);
  a->SetConfig(sky, 12, 7);
  EXPECT_EQ(a->speed, 12);
  EXPECT_EQ(a->downSpeed, 7);
}

// The path lies at 20 and upOffset is 5. The last return aims at the path itself, and the height
// is added only by the first frame of normal flight.
TEST_F(AircraftTest, TheLastReturnEndsOnTheLineAndTheNextFlightLifts) {
  CarController* car = Car();
  AircraftController* a = Aircraft();
  a->upOffset = 5;
  Frames(100);
  a->Poke(car->GetSceneObject(), 0.2f, 0.2f, 0.2f);
  RunAttack(player, a);
  ASSERT_TRUE(a->PokeIsOver());
  EXPECT_NEAR(a->GetTransform()->Position().y, 20, 0.1f) << "the return ends on the path line";
  Frames(1);
  EXPECT_NEAR(a->GetTransform()->Position().y, 25, 0.1f) << "lifted at once";
}

TEST_F(AircraftTest, APokeDuringAnAttackRestartsItAndAGoneTargetEndsIt) {
  CarController* car = Car();
  AircraftController* a = Aircraft();
  Frames(50);
  a->Poke(car->GetSceneObject(), 1.0f, 0.5f, 0.5f);
  // 60 frames are 1.2 s: past the warning of 1 s, but only 0.2 s into a dive from some twenty
  // metres up, so stage 2 is still running.
  Frames(60);
  EXPECT_EQ(a->pokeStage, 2);
  a->Poke(car->GetSceneObject(), 1.0f, 0.5f, 0.5f);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "Poke last not finished!"));
  EXPECT_EQ(a->pokeStage, 1);
  engine::Object::Destroy(car->GetSceneObject());
  Frames(2);
  EXPECT_TRUE(a->PokeIsOver());
  // The attack was cut off before any return was worked out, so moveLenght is still the value from
  // before Poke and the flight goes on from there.
  const float length = a->moveLenght;
  Frames(5);
  EXPECT_GT(a->moveLenght, length) << "flying on";
  // A target without a car is no target.
  SceneObject* box = SceneObject::Create("box");
  a->Poke(box, 1, 1, 1);
  EXPECT_TRUE(a->PokeIsOver());
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "has none"));
  a->Poke(nullptr, 1, 1, 1);
  EXPECT_TRUE(a->PokeIsOver());
}

// With a distance of 0 the share of the way covered would be 0 / 0, and the rotation would become
// NaN.
TEST_F(AircraftTest, AReturnOfNoDistanceEndsAtOnceWithItsEndRotation) {
  AircraftController* a = Aircraft();
  Frames(3);
  a->returnLinePosition = a->GetTransform()->Position();
  a->returnLinePosDistance = 0;
  a->returnLinePosRotate = engine::Quaternion::Euler(0, 123, 0);
  EXPECT_TRUE(a->UpdateReturnMoveLine(true));
  EXPECT_EQ(a->GetTransform()->Rotation(), engine::Quaternion::Euler(0, 123, 0));
  EXPECT_TRUE(std::isfinite(a->GetTransform()->Rotation().w));
}

TEST_F(AircraftTest, PathPositionOnTheMainLoopByIdentity) {
  AircraftController* a = Aircraft();
  Frames(3);
  float x = 0, y = 0;
  a->GetPathPosition(x, y);
  EXPECT_EQ(x, 6.0f);
  EXPECT_NEAR(y, a->moveLenght, 1e-4f);
  // A temporary spline after the loop leaves the loop the main one.
  auto* flight = sky->GetComponent<MulHermiteSpline>();
  // The added spline becomes the last in the list, so a test for "last spline" would wrongly give
  // -1 while the aircraft is still on the loop.
  flight->path.push_back(track::testing::MakeSpline("extra", {{0, 20, 0}, {0, 20, 10}}, false, false));
  a->GetPathPosition(x, y);
  EXPECT_NEAR(y, a->moveLenght, 1e-4f);
  a->curSplineIndex = 1;
  a->GetPathPosition(x, y);
  EXPECT_EQ(y, -1.0f);
}

TEST_F(AircraftTest, ScriptsPokeAndHearTheTrigger) {
  CarController* car = Car();
  AircraftController* a = Aircraft();
  Frames(20);
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    local a = engine.SceneObject.Find("aircraft"):GetComponent("AircraftController")
    heard = 0
    a.delegateOnTriggerEnter:Add(function(c) heard = heard + 1 end)
    a.Speed = -10
    a:Poke(engine.SceneObject.Find("HERO_car"), 1, 0.5, 0.5)
    local stage, x, y, z, rx, ry, rz, rw = a:GetWillPokePoint()
    local px, py = a:GetPathPosition()
    return a.Speed, stage, rw ~= 0, px, a:PokeIsOver(), a:TurnRoundIsOver()
  )");
  ASSERT_EQ(r.size(), 6u);
  // -10 was written while the speed was positive, so the property goes through SetSpeed and gives
  // 10.
  EXPECT_EQ(r[0].AsNumber(), 10) << "the size, flying forward";
  EXPECT_EQ(r[1].AsInteger(), 1);
  EXPECT_TRUE(r[2].ToBool());
  EXPECT_EQ(r[3].AsNumber(), 6);
  EXPECT_FALSE(r[4].ToBool());
  EXPECT_TRUE(r[5].ToBool());
  // The car in the trigger, on the "player" layer.
  a->Stop();
  // The aircraft is stopped first, as Update would otherwise put it back on its attack course and
  // out of contact with the car.
  a->GetTransform()->SetPosition(car->GetTransform()->Position());
  Frames(2);
  // At least one, not exactly one: Enter and Stay both raise the event, so the count grows with
  // the frames in contact.
  EXPECT_GE(env.DoString("return heard")[0].AsInteger(), 1);
}

}  // namespace
