// The camera manager over the sample map: action claims and blocking, the
// move listener, the far clip plane, the lent camera, the border clamp and
// the two small camera components.
#include "map/camera/camera/MapCameraMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/LODMoveToTarget.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/OverriddenCameraController.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/core/MapData.h"
#include "ui/framework/InputMgr.h"

namespace {

using engine::Vector3;
using KXW::Map::MapMgr;

// Moves the camera by a fixed step while enabled; counts its calls.
class StepAction : public CameraAction {
 public:
  StepAction(int order, Vector3 step) : CameraAction(order), step(step) {}
  void Update(const Vector3& p) override {
    ++updates;
    // Kept so that GetTargetPosition can answer relative to the position handed to this pass;
    // before Update has run, the target would not start from the camera.
    from = p;
    if (finishInUpdate) SetIsFinished(true);
  }
  void OnFinish() override { ++finishes; }
  Vector3 GetTargetPosition() override { return from + step; }

  Vector3 step, from;
  int updates = 0, finishes = 0;
  bool finishInUpdate = false;
};
// The manager holds one action per exact class, so a test that needs several StepActions at once
// needs several classes; each N makes a new one with the same behaviour.
template <int N>
class Act : public StepAction {
 public:
  using StepAction::StepAction;
};
// Adds nothing to Act<0>; it exists so that a lookup by the base class can be shown to miss an
// object that a dynamic_cast would accept.
class DerivedAct : public Act<0> {
 public:
  using Act<0>::Act;
};

class MapCameraMgrTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  // EnsureInitialised loads the camera tables and OnDestroy then empties the action list, so a
  // test runs with the tables in place and only the actions it adds itself.
  MapCameraMgrTest() {
    Load();
    MapCameraMgr::EnsureInitialised();
    MapCameraMgr::OnDestroy();
    // The manager reports a move as a look-at point, a height and a zoom. Applying them to MapMgr
    // here makes CameraPos() follow, so a test can check both the report and the resulting
    // position.
    MapCameraMgr::SetCameraPositionChangingListener([this](const Vector3& lookAt, float h, float zoom) {
      moves.push_back({lookAt, h, zoom});
      MapMgr::SetLookAtPosition(lookAt.x, lookAt.z, h);
      MapMgr::SetZoom(zoom);
    });
  }
  // Ownership goes to the manager, so the returned pointer is good only while the manager holds
  // the action. If an action of the same class is already there, the new one is dropped and the
  // pointer must not be used.
  template <class T>
  T* Add(int order, Vector3 step, bool enabled = true) {
    auto a = std::make_unique<T>(order, step);
    a->SetEnabled(enabled);
    T* raw = a.get();
    MapCameraMgr::AddGlobalAction(std::move(a));
    return raw;
  }
  static Vector3 CameraPos() { return MapMgr::MapCameraOb()->GetTransform()->Position(); }

  struct Move {
    Vector3 lookAt;
    float height, zoom;
  };
  // Gains one entry per listener call, so its size tells whether a pass reported a move and how
  // often.
  std::vector<Move> moves;
};

TEST_F(MapCameraMgrTest, InitialisationLoadsTheTablesAndAppliesTheirHeights) {
  ASSERT_TRUE(MapCameraMgr::initialised());
  ASSERT_TRUE(MapCameraMgr::cameraSetting());
  EXPECT_FALSE(MapCameraMgr::IsFTECameraSetting());
  const KXW::Map::MapData* data = MapMgr::map()->data();
  EXPECT_FLOAT_EQ(data->cameraMinHeight, 10) << "\"min\" of the active table";
  EXPECT_FLOAT_EQ(data->cameraMaxHeight, 800);
  EXPECT_FLOAT_EQ(MapCameraMgr::GetCameraHeight("troop"), 40);
  EXPECT_FLOAT_EQ(MapCameraMgr::GetCameraHeight("nope"), 0);
  // The table gives "troop" a height of 40, and its zoom is worked out from that height, not
  // stored as a separate number here.
  EXPECT_FLOAT_EQ(MapCameraMgr::GetCameraZoom("troop"), MapMgr::CalculateCameraZoom(40));
  EXPECT_FLOAT_EQ(MapCameraMgr::currentCameraHeight(), 60);
  EXPECT_NEAR(MapCameraMgr::GetCameraXRotation(), 45, 1e-3);
}

// The actions are added in the order 7, 2, 10 but run as 2, 7, 10. The one at 2 claims the axes
// first, which switches off the one at 7, while the one at 10 escapes through ignoreAxis.
TEST_F(MapCameraMgrTest, EarlierActionsClaimAxesAndSwitchLaterOnesOff) {
  auto* drag = Add<Act<1>>(7, {0, 0, 3});
  auto* move = Add<Act<0>>(2, {2, 0, 0});
  auto* height = Add<Act<2>>(10, {0, -1, 0});
  height->ignoreAxis = true;
  ASSERT_EQ(MapCameraMgr::globalActions().front().get(), move) << "sorted by update order";
  const Vector3 start = CameraPos();
  MapCameraMgr::Update();
  EXPECT_EQ(drag->updates, 1) << "its Update still runs";
  EXPECT_FALSE(drag->enabled());
  EXPECT_FALSE(drag->isFinished()) << "a claim keeps isFinished";
  EXPECT_TRUE(height->enabled()) << "ignoreAxis";
  ASSERT_EQ(moves.size(), 1u);
  // The listener gets the sum of the surviving steps: x + 2 from move and y - 1 from height, so a
  // start height of 60 is reported as 59.
  EXPECT_NEAR(moves[0].height, start.y - 1, 1e-4);
  EXPECT_NEAR(CameraPos().x, start.x + 2, 1e-3);
  EXPECT_FLOAT_EQ(MapCameraMgr::currentCameraHeight(), start.y - 1);
  EXPECT_FLOAT_EQ(MapCameraMgr::lastCameraHeight(), start.y);

  // Disjoint axes: a horizontal claim leaves a vertical mover running.
  move->ownAxis = CameraMoveAxis::Horizontal;
  drag->moveAxis = CameraMoveAxis::Vertical;
  // The claim in the first pass switched drag off, and nothing in a later pass switches it on
  // again, so the test has to do it before checking the axes.
  drag->SetEnabled(true);
  MapCameraMgr::Update();
  EXPECT_TRUE(drag->enabled());

  // A finishing action still contributes and is told in the same frame.
  move->finishInUpdate = true;
  const float x = CameraPos().x;
  MapCameraMgr::Update();
  EXPECT_EQ(move->finishes, 1);
  EXPECT_NEAR(CameraPos().x, x + 2, 1e-3);
  // One more pass shows that OnFinish is not repeated for an action that has already finished.
  MapCameraMgr::Update();
  EXPECT_EQ(move->finishes, 1);
}

TEST_F(MapCameraMgrTest, BlockingStopsTheLaterActionsForOnePass) {
  auto* first = Add<Act<0>>(2, {1, 0, 0}, false);
  auto* later = Add<Act<1>>(7, {0, 0, 1});
  // The first pass meets the flag at order 2, clears it and stops before order 7, so later gets no
  // Update. The second pass finds no flag and updates later once.
  first->SetBlockOtherActions(true);
  MapCameraMgr::Update();
  EXPECT_EQ(later->updates, 0);
  EXPECT_FALSE(first->blockOtherActions()) << "cleared where it was seen, enabled or not";
  MapCameraMgr::Update();
  EXPECT_EQ(later->updates, 1);
}

TEST_F(MapCameraMgrTest, NoActionsNoSmallMovesAndNoListenerCallWhenSwitchedOff) {
  auto* still = Add<Act<0>>(2, {0, 0, 0});
  MapCameraMgr::Update();
  EXPECT_TRUE(moves.empty()) << "a move below 1e-10 squared calls no listener";
  EXPECT_FLOAT_EQ(MapCameraMgr::lastCameraHeight(), 60);

  // This step is long enough to be reported if the action ran, so an empty moves list below is due
  // to the switch and not to the small-move limit.
  still->step = {5, 0, 0};
  // A value set by hand that the clip plane calculation would overwrite; finding it again shows
  // that the whole pass was skipped.
  MapMgr::map()->camera()->MainCamera()->farClipPlane = 1234;
  MapCameraMgr::SetEnableActions(false);
  MapCameraMgr::Update();
  EXPECT_EQ(still->updates, 1) << "switched off: no action runs";
  EXPECT_TRUE(moves.empty());
  EXPECT_FLOAT_EQ(MapMgr::map()->camera()->MainCamera()->farClipPlane, 1234) << "and the far clip stays";
}

// The upper view edge dips below the horizon by the pitch less half the field of view, 45 - 20 =
// 25 degrees, and meets the ground at d = h / sin 25. Ten units are added, and cos 20 projects
// that slanted length onto the view axis, along which a far plane is measured. For h = 60, d is
// about 142 and the far plane about 142.8.
TEST_F(MapCameraMgrTest, TheFarClipPlaneFollowsTheUpperViewEdge) {
  engine::Camera* main = MapMgr::map()->camera()->MainCamera();
  main->fieldOfView = 40;
  const float h = main->GetTransform()->Position().y;
  MapCameraMgr::Update();
  const float d = h / std::sin(25 * engine::Mathf::Deg2Rad);  // 45° pitch less half of 40°
  EXPECT_NEAR(main->farClipPlane, std::cos(20 * engine::Mathf::Deg2Rad) * (d + 10), 1e-2);

  // An upper edge above the horizon keeps the last far clip plane.
  main->fieldOfView = 100;
  // Half of 100 degrees is 50, more than the pitch of 45, so the upper edge points 5 degrees
  // upward and never meets the ground; there is no distance to compute.
  MapCameraMgr::Update();
  EXPECT_NEAR(main->farClipPlane, std::cos(20 * engine::Mathf::Deg2Rad) * (d + 10), 1e-2);
}

TEST_F(MapCameraMgrTest, ALentCameraTurnsClampingAndTheClipPlaneOffAndBack) {
  engine::SceneObject* lent = engine::SceneObject::Create("Lent");
  lent->GetTransform()->SetPosition({100, 30, 100});
  auto* camera = lent->AddComponent<engine::Camera>();
  int switches = 0;
  engine::Camera* seen = nullptr;
  MapCameraMgr::SwitchHandler h{[&](engine::Camera* c) {
                                  ++switches;
                                  seen = c;
                                },
                                {this, 1}};
  MapCameraMgr::RegisterCameraSwitchEventCallback(h);
  MapCameraMgr::RegisterCameraSwitchEventCallback(h);

  MapCameraMgr::SetOverriddenMainCamera(camera);
  EXPECT_EQ(switches, 1) << "a handler registered twice is held once";
  EXPECT_EQ(seen, camera);
  EXPECT_FALSE(MapCameraMgr::clampBorder());
  EXPECT_FALSE(MapCameraMgr::enableUpdateClipPlane());
  EXPECT_EQ(MapMgr::MapCameraOb(), lent);
  // Height and position are taken from the lent camera during the switch itself, with no Update in
  // between.
  EXPECT_FLOAT_EQ(MapCameraMgr::currentCameraHeight(), 30);
  EXPECT_EQ(MapCameraMgr::updatedCameraPosition(), Vector3(100, 30, 100));

  // Null hands control back to the map's own camera. Handlers are told about this direction too,
  // and they receive the map's main camera, not null.
  MapCameraMgr::SetOverriddenMainCamera(nullptr);
  EXPECT_EQ(switches, 2);
  EXPECT_EQ(seen, MapMgr::MapCamera()->MainCamera());
  EXPECT_TRUE(MapCameraMgr::clampBorder());
  EXPECT_TRUE(MapCameraMgr::enableUpdateClipPlane());
  EXPECT_EQ(MapMgr::MapCameraOb()->Name(), "MapCamera");
  // The handler was registered twice but held once, so a single removal is enough and the count
  // stays at 2 through the next switch.
  MapCameraMgr::UnregisterCameraSwitchEventCallback(h);
  MapCameraMgr::SetOverriddenMainCamera(nullptr);
  EXPECT_EQ(switches, 2);
}

TEST_F(MapCameraMgrTest, ActionsAreLookedUpByTheirExactClass) {
  Add<DerivedAct>(3, {0, 0, 0});
  EXPECT_FALSE(MapCameraMgr::GetGlobalAction<Act<0>>()) << "a base class does not find a derived one";
  EXPECT_TRUE(MapCameraMgr::GetGlobalAction<DerivedAct>());
  // The order differs (4 against 3), but the class alone decides whether an action counts as a
  // duplicate.
  Add<DerivedAct>(4, {0, 0, 0});
  EXPECT_EQ(MapCameraMgr::globalActions().size(), 1u) << "a second action of a class is ignored";
  MapCameraMgr::OnDestroy();
  EXPECT_TRUE(MapCameraMgr::globalActions().empty());
}

// The first two checks pass (false, true) and exercise the height minimum; the last two pass
// (true, false) and exercise the map edges, where the height of 50 must come back unchanged.
TEST_F(MapCameraMgrTest, TheBorderClampBacksUpToTheMinimumAndKeepsOverTheMap) {
  engine::Transform* cam = MapMgr::MapCameraOb()->GetTransform();
  const float minH = MapMgr::map()->data()->cameraMinHeight;
  const Vector3 wanted(500, 4, 400);
  // Raising the camera from 4 to 10 straight up would shift the view. It is moved back along its
  // view line instead, about 6 units horizontally at a 45 degree pitch, which keeps the look-at
  // point.
  const Vector3 clamped = MapCameraBorderClamp::ClampPosition(wanted, false, true);
  EXPECT_NEAR(clamped.y, minH, 1e-3);
  const Vector3 lookBefore = MapMgr::CalculateLookAtPositionFromCameraPose(wanted);
  const Vector3 lookAfter = MapMgr::CalculateLookAtPositionFromCameraPose(clamped);
  EXPECT_NEAR(lookBefore.x, lookAfter.x, 1e-3);
  EXPECT_NEAR(lookBefore.z, lookAfter.z, 1e-3) << "the look-at point stays";

  // With the camera itself standing at height 4, a wanted height that matches it is left alone
  // although it is under the minimum of 10. In the check above the camera stood higher, so the
  // correction applied.
  cam->SetPosition({500, 4, 400});
  EXPECT_EQ(MapCameraBorderClamp::ClampPosition({500, 4.0000001f, 400}, false, true), Vector3(500, 4.0000001f, 400))
      << "at about the current height no correction";

  const float w = MapMgr::map()->mapWidth(), hgt = MapMgr::map()->mapHeight();
  // The expected limits are the camera positions that look at the two opposite map corners from
  // height 50; the inputs below lie far outside both.
  const Vector3 low = MapMgr::CalculateCameraPositionFromLookAtPosition(0, 0, 50);
  const Vector3 high = MapMgr::CalculateCameraPositionFromLookAtPosition(w, hgt, 50);
  const Vector3 a = MapCameraBorderClamp::ClampPosition({-1e4f, 50, -1e4f}, true, false);
  const Vector3 b = MapCameraBorderClamp::ClampPosition({1e5f, 50, 1e5f}, true, false);
  EXPECT_NEAR(a.x, low.x, 1e-2);
  EXPECT_NEAR(a.z, low.z, 1e-2);
  EXPECT_NEAR(b.x, high.x, 1e-2);
  EXPECT_NEAR(b.z, high.z, 1e-2);
  EXPECT_FLOAT_EQ(b.y, 50);
}

TEST_F(MapCameraMgrTest, AScriptListenerMovesTheMapAndTheHeightsFollow) {
  engine::lua::LuaEnv env;
  // Added switched off, and enabled only once the script listener is in place, so the first move
  // is sure to go to the script.
  auto* step = Add<Act<0>>(2, {0, 0, 5}, false);
  const float lookZ = MapMgr::GetLookAtPosition().z;
  env.DoString(R"(
    calls = 0
    MapCameraMgr.SetCameraPositionChangingListener(function(x, y, z, height, zoom)
      calls = calls + 1
      MapMgr.SetLookAtPosition(x, z, height)
      MapMgr.SetZoom(zoom)
    end)
  )");
  step->SetEnabled(true);
  // One LateUpdate of the map runs one pass of the manager, hence exactly one call. The script
  // gets the look-at point as three separate numbers and has to apply the move itself, as the
  // fixture's listener does.
  MapMgr::LateUpdate();
  EXPECT_EQ(env.DoString("return calls").at(0).AsInteger(), 1);
  EXPECT_NEAR(MapMgr::GetLookAtPosition().z, lookZ + 5, 1e-3);
  EXPECT_FLOAT_EQ(MapCameraMgr::currentCameraHeight(), 60);
  EXPECT_FLOAT_EQ(MapCameraMgr::lastCameraHeight(), 60);
}

TEST_F(MapCameraMgrTest, TheKeyboardControllerMovesAlongTheWorldAxes) {
  engine::SceneObject* ob = MapMgr::MapCameraOb();
  ob->AddComponent<OverriddenCameraController>();
  // Without this, the border and height limits could alter a step, and the expected positions
  // below are plain sums.
  MapCameraMgr::SetClampBorder(false);
  struct Case {
    std::vector<char> keys;
    Vector3 delta;
  };
  // Deltas are units per second, and each case runs for half a second: W gives 30 * 0.5 = 15 along
  // z, Q gives 2.5 upward.
  const Case cases[] = {{{'w'}, {0, 0, 30}}, {{'s'}, {0, 0, -30}}, {{'a'}, {-30, 0, 0}}, {{'d'}, {30, 0, 0}},
                        {{'q'}, {0, 5, 0}},  {{'e'}, {0, -5, 0}},  {{'w', 's'}, {0, 0, 0}}};
  for (const Case& c : cases) {
    moves.clear();
    const Vector3 p = ob->GetTransform()->Position();
    for (char k : c.keys) engine::Input::SetKey(engine::KeyCode::A + (k - 'a'), true);
    player.Step(0.5);
    for (char k : c.keys) engine::Input::SetKey(engine::KeyCode::A + (k - 'a'), false);
    // W and S cancel out, but the controller calls MoveCamera whenever a key is held, and that
    // path reports a zero move, unlike Update, which drops one.
    ASSERT_EQ(moves.size(), 1u) << c.keys[0] << " (W with S still reports a move)";
    const Vector3 expected = p + c.delta * 0.5f;
    EXPECT_NEAR(moves[0].height, expected.y, 1e-3) << c.keys[0];
    const Vector3 look = MapMgr::CalculateLookAtPositionFromCameraPose(expected);
    EXPECT_NEAR(moves[0].lookAt.x, look.x, 1e-2) << c.keys[0];
    EXPECT_NEAR(moves[0].lookAt.z, look.z, 1e-2) << c.keys[0];
    player.Step(0.5);
  }
}

TEST_F(MapCameraMgrTest, LODMoveToTargetSlidesWithTheCameraHeight) {
  engine::SceneObject* reference = engine::SceneObject::Create("Reference");
  reference->GetTransform()->SetPosition({10, 0, 20});
  reference->GetTransform()->SetLocalScale({2, 2, 2});
  engine::SceneObject* moved = engine::SceneObject::Create("Moved");
  LODMoveToTarget lod(moved->GetTransform());
  engine::Transform* camera = MapMgr::map()->camera()->MainCamera()->GetTransform();
  // The height range maps to a fraction held between 0 and 1: for 20 to 70, a camera at 45 gives
  // 25 / 50 = 0.5, so x is halfway from 10 to 20. An empty range such as 30 to 30 acts as a step,
  // with the start below it and the end above.
  struct Case {
    float minH, maxH, cameraY, x;
  };
  // Start (0, 0, 0) and end (5, 0, 0) locally: 10 and 20 in the world.
  const Case cases[] = {{20, 70, 10, 10}, {20, 70, 20, 10}, {20, 70, 45, 15}, {20, 70, 70, 20},
                        {20, 70, 90, 20}, {30, 30, 29.5f, 10}, {30, 30, 30.5f, 20}};
  for (const Case& c : cases) {
    // The points are local to the reference, which sits at x = 10 with scale 2, so local x = 5
    // becomes 10 + 5 * 2 = 20.
    lod.SetMoveInfo({0, 0, 0}, {5, 0, 0}, {c.minH, c.maxH}, reference->GetTransform());
    camera->SetPosition({0, c.cameraY, 0});
    lod.Update();
    EXPECT_NEAR(moved->GetTransform()->Position().x, c.x, 1e-4) << c.minH << " " << c.maxH << " " << c.cameraY;
    EXPECT_NEAR(moved->GetTransform()->Position().z, 20, 1e-4);
  }
}

TEST(MapCameraMgrBeforeAMapTest, ScriptOperationsAnswerNothingAndTheNextUseTriesAgain) {
  // The manager's state is static and outlives a test, so it is reset here to start without a map
  // and again at the end for the tests that follow.
  MapCameraMgr::ResetForTests();
  engine::lua::LuaEnv env;
  auto r = env.DoString(R"(
    MapCameraMgr.Update()
    return MapCameraMgr.GetCameraHeight("min"), MapCameraMgr.IsFollowing(), MapCameraMgr.CheckIsMovingToTarget()
  )");
  EXPECT_FLOAT_EQ(static_cast<float>(r.at(0).AsNumber()), 0);
  EXPECT_FALSE(r.at(1).ToBool());
  // A failed attempt must not mark the manager as initialised, or it would stay without tables
  // once a map is loaded.
  EXPECT_FALSE(MapCameraMgr::initialised());
  MapCameraMgr::ResetForTests();
}

}  // namespace

namespace {

class MapGestureScriptTest : public KXW::Map::testing::MapFacadeTest {
 protected:
  // The order matters: the engine step advances time, InputMgr then turns the touches into
  // gestures, and the map's late update comes last.
  void Frame() {
    player.Step(1.0 / 16);
    KXW::InputMgr::Update();
    MapMgr::LateUpdate();
  }
};

TEST_F(MapGestureScriptTest, ScriptListenersGetTapsAndLongTapsFromTheDeviceTouches) {
  Load();
  engine::lua::LuaEnv env;
  env.DoString(R"(
    log = {}
    MapCameraMgr.RegisterTapGestureCallback(function(g)
      local x, y = g:position()
      log[#log + 1] = string.format("tap %d at %.0f %.0f", g.state, x, y)
    end)
    GestureManager.RegisterGestureListener(GestureType.LongTap, function(g)
      local x, y, z = g:worldPosition()
      log[#log + 1] = string.format("long %d at %.1f %.1f", g.state, x, z)
    end)
  )");
  engine::Input::BeginTouch(0, {640, 360});
  Frame();
  // The finger lifts one pixel from where it went down. That still counts as a tap, and the tap
  // reports the lift position, 641, in both of its states.
  engine::Input::EndTouch(0, {641, 360});
  Frame();
  Frame();
  Frame();
  engine::Input::BeginTouch(0, {400, 300});
  // Eighteen frames of 1/16 s hold the finger for 1.125 s, long enough for a long tap. The finger
  // is never lifted, so no further tap joins the log.
  for (int i = 0; i < 18; ++i) Frame();
  const Vector3 ground = MapMgr::ConvertScreenPositionToWorldPosition({400, 300});
  char expected[64];
  // Both sides round to one decimal, so the texts can be compared although the world position is a
  // fraction.
  std::snprintf(expected, sizeof expected, "long 1 at %.1f %.1f", ground.x, ground.z);
  auto r = env.DoString("return table.concat(log, ', ')");
  EXPECT_EQ(r.at(0).AsString(), std::string("tap 1 at 641 360, tap 3 at 641 360, ") + expected);
}

}  // namespace
