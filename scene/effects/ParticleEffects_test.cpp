/*
 * Runs the effect helpers and the outline effect on engine objects built in code, with no asset
 * files. Fading, clipping and the outline coroutine do their work inside a frame, so these tests
 * set things up, advance the player with Step and then look at materials or settings. Where a
 * component reads its fields on waking, its object is kept inactive until the fields are filled.
 */
#include "scene/effects/ParticleEffects.h"

#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "scene/effects/EffectsExports.h"
#include "scene/effects/Outline.h"

namespace {

using engine::SceneObject;

// Each test gets a fresh fixture with a "Main" scene, the registered effect types and a log
// capture. The shader asset kind is registered in the constructor because Known decodes its
// shaders through it.
class EffectHelpersTest : public engine::testing::EngineTest {
 protected:
  EffectHelpersTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    KXW::RegisterSceneEffectTypes();
    engine::Shader::RegisterAssetKind();
  }
  // A shader that Shader::Find knows, as a loaded bundle's is.
  std::shared_ptr<engine::Shader> Known(const std::string& name) {
    // The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
    const std::string json = R"({"name": ")" + name + "\"}";
    const std::vector<uint8_t> bytes(json.begin(), json.end());
    shaders.push_back(std::static_pointer_cast<engine::Shader>(engine::DataAssetKinds::Decode("shader", name, bytes)));
    return shaders.back();
  }
  // Keeps the decoded shaders alive for as long as the test runs.
  std::vector<std::shared_ptr<engine::Shader>> shaders;
  KXW::testing::DCapture dlog;
};

TEST_F(EffectHelpersTest, ShowAndHide) {
  SceneObject* fx = SceneObject::Create("fx");
  auto* ps = SceneObject::Create("sparks")->AddComponent<engine::ParticleSystem>();
  SceneObject* glow = SceneObject::Create("glow");
  // Glow and trail start inactive, so that Show has a visible change to make.
  glow->SetActive(false);
  SceneObject* trailObj = SceneObject::Create("trail");
  auto* trail = trailObj->AddComponent<engine::TrailRenderer>();
  trailObj->SetActive(false);
  SceneObject* brain = SceneObject::Create("brain");
  // Kept inactive until the asset is set, so the tree does not wake before its variables are
  // there.
  brain->SetActive(false);
  auto* tree = brain->AddComponent<engine::bt::BehaviorTree>();
  tree->asset = engine::bt::BehaviorTreeAsset::Parse(
      R"({"variables": [{"name": "condState", "type": "int", "value": 0}], "root": {"type": "bt.Action"}})");
  brain->SetActive(true);
  auto* a = fx->AddComponent<ParticleActive>();
  a->particleList = {engine::Ref<engine::ParticleSystem>(ps)};
  // The empty second reference checks that Show and Hide pass over null entries.
  a->sceneObjectList = {engine::Ref<SceneObject>(glow), {}};
  a->condObjList = {engine::Ref<engine::bt::BehaviorTree>(tree)};
  a->trailRendererList = {engine::Ref<engine::TrailRenderer>(trail)};
  // Looks the variable up afresh at each call; the cast throws if the value is not an int, so the
  // type is tested as well.
  auto cond = [&] { return std::any_cast<int>(tree->GetVariable("condState")->Value()); };

  a->Show();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_TRUE(glow->ActiveSelf());
  EXPECT_TRUE(trailObj->ActiveSelf());
  EXPECT_EQ(cond(), 2);
  a->Hide();
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_FALSE(glow->ActiveSelf());
  EXPECT_FALSE(trailObj->ActiveSelf());
  EXPECT_EQ(cond(), 1);
}

TEST_F(EffectHelpersTest, AlphaFadesListedColoursInPlace) {
  auto glow = std::make_shared<engine::Material>("glow", "Particles/Additive");
  glow->SetColor("_TintColor", engine::Color(1, 0.5f, 0.25f, 0.8f));
  auto smoke = std::make_shared<engine::Material>("smoke", "Particles/Alpha");
  smoke->SetColor("_Color", engine::Color(0.2f, 0.2f, 0.2f, 1));
  SceneObject* o = SceneObject::Create("fx");
  // Awake captures the colours of the listed materials, so the list has to be filled before the
  // object becomes active.
  o->SetActive(false);
  auto* fade = o->AddComponent<ParticleAlpha>();
  ItemData tint, shade;
  tint.Mat = glow;
  tint.ColorName = "_TintColor";
  shade.Mat = smoke;
  shade.ColorName = "_Color";
  // Smoke's own alpha is 1, but this value takes its place: at factor 0.5 the result is 0.4 * 0.5
  // = 0.2, where the material's own would give 0.5.
  shade.RawAlpha = 0.4f;
  fade->Materials = {tint, shade};
  o->SetActive(true);
  fade->SetAlpha(1.5f);
  EXPECT_EQ(fade->Alpha(), 1.0f);
  fade->SetAlpha(0.5f);
  EXPECT_EQ(glow->GetColor("_TintColor").a, 0.8f) << "applied in the frame step";
  player.Step(0);
  EXPECT_FLOAT_EQ(glow->GetColor("_TintColor").a, 0.4f);
  EXPECT_EQ(glow->GetColor("_TintColor").r, 1.0f);
  EXPECT_FLOAT_EQ(smoke->GetColor("_Color").a, 0.2f) << "from its raw alpha 0.4";
  // Clamped to 0, which must bring both alphas to exactly zero.
  fade->SetAlpha(-1);
  player.Step(0);
  EXPECT_EQ(glow->GetColor("_TintColor").a, 0.0f);
  EXPECT_EQ(smoke->GetColor("_Color").a, 0.0f);
}

TEST_F(EffectHelpersTest, ClippingToTheScrollView) {
  // Only the additive shader gets a clipping variant. The ring shader has none, so one run covers
  // both the swap and the fallback with its warning.
  Known("Particles/Additive_Clip");
  SceneObject* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  // Turns the view's 200 x 100 into 2 x 1 world units.
  canvas->GetTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
  SceneObject* view = SceneObject::Create("view");
  auto* rt = view->AddComponent<engine::RectTransform>();
  view->AddComponent<engine::ScrollRect>();
  rt->SetParent(canvas->GetTransform(), false);
  rt->pivot = {0.5f, 0.5f};
  rt->sizeDelta = {200, 100};
  // A world position, so with a centred pivot the rectangle spans 1 - 1 to 1 + 1 across and 2 -
  // 0.5 to 2 + 0.5 upwards.
  rt->SetPosition({1, 2, 0});
  SceneObject* fx = SceneObject::Create("fx");
  fx->GetTransform()->SetParent(rt, false);
  SceneObject* sparks = SceneObject::Create("sparks");
  sparks->GetTransform()->SetParent(fx->GetTransform(), false);
  sparks->AddComponent<engine::ParticleSystem>();
  sparks->AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterial(
      std::make_shared<engine::Material>("spark", "Particles/Additive"));
  // Placed on the particle system's own object, since Start looks for mesh renderers nowhere else.
  sparks->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
      std::make_shared<engine::Material>("ring", "Particles/Ring"));
  auto* clip = fx->AddComponent<ParticleClip>();
  // The component's Start runs within this step and does all the work checked below.
  player.Step(0);

  ASSERT_EQ(clip->m_materialList.size(), 2u);
  // Index 0 is the particle renderer's material and index 1 the mesh renderer's, after the order
  // of the two loops in Start.
  EXPECT_EQ(clip->m_materialList[0]->ShaderName(), "Particles/Additive_Clip");
  EXPECT_EQ(clip->m_materialList[1]->ShaderName(), "Particles/Ring") << "no clipping variant: kept";
  for (const auto& m : clip->m_materialList) {
    const engine::Vector4 area = m->GetVector("_Area");
    EXPECT_NEAR(area.x, 0, 1e-5);
    EXPECT_NEAR(area.y, 1.5f, 1e-5);
    EXPECT_NEAR(area.z, 2, 1e-5);
    EXPECT_NEAR(area.w, 2.5f, 1e-5);
  }
  // The whole log is compared, so an extra message fails too. The warning comes once per process:
  // a test that clipped "Particles/Ring" earlier in the same run would leave this list empty.
  EXPECT_EQ(dlog.TakeMessages(), (std::vector<std::string>{"ParticleClip: no shader Particles/Ring_Clip"}));
  EXPECT_EQ(clip->mCanvasScale, 0.01f);
}

TEST_F(EffectHelpersTest, TheOutlineEffect) {
  Known(OutLineRenderer::kShaderName);
  SceneObject* cam = SceneObject::Create("cam");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->nearClipPlane = 0.5f;
  camera->farClipPlane = 300;
  // volumeLayer is a bit mask while SetLayer takes an index: 1 << 8 selects layer 8, the one the
  // volume is put on.
  cam->AddComponent<engine::PostProcessLayer>()->volumeLayer = 1 << 8;
  SceneObject* v = SceneObject::Create("volume");
  v->SetLayer(8);
  v->SetActive(false);
  auto* volume = v->AddComponent<engine::PostProcessVolume>();
  volume->isGlobal = true;
  // The new profile has no outline settings, so the ones found below must come from the helper.
  volume->sharedProfile = std::make_shared<engine::PostProcessProfile>("profile");
  auto* helper = v->AddComponent<OutlineParmHelper>();
  helper->EdgeColor = engine::Color::Red();
  helper->normalSensitivity = 0.5f;
  helper->fastMode = true;
  // Activated only now, with the profile and the helper's fields in place.
  v->SetActive(true);

  Outline* o = nullptr;
  ASSERT_TRUE(volume->sharedProfile->TryGetSettings(o));
  EXPECT_TRUE(o->active);
  EXPECT_TRUE(o->EdgeColor.overrideState);
  EXPECT_EQ(o->EdgeColor.value, engine::Color::Red());
  // Not set on the helper above, so this is the default.
  EXPECT_EQ(o->DepthSensitivity.value, 1.0f);
  EXPECT_TRUE(o->FastMode.overrideState);

  // Drops earlier records, so the blits examined next belong to this render.
  engine::Graphics::ClearRecords();
  camera->Render();
  ASSERT_FALSE(engine::Graphics::Blits().empty());
  const engine::BlitRecord& b = engine::Graphics::Blits().back();
  EXPECT_EQ(b.pass, 0);
  ASSERT_TRUE(b.material);
  EXPECT_EQ(b.material->ShaderName(), OutLineRenderer::kShaderName);
  EXPECT_EQ(b.material->GetColor("_EdgeColor"), engine::Color::Red());
  EXPECT_EQ(b.material->GetFloat("_SampleDistance"), 1.0f);
  // The normal sensitivity, 0.5, travels in x and the depth sensitivity, 1, in y.
  EXPECT_EQ(b.material->GetVector("_Sensitivity"), engine::Vector4(0.5f, 1.0f, 0, 0));
  EXPECT_EQ(b.material->GetFloat("_CameraNear"), 0.5f);
  EXPECT_EQ(b.material->GetFloat("_CameraFar"), 300.0f);
  EXPECT_EQ(b.material->GetFloat("_OutlineStart"), 1.0f);
  EXPECT_EQ(b.material->GetFloat("_OutlineEnd"), 1000.0f);
  EXPECT_TRUE(b.material->IsKeywordEnabled("_FAST_MODE"));

  // A profile that has outline settings keeps its values; only its switch is set.
  o->active = false;
  // Both values differ from the helper's own, true and red, so copying them again would show.
  o->FastMode.value = false;
  o->EdgeColor.value = engine::Color::Blue();
  // Off and on again makes the helper apply its settings a second time.
  helper->SetEnabled(false);
  helper->SetEnabled(true);
  EXPECT_TRUE(o->active);
  EXPECT_EQ(o->EdgeColor.value, engine::Color::Blue());
  camera->Render();
  // Records were not cleared in between; the last one belongs to the newest render.
  EXPECT_FALSE(engine::Graphics::Blits().back().material->IsKeywordEnabled("_FAST_MODE"));

  // The routine form waits for the end of the frame.
  o->active = false;
  helper->StartCoroutine(helper->StartSetParm());
  // Starting the coroutine must not set the switch yet; the step below does.
  EXPECT_FALSE(o->active);
  player.Step(0);
  EXPECT_TRUE(o->active);
}

}  // namespace
