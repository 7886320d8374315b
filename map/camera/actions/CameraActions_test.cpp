// The concrete camera actions over the sample map, driven as in play: engine
// touches through the input manager into the map's frame, with the scripts'
// move listener, on a stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/actions/CameraDrag.h"
#include "map/camera/actions/CameraMoveToTarget.h"
#include "map/camera/actions/CameraZoomAndPan.h"
#include "map/camera/actions/TroopDrag.h"
#include "map/camera/camera/CurveConfig.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/core/MapData.h"
#include "ui/framework/InputMgr.h"

namespace {

using engine::Input;
using engine::Vector2;
using engine::Vector3;
using KXW::Map::MapMgr;

// A sixteenth is exact in binary, so whole numbers of frames add up without rounding: 8 frames are
// exactly 0.5 s. The frame counts expected below rely on that.
constexpr double kFrame = 1.0 / 16;

// Drives the map one frame at a time. The base class supplies the map and the player's clock, the
// constructor connects the camera to the map through the move listener, and Press, Drag and Frame
// are the steps the tests are built from. Cam and Look read the pose from MapMgr each time, so a
// test has to copy a value before the frame it wants to compare with.
class CameraActionTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  CameraActionTest() {
    Load();
    // Stands in for the scripts: the camera manager reports the look-at, height and zoom it wants,
    // and this writes them back to the map.
    MapCameraMgr::SetCameraPositionChangingListener([this](const Vector3& lookAt, float h, float zoom) {
      ++moves;
      MapMgr::SetLookAtPosition(lookAt.x, lookAt.z, h);
      MapMgr::SetZoom(zoom);
    });
    Frame();  // the troop drag blocks the first pass
  }
  // The input manager is used through static members, so what a test sets there outlives its
  // fixture. The pinch test, for one, leaves EnableZoom false.
  ~CameraActionTest() override { KXW::InputMgr::ResetForTests(); }

  // Finger 0 down at from and moved in even steps to to, a frame each.
  void Press(Vector2 from, Vector2 to, int steps) {
    // The touch down gets a frame of its own, so a press of n steps takes n + 1 frames. From 600
    // to 520 in 4 steps the finger is seen at 600, 580, 560, 540 and 520.
    Input::BeginTouch(0, from);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      Input::MoveTouch(0, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
      Frame();
    }
  }
  // The same, released there after a frame of releaseAfter seconds.
  void Drag(Vector2 from, Vector2 to, int steps, double releaseAfter = kFrame) {
    Press(from, to, steps);
    // The finger is already at the end point, so the release adds no movement. The length of this
    // frame is the time since the last move, which CameraDrag compares with its swipe threshold.
    Input::EndTouch(0, to);
    Frame(releaseAfter);
  }

  // The order matters: the clock moves first so that durations see the new time, then the touches
  // are read, and last the map acts on them.
  void Frame(double seconds = kFrame) {
    player.Step(seconds);
    KXW::InputMgr::Update();
    MapMgr::LateUpdate();
  }
  static Vector3 Cam() { return MapMgr::MapCameraOb()->GetTransform()->Position(); }
  static Vector3 Look() { return MapMgr::GetLookAtPosition(); }

  int moves = 0;
};

// ---- the zoom base ----

TEST_F(CameraActionTest, TheEasingMeetsAtSevenTenths) {
  EXPECT_FLOAT_EQ(ZoomActionBase::EasedFraction(0), 0);
  // The fraction just below 0.7 must come out at nearly the same value as 0.7 itself, or a zoom
  // would jump where the two parts of the easing join.
  EXPECT_NEAR(ZoomActionBase::EasedFraction(0.7f - 1e-6f), 0.7f, 1e-5);
  EXPECT_FLOAT_EQ(ZoomActionBase::EasedFraction(0.7f), 0.7f);
  EXPECT_FLOAT_EQ(ZoomActionBase::EasedFraction(1), 1);
}

TEST_F(CameraActionTest, ATimedZoomTakesMillisecondsOfRealTime) {
  // This action is only a way to reach the zoom base's methods. The test steps the clock and calls
  // UpdateZooming itself, so no map frame interferes.
  auto* zoom = MapCameraMgr::GetGlobalAction<CameraMoveToTarget>();
  ASSERT_TRUE(zoom);
  zoom->Reset();
  const double target = zoom->GetCurrentCameraDxf() * 1.5;
  zoom->AutoZoomToDxf(target, 500);
  // 250 of 500 ms have passed, so the zoom is halfway through its time and must still report that
  // it is running.
  player.Step(0.25);
  EXPECT_FALSE(zoom->UpdateZooming());
  EXPECT_TRUE(zoom->mIsAutoZooming);
  zoom->AutoZoomToDxf(target * 2, 500);
  EXPECT_DOUBLE_EQ(zoom->mZoomEndDxf, target) << "a running zoom is never replaced";
  player.Step(0.25);
  EXPECT_TRUE(zoom->UpdateZooming()) << "500 lasts half a second";
  EXPECT_FALSE(zoom->mIsAutoZooming);

  // The first zoom has ended, so a new one is accepted again.
  zoom->AutoZoomToDxf(target, 0.5);
  EXPECT_TRUE(zoom->UpdateZooming()) << "below 1 ms: done at the first update, no division";

  // Converting a double that does not fit the integer type is undefined in C++, so such a duration
  // has to be limited before it is converted. The negative one further down tests the other end of
  // the range.
  zoom->AutoZoomToDxf(target, 1e300);
  player.Step(0.25);
  EXPECT_FALSE(zoom->UpdateZooming()) << "a duration past the integer range is held at its end, not wrapped";
  zoom->mIsAutoZooming = false;  // a running zoom is never replaced
  zoom->AutoZoomToDxf(target, -1e300);
  EXPECT_TRUE(zoom->UpdateZooming());
}

TEST_F(CameraActionTest, ViewPositionsAndGroundPoints) {
  auto* zoom = MapCameraMgr::GetGlobalAction<CameraScrollNew>();
  engine::Camera* camera = MapMgr::map()->camera()->MainCamera();
  zoom->Reset();
  // One NaN coordinate replaces the whole view position, so the 3 given for z has no effect on the
  // expected pose.
  zoom->SetCameraPosByViewPos(camera, Vector3(NAN, 0, 3));
  // The camera stands on its own line of sight, mCameraViewDist back from the view centre.
  const Vector3 expected = MapMgr::map()->viewCenter() - camera->GetTransform()->Forward() * zoom->mCameraViewDist;
  EXPECT_NEAR((zoom->GetCameraPos() - expected).Magnitude(), 0, 1e-3) << "NaN stands for the view centre";

  // A camera looking along the ground: no ground point, the fov restored.
  engine::SceneObject* flat = engine::SceneObject::Create("Flat");
  flat->GetTransform()->SetPosition({0, 10, 0});
  auto* level = flat->AddComponent<engine::Camera>();
  // 33 differs from the 50 passed in the call, so the check after it can tell whether the camera's
  // own field of view was put back.
  level->fieldOfView = 33;
  EXPECT_EQ(ZoomActionBase::FromScreenToWorldPosition({640, 360, 0}, level, 50), Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(level->fieldOfView, 33);

  // A zoom about the screen centre keeps the ground under it; about another
  // point the view centre shifts by what the new fov alone moves that point.
  const Vector3 centre(640, 360, 0);
  const Vector3 before = ZoomActionBase::FromScreenToWorldPosition(centre, camera, camera->fieldOfView);
  const float h = Cam().y;
  zoom->Reset();
  // A rate below 1 shortens the distance and so zooms in. The action only works out the new
  // position; the camera moves with the MoveCamera call that follows.
  zoom->TouchZoomed(centre.x, centre.y, 0.8f);
  MapCameraMgr::MoveCamera(zoom->GetCameraPos());
  EXPECT_LT(Cam().y, h - 1);
  const Vector3 after = ZoomActionBase::FromScreenToWorldPosition(centre, camera, camera->fieldOfView);
  EXPECT_NEAR(after.x, before.x, 1e-2);
  EXPECT_NEAR(after.z, before.z, 1e-2) << "the pixel (640, 360) is half a pixel off the view centre";

  const Vector3 side(1000, 500, 0);
  const Vector3 vc = MapMgr::map()->viewCenter();
  zoom->Reset();
  float dist = 0, fov = 0;
  ASSERT_TRUE(MapCameraMgr::cameraSetting()->GetDistFovByDxf(zoom->GetCurrentCameraDxf() * 1.2f, dist, fov));
  // Both points are taken from the same camera pose, so their difference comes from the field of
  // view alone. If the new one moves the ground under the pixel by 3 in x, the look-at has to move
  // by -3 to make up for it.
  const Vector3 shift = ZoomActionBase::FromScreenToWorldPosition(side, camera, fov) -
                        ZoomActionBase::FromScreenToWorldPosition(side, camera, camera->fieldOfView);
  zoom->TouchZoomed(side.x, side.y, 1.2f);
  // The camera is not moved here. The look-at is derived from the position the action proposes,
  // which keeps the pose used for the shift unchanged.
  const Vector3 look = MapMgr::CalculateLookAtPositionFromCameraPose(zoom->GetCameraPos());
  EXPECT_NEAR(look.x, vc.x - shift.x, 1e-3);
  EXPECT_NEAR(look.z, vc.z - shift.z, 1e-3);
}

TEST_F(CameraActionTest, CurveConfigsAndTheFovControl) {
  FOVConfig fov;
  fov.SetNodeCount(3);
  // Key i is placed at 50 * (i + 1) with the value 20 + 5 * i, so three nodes give 20 at 50, 25 at
  // 100 and 30 at 150.
  ASSERT_EQ(fov.curve.Length(), 3);
  EXPECT_EQ(fov.curve.GetKey(0).time, 50);
  EXPECT_EQ(fov.curve.GetKey(0).value, 20);
  EXPECT_EQ(fov.curve.GetKey(1).time, 100);
  EXPECT_EQ(fov.curve.GetKey(1).value, 25);
  EXPECT_EQ(fov.curve.GetKey(2).time, 150);
  EXPECT_EQ(fov.curve.GetKey(2).value, 30);
  fov.SetNodeCount(0);
  EXPECT_EQ(fov.curve.Length(), 0);
  // The keys lie outside the usable angles on purpose: the curve may hold -40 and 400, but GetFOV
  // limits its answer to the range 2 to 170.
  fov.curve.AddKey(0, -40);
  fov.curve.AddKey(10, 400);
  EXPECT_FLOAT_EQ(fov.GetFOV(0), 2);
  EXPECT_FLOAT_EQ(fov.GetFOV(10), 170);

  engine::SceneObject* o = engine::SceneObject::Create("Fov");
  auto* control = o->AddComponent<FOVControl>();
  // No config is set yet, so the control answers with 15. The three-node config given to it next
  // has the value 25 at 100.
  EXPECT_FLOAT_EQ(control->GetFOV(100), 15);
  control->config = std::make_shared<FOVConfig>();
  control->config->SetNodeCount(3);
  control->UpdateFOV();
  EXPECT_FLOAT_EQ(MapMgr::MapCamera()->FieldOfView(), control->config->GetFOV(60));
}

// ---- drag and glide ----

TEST_F(CameraActionTest, ADragMovesTheGroundWithTheFingerAndASwipeGlides) {
  const Vector3 start = Look();
  // The finger stays down after this, so the distance dragged can be measured apart from the
  // glide.
  Press({600, 300}, {520, 300}, 4);
  const float dragged = Look().x - start.x;
  EXPECT_GT(dragged, 1) << "the finger went left, the view went right";
  auto* drag = MapCameraMgr::GetGlobalAction<CameraDrag>();
  Input::EndTouch(0, {520, 300});
  float last = Look().x;
  std::vector<float> steps;
  Frame();  // the release frame is the glide's first step
  EXPECT_EQ(drag->mCameraState, CameraDrag::CameraState::MovingByInertia);
  // The velocity must be copied while the glide runs, because OnFinish sets it to zero. It keeps
  // its value until then: each step scales a copy of it.
  const Vector3 v = drag->mInertiaVelocity;
  steps.push_back(Look().x - last);
  last = Look().x;
  // The limit of 40 steps keeps a glide that fails to end from hanging the test.
  while (drag->enabled() && steps.size() < 40) {
    Frame();
    steps.push_back(Look().x - last);
    last = Look().x;
  }
  // 0.8 / 0.0625 is 12.8, so the thirteenth step is the one that passes the duration and is held
  // at its end.
  EXPECT_EQ(steps.size(), 13u) << "0.8 s at 1/16 s, the last step at zero speed";
  EXPECT_GT(last - start.x - dragged, 0);
  EXPECT_GT(steps[0], steps[5]);
  EXPECT_NEAR(steps.back(), 0, 1e-4);
  // Speed along the curve: the first step is the velocity at c(1/12.8).
  const float t = 1.0f / 12.8f, u = 1 - t;
  // The same cubic as in CameraDrag, with the first control value 0 and the last 1 left out of the
  // products. At t = 0.078 it gives about 0.129, so the first step runs at some 87 % of the
  // release velocity.
  const float c = 3 * u * u * t * 0.59f + 3 * u * t * t * 0.63f + t * t * t;
  EXPECT_NEAR(steps[0], v.x * (1 - c) * kFrame, 1e-3);
}

TEST_F(CameraActionTest, ReleasesThatStopAndFingersThatCancel) {
  auto* drag = MapCameraMgr::GetGlobalAction<CameraDrag>();
  // Held still before the release (the camera follows a frame late): the last two positions are equal.
  Press({600, 300}, {520, 300}, 3);
  // The first still frame records where the last move left the camera, and the second records the
  // same place again. With no difference between the two there is no direction to glide in.
  Frame();
  Frame();
  Input::EndTouch(0, {520, 300});
  Frame();
  EXPECT_FALSE(drag->enabled());

  // A release 0.25 s after the last move.
  Drag({600, 300}, {480, 300}, 3, 0.25);
  // Three moves are enough for a glide, as the last case but one shows, so it is the time that
  // decides here: 0.25 s is above the threshold of 0.2 s.
  EXPECT_FALSE(drag->enabled());

  // Two moves: the camera has moved once when the finger lifts, so the last two positions are equal.
  Drag({600, 300}, {520, 300}, 2);
  EXPECT_FALSE(drag->enabled());

  // Three moves and a quick release glide.
  Drag({600, 300}, {480, 300}, 3);
  EXPECT_TRUE(drag->enabled());
  while (drag->enabled()) Frame();

  // A second finger stops a glide.
  Drag({600, 300}, {480, 300}, 3);
  Frame();
  ASSERT_EQ(drag->mCameraState, CameraDrag::CameraState::MovingByInertia);
  // Both fingers go down in the same frame, so the count jumps from 0 to 2. A single finger would
  // stop the glide by another path, as the start of a new drag.
  Input::BeginTouch(1, {100, 100});
  Input::BeginTouch(2, {200, 100});
  Frame();
  EXPECT_FALSE(drag->enabled());
  EXPECT_TRUE(drag->isFinished());
}

TEST_F(CameraActionTest, ADragBlockedAtItsStartNeverMovesTheCamera) {
  engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
  // The event system, the canvas and its raycaster are what lets a touch find the panel, which is
  // placed right at the point where the drag will begin.
  es->AddComponent<engine::EventSystem>();
  engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  engine::SceneObject* panel = engine::SceneObject::Create("Panel");
  auto* rt = panel->AddComponent<engine::RectTransform>();
  rt->sizeDelta = {200, 200};
  panel->GetTransform()->SetParent(canvas->GetTransform(), false);
  rt->SetPosition({600, 300, 0});
  panel->AddComponent<engine::Image>();
  Frame();
  const Vector3 cam = Cam();
  // The finger ends 150 pixels from where it began. Whether it may drag is settled at the touch
  // down and kept in mCanDrag, so moving on does not free the camera.
  Drag({600, 300}, {450, 300}, 5);
  Frame();
  EXPECT_EQ(Cam(), cam);
}

TEST_F(CameraActionTest, TheDragsHorizontalClaimSwitchesTheFollowOff) {
  // With 5 s to catch up, the follow is still on its way when the finger comes down, so it cannot
  // have ended by arriving.
  MapCameraMgr::StartFollowTarget(700, 700, 5);
  Frame();
  EXPECT_TRUE(MapCameraMgr::IsFollowing());
  Press({600, 300}, {560, 300}, 2);
  EXPECT_FALSE(MapCameraMgr::IsFollowing());
}

// ---- pinch and wheel ----

TEST_F(CameraActionTest, TwoFingersPanWhenTheyMoveTogetherAndZoomWhenTheySpread) {
  auto* pinch = MapCameraMgr::GetGlobalAction<CameraZoomAndPan>();
  Input::BeginTouch(0, {500, 300});
  Input::BeginTouch(1, {700, 300});
  Frame();
  const Vector3 look = Look();
  const float h = Cam().y;
  // Both fingers go right by nearly the same amount, and the distance between them grows by only
  // about 2 pixels a step. That reads as a pan, and the view moves left, against the fingers.
  for (int i = 1; i <= 3; ++i) {
    Input::MoveTouch(0, {500.0f + 10 * i, 300});
    Input::MoveTouch(1, {700.0f + 12 * i, 305});
    Frame();
  }
  EXPECT_TRUE(pinch->mIsMoving);
  EXPECT_LT(Look().x, look.x) << "pan";
  EXPECT_NEAR(Cam().y, h, 1e-3);
  // One finger moving keeps the pan latched.
  const float x = Look().x;
  // Finger 0 stays where it is, so the two no longer move together. A pan that has begun must go
  // on all the same.
  Input::MoveTouch(1, {760, 340});
  Frame();
  EXPECT_TRUE(pinch->mIsMoving);
  EXPECT_LT(Look().x, x);

  // Spreading zooms in; a change of a pixel or less applies nothing.
  Input::MoveTouch(0, {500, 300});
  Input::MoveTouch(1, {820, 300});
  Frame();
  // The height is read after the first frame in which the fingers part, so that frame's switch
  // from pan to zoom is not counted as zooming.
  const float before = Cam().y;
  Input::MoveTouch(0, {400, 300});
  Input::MoveTouch(1, {920, 300});
  Frame();
  EXPECT_FALSE(pinch->mIsMoving);
  const float zoomedOnce = Cam().y;
  Input::MoveTouch(0, {300, 300});
  Input::MoveTouch(1, {1020, 300});
  Frame();
  EXPECT_LT(Cam().y, zoomedOnce);
  // The small margin allows the first spread to leave the height as it was. The check before it
  // demands that the second one lowers the camera.
  EXPECT_LT(zoomedOnce, before + 1e-3f);
  const float settled = Cam().y;
  // The fingers were 720 pixels apart. The two half-pixel moves make that 720.5 and then 721, so
  // the change never exceeds one pixel.
  Input::MoveTouch(0, {299.5f, 300});
  Frame();
  Input::MoveTouch(0, {299, 300});
  Frame();
  EXPECT_NEAR(Cam().y, settled, 0.5f);

  Input::EndTouch(0, {299, 300});
  Input::EndTouch(1, {1020, 300});
  Frame();
  Frame();
  EXPECT_FALSE(pinch->mIsTwoTouchZooming);
}

TEST_F(CameraActionTest, PinchesStopAtTheMinimumHeightAndWithoutZoom) {
  auto* pinch = MapCameraMgr::GetGlobalAction<CameraZoomAndPan>();
  MapCameraMgr::SetScrollHeightLimit(true);
  // The camera already stands 1 below the minimum, so any zooming in must be refused while zooming
  // out stays possible.
  MapMgr::map()->data()->cameraMinHeight = Cam().y + 1;
  Input::BeginTouch(0, {500, 300});
  Input::BeginTouch(1, {700, 300});
  Frame();
  Input::MoveTouch(0, {480, 300});
  Input::MoveTouch(1, {720, 300});
  Frame();
  const float h = Cam().y;
  // The distance goes from 240 to 400, a clear spread, and the height must not follow it.
  Input::MoveTouch(0, {400, 300});
  Input::MoveTouch(1, {800, 300});
  Frame();
  EXPECT_FALSE(pinch->enabled()) << "no zooming in below the minimum";
  EXPECT_NEAR(Cam().y, h, 1e-3);
  // Closer than the last applied distance (240): the first step's rate is still 1, the next zooms out.
  Input::MoveTouch(0, {500, 300});
  Input::MoveTouch(1, {700, 300});
  Frame();
  Input::MoveTouch(0, {520, 300});
  Input::MoveTouch(1, {680, 300});
  Frame();
  EXPECT_GT(Cam().y, h) << "pinching together still zooms out";

  // Zooming is switched off while both fingers are still down, so this tests a pinch under way and
  // not the start of a new one.
  KXW::InputMgr::EnableZoom = false;
  const Vector3 cam = Cam();
  Input::MoveTouch(0, {300, 300});
  Input::MoveTouch(1, {900, 300});
  Frame();
  EXPECT_FALSE(pinch->mIsTwoTouchZooming) << "a running pinch ends";
  EXPECT_EQ(Cam(), cam);
}

TEST_F(CameraActionTest, WheelRatesAndLimits) {
  struct Case {
    float h, delta, rate;
  };
  // The first argument runs from 0 to 1 and sets the size of a step: 8 % at 0 and 23 % at 1. A
  // positive delta gives a rate below 1, which zooms in, and a negative one a rate above 1.
  for (const Case& c : {Case{0, 1, 0.92f}, {0, -1, 1.08f}, {1, 1, 0.77f}, {1, -1, 1.23f}})
    EXPECT_NEAR(CameraScrollNew::ScrollRate(c.h, c.delta), c.rate, 1e-6) << c.h << " " << c.delta;

  auto sim = std::make_shared<InputSimulator>();
  KXW::Map::RawMapMgr::Init(sim);
  // Steps the clock and the map itself instead of calling Frame, since the input now comes from
  // the simulator. The wheel's movement goes in with the third state; the first two report none.
  auto wheel = [&](float dy) {
    player.Step(kFrame);
    sim->ActionTouchState({640, 360, 0}, {0, 0}, 0, 0);
    sim->ActionTouchState({640, 360, 0}, {0, 0}, 1, 0);
    sim->ActionTouchState({640, 360, 0}, {0, dy}, 2, 0);
    MapMgr::LateUpdate();
  };
  // The step is applied from the second frame of a run of wheel frames, one step per run.
  const float h0 = Cam().y;
  wheel(1);
  EXPECT_EQ(Cam().y, h0);
  wheel(1);
  const float in = Cam().y;
  EXPECT_LT(in, h0);
  wheel(1);
  EXPECT_NEAR(Cam().y, in, 0.1f) << "one step per run (at the rate of the height reached)";
  // A frame without wheel movement ends the run. Without it the turn the other way would not start
  // a fresh run.
  wheel(0);
  wheel(-1);
  wheel(-1);
  EXPECT_GT(Cam().y, in);

  MapCameraMgr::SetScrollHeightLimit(true);
  KXW::Map::MapData* data = MapMgr::map()->data();
  // The minimum is set to the present height, so even one step down would pass it.
  data->cameraMinHeight = Cam().y;
  const Vector3 atMin = Cam();
  wheel(0);
  wheel(1);
  wheel(1);
  EXPECT_EQ(Cam(), atMin) << "no zooming in at the bottom";
  // The minimum is moved out of the way so that only the upper limit can stop the camera. The
  // camera has not moved since atMin was taken, so that value serves for both checks.
  data->cameraMinHeight = 10;
  data->cameraMaxHeight = Cam().y;
  wheel(0);
  wheel(-1);
  wheel(-1);
  EXPECT_EQ(Cam(), atMin) << "no zooming out at the top";
}

// ---- scripted moves ----

TEST_F(CameraActionTest, MovesFinishWithTheirCallbackOnce) {
  struct Case {
    const char* name;
    float height;  // camera height of the target
    float moveDuration, zoomDuration;
    int frames;  // frames until the callback
  };
  const float h = Cam().y;
  // A move of 0.5 s takes 8 frames of 1/16 s. The first case has no height to change and the
  // second no time to spend on it, so neither adds frames for the zoom. The third comes back from
  // h + 20 to h and still needs one frame.
  const Case cases[] = {
      {"equal heights", h, 0.5f, 0.3f, 8},
      {"zoom duration 0", h + 20, 0.5f, 0, 8},
      {"move duration 0", h, 0, 0, 1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const Vector3 look = Look();
    const Vector3 target = MapMgr::CalculateCameraPositionFromLookAtPosition(look.x + 40, look.z, c.height);
    MapCameraMgr::MoveCameraToTarget(target, c.moveDuration, c.zoomDuration, [&] { ++calls; });
    EXPECT_TRUE(MapCameraMgr::CheckIsMovingToTarget()) << c.name;
    int frames = 0;
    while (calls == 0 && frames < 100) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.name;
    EXPECT_NEAR((Cam() - target).Magnitude(), 0, 1e-2) << c.name;
    // One more frame after the arrival shows that the callback is not called again.
    Frame();
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_FALSE(MapCameraMgr::CheckIsMovingToTarget()) << c.name;
  }
}

TEST_F(CameraActionTest, MoveFirstKeepsTheHeightAndHeightFirstKeepsTheLineOfSight) {
  // Set to true beforehand, since otherwise neither the switch to false during the zoom nor the
  // return to the old value could be seen.
  MapMgr::SetDisableLODFlicker(true);
  const Vector3 start = Cam();
  const Vector3 look = Look();
  const Vector3 target = MapMgr::CalculateCameraPositionFromLookAtPosition(look.x + 60, look.z + 30, start.y - 20);
  bool arrived = false;
  MapCameraMgr::MoveCameraToTarget(target, 0.5f, 0.5f, [&] { arrived = true; });
  // These 8 frames cover the 0.5 s of the move phase exactly, so the next frame belongs to the
  // zoom.
  for (int i = 0; i < 8; ++i) {
    Frame();
    EXPECT_NEAR(Cam().y, start.y, 1e-3) << "the move phase keeps the start height";
  }
  EXPECT_FALSE(MapMgr::disableLODFlicker()) << "off during the zoom phase";
  const Vector3 lookAtZoomStart = Look();
  EXPECT_NEAR(lookAtZoomStart.x, look.x + 60, 1e-2);
  for (int i = 0; i < 30 && !arrived; ++i) {
    Frame();
    EXPECT_NEAR(Look().x, lookAtZoomStart.x, 1e-2) << "the zoom keeps the line of sight";
  }
  EXPECT_TRUE(arrived);
  EXPECT_TRUE(MapMgr::disableLODFlicker()) << "restored";
  EXPECT_NEAR(Cam().y, start.y - 20, 1e-2);

  // Height first: the look-at stays while the height changes, then the move runs at the target height.
  arrived = false;
  const Vector3 back = MapMgr::CalculateCameraPositionFromLookAtPosition(look.x, look.z, start.y);
  const Vector3 lookBefore = Look();
  // This variant takes a look-at and a zoom instead of a camera position, so the start height is
  // converted to a zoom first. The pose in back is what the two should lead to.
  MapCameraMgr::MoveCameraToTargetRev(look.x, look.z, MapMgr::CalculateCameraZoom(start.y), 0.5f, 0.5f,
                                      [&] { arrived = true; });
  Frame();
  EXPECT_NEAR(Look().x, lookBefore.x, 1e-2);
  for (int i = 0; i < 40 && !arrived; ++i) Frame();
  EXPECT_TRUE(arrived);
  EXPECT_NEAR((Cam() - back).Magnitude(), 0, 5e-2);
}

TEST_F(CameraActionTest, FollowCurveZoomShakeAndHeightChange) {
  // Follow: catch up, lock on, then jump with each update; a catch duration of 0 turns it off.
  MapCameraMgr::StartFollowTarget(650, 600, 0.5f);
  // Catching up takes 8 frames for 0.5 s. The ninth makes sure the follow has locked on.
  for (int i = 0; i < 9; ++i) Frame();
  auto* follow = MapCameraMgr::GetGlobalAction<CameraFollowTarget>();
  EXPECT_TRUE(follow->mIsFollowing);
  EXPECT_NEAR(Look().x, 650, 1e-2);
  // The target jumps by 50 units, and a single frame has to cover all of it.
  MapCameraMgr::UpdateFollowTarget(700, 600);
  Frame();
  EXPECT_NEAR(Look().x, 700, 1e-2) << "locked on: no smoothing";
  MapCameraMgr::StartFollowTarget(0, 0, 0);
  EXPECT_FALSE(MapCameraMgr::IsFollowing());
  MapCameraMgr::StopFollowTarget();

  // Curved zoom: height and pitch together, yaw and roll 0.
  MapMgr::MapCameraOb()->GetTransform()->SetEulerAngles({45, 10, 5});
  int reached = 0;
  MapCameraMgr::StartCurveZoom(20, 30, 35, 0.5f, [&] { ++reached; });
  Frame();
  Vector3 e = MapMgr::MapCameraOb()->GetTransform()->EulerAngles();
  EXPECT_NEAR(e.y, 0, 1e-3);
  EXPECT_NEAR(e.z, 0, 1e-3);
  // With the frame before, 11 frames have run where 8 are enough, so a callback that repeats after
  // the end would show in the count.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(reached, 1);
  EXPECT_NEAR(MapMgr::MapCameraOb()->GetTransform()->EulerAngles().x, 35, 1e-3);
  EXPECT_NEAR(Cam().y, 30, 1e-2);
  MapCameraMgr::StartCurveZoom(0, 40, 45, 0, [&] { ++reached; });
  Frame();
  EXPECT_EQ(reached, 2) << "a duration of 0 ends in the first frame";
  EXPECT_NEAR(MapMgr::MapCameraOb()->GetTransform()->EulerAngles().x, 45, 1e-3);

  // Shake: a restart starts from 0; after the duration the angles ease back to 0.
  auto* shake = MapCameraMgr::GetLocalAction<CameraShake>();
  MapCameraMgr::Shake(0.5f, 2, 20);
  Frame();
  EXPECT_GT(shake->mCurrentOffset.SqrMagnitude(), 0);
  MapCameraMgr::Shake(0.5f, 2, 20);
  EXPECT_EQ(shake->mCurrentOffset, Vector3(0, 0, 0));
  for (int i = 0; i < 30 && shake->enabled(); ++i) Frame();
  EXPECT_FALSE(shake->enabled());
  // The shake turns the single cameras by their local angles. An angle left over here would keep
  // the view tilted after the shake.
  for (const auto& c : *MapMgr::MapCamera()->Cameras())
    EXPECT_NEAR(c->GetTransform()->LocalEulerAngles().SqrMagnitude(), 0, 1e-6);

  // Height change: lifts as the view leaves the centre, never above its highest height.
  const Vector3 centre = Look();
  const float h0 = Cam().y;
  MapCameraMgr::EnableChangeCameraHeight(centre, 5, h0 + 3, 1, 100);
  // Each drag moves the view further the same way, as the finger is lifted and set down again at
  // 700. The 20 frames after the last one give its glide, 13 frames long, time to end.
  for (int i = 1; i <= 6; ++i) Drag({700, 300}, {500, 300}, 4);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_GT(Cam().y, h0 + 0.5f) << "the view left the centre: the camera rose";
  EXPECT_LE(Cam().y, h0 + 3 + 1e-3f);
  EXPECT_TRUE(MapCameraMgr::GetGlobalAction<CameraHeightChangeNew>()->isFinished()) << "at its highest height";
}

// ---- troop drag ----

TEST_F(CameraActionTest, TroopDragEventsMarkingAndEdges) {
  TroopDrag* troop = MapCameraMgr::GetTroopDrag();
  ASSERT_TRUE(troop);
  std::vector<std::string> log;
  troop->delegateOnDragBegin.Add([&](Vector3, Vector2 p) { log.push_back("begin " + std::to_string(int(p.x))); });
  troop->delegateOnDrag.Add([&](Vector3, Vector2) { log.push_back("drag"); });
  troop->delegateOnDragEnd.Add([&](Vector3, Vector2) { log.push_back("end"); });
  troop->delegateOnMultiTouch.Add([&] { log.push_back("multi"); });

  // Unmarked: the events come and the camera drag still moves the map.
  const Vector3 look = Look();
  Drag({600, 300}, {560, 300}, 2);
  // The touch down gives the begin, each of the two moves a drag and the release the end, in that
  // order.
  EXPECT_EQ(log, (std::vector<std::string>{"begin 600", "drag", "drag", "end"}));
  EXPECT_GT(Look().x, look.x);
  while (MapCameraMgr::GetGlobalAction<CameraDrag>()->enabled()) Frame();

  // Marked, 99 pixels from the left edge: one unit a frame towards the finger; at 100 none.
  troop->delegateOnDragBegin.Add([&](Vector3, Vector2) { troop->clickedTroop = true; });
  // The handler added above marks the troop at this touch down, so every later press in this test
  // is a marked one.
  Input::BeginTouch(0, {99, 360});
  Frame();
  Input::MoveTouch(0, {99, 361});
  Frame();  // marked from here: the action contributes from the next frame
  const Vector3 cam = Cam();
  Frame();
  // The finger is beyond the left edge zone's limit only in x, so the camera moves along x alone,
  // by one unit for the frame.
  Vector3 d = Cam() - cam;
  EXPECT_NEAR(d.x, -1, 1e-3);
  EXPECT_NEAR(d.Magnitude(), 1, 1e-3);
  Input::MoveTouch(0, {100, 360});
  const Vector3 cam2 = Cam();
  Frame();
  EXPECT_EQ(Cam(), cam2) << "marked: the camera drag is stopped, and 100 pixels is inside";

  // A second finger: multi-touch, no drag end, the mark cleared.
  log.clear();
  Input::BeginTouch(1, {700, 400});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"multi"}));
  EXPECT_FALSE(troop->clickedTroop);
  // Both fingers are lifted and two frames run, so the test does not end with a gesture still
  // open.
  Input::EndTouch(0, {100, 360});
  Input::EndTouch(1, {700, 400});
  Frame();
  Frame();
}

// ---- from scripts ----

TEST_F(CameraActionTest, ScriptsMoveByLookAtAndHandleTroopDragEvents) {
  engine::lua::LuaEnv env;
  env.DoString(R"(
    arrived = {}
    local function mark(name) return function() arrived[#arrived + 1] = name end end
    MapCameraMgr.MoveCameraToTarget(640, 600, 0.25, mark("duration"))
  )");
  // 0.25 s needs 4 frames; 8 leave room to spare. The later moves have two phases of 0.25 s each
  // and get 20 frames.
  for (int i = 0; i < 8; ++i) Frame();
  env.DoString(R"(
    MapCameraMgr.MoveCameraToTarget(600, 640, MapMgr.GetZoom() + 0.2, 0.25, 0.25, function() arrived[#arrived + 1] = "zoom" end)
  )");
  for (int i = 0; i < 20; ++i) Frame();
  env.DoString(R"(
    MapCameraMgr.MoveCameraToTarget(600, 600, "troop", 0.25, 0.25, function() arrived[#arrived + 1] = "named" end)
  )");
  for (int i = 0; i < 20; ++i) Frame();
  // The joined names show the order as well as the number of callbacks: one that ran twice would
  // appear twice.
  EXPECT_EQ(env.DoString("return table.concat(arrived, ' ')").at(0).AsString(), "duration zoom named");
  EXPECT_NEAR(Cam().y, MapCameraMgr::GetCameraHeight("troop"), 1e-2);

  // onDrag is a global so that the later chunk can pass the very same function to Remove. A local
  // would be gone when this chunk ends.
  env.DoString(R"(
    drags = 0
    onDrag = function(x, y, z, sx, sy) drags = drags + 1 end
    MapCameraMgr.GetTroopDrag().delegateOnDrag:Add(onDrag)
  )");
  Input::BeginTouch(0, {600, 300});
  Frame();
  Input::MoveTouch(0, {580, 300});
  Frame();
  env.DoString("MapCameraMgr.GetTroopDrag().delegateOnDrag:Remove(onDrag)");
  // This move comes after the removal, so the script must not count it: the total stays at 1.
  Input::MoveTouch(0, {560, 300});
  Frame();
  Input::EndTouch(0, {560, 300});
  Frame();
  EXPECT_EQ(env.DoString("return drags").at(0).AsInteger(), 1);
}

}  // namespace
