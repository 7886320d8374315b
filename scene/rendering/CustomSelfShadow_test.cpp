/*
 * Checks both shadow kinds by stepping simulated frames and reading back the shader globals,
 * keywords, camera settings and the engine's list of recorded renders. The fixture supplies a
 * scene, a directional light and the shaders that the code looks up by name. Components are added
 * while their object is inactive, so their fields are set before OnEnable reads them. Where a
 * value must be overwritten or left alone, the test plants one first and looks at it after the
 * frame.
 */
#include "scene/rendering/CustomSelfShadow.h"

#include <gtest/gtest.h>

#include "engine/render/Graphics.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace KXW {
namespace {

using engine::SceneObject;
using engine::Shader;
using engine::Vector3;

class ShadowTest : public engine::testing::EngineTest {
 protected:
  ShadowTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    depth = std::make_shared<Shader>("v7/ShadowDepth");
    // The asset kind has to be known before Decode can turn the small JSON texts below into
    // shaders.
    Shader::RegisterAssetKind();
    for (const char* name : {V7Shadow::kCasterShader, V7Shadow::kProjectorShader}) {
      // Known to Shader::Find, as a loaded bundle's shader is.
      const std::string json = std::string(R"({"name": ")") + name + "\"}";
      const std::vector<uint8_t> bytes(json.begin(), json.end());
      shaders.push_back(std::static_pointer_cast<Shader>(engine::DataAssetKinds::Decode("shader", name, bytes)));
    }
    sun = SceneObject::Create("sun");
    // A pitch of 90 degrees points the light straight down from a height of 10.
    sun->GetTransform()->SetPositionAndRotation({0, 10, 0}, engine::Quaternion::Euler(90, 0, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
  }

  CustomSelfShadow* SelfShadow(bool pcf) {
    // Switching the object off first delays OnEnable until the shader and the filter flag are set.
    sun->SetActive(false);
    auto* s = sun->AddComponent<CustomSelfShadow>();
    s->shadowsDepthShader = depth;
    s->ONPCF = pcf;
    sun->SetActive(true);
    return s;
  }
  // Counts by camera name, so renders from other cameras in the scene do not disturb the result.
  static int ShadowRenders() {
    int n = 0;
    for (const auto& r : engine::Graphics::Renders())
      if (r.cameraName == SelfShadowBase::kCameraName) ++n;
    return n;
  }

  std::shared_ptr<Shader> depth;
  std::vector<std::shared_ptr<Shader>> shaders;
  SceneObject* sun = nullptr;
};

TEST_F(ShadowTest, TheSelfShadowPublishesItsMapAndMatrices) {
  CustomSelfShadow* s = SelfShadow(false);
  EXPECT_TRUE(Shader::IsKeywordEnabled("SHADOW_ON"));
  ASSERT_TRUE(s->_shadowMapRT);
  EXPECT_EQ(s->_shadowMapRT->Width(), 256);
  EXPECT_EQ(s->_shadowMapRT->Depth(), 16);
  EXPECT_EQ(s->_shadowMapRT->Format(), engine::RenderTextureFormat::ARGBFloat);
  EXPECT_EQ(s->_shadowMapRT->filterMode, engine::FilterMode::Bilinear);
  // Planted values: the size must survive a frame without filtering, while the keyword must be
  // switched off by it.
  Shader::SetGlobalFloat("_shadowMapSize", 77);
  Shader::EnableKeyword("PCF_ON");
  // Drops earlier records, so the count further down belongs to the single step that follows.
  engine::Graphics::ClearRecords();
  player.Step(0.1);

  ASSERT_TRUE(s->_cam);
  engine::Camera* cam = s->_cam.Get();
  EXPECT_EQ(cam->GetSceneObject()->Name(), "shadowsCam");
  EXPECT_FALSE(cam->Enabled());
  EXPECT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->orthographicSize, 5.0f);
  EXPECT_EQ(cam->farClipPlane, 20.0f);
  EXPECT_FALSE(cam->allowHDR);
  EXPECT_EQ(cam->backgroundColor, engine::Color::White());
  EXPECT_EQ(cam->GetSceneObject()->GetTransform()->Parent(), sun->GetTransform());
  const engine::Matrix4x4 bias = s->biasMatrix;
  auto mapped = [&](Vector3 p) { return bias.MultiplyPoint(p); };
  // The two opposite corners of the clip cube pin down both the scale and the offset: -0.5 + 0.5
  // is 0 and 0.5 + 0.5 is 1.
  EXPECT_EQ(mapped({-1, -1, -1}), Vector3(0, 0, 0));
  EXPECT_EQ(mapped({1, 1, 1}), Vector3(1, 1, 1));
  const engine::Matrix4x4 v = cam->WorldToCameraMatrix();
  EXPECT_EQ(Shader::GetGlobalMatrix("_depthV"), v);
  EXPECT_EQ(Shader::GetGlobalMatrix("_depthVPBias"),
            bias * engine::Graphics::GPUProjectionMatrix(cam->ProjectionMatrix(), false) * v);
  // One divided by the default far plane of 20.
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_farplaneScale"), 0.05f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_lightShadowMapbias"), 0.0001f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_ShadowIntensity"), 0.15f);
  EXPECT_FALSE(Shader::IsKeywordEnabled("PCF_ON"));
  EXPECT_EQ(Shader::GetGlobalFloat("_shadowMapSize"), 77) << "kept while filtering is off";
  EXPECT_EQ(Shader::GetGlobalTexture("_shadowMap"), s->_shadowMapRT);
  ASSERT_EQ(ShadowRenders(), 1);
  for (const auto& r : engine::Graphics::Renders())
    if (r.cameraName == "shadowsCam") {
      EXPECT_EQ(r.replacementTag, "DisplayShadow");
      EXPECT_EQ(r.replacementShader, depth);
      EXPECT_EQ(r.target, s->_shadowMapRT);
    }
  Shader::EnableKeyword("PCF_ON");
  player.Step(0.1);
  EXPECT_FALSE(Shader::IsKeywordEnabled("PCF_ON")) << "switched off every frame";

  // The camera follows the light.
  sun->GetTransform()->SetPosition({5, 10, 0});
  // No frame is stepped in between, so the camera moves purely through its parent.
  EXPECT_EQ(cam->GetSceneObject()->GetTransform()->Position(), Vector3(5, 10, 0));

  // Off: the camera and the map go; on again: a fresh map, and a fresh camera next frame.
  engine::Ref<engine::Camera> old(cam);
  s->SetEnabled(false);
  // While playing, the camera's object goes through Destroy, so a step of zero length is run
  // before the reference is expected to be dead.
  player.Step(0);
  EXPECT_FALSE(old);
  EXPECT_FALSE(s->_shadowMapRT);
  EXPECT_FALSE(Shader::IsKeywordEnabled("SHADOW_ON"));
  // Changed while the component is off; the frame after the next enable must turn the keyword on
  // and replace the planted 77 with the map's width.
  s->ONPCF = true;
  s->SetEnabled(true);
  ASSERT_TRUE(s->_shadowMapRT);
  player.Step(0.1);
  ASSERT_TRUE(s->_cam);
  EXPECT_EQ(s->_cam->GetSceneObject()->Name(), "shadowsCam");
  EXPECT_TRUE(Shader::IsKeywordEnabled("PCF_ON"));
  EXPECT_EQ(Shader::GetGlobalFloat("_shadowMapSize"), 256);
}

// The missing shader makes the frame step return before it creates a camera. Exit releases the map
// just when there is a camera to take down, so the same texture must still be there after a
// disable and enable.
TEST_F(ShadowTest, WithoutAShaderTheFrameDoesNothingAndTheMapSurvives) {
  CustomSelfShadow* s = SelfShadow(false);
  s->shadowsDepthShader = nullptr;
  engine::Graphics::ClearRecords();
  player.StepFrames(2, 0.1);
  EXPECT_FALSE(s->_cam);
  EXPECT_EQ(ShadowRenders(), 0);
  auto map = s->_shadowMapRT;
  s->SetEnabled(false);
  s->SetEnabled(true);
  EXPECT_EQ(s->_shadowMapRT, map) << "a map without a camera is reused";
}

TEST_F(ShadowTest, TheCameraFormRendersBeforeItsCamera) {
  SceneObject* view = SceneObject::Create("view");
  auto* cam = view->AddComponent<engine::Camera>();
  view->SetActive(false);
  auto* s = view->AddComponent<CustomSelfShadowForCamera>();
  s->shadowsDepthShader = depth;
  // The light has to be assigned here, because this form does not look for one on its own object.
  s->mainLight = engine::Ref<engine::Light>(sun->GetComponent<engine::Light>());
  // A single layer, bit 9, so that the default mask of -1 cannot pass by accident.
  s->ShadowRenderMask = 1 << 9;
  view->SetActive(true);
  EXPECT_EQ(s->_shadowMapRT->filterMode, engine::FilterMode::Point);
  engine::Graphics::ClearRecords();
  // The component stays enabled; just the camera beside it is off, so OnPreRender is not reached.
  cam->SetEnabled(false);
  player.Step(0.1);
  EXPECT_FALSE(s->_cam) << "nothing while its camera does not render";
  cam->SetEnabled(true);
  player.Step(0.1);  // the frame's render pass
  ASSERT_TRUE(s->_cam);
  EXPECT_EQ(s->_cam->cullingMask, 1 << 9);
  // One shadow render and one view render, in that order: the map must be ready before the view's
  // shaders read it.
  ASSERT_EQ(engine::Graphics::Renders().size(), 2u);
  EXPECT_EQ(engine::Graphics::Renders()[0].cameraName, "shadowsCam");
  EXPECT_EQ(engine::Graphics::Renders()[1].cameraName, "view");
}

TEST_F(ShadowTest, TheProjectorShadow) {
  SceneObject* caster = SceneObject::Create("shadow");
  caster->GetTransform()->SetPosition({2, 8, 3});
  // Given a parent on purpose, so that the detaching in Init has something to undo; the world
  // position stays (2, 8, 3).
  caster->GetTransform()->SetParent(sun->GetTransform(), true);
  SceneObject* hero = SceneObject::Create("hero");
  hero->GetTransform()->SetPosition({1, 0, 1});
  caster->AddComponent<engine::Camera>();
  caster->SetActive(false);
  auto* v7 = caster->AddComponent<V7Shadow>();
  v7->Size = 6;
  v7->Depth = 40;
  v7->CameraLayerMask = 1 << 8;
  // Layers 0 and 4 receive the shadow, so the inverted mask must leave layer 4 alone and ignore
  // layer 5.
  v7->ProjectorLayerMask = (1 << 0) | (1 << 4);
  v7->ShadowColor = engine::Color(0, 0, 0, 0.5f);
  v7->followTarget = engine::Ref<SceneObject>(hero);
  caster->SetActive(true);

  EXPECT_EQ(caster->GetTransform()->Parent(), nullptr) << "detached to follow";
  // (2, 8, 3) minus the hero's (1, 0, 1).
  EXPECT_EQ(v7->mFollowTargetOffsetPos, Vector3(1, 8, 2));
  engine::Camera* cam = v7->fCamera.Get();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->Enabled());
  EXPECT_EQ(cam->ReplacementShader(), Shader::Find("v7/Shadow"));
  EXPECT_EQ(cam->ReplacementTag(), "RenderType");
  EXPECT_EQ(cam->cullingMask, 1 << 8);
  EXPECT_EQ(cam->orthographicSize, 6.0f);
  EXPECT_EQ(cam->farClipPlane, 40.0f);
  EXPECT_EQ(cam->depth, -10.0f);
  EXPECT_EQ(cam->backgroundColor, engine::Color(0, 0, 0, 0));
  EXPECT_FALSE(cam->useOcclusionCulling);
  ASSERT_TRUE(v7->fRT);
  EXPECT_EQ(v7->fRT->Width(), 1024);
  EXPECT_EQ(v7->fRT->Depth(), 0);
  EXPECT_EQ(v7->fRT->Format(), engine::RenderTextureFormat::ARGB32);
  EXPECT_EQ(v7->fRT->anisoLevel, 0);
  EXPECT_EQ(cam->targetTexture, v7->fRT);
  engine::Projector* p = v7->fProjector.Get();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->orthographic);
  EXPECT_FALSE(p->IgnoresLayer(4));
  EXPECT_TRUE(p->IgnoresLayer(5));
  EXPECT_EQ(p->material, v7->fMaterial);
  EXPECT_EQ(v7->fMaterial->ShaderName(), "v7/Projector/Shadow");
  EXPECT_EQ(v7->fMaterial->GetColor("_Color"), engine::Color(0, 0, 0, 0.5f));
  EXPECT_EQ(v7->fMaterial->GetRenderTexture("_MainTex"), v7->fRT);

  hero->GetTransform()->SetPosition({4, 0, 4});
  player.Step(0.1);
  // The hero's new position (4, 0, 4) plus the stored offset (1, 8, 2).
  EXPECT_EQ(caster->GetTransform()->Position(), Vector3(5, 8, 6));

  // Holding a pointer across the disable shows that the texture is really released, not just
  // dropped, and gives the next enable something to differ from.
  auto rt = v7->fRT;
  v7->SetEnabled(false);
  EXPECT_FALSE(cam->Enabled());
  EXPECT_EQ(cam->targetTexture, nullptr);
  EXPECT_FALSE(v7->fRT);
  EXPECT_FALSE(rt->IsCreated());
  v7->SetEnabled(true);
  EXPECT_NE(v7->fRT, rt) << "a new texture at every enable";
  // Init has now run twice on this object, and the second run must find the first projector.
  EXPECT_EQ(caster->GetComponents<engine::Projector>().size(), 1u);
}

}  // namespace
}  // namespace KXW
