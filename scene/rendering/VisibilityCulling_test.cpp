/*
 * Builds small scenes, steps a simulated player through frames and reads back which renderers,
 * layer distances, flags and textures the culling components leave behind. The fixtures' helpers
 * make the objects, and each quality test sets a tier through GameQuality before stepping. Frames
 * must pass between a change and its check where a component works on a timer or at a frame's end,
 * so the step counts belong to the expectations. The tier and the controllers' list are static
 * state shared by the objects of a test, which makes the order of creation, destruction and tier
 * changes matter.
 */
#include "scene/rendering/VisibilityCulling.h"

#include <gtest/gtest.h>

#include "scene/rendering/RenderingTesting.h"

#include "core/routine/CoroutineMgr.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Vector3;

class VisibilityControllerTest : public RenderingTest {
 protected:
  // A controller at x with two renderers under it.
  VisibilityController* Controller(float x) {
    SceneObject* o = SceneObject::Create("controller");
    o->GetTransform()->SetPosition({x, 0, 0});
    for (int i = 0; i < 2; ++i)
      engine::Primitives::Create(engine::PrimitiveType::Cube)->GetTransform()->SetParent(o->GetTransform(), false);
    // The component goes on after the cubes are parented, because it collects its renderers while
    // being added: the limit test finds two in the list before any frame has run.
    return o->AddComponent<VisibilityController>();
  }
  // Counts the enabled renderers: 2 means all on, 0 all off, and 1 would show that a pass switched
  // only part of them.
  static int Shown(const VisibilityController* c) {
    int n = 0;
    for (const auto& r : c->controlledRenderers) n += r->Enabled();
    return n;
  }
};

TEST_F(VisibilityControllerTest, TheLimitShrinksAtLowTiersAndIsInclusive) {
  MakeCamera("PathCamera");
  std::vector<std::pair<float, VisibilityController*>> at;
  // The positions straddle the three limits by half a unit. They equal the distances only while
  // the camera stands at the origin.
  for (float x : {129.5f, 130.0f, 130.5f, 140.0f, 140.5f, 150.0f, 150.5f}) at.emplace_back(x, Controller(x));
  ASSERT_EQ(at.front().second->controlledRenderers.size(), 2u);
  // The limits are 150 - 20 = 130 at tiers 0 and 1, 150 - 10 = 140 at tier 3 and 150 at tier 5.
  // Ending on tier 0 makes renderers that tier 5 switched on go off again.
  for (auto [tier, limit] : {std::pair{1, 130.0f}, {3, 140.0f}, {5, 150.0f}, {0, 130.0f}}) {
    GameQuality::SetQuality(tier);
    // Seven frames of 1/30 s make about 0.233 s, past the 0.2 s interval; six would only just
    // reach it.
    player.StepFrames(7, 1.0 / 30);  // at least one pass
    for (auto [x, c] : at) EXPECT_EQ(Shown(c), x <= limit ? 2 : 0) << x << " at tier " << tier;
  }
}

TEST_F(VisibilityControllerTest, OnePassEveryFifthOfASecondServesEveryControllerWithTheFirstsCamera) {
  VisibilityController* first = Controller(10);
  VisibilityController* second = Controller(500);
  second->targetCameraName = "Other";  // the first controller's camera serves all
  GameQuality::SetQuality(5);
  player.Step(0.05);
  // Two controllers exist but one routine runs, so the second joined the shared pass instead of
  // starting its own.
  EXPECT_EQ(CoroutineMgr::Count(), 1u);
  EXPECT_EQ(Shown(second), 2);  // no camera yet: nothing switched
  engine::Camera* camera = MakeCamera("PathCamera");
  player.StepFrames(8, 0.05);
  EXPECT_EQ(first->targetCamera.Get(), camera);
  EXPECT_EQ(Shown(first), 2);
  EXPECT_EQ(Shown(second), 0);
  // From 400 the first controller is 390 away and the second 100, so with a limit of 150 the two
  // states must swap.
  camera->GetTransform()->SetPosition({400, 0, 0});
  player.StepFrames(5, 0.05);
  EXPECT_EQ(Shown(first), 0);
  EXPECT_EQ(Shown(second), 2);
  // Once the camera is back at the origin this controller is 500 away and would be hidden by a
  // pass; its two renderers stay on only because it is skipped.
  second->GetSceneObject()->SetActive(false);  // an inactive controller is left alone
  camera->GetTransform()->SetPosition({0, 0, 0});
  player.StepFrames(5, 0.05);
  EXPECT_EQ(Shown(first), 2);
  EXPECT_EQ(Shown(second), 2);
}

TEST_F(VisibilityControllerTest, ADestroyedControllerDropsTheListAndItsRoutineEndsWithIt) {
  MakeCamera("PathCamera");
  GameQuality::SetQuality(5);
  VisibilityController* bound = Controller(10);
  VisibilityController* other = Controller(300);
  player.StepFrames(5, 0.05);
  EXPECT_EQ(Shown(other), 0);
  ASSERT_NE(VisibilityController::Controllers(), nullptr);
  EXPECT_EQ(VisibilityController::Controllers()->size(), 2u);

  engine::Object::Destroy(other->GetSceneObject());
  player.StepFrames(5, 0.05);
  EXPECT_EQ(VisibilityController::Controllers(), nullptr);
  EXPECT_EQ(CoroutineMgr::Count(), 1u);  // the bound one still runs, with no list to serve
  // At 400 it is beyond the limit of 150, so a pass that still served it would hide both cubes.
  // They stay on because there is no list left.
  bound->GetTransform()->SetPosition({400, 0, 0});
  player.StepFrames(5, 0.05);
  EXPECT_EQ(Shown(bound), 2);

  engine::Object::Destroy(bound->GetSceneObject());
  player.StepFrames(5, 0.05);
  EXPECT_EQ(CoroutineMgr::Count(), 0u);  // ended instead of reading a destroyed controller

  // With both earlier controllers gone, a new one has to build a fresh list and start a fresh
  // routine; being 400 away, it is then hidden.
  VisibilityController* next = Controller(400);
  player.StepFrames(5, 0.05);
  EXPECT_EQ(CoroutineMgr::Count(), 1u);
  ASSERT_NE(VisibilityController::Controllers(), nullptr);
  EXPECT_EQ(VisibilityController::Controllers()->size(), 1u);
  EXPECT_EQ(Shown(next), 0);
}

class LayerBasedCullingTest : public RenderingTest {
 protected:
  LayerBasedCulling* Culling() {
    auto* c = SceneObject::Create("culling")->AddComponent<LayerBasedCulling>();
    // The entries cover the special cases: 15 is smaller than the low-tier delta of 20, "nowhere"
    // is no defined layer, and "drop" appears twice with different distances.
    c->cullingLayers = {{"terrain", 15}, {"building", 25}, {"nowhere", 50}, {"drop", 80}, {"drop", 30}};
    c->sphericalDistance = true;
    return c;
  }
  static float Distance(const engine::Camera* c, const char* layer) {
    return c->layerCullDistances[static_cast<size_t>(engine::Layers::NameToLayer(layer))];
  }
};

TEST_F(LayerBasedCullingTest, DistancesLoseTheTiersDeltaButStayAboveZero) {
  GameQuality::SetQuality(0);
  engine::Camera* camera = MakeCamera("PathCamera");
  Culling();
  player.Step(0.05);  // starts, applies at the frame's end
  // 15 - 20 would be -5 and is raised to 1, because 0 would mean the far plane and so no culling
  // for the layer. "building" gets 25 - 20 = 5, and "drop" 30 - 20 = 10, where its first entry
  // would have given 60.
  EXPECT_EQ(Distance(camera, "terrain"), 1.0f);
  EXPECT_EQ(Distance(camera, "building"), 5.0f);
  EXPECT_EQ(Distance(camera, "drop"), 10.0f);  // the later entry wins
  EXPECT_EQ(Distance(camera, "Default"), 0.0f);
  EXPECT_TRUE(camera->layerCullSpherical);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "layer nowhere undefined"));
  GameQuality::SetQuality(4);
  player.Step(0.05);
  EXPECT_EQ(Distance(camera, "terrain"), 15.0f);
  EXPECT_EQ(Distance(camera, "building"), 25.0f);
  GameQuality::SetQuality(2);
  EXPECT_EQ(Distance(camera, "terrain"), 5.0f);  // the camera known: at once
}

TEST_F(LayerBasedCullingTest, ATierChangeWhileSearchingStartsNoSecondRoutine) {
  GameQuality::SetQuality(0);
  LayerBasedCulling* culling = Culling();
  player.StepFrames(3, 0.05);
  ASSERT_TRUE(culling->workingThread);
  // Holding the handle keeps it alive, so a replacement could not reuse its address and pass the
  // comparison below.
  const auto searching = culling->workingThread;
  GameQuality::SetQuality(3);
  GameQuality::SetQuality(1);
  EXPECT_EQ(culling->workingThread, searching);
  EXPECT_EQ(engine::RoutineRunner::RunningCount(culling), 1u);
  engine::Camera* camera = MakeCamera("PathCamera");
  player.StepFrames(2, 0.05);  // found at a frame's end, applied at the next one's
  EXPECT_FALSE(culling->workingThread);
  // 25 - 20 = 5; distances left over from tier 3 would show 15.
  EXPECT_EQ(Distance(camera, "building"), 5.0f);  // tier 1
  EXPECT_EQ(engine::RoutineRunner::RunningCount(culling), 0u);
}

TEST_F(RenderingTest, VisableHelperHidesItsMeshFromItsDistanceOnRealTime) {
  SceneObject* reference = SceneObject::Create("reference");
  SceneObject* mesh = engine::Primitives::Create(engine::PrimitiveType::Cube);
  mesh->GetTransform()->SetPosition({9.99f, 0, 0});
  auto* helper = mesh->AddComponent<VisableHelper>();
  // Set before the first step, so the helper already has this reference when it starts and does
  // not need the default one.
  helper->go = engine::Ref<SceneObject>(reference);
  auto* renderer = mesh->GetComponent<engine::MeshRenderer>();
  engine::Time::SetTimeScale(0);  // real time goes on
  player.StepFrames(3, 0.05);
  EXPECT_FLOAT_EQ(helper->mDistanceSQR, 100.0f);
  EXPECT_TRUE(renderer->Enabled());
  // The comparison uses squares: 9.99 squared is about 99.8 and stays visible, while 10 squared is
  // exactly 100 and hides.
  mesh->GetTransform()->SetPosition({10, 0, 0});
  player.StepFrames(3, 0.05);
  EXPECT_FALSE(renderer->Enabled());
  mesh->GetTransform()->SetPosition({0, 9.99f, 0});
  const float before = helper->mLastCheckTime;
  // Small steps stop right after a check, so the 0.05 s step that follows surely falls within the
  // 0.1 s interval. The bound of 50 steps keeps the test from hanging if no check comes.
  for (int i = 0; i < 50 && helper->mLastCheckTime == before; ++i) player.Step(0.01);
  const float checked = helper->mLastCheckTime;
  player.Step(0.05);  // within the interval: no check
  EXPECT_EQ(helper->mLastCheckTime, checked);
  player.StepFrames(3, 0.05);
  EXPECT_TRUE(renderer->Enabled());
  engine::Object::DestroyImmediate(reference);
  player.Step(0.05);
  EXPECT_FALSE(helper->Enabled());  // nothing to measure from
}

TEST_F(RenderingTest, VisibleOrInvisibleFollowsAnyCamerasView) {
  engine::Camera* camera = MakeCamera("Main Camera");
  SceneObject* cube = engine::Primitives::Create(engine::PrimitiveType::Cube);
  cube->GetTransform()->SetPosition({0, 0, 10});
  auto* flag = cube->AddComponent<VisibleOrInvisible>();
  EXPECT_TRUE(flag->Visible());
  player.Step(0.05);
  EXPECT_TRUE(flag->Visible());
  // Half a turn about y points the camera away from the cube at z = 10. The flag starts as true,
  // so only this change to false and back proves that both callbacks arrive.
  camera->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 180, 0));
  player.Step(0.05);
  EXPECT_FALSE(flag->Visible());
  camera->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, 0));
  player.Step(0.05);
  EXPECT_TRUE(flag->Visible());
}

TEST_F(RenderingTest, DepthTextureTestAddsAndRemovesOnlyTheDepthFlag) {
  engine::Camera* camera = MakeCamera("camera");
  const int normals = static_cast<int>(engine::DepthTextureMode::DepthNormals);
  const int depth = static_cast<int>(engine::DepthTextureMode::Depth);
  // Another flag is set beforehand to show that enabling adds one bit and disabling clears just
  // that bit.
  camera->depthTextureMode = normals;
  auto* test = camera->GetSceneObject()->AddComponent<DepthTextureTest>();
  EXPECT_EQ(camera->depthTextureMode, normals | depth);
  test->SetEnabled(false);
  EXPECT_EQ(camera->depthTextureMode, normals);
}

// Reads the scene depth as its camera's receivers see it, after the component's own.
struct DepthProbe : engine::Behaviour, engine::CameraRenderReceiver {
  // Each render adds two entries, the texture before it and the one after it. Shared pointers keep
  // the textures alive for the comparisons.
  std::vector<std::shared_ptr<engine::Object>> seen;
  void OnPreRender() override { seen.push_back(engine::Shader::GetGlobalTexture("_CameraDepthTexture")); }
  void OnPostRender() override { seen.push_back(engine::Shader::GetGlobalTexture("_CameraDepthTexture")); }
};

TEST_F(RenderingTest, ReuseCameraSceneDepthPublishesItsDepthOnlyWhileItsCameraRenders) {
  engine::Camera* camera = MakeCamera("scene");
  SceneObject* o = camera->GetSceneObject();
  o->AddComponent<engine::PostProcessLayer>();
  auto* reuse = o->AddComponent<ReuseCameraSceneDepth>();
  // Added after the component under test, so that its OnPreRender reads the global texture once
  // that component has set it.
  auto* probe = o->AddComponent<DepthProbe>();
  engine::Camera* other = MakeCamera("other");
  auto* otherProbe = other->GetSceneObject()->AddComponent<DepthProbe>();
  player.Step(0.05);
  ASSERT_TRUE(reuse->depthTexture);
  ASSERT_TRUE(reuse->colorTexture);
  EXPECT_EQ(reuse->depthTexture->Name(), "Depth Buffer of Custom RT");
  EXPECT_EQ(reuse->colorTexture->Name(), "Color Buffer of Custom RT");
  EXPECT_EQ(reuse->depthTexture->Depth(), 24);
  EXPECT_EQ(reuse->depthTexture->Format(), engine::RenderTextureFormat::Depth);
  EXPECT_EQ(reuse->colorTexture->Depth(), 0);
  EXPECT_EQ(reuse->colorTexture->Width(), camera->PixelWidth());
  EXPECT_EQ(reuse->ColorRenderTarget().texture, reuse->colorTexture);
  EXPECT_EQ(reuse->cameraDepthTextureProp, engine::Shader::PropertyToID("_CameraDepthTexture"));
  ASSERT_GE(probe->seen.size(), 2u);
  EXPECT_EQ(probe->seen[probe->seen.size() - 2], reuse->depthTexture);  // before the render
  EXPECT_EQ(probe->seen.back(), nullptr);                                // after it
  for (const auto& t : otherProbe->seen) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(engine::Shader::GetGlobalTexture("_CameraDepthTexture"), nullptr);

  auto* plain = MakeCamera("plain")->GetSceneObject()->AddComponent<ReuseCameraSceneDepth>();
  player.Step(0.05);
  EXPECT_FALSE(plain->depthTexture);  // no post-processing layer: nothing made
}

}  // namespace
}  // namespace KXW
