/*
 * Drives the camera rig through simulated frames of 0.02 s and compares the camera's pose with
 * values worked out by hand. The fixture builds an inactive rig; a test fills in paths, modes and
 * speeds, calls Begin to activate it and then steps frames. Expected frame counts follow from
 * distance, speed and that frame length, so changing the step in Frames changes most of the
 * numbers below. Several tests set the time scale to 0 to show which movements run on unscaled
 * time.
 */
#include "chase/camera/MulCameraPathFollow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "chase/camera/CameraExports.h"
#include "engine/input/ScriptedInput.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
using Mode = MulCameraPathFollow::OrientationModes;
constexpr float kPi = 3.14159265358979f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps, const std::string& what = {}) {
  EXPECT_LT(Vector3::Distance(a, b), eps) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against ("
                                          << b.x << ", " << b.y << ", " << b.z << ")";
}

// A rig with a camera and a player object (no car controller: the camera
// looks at the player's position), optionally on a loop camera path.
class CameraTest : public engine::testing::EngineTest {
 protected:
  CameraTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    hero = SceneObject::Create("HERO_car");
    camObject = SceneObject::Create("PathCamera");
    // Starts disabled so that the intro test can see Start enable it.
    camObject->AddComponent<engine::Camera>()->SetEnabled(false);
    rig = SceneObject::Create("rig");
    // Kept inactive while the fields are filled in, because Start reads the player, camera and
    // intro when it runs.
    rig->SetActive(false);
    follow = rig->AddComponent<MulCameraPathFollow>();
    follow->player = hero->GetTransform();
    follow->cam = camObject->GetTransform();
  }

  engine::CameraPath* Path(const std::string& name, const std::vector<Vector3>& points, bool loop) {
    SceneObject* o = SceneObject::Create(name);
    auto* path = o->AddComponent<engine::CameraPath>();
    path->loop = loop;
    for (size_t i = 0; i < points.size(); ++i) {
      SceneObject* p = SceneObject::Create(name + "_cp" + std::to_string(i));
      // Control points are child objects of the path; their positions are then set in world space.
      p->GetTransform()->SetParent(o->GetTransform(), false);
      p->GetTransform()->SetPosition(points[i]);
      p->AddComponent<engine::CameraPathControlPoint>();
    }
    return path;
  }
  static std::vector<Vector3> Circle(int n, float r) {
    std::vector<Vector3> out;
    // The first point is not repeated at the end, as the path's loop flag closes the circle.
    for (int i = 0; i < n; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
      out.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    return out;
  }
  void Begin() { rig->SetActive(true); }
  // This player is the test base's frame stepper, not the rig's player field. Fifty frames make
  // one second.
  void Frames(int n) { player.StepFrames(n, 0.02); }
  Vector3 CamPos() const { return camObject->GetTransform()->Position(); }

  SceneObject* hero;
  SceneObject* camObject;
  SceneObject* rig;
  MulCameraPathFollow* follow;
};

TEST_F(CameraTest, CrossingTheLoopsStartKeepsTheCameraGoingForward) {
  follow->loopPath = Path("loop", Circle(16, 50), true);
  follow->changePosBackSpeed = 1.0f;  // the camera on the path point, for the angle
  Begin();
  hero->GetTransform()->SetPosition({50 * std::cos(2 * kPi * 0.95f), 0, 50 * std::sin(2 * kPi * 0.95f)});
  // The remembered percentage starts at 0 and closes 40 percent of its gap per frame, so after 20
  // frames the remainder is far below one step of the car.
  Frames(20);  // settled
  float lastAngle = -1.0f, unwrapped = 0.0f;
  // The car goes round from 0.95 of the loop to 0.08 of the next lap.
  for (float lap = 0.95f; lap < 1.08f; lap += 0.005f) {
    const float a = 2 * kPi * lap;
    hero->GetTransform()->SetPosition({50 * std::cos(a), 0, 50 * std::sin(a)});
    Frames(1);
    const Vector3 c = CamPos();
    float angle = std::atan2(c.z, c.x);
    if (angle < 0) angle += 2 * kPi;
    // The initial -1 means no earlier angle, so the first pass just records one.
    if (lastAngle >= 0) {
      float step = angle - lastAngle;
      // Passing from just under a full turn to just over zero gives a step near minus two pi,
      // which is brought back to a small forward step.
      if (step < -kPi) step += 2 * kPi;
      EXPECT_GT(step, 0.0f) << "at lap " << lap;
      // The car advances about 0.031 radians per frame, so 0.2 leaves room for smoothing but
      // catches a jump round the loop.
      EXPECT_LT(step, 0.2f) << "at lap " << lap;
      unwrapped += step;
    }
    lastAngle = angle;
  }
  EXPECT_GT(unwrapped, 0.5f);
  EXPECT_LT(follow->lastPercent, 0.5f) << "shifted with the loop";
  ExpectNear(follow->lookPoint, hero->GetTransform()->Position(), 1e-4f, "look point");
}

TEST_F(CameraTest, TwoTriggersASecondApartShakeOnceWithinTheAmplitude) {
  follow->_orientationMode = Mode::none;  // no loop path: the follow step keeps the position
  // The negative part checks that the sign is ignored, and the zero part that the axis stays
  // still.
  follow->shakeDir = {1, -2, 0};
  follow->shakeScale = 2.0f;
  Begin();
  Frames(1);
  auto run = [&] {
    int moved = 0;
    for (int f = 0; f < 6; ++f) {
      // Read before the frame runs, since Shake takes its strength from the time left and then
      // reduces it.
      const float a = follow->currentTime > 0 ? follow->currentTime / follow->totalTime * 0.5f : 0.0f;
      const Vector3 before = CamPos();
      Frames(1);
      const Vector3 d = CamPos() - before;
      // The bound is strength times the size of shakeDir on that axis times shakeScale; the small
      // addition allows for rounding.
      EXPECT_LE(std::fabs(d.x), a * 1 * 2 + 1e-6f);
      EXPECT_LE(std::fabs(d.y), a * 2 * 2 + 1e-6f);
      EXPECT_EQ(d.z, 0.0f);
      if (d.SqrMagnitude() > 0) ++moved;
    }
    return moved;
  };
  follow->Trigger();
  EXPECT_EQ(run(), 3) << "0.05 s in frames of 0.02 s";
  // With the 6 frames of the run above this makes 50, one second into a cool-down of two.
  Frames(44);  // 1 s after the first
  follow->Trigger();
  EXPECT_EQ(run(), 0) << "within the cool-down";
  // Together with the earlier frames this is 106, or 2.12 s after the first trigger.
  Frames(50);
  follow->Trigger();
  EXPECT_GT(run(), 0) << "after the cool-down";
}

// The parameter is the time scale: the same expectations must hold at normal speed and with the
// game's time stopped.
class CustomRotation : public CameraTest, public ::testing::WithParamInterface<float> {};

TEST_P(CustomRotation, VisitsThreeTargetsAtTheSpeedOnUnscaledTime) {
  Begin();
  Frames(1);
  engine::Time::SetTimeScale(GetParam());
  std::vector<engine::Ref<SceneObject>> targets;
  const Vector3 at[3] = {{10, 0, 0}, {10, 0, 10}, {0, 5, 10}};
  for (int i = 0; i < 3; ++i) {
    SceneObject* t = SceneObject::Create("t" + std::to_string(i));
    t->GetTransform()->SetPosition(at[i]);
    t->GetTransform()->SetRotation(Quaternion::Euler(0, 90.0f * static_cast<float>(i), 0));
    targets.emplace_back(t);
  }
  follow->SetCustomRotation(targets, 10, true);
  EXPECT_FALSE(follow->openShake);
  EXPECT_EQ(follow->_orientationMode, Mode::customRotation);
  // The first leg is 10 units at 10 per second, hence 50 frames, and 25 of them reach the middle.
  Frames(25);
  ExpectNear(CamPos(), {5, 0, 0}, 0.05f, "half way to the first");
  // Two legs take about 100 frames. One more may already start the third leg, moving 0.2 units,
  // which the tolerance of 0.25 covers.
  Frames(25 + 50 + 1);
  ExpectNear(CamPos(), {10, 0, 10}, 0.25f, "at the second");
  // The last leg is about 11.2 units long and needs some 56 frames, so 100 leave time to spare.
  Frames(100);
  ExpectNear(CamPos(), at[2], 1e-4f, "at the third");
  EXPECT_EQ(camObject->GetTransform()->Rotation(), Quaternion::Euler(0, 180, 0));
  EXPECT_EQ(follow->arriveIndex, 3);
  Frames(20);
  ExpectNear(CamPos(), at[2], 1e-4f, "stays");
}

INSTANTIATE_TEST_SUITE_P(TimeScale, CustomRotation, ::testing::Values(1.0f, 0.0f));

TEST_F(CameraTest, ATargetWhereTheCameraIsIsReachedAtOnceEvenWithoutTime) {
  Begin();
  Frames(1);
  SceneObject* here = SceneObject::Create("here");
  here->GetTransform()->SetPosition(CamPos());
  SceneObject* next = SceneObject::Create("next");
  next->GetTransform()->SetPosition({0, 0, 4});
  // The first target lies at the camera, so its leg has length zero and infinite progress per
  // second.
  follow->SetCustomRotation({engine::Ref<SceneObject>(here), engine::Ref<SceneObject>(next)}, 0, true);
  EXPECT_EQ(follow->changePosSpeed, 40.0f) << "0 takes the default";
  // Infinity times a frame time of 0 would be NaN; the special case in Travel must advance to the
  // next target instead.
  player.Step(0.0);  // a frame of no time
  EXPECT_EQ(follow->arriveIndex, 1);
  EXPECT_TRUE(std::isfinite(CamPos().x));
  ExpectNear(CamPos(), {}, 1e-5f);
  // Four units at the default speed of 40 take 5 frames.
  Frames(10);
  ExpectNear(CamPos(), {0, 0, 4}, 1e-4f);
}

TEST_F(CameraTest, UseCameraPathFliesToItsStartWithoutBlinkAndPlaysOnce) {
  // The path starts 0.3 units from the camera at the origin, so the approach at 0.15 per second
  // takes two seconds, or 100 frames.
  engine::CameraPath* path = Path("cpa", {{0, 0, 0.3f}, {0, 0, 10}, {10, 0, 10}}, false);
  auto* ani = path->GetSceneObject()->AddComponent<engine::CameraPathAnimator>();
  ani->duration = 1.0f;
  int finished = 0;
  // A separate counter on the same event shows how often the animation ended, independently of the
  // rig's own handler.
  ani->AnimationFinished.Add([&] { ++finished; });
  SceneObject* look = SceneObject::Create("look");
  look->GetTransform()->SetPosition({5, 0, 5});
  Begin();
  Frames(1);
  follow->SetUseCameraPath(path->GetSceneObject(), look, true, false);
  EXPECT_EQ(follow->_orientationMode, Mode::customRotationEx);
  EXPECT_FALSE(follow->isEndAnimator);
  EXPECT_EQ(follow->changePosSpeed, 0.15f);
  engine::Time::SetTimeScale(0.0f);  // both the flight and the animation run on unscaled time
  Frames(50);
  ExpectNear(CamPos(), {0, 0, 0.15f}, 0.01f, "0.15 m per second");
  EXPECT_FALSE(ani->IsPlaying());
  // This makes 102 frames: about 100 for the approach, then one in which CustomRotationEx hands
  // over to the animator.
  Frames(52);
  EXPECT_EQ(follow->_orientationMode, Mode::useCameraPath);
  EXPECT_TRUE(ani->IsPlaying());
  Frames(55);
  EXPECT_FALSE(ani->IsPlaying());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(follow->isEndAnimator);
  EXPECT_FALSE(ani->ignoreTimeScale) << "cleared at the end";
  ExpectNear(CamPos(), {10, 0, 10}, 1e-3f);

  // With blink it plays at once; a second call subscribes once.
  follow->SetUseCameraPath(path->GetSceneObject(), look, false, true);
  follow->SetUseCameraPath(path->GetSceneObject(), look, false, true);
  EXPECT_EQ(follow->_orientationMode, Mode::useCameraPath);
  EXPECT_TRUE(ani->IsPlaying());
  // These calls passed false for ignoreTimeScale, so the animation needs the time scale back at 1
  // to advance.
  engine::Time::SetTimeScale(1.0f);
  Frames(60);
  // One end from the first run and one from here: the repeated call did not produce an end of its
  // own.
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(follow->isEndAnimator);
  // An object without an animator changes nothing.
  follow->_orientationMode = Mode::lookAtTarget;
  // The look object has no animator, so the method returns before it touches the mode.
  follow->SetUseCameraPath(look, look, false, true);
  EXPECT_EQ(follow->_orientationMode, Mode::lookAtTarget);
}

TEST_F(CameraTest, ZoomInFromTwentyMetresStopsWithinFourteen) {
  follow->_orientationMode = Mode::none;
  camObject->GetTransform()->SetPosition({0, 0, -20});
  Begin();
  Frames(1);  // the follow step sets the look point
  follow->SetZoomInTarget(3.0f);
  // The player is at the origin, so the distance is 20, and seven tenths of it is 14.
  EXPECT_NEAR(follow->zoomInDis, 14.0f, 1e-4f);
  // A weight of 3 times 0.02 keeps 94 percent of the distance per frame. After 6 frames about 13.8
  // remains, and the camera stops there instead of closing in for all 200.
  Frames(200);
  const float d = CamPos().Magnitude();
  EXPECT_LE(d, 14.0f);
  EXPECT_GT(d, 13.0f);
  EXPECT_GT(Vector3::Dot(camObject->GetTransform()->Forward(), {0, 0, 1}), 0.99f);
}

TEST_F(CameraTest, FirstPersonPresets) {
  hero->GetTransform()->SetPosition({3, 1, 2});
  // The quarter turn makes an offset that was not rotated with the player land in the wrong place.
  hero->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  const Quaternion r = Quaternion::Euler(0, 90, 0);
  const Vector3 forward = r * Vector3::Forward();
  const struct {
    int preset;
    Vector3 offset, look;
    bool along;
  } cases[] = {{2, {-5.38f, 3.83f, -4.8f}, {4.15f, -2.33f, 7.88f}, true},
               {1, {-5.02f, 2.29f, 3.83f}, {2.09f, 0.06f, -1.54f}, false}};
  follow->_orientationMode = Mode::firstPerson;
  Begin();
  for (const auto& c : cases) {
    follow->firstPersonParamIndex = c.preset;
    Frames(1);
    EXPECT_EQ(follow->firstPersonDirection, c.along);
    ExpectNear(CamPos(), Vector3(3, 1, 2) + r * c.offset, 1e-4f, "preset " + std::to_string(c.preset));
    const Vector3 look = (c.along ? forward : -forward) + r * c.look;
    EXPECT_EQ(camObject->GetTransform()->Rotation(), Quaternion::LookRotation(look)) << c.preset;
  }
  // Other values keep the offsets; smoothing moves part of the way.
  follow->firstPersonParamIndex = 7;
  follow->firstPersonUseLerp = true;
  hero->GetTransform()->SetPosition({13, 1, 2});
  const Vector3 before = CamPos();
  Frames(1);
  // Index 7 matches no preset, so the values of preset 1 from the loop's last case are still in
  // force.
  EXPECT_FALSE(follow->firstPersonDirection);
  // The target moved by 10 units, and the weight of 5 times 0.02 covers a tenth of that, one unit.
  ExpectNear(CamPos(), before + Vector3(10, 0, 0) * (5 * 0.02f), 1e-3f, "lerp");
}

TEST_F(CameraTest, FreeCameraTurnsScrollsAndPansWithTheMouse) {
  follow->_orientationMode = Mode::freeCamera;
  Begin();
  Frames(1);
  // Events are numbered from the next frame, as some frames have already run.
  const int f = engine::Time::FrameCount() + 1;
  auto n = [f](int k) { return std::to_string(f + k); };
  std::string script = "[";
  // The pointer is placed before any button goes down, so its jump to the starting position
  // neither turns nor pans the camera.
  script += "{\"frame\": " + n(0) + ", \"type\": \"mouseMove\", \"x\": 100, \"y\": 100},";
  script += "{\"frame\": " + n(1) + ", \"type\": \"mouseDown\", \"button\": 1},";
  script += "{\"frame\": " + n(2) + ", \"type\": \"mouseMove\", \"x\": 120, \"y\": 110},";
  script += "{\"frame\": " + n(3) + ", \"type\": \"mouseUp\", \"button\": 1},";
  script += "{\"frame\": " + n(4) + ", \"type\": \"wheel\", \"dy\": 3},";
  script += "{\"frame\": " + n(5) + ", \"type\": \"mouseDown\", \"button\": 2},";
  script += "{\"frame\": " + n(6) + ", \"type\": \"mouseMove\", \"x\": 130, \"y\": 110}]";
  engine::Input::SetSource(std::make_shared<engine::ScriptedInput>(engine::ScriptedInput::Parse(script)));
  Frames(3);  // the turn: 20 px right and 10 px up, 0.1 axis units per pixel, 5 degrees each
  EXPECT_NEAR(follow->freeDeltY, 5.0f, 1e-4f);
  EXPECT_EQ(camObject->GetTransform()->LocalRotation(), Quaternion::Euler(-5, 10, 0));
  // The button is released in one frame and the wheel turned in the next; three notches read as
  // 0.3 on the axis, times a speed of 10.
  Frames(2);
  const Vector3 forward = camObject->GetTransform()->Forward();
  ExpectNear(CamPos(), forward * (0.3f * 10), 1e-4f, "scroll");
  const Vector3 before = CamPos();
  // The first frame is the press, which moves nothing; the second drags 10 pixels to the right.
  Frames(2);
  const Vector3 pan = camObject->GetTransform()->Rotation() * Vector3(10, 0, 0) * -0.1f;
  ExpectNear(CamPos(), before + pan, 1e-4f, "pan");
}

TEST_F(CameraTest, TheIntroPlaysFirstAndHandsOverInStartFPS) {
  engine::CameraPath* intro = Path("intro", {{0, 10, -30}, {0, 10, -20}, {0, 10, -10}}, false);
  auto* ani = intro->GetSceneObject()->AddComponent<engine::CameraPathAnimator>();
  ani->orientationMode = engine::CameraPathAnimator::OrientationMode::target;
  ani->duration = 1.0f;
  follow->introPath = {engine::Ref<engine::CameraPath>(intro)};
  follow->loopPath = Path("loop", Circle(12, 40), true);
  hero->GetTransform()->SetPosition({40, 0, 0});
  Begin();
  Frames(1);
  EXPECT_FALSE(follow->introEnd);
  EXPECT_TRUE(camObject->GetComponent<engine::Camera>()->Enabled());
  EXPECT_EQ(ani->orientationTarget.Get(), hero->GetTransform());
  // Now 25 frames in, about halfway through the one-second intro, whose points all have a height
  // of 10.
  Frames(24);
  EXPECT_NEAR(CamPos().y, 10, 1e-4f) << "on the intro path";
  // That makes 55 frames, 1.1 s, so the end event has arrived and StartFPS has released
  // LateUpdate.
  Frames(30);
  EXPECT_TRUE(follow->introEnd);
  // Following keeps 80 percent of the remaining distance per frame, so after 60 frames hardly
  // anything is left of the intro's height.
  Frames(60);
  EXPECT_LT(CamPos().y, 1.0f) << "following the loop";
  EXPECT_NEAR(CamPos().Magnitude(), 40, 1.0f);
}

TEST_F(CameraTest, ScriptsSwitchModesAndCallTheOperations) {
  Begin();
  engine::lua::LuaEnv env;
  // Checks the default mode, writes the property and then calls a flight method, passing a Lua
  // table as the list of targets.
  env.DoString(R"(
    local f = engine.SceneObject.Find("rig"):GetComponent("MulCameraPathFollow")
    assert(f._orientationMode == MulCameraPathFollow.OrientationModes.lookAtTarget)
    f._orientationMode = MulCameraPathFollow.OrientationModes.freeCamera
    local t = engine.SceneObject.Find("HERO_car")
    f:SetCustomRotation({ t, t }, 3, false)
  )");
  EXPECT_EQ(follow->customTargets.size(), 2u);
  EXPECT_EQ(follow->changePosSpeed, 3.0f);
  EXPECT_FALSE(follow->m_ChangeDir);
  env.DoString(R"(
    local f = engine.SceneObject.Find("rig"):GetComponent("MulCameraPathFollow")
    f:SetPlayer(engine.SceneObject.Find("PathCamera"), 0, 0.5)
  )");
  EXPECT_EQ(follow->_orientationMode, Mode::lookAtTarget);
  // The camera's own object serves as the new player here, which is enough to see the reference
  // change.
  EXPECT_EQ(follow->player.Get(), camObject->GetTransform());
  EXPECT_EQ(follow->changeRotBackSpeed, 0.5f);
  // The script passed 0 for the position speed, which selects the saved default of 0.2.
  EXPECT_EQ(follow->changePosBackSpeed, 0.2f);
}

}  // namespace
