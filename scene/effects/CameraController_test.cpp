/*
 * Steps the engine with box colliders in place and compares the controller's offset, its local z
 * and the far clip addition with hand-worked values. Most of the checks go through Update; the
 * layer test calls CheckCameraClipPlane directly through Closest, after one frame has filled the
 * near-plane sizes. The fixture resets the static far clip value before and after a test, so that
 * one result does not reach the next.
 */
#include "scene/effects/CameraController.h"

#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector3;

// A rig at the origin looking along +z with the controlled camera under it:
// the sweep runs from z = -500 to just in front of the rig.
class CameraControllerTest : public engine::testing::EngineTest {
 protected:
  CameraControllerTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    MapCamera::FixFarClip = 0.0f;
    rig = SceneObject::Create("rig");
    SceneObject* camObject = SceneObject::Create("cam");
    camObject->GetTransform()->SetParent(rig->GetTransform(), false);
    camera = camObject->AddComponent<engine::Camera>();
    SceneObject* extraObject = SceneObject::Create("extra");
    extra = extraObject->AddComponent<engine::Camera>();
    // Off to begin with, so that finding it enabled later shows the controller's work.
    extra->SetEnabled(false);
    controller = camObject->AddComponent<CameraController>();
    controller->m_Camera = engine::Ref<engine::Camera>(camera);
    controller->m_Cameras.push_back(engine::Ref<engine::Camera>(extra));
  }
  ~CameraControllerTest() override {
    MapCamera::FixFarClip = 0.0f;
    engine::Physics::ResetForTests();
  }

  // The position is the box's centre, so a mountain at z = -10 with depth 1 meets the sweep at z =
  // -10.5, which is 489.5 from the start at -500.
  SceneObject* Wall(const std::string& name, const char* layer, Vector3 pos, Vector3 size) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(engine::Layers::NameToLayer(layer));
    o->GetTransform()->SetPosition(pos);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
  }
  // The sweep's closest mountain hit from its start, or -1 without one.
  float Closest() {
    float c = 0.0f;
    // The same end points Update computes for a rig at the origin; a change to its formula has to
    // be repeated here.
    const Vector3 from{0, 0, -CameraController::kSweepBack};
    const Vector3 to{0, 0, camera->nearClipPlane + 2.0f + controller->m_SkipDistance};
    return controller->CheckCameraClipPlane(from, to, c) ? c : -1.0f;
  }
  float LocalZ() const { return controller->GetTransform()->LocalPosition().z; }

  SceneObject* rig;
  engine::Camera* camera;
  engine::Camera* extra;
  CameraController* controller;
};

TEST_F(CameraControllerTest, WithNoMountainTheFarClipAdditionSettlesAtTwiceTheSkipDistance) {
  player.StepFrames(10, 0.1);
  EXPECT_FLOAT_EQ(MapCamera::FixFarClip, 6.0f);
  EXPECT_FLOAT_EQ(controller->m_LastDistance, 0.0f);
  EXPECT_EQ(controller->GetTransform()->LocalPosition(), Vector3::Zero());
  EXPECT_FALSE(extra->Enabled()) << "the other cameras are switched on only while the camera stands moved";
  EXPECT_GT(controller->half_plane_height, 0.0f);
  EXPECT_NEAR(controller->half_plane_width, controller->half_plane_height * camera->Aspect(), 1e-6f);
}

TEST_F(CameraControllerTest, AMountainPullsTheCameraInAtOnceAndItEasesBackWhenClear) {
  SceneObject* mountain = Wall("mountain", CameraController::kMountainLayer, {0, 0, -10}, {10, 10, 1});
  player.Step(0.1);
  // Hit 489.5 from the sweep's start: 489.5 - 500 - near 0.3 - skip 3.
  EXPECT_NEAR(controller->m_LastDistance, -13.8f, 1e-3f);
  EXPECT_NEAR(LocalZ(), -13.8f, 1e-3f);
  EXPECT_NEAR(MapCamera::FixFarClip, (-13.8f - 3.0f) * -2.0f, 1e-3f);
  // The extra camera is enabled by the offset the previous frame left, hence a second step before
  // the check.
  player.Step(0.1);
  EXPECT_TRUE(extra->Enabled());

  engine::Object::DestroyImmediate(mountain);
  player.Step(0.1);
  const float oneFrame = controller->m_LastDistance;
  EXPECT_GT(oneFrame, -13.8f);
  EXPECT_LT(oneFrame, -1.0f) << "smoothly, not at once";
  // Six seconds is over eight times kSmoothTime, enough to bring the offset within tolerance. The
  // far clip tolerance is twice as wide because the offset is doubled there.
  player.StepFrames(60, 0.1);
  EXPECT_NEAR(controller->m_LastDistance, 0.0f, 1e-2f);
  EXPECT_NEAR(MapCamera::FixFarClip, 6.0f, 2e-2f);
}

TEST_F(CameraControllerTest, ACollidingObjectOfAnotherLayerHidesTheMountainBehindItPerCorner) {
  player.Step(0.1);  // computes the near-plane sizes
  Wall("far mountain", CameraController::kMountainLayer, {0, 0, -10}, {10, 10, 1});
  EXPECT_NEAR(Closest(), 489.5f, 1e-3f);
  // A small mountain on the upper-left corner's line alone, nearer the start.
  const float w = controller->half_plane_width, h = controller->half_plane_height;
  // Centred on one corner's line; its near face at z = -200.5 lies 299.5 from the start, closer
  // than the far mountain's 489.5.
  Wall("peak", CameraController::kMountainLayer, {-w, h, -200}, {0.1f, 0.1f, 1});
  EXPECT_NEAR(Closest(), 299.5f, 1e-3f);
  // A default-layer box in front of the peak on that corner's line hides it.
  Wall("rock", "Default", {-w, h, -300}, {0.1f, 0.1f, 1});
  // With that corner's line blocked, the other three still reach the far mountain.
  EXPECT_NEAR(Closest(), 489.5f, 1e-3f);
  // A wall in front on every line hides every mountain.
  Wall("wall", "Default", {0, 0, -400}, {10, 10, 1});
  EXPECT_EQ(Closest(), -1.0f);
}

TEST_F(CameraControllerTest, WithoutAParentItLogsOnceAndStaysInert) {
  controller->GetTransform()->SetParent(nullptr);
  // A position Update would overwrite with zero x and y, so finding it unchanged shows that Update
  // returned early.
  controller->GetTransform()->SetLocalPosition({1, 2, 3});
  player.StepFrames(5, 0.1);
  EXPECT_EQ(CountLogged(engine::LogType::Error), 1u);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "no parent"));
  EXPECT_EQ(controller->GetTransform()->LocalPosition(), Vector3(1, 2, 3));
  // One full Update would have left 6 here instead of the fixture's 0.
  EXPECT_EQ(MapCamera::FixFarClip, 0.0f);
}

TEST_F(CameraControllerTest, ClampAngleFoldsIntoPlusMinus360ThenClamps) {
  EXPECT_FLOAT_EQ(CameraController::ClampAngle(725, -90, 90), 5);
  EXPECT_FLOAT_EQ(CameraController::ClampAngle(-400, -90, 90), -40);
  EXPECT_FLOAT_EQ(CameraController::ClampAngle(200, -90, 90), 90);
  // 360 itself is kept, since the folding stops once the angle is no longer above it.
  EXPECT_FLOAT_EQ(CameraController::ClampAngle(720, 0, 400), 360);
  EXPECT_FLOAT_EQ(CameraController::ClampAngle(1e30f, -1000, 1000), std::fmod(1e30f, 360.0f));
}

}  // namespace
}  // namespace KXW
