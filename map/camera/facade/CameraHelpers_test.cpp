/*
 * Drives the camera helpers frame by frame: each test builds cameras or renderers in a scene,
 * steps the player where the helper works per frame, and reads back enabled flags, ground corners,
 * textures or log records. The fixture fixes the screen size first, because viewport widths and
 * corner positions depend on the aspect. The heights and resolutions the helpers read are static
 * values which the tests write directly, and the fixture puts them back afterwards. Several tests
 * depend on the order of their steps, since the helpers remember the state of the previous frame.
 */
#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/AutoHideOutline.h"
#include "map/camera/facade/CameraAutoHide.h"
#include "map/camera/facade/CameraRender.h"
#include "map/camera/facade/CameraTools.h"
#include "map/camera/facade/CameraView.h"
#include "scene/rendering/GamePassControl.h"
#include "scene/rendering/GameQuality.h"

namespace {

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class CameraHelpersTest : public engine::testing::EngineTest {
 protected:
  CameraHelpersTest() {
    // An aspect of 2, which the orthographic widths and the perspective corners below rely on.
    engine::Screen::SetResolution(800, 400);
    // The scene's quality manager, which hands the map its readings.
    KXW::GameQuality::ResetForTests();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  ~CameraHelpersTest() override {
    // These statics outlive a test, so values left here would reach the next one.
    KXW::GamePassControl::s_CameraHeight = 0;
    KXW::GameQuality::ScreenWidth = engine::Screen::kDefaultWidth;
    KXW::GameQuality::ScreenHeight = engine::Screen::kDefaultHeight;
  }
  static Camera* NewCamera(const char* name, Vector3 position, Vector3 euler) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->GetTransform()->SetEulerAngles(euler);
    return o->AddComponent<Camera>();
  }

  KXW::testing::DCapture log;
};

// A size of 5 is half the height, so the view is 10 high and 20 wide, and x = 10 lands exactly on
// the right edge at viewport 1. The edge counts as inside, while 10.01 falls just outside.
TEST_F(CameraHelpersTest, APointIsInViewOnTheViewportEdgeButNotBehindTheCamera) {
  Camera* ortho = NewCamera("ortho", {0, 0, 0}, {0, 0, 0});
  ortho->orthographic = true;
  ortho->orthographicSize = 5;  // 20 wide at aspect 2
  EXPECT_EQ(ortho->WorldToViewportPoint({10, 0, 5}).x, 1.0f);
  EXPECT_TRUE(CameraTools::IsInCameraView({10, 0, 5}, *ortho));
  EXPECT_TRUE(CameraTools::IsInCameraView({-10, 5, 5}, *ortho));
  EXPECT_FALSE(CameraTools::IsInCameraView({10.01f, 0, 5}, *ortho));
  EXPECT_FALSE(CameraTools::IsInCameraView({0, 0, -5}, *ortho));  // inside the viewport, behind

  Camera* persp = NewCamera("persp", {0, 0, 0}, {0, 0, 0});
  // With a 60-degree view the half height at a depth of 5 is about 2.9 and the half width about
  // 5.8, so this point projects only about 0.04 from the viewport centre. The viewport test alone
  // would accept it; the direction test has to reject it.
  const Vector3 behind(0.5f, 0.2f, -5);
  const Vector3 v = persp->WorldToViewportPoint(behind);
  EXPECT_TRUE(v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1);
  EXPECT_FALSE(CameraTools::IsInCameraView(behind, *persp));
  EXPECT_TRUE(CameraTools::IsInCameraView({0.5f, 0.2f, 5}, *persp));
}

// Three pitches place the horizon above, below and inside the view, which covers a full result, a
// miss at the first corner and a miss halfway through.
TEST_F(CameraHelpersTest, PlaneCornersStopAtTheFirstRayThatMissesTheGround) {
  CameraTools::Corners corners;
  // Looking 45 degrees down from 10 up: every ray meets the ground; the centre lies 10 ahead.
  Camera* down = NewCamera("down", {0, 10, 0}, {45, 0, 0});
  ASSERT_TRUE(CameraTools::GetPlaneCorners(Vector3::Up(), Vector3::Zero(), *down, corners));
  ExpectNear(corners[4], {0, 0, 10});
  EXPECT_LT(corners[0].x, 0);
  EXPECT_GT(corners[1].x, 0);
  // The upper view edge points 15 degrees below the horizon and meets the ground near z = 37, the
  // lower one 75 degrees below and near z = 2.7.
  EXPECT_GT(corners[2].z, corners[1].z);
  EXPECT_EQ(corners[3].x, -corners[2].x);
  for (const Vector3& c : corners) EXPECT_NEAR(c.y, 0, 1e-4f);

  // Looking above the horizon: the first corner already misses.
  corners.fill({7, 7, 7});
  // Even the lower view edge, 30 degrees below the centre, still points 10 degrees above the
  // horizon.
  Camera* up = NewCamera("up", {0, 10, 0}, {-40, 0, 0});
  EXPECT_FALSE(CameraTools::GetPlaneCorners(engine::Plane(Vector3::Up(), Vector3::Zero()), *up, corners));
  EXPECT_EQ(corners[0], Vector3::Zero());
  EXPECT_EQ(corners[1], Vector3(7, 7, 7));

  // Ten degrees down with a 60-degree view: the bottom corners hit, the top right misses.
  corners.fill({7, 7, 7});
  // The lower view edge points 40 degrees down and hits; the upper one points 20 degrees up, so
  // the loop stops at index 2 and leaves indexes 3 and 4 alone.
  Camera* level = NewCamera("level", {0, 10, 0}, {10, 0, 0});
  EXPECT_FALSE(CameraTools::GetPlaneCorners(Vector3::Up(), Vector3::Zero(), *level, corners));
  EXPECT_NEAR(corners[0].y, 0, 1e-4f);
  EXPECT_NEAR(corners[1].y, 0, 1e-4f);
  EXPECT_EQ(corners[2], Vector3::Zero());
  EXPECT_EQ(corners[3], Vector3(7, 7, 7));
  EXPECT_EQ(corners[4], Vector3(7, 7, 7));

  Vector3 q(1, 1, 1);
  // A ray parallel to the plane has no meeting point, and the earlier content of q must be
  // overwritten with zero.
  EXPECT_FALSE(CameraTools::GetRayPlaneIntersection(Vector3::Up(), Vector3::Zero(), engine::Ray({0, 1, 0}, {1, 0, 0}), q));
  EXPECT_EQ(q, Vector3::Zero());
  EXPECT_TRUE(CameraTools::GetRayPlaneIntersection(Vector3::Up(), Vector3::Zero(), engine::Ray({2, 0, 0}, {1, -1, 0}), q));
  EXPECT_EQ(q, Vector3(2, 0, 0));  // starting on the plane: a distance of 0
  // The direction has length 2, which must not affect the result: from y = 6 the plane at y = 2 is
  // 4 away, whatever the length passed in.
  EXPECT_TRUE(CameraTools::GetRayPlaneIntersection(Vector3::Up(), {0, 2, 0}, engine::Ray({3, 6, 0}, {0, -2, 0}), q));
  EXPECT_EQ(q, Vector3(3, 2, 0));
}

// The first step shows the corners computed at start, before any movement. Moving 5 sideways
// shifts the centre by 5, and doubling the height to 20 doubles the distance ahead, as the pitch
// stays at 45 degrees.
TEST_F(CameraHelpersTest, CameraViewFollowsItsCameraOnceItLeftItsStartPose) {
  Camera* cam = NewCamera("view", {0, 10, 0}, {45, 0, 0});
  auto* view = cam->GetSceneObject()->AddComponent<CameraView>();
  player.Step(0.1);
  ExpectNear(view->corners()[4], {0, 0, 10});
  cam->GetTransform()->SetPosition({5, 10, 0});
  player.Step(0.1);
  ExpectNear(view->corners()[4], {5, 0, 10});
  cam->GetTransform()->SetPosition({5, 20, 0});
  player.Step(0.1);
  ExpectNear(view->corners()[4], {5, 0, 20});
}

// The steps build on each other: every expectation depends on the position and the counters left
// by the step before.
TEST_F(CameraHelpersTest, AutoHideRendersOnlyWhileTheObjectMovesOrAFrameCounterForcesIt) {
  Camera* cam = NewCamera("bg", {3, 40, 3}, {60, 0, 0});
  auto* hide = cam->GetSceneObject()->AddComponent<CameraAutoHide>();
  auto step = [&] {
    player.Step(0.1);
    return cam->Enabled();
  };
  EXPECT_TRUE(step());   // first frame: the start values force it on
  // The counter starts at 0, passes the test for 0 or more once and drops to -1, so from the next
  // step the stillness test decides alone.
  EXPECT_EQ(hide->EnableFrame, -1);
  EXPECT_FALSE(step());  // still
  EXPECT_FALSE(step());
  // A shift of 0.001 is enough, because the threshold is the tiny math epsilon.
  cam->GetTransform()->SetPosition({3, 40, 3.001f});
  EXPECT_TRUE(step());   // moved
  EXPECT_FALSE(step());

  hide->forceRenderFrameCnt = 2;
  EXPECT_TRUE(step());
  EXPECT_EQ(hide->forceRenderFrameCnt, 1);
  // Switched off from outside to show that a forced frame enables the camera each time, without
  // looking at the remembered state.
  cam->SetEnabled(false);
  EXPECT_TRUE(step());   // forced again, the stillness test skipped
  EXPECT_EQ(hide->forceRenderFrameCnt, 0);

  // In the first step the move itself also switches the camera on. In the second the object is
  // still, so the test switches it off and the counter, now 0, switches it on again within the
  // same update.
  hide->EnableFrame = 1;  // on for two more frames
  cam->GetTransform()->SetPosition({0, 40, 0});
  EXPECT_TRUE(step());
  EXPECT_TRUE(step());
  EXPECT_EQ(hide->EnableFrame, -1);
  EXPECT_FALSE(step());

  // Without a camera there is nothing to switch.
  SceneObject* bare = SceneObject::Create("bare");
  auto* none = bare->AddComponent<CameraAutoHide>();
  player.Step(0.1);
  // Without a camera the update returns before it reaches the counters, so the start value stays.
  EXPECT_EQ(none->EnableFrame, 0);
}

// Each row gives a camera height and the expected state of the three renderers, whose limits are
// 41 and 39, 16 and 15, and 31 and 29.
TEST_F(CameraHelpersTest, OutlinesHideAboveOneHeightAndShowBelowAnother) {
  SceneObject* o = SceneObject::Create("mesh_outline");
  auto* renderer = o->AddComponent<engine::Renderer>();
  o->AddComponent<AutoHideOutline>();
  SceneObject* city = SceneObject::Create("city");
  auto* cityRenderer = city->AddComponent<engine::Renderer>();
  city->AddComponent<AutoHideOutlineCity>();
  SceneObject* soldier = SceneObject::Create("soldier");
  auto* soldierRenderer = soldier->AddComponent<engine::Renderer>();
  soldier->AddComponent<AutoHideSoldier>();
  // Has no checks of its own: stepping the player with it in the scene must simply work.
  SceneObject::Create("no renderer")->AddComponent<AutoHideOutline>();

  struct Case {
    float height;
    bool outline, city, soldier;
  };
  // The order of the rows matters, because a height inside a gap keeps the former state. The
  // outline is visible at the first 40, is hidden by 41.5, stays hidden when 40 comes again and
  // returns at 38.5. The city renderer does the same around 15.5, hidden before 14 and visible
  // after it.
  const Case cases[] = {
      {40, true, false, false},    {41.5f, false, false, false}, {40, false, false, false},
      {38.5f, true, false, false}, {30, true, false, false},     {28.5f, true, false, true},
      {15.5f, true, false, true},  {14, true, true, true},       {15.5f, true, true, true},
      {16.5f, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    KXW::GamePassControl::s_CameraHeight = c.height;
    player.Step(0.1);
    EXPECT_EQ(renderer->Enabled(), c.outline);
    EXPECT_EQ(cityRenderer->Enabled(), c.city);
    EXPECT_EQ(soldierRenderer->Enabled(), c.soldier);
  }
}

// Follows the texture through its life: taken at start, wired to both cameras, then given back,
// first with the cameras alive and then with them destroyed too.
TEST_F(CameraHelpersTest, CameraRenderDrawsTheBackgroundTextureAndReleasesItOnDestruction) {
  // Differs from the 800 by 400 screen, so the size checks prove that the texture follows the
  // quality reading and not the screen.
  KXW::GameQuality::ScreenWidth = 640;
  KXW::GameQuality::ScreenHeight = 360;
  // Enabled beforehand, as otherwise the later check could not show that the start switches it
  // off.
  engine::Shader::EnableKeyword(CameraRender::kShadowKeyword);
  Camera* bg = NewCamera("Background", {0, 50, 0}, {50, 0, 0});
  auto* hide = bg->GetSceneObject()->AddComponent<CameraAutoHide>();
  Camera* main = NewCamera("Main", {0, 50, 0}, {50, 0, 0});
  auto* render = main->GetSceneObject()->AddComponent<CameraRender>();
  render->m_Camera = engine::Ref<Camera>(bg);
  player.Step(0.1);

  const auto& rt = render->RenderTexture();
  ASSERT_TRUE(rt);
  EXPECT_EQ(rt->Width(), 640);
  EXPECT_EQ(rt->Height(), 360);
  EXPECT_EQ(rt->Depth(), 0);
  EXPECT_EQ(rt->Format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_EQ(bg->targetTexture, rt);
  auto buffers = main->GetCommandBuffers(engine::CameraEvent::BeforeForwardOpaque);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0]->name, "Background");
  ASSERT_EQ(buffers[0]->Blits().size(), 1u);
  EXPECT_EQ(buffers[0]->Blits()[0].source.texture, rt);
  EXPECT_TRUE(buffers[0]->Blits()[0].destination.cameraTarget);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("MAP_ENABLE_SHADOW"));
  EXPECT_GE(hide->EnableFrame, 0);  // set to 1 at start, so on for this frame and the next
  EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), 1u);

  // Only the component goes here. Both cameras live on, so it has to detach its command buffer and
  // its target texture itself.
  engine::Object::Destroy(render);
  player.Step(0.1);
  EXPECT_TRUE(main->GetCommandBuffers(engine::CameraEvent::BeforeForwardOpaque).empty());
  EXPECT_FALSE(bg->targetTexture);
  EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), 0u);
  // The texture is returned to the pool and waits there as idle instead of being freed.
  EXPECT_EQ(engine::RenderTexture::TemporariesIdle(), 1u);

  // Destroyed with its cameras: the texture still goes back.
  auto* again = main->GetSceneObject()->AddComponent<CameraRender>();
  again->m_Camera = engine::Ref<Camera>(bg);
  player.Step(0.1);
  EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), 1u);
  // The cameras may be gone by the time the component is destroyed, and the release must not
  // depend on them.
  engine::Object::Destroy(main->GetSceneObject());
  engine::Object::Destroy(bg->GetSceneObject());
  player.Step(0.1);
  EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), 0u);
  EXPECT_TRUE(log.Take().empty());
}

// The first pass has a valid size but no background camera, the second a background camera but a
// width of 0. Each must log exactly one error and leave the main camera untouched.
TEST_F(CameraHelpersTest, CameraRenderWithoutBackgroundOrResolutionSetsNothingUp) {
  for (int width : {640, 0}) {
    SCOPED_TRACE(width);
    KXW::GameQuality::ScreenWidth = width;
    KXW::GameQuality::ScreenHeight = 360;
    Camera* main = NewCamera("Main", {0, 50, 0}, {50, 0, 0});
    auto* render = main->GetSceneObject()->AddComponent<CameraRender>();
    if (width == 0) render->m_Camera = engine::Ref<Camera>(NewCamera("Background", {}, {}));
    player.Step(0.1);
    auto records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, KXW::Debugger::KDBLogType::Error);
    EXPECT_FALSE(render->RenderTexture());
    EXPECT_TRUE(main->GetCommandBuffers(engine::CameraEvent::BeforeForwardOpaque).empty());
    engine::Object::Destroy(main->GetSceneObject());
    player.Step(0.1);
    EXPECT_TRUE(log.Take().empty());  // its destruction releases nothing
    // Neither in use nor idle: the checks come before the texture is requested, so none was ever
    // taken.
    EXPECT_EQ(engine::RenderTexture::TemporariesInUse() + engine::RenderTexture::TemporariesIdle(), 0u);
  }
}

}  // namespace
