/*
 * Checks the night lighting components against a small scene, stepping frames by hand so that
 * blend factors and random delays can be worked out in advance. The fixture resets the shared
 * manager and the random generator, then builds a camera and a sun; its helpers add an updater or
 * a night object to that scene. Engine errors are looked up with WasLogged, while those sent
 * through D are taken from the capture object.
 */
#include "scene/rendering/LightingMgr.h"

#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "scene/rendering/LightConnectPBRShader.h"
#include "scene/rendering/LightmapRestore.h"
#include "scene/rendering/NightObject.h"
#include "scene/rendering/LightingExports.h"

namespace KXW::Light {
namespace {

using engine::Color;
using engine::SceneObject;

// The tolerance absorbs float rounding in the blends; the label tells which of a test's several
// colours failed.
void ExpectColor(const Color& c, const Color& e, const char* what) {
  EXPECT_NEAR(c.r, e.r, 1e-5) << what;
  EXPECT_NEAR(c.g, e.g, 1e-5) << what;
  EXPECT_NEAR(c.b, e.b, 1e-5) << what;
  EXPECT_NEAR(c.a, e.a, 1e-5) << what;
}

class LightingTest : public engine::testing::EngineTest {
 protected:
  LightingTest() {
    // The manager is one static object, so night state and objects left by an earlier test would
    // otherwise carry over.
    LightingMgr::GetInstance().ResetForTests();
    // Puts the shared generator back at its start, which lets the delay test predict the draws.
    engine::Random::ResetForTests();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    RegisterLightingTypes();
    SceneObject* cam = SceneObject::Create("Main Camera");
    // The updater tints the camera returned by Camera::Main(), so the tests of the background need
    // one with this tag.
    cam->SetTag(engine::Camera::kMainCameraTag);
    camera = cam->AddComponent<engine::Camera>();
    SceneObject* sun = SceneObject::Create("sun");
    light = sun->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
  }
  // Resets again so that no references to this scene's objects or changed static colours stay
  // behind for later tests.
  ~LightingTest() override { LightingMgr::GetInstance().ResetForTests(); }

  LightingUpdater* Updater() {
    SceneObject* o = SceneObject::Create("lighting");
    // Built while inactive, so Awake runs at the activation below, when the light is already set.
    o->SetActive(false);
    auto* u = o->AddComponent<LightingUpdater>();
    u->m_DirectionLight = engine::Ref<engine::Light>(light);
    o->SetActive(true);
    return u;
  }
  // Builds a night object of the given kind with a renderer and its delay bound in place before
  // activation. NightMesh looks up the renderer in Awake, and OnEnable may draw a delay at once if
  // it is night.
  template <class N>
  N* Night(const std::string& name, float randomTime = 1.0f) {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    o->AddComponent<engine::MeshRenderer>();
    auto* n = o->AddComponent<N>();
    n->m_LightOnRandomTime = randomTime;
    o->SetActive(true);
    return n;
  }
  static bool On(NightMesh* n) { return n->mMeshRenderer->Enabled(); }

  engine::Camera* camera = nullptr;
  engine::Light* light = nullptr;
  // Captures what UpdateLighting reports through D::Error.
  KXW::testing::DCapture dlog;
};

TEST_F(LightingTest, TheNightColourAndTheCameraBackground) {
  engine::RenderSettings::SetAmbientLight({0.2f, 0.2f, 0.3f, 1});
  light->color = {1, 0.9f, 0.8f, 1};
  light->intensity = 0.5f;
  LightingUpdater* u = Updater();
  // A step of zero length still runs Start, which calls UpdateNightColor without a transition.
  player.Step(0);  // starts: publishes once
  // Ambient plus 0.75 times intensity times colour: red is 0.2 + 0.375, green 0.2 + 0.3375 and
  // blue 0.3 + 0.3. The alpha is the fade alpha, still 1.
  const Color night{0.575f, 0.5375f, 0.6f, 1};
  ExpectColor(engine::Shader::GetGlobalColor("_NightColor"), night, "_NightColor");
  ExpectColor(camera->backgroundColor, night * u->m_CameraFillBaseColor, "background");

  // The colour channels must survive, since only the alpha is replaced.
  LightingUpdater::SetFadeAlpha(0.25f);
  ExpectColor(engine::Shader::GetGlobalColor("_NightColor"), {0.575f, 0.5375f, 0.6f, 0.25f}, "faded");
  EXPECT_EQ(LightingUpdater::FadeAlpha(), 0.25f);

  // The scene's starting colour until an updater publishes.
  SceneObject::Create("setting")->AddComponent<LightingSetting>();
  ExpectColor(engine::Shader::GetGlobalColor("_NightColor"), Color::White(), "the setting's default");
}

TEST_F(LightingTest, ATransitionStartedHalfWay) {
  LightingUpdater* u = Updater();
  player.Step(0);
  const Color a0{0, 0, 0, 1}, a1{0.4f, 0.4f, 0.8f, 1};
  // An interval of 2 with 1 already passed starts the blend at factor 0.5, yet the checks below
  // expect the plain source until a frame is stepped.
  LightingMgr::GetInstance().UpdateLighting(a0, Color::White(), 0.0f, a1, Color::Black(), 2.0f, 2.0f, 1.0f);
  EXPECT_TRUE(u->IsLightUpdating());
  ExpectColor(engine::RenderSettings::AmbientLight(), a0, "the source at once");
  EXPECT_EQ(light->intensity, 0.0f);
  // Two frames of 0.25 bring the time to 1.5 of 2, so the factor is 0.75: intensity 2 * 0.75 = 1.5
  // and blue 0.8 * 0.75 = 0.6.
  player.StepFrames(2, 0.25);
  EXPECT_NEAR(light->intensity, 1.5f, 1e-5) << "factor 0.75";
  ExpectColor(engine::RenderSettings::AmbientLight(), {0.3f, 0.3f, 0.6f, 1}, "factor 0.75");
  EXPECT_FLOAT_EQ(u->m_TimeDelta, 1.5f);
  // The time reaches 2 of 2, which ends the transition and sets the elapsed time back to 0.
  player.StepFrames(2, 0.25);
  EXPECT_FALSE(u->IsLightUpdating());
  EXPECT_EQ(u->m_TimeDelta, 0.0f);
  EXPECT_NEAR(light->intensity, 2.0f, 1e-5);
  ExpectColor(light->color, Color::Black(), "the target colour");
  ExpectColor(u->m_LightAmbientColor, a1, "the stored ambient");

  // No length: the first step lands on the target.
  LightingMgr::GetInstance().UpdateLighting(a1, Color::Black(), 2.0f, a0, Color::White(), 0.5f, 0.0f, 0.0f);
  player.Step(0.1);
  EXPECT_FALSE(u->IsLightUpdating());
  EXPECT_EQ(light->intensity, 0.5f);

  // A step that fails is logged and tried again the next frame.
  LightingMgr::GetInstance().UpdateLighting(a0, Color::White(), 1.0f, a1, Color::White(), 1.0f, 5.0f, 0.0f);
  // Without its light the step throws. The factor is only 0.1 / 5 = 0.02, so the transition has
  // not ended by then.
  u->m_DirectionLight = {};
  player.Step(0.1);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "m_DirectionLight is missing"));
  EXPECT_TRUE(u->IsLightUpdating());
}

TEST_F(LightingTest, UpdateLightingWithoutAnUpdaterIsAnError) {
  LightingMgr::GetInstance().UpdateLighting(Color::Red(), Color::Red(), 3, Color::Red(), Color::Red(), 3, 1, 0);
  auto messages = dlog.TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no LightingUpdater"), std::string::npos);
  // The light keeps its starting intensity of 1, so nothing of the rejected request reached it.
  EXPECT_EQ(light->intensity, 1.0f);
}

TEST_F(LightingTest, NightSwitchesLiveObjectsAfterSeededDelays) {
  std::vector<NightMesh*> all;
  for (int i = 0; i < 5; ++i) all.push_back(Night<NightMesh>("lamp" + std::to_string(i), 2.0f));
  EXPECT_FALSE(On(all[0])) << "a night mesh wakes switched off";
  engine::Object::DestroyImmediate(all[1]->GetSceneObject());
  engine::Object::DestroyImmediate(all[3]->GetSceneObject());
  // Destroyed objects keep their entries until the next EnableNight sweeps them out.
  ASSERT_EQ(LightingMgr::GetInstance().NightObjects().size(), 5u);

  // A second generator with the same seed predicts the delays. Three draws are enough because
  // destroyed objects draw nothing, and they match lamps 0, 2 and 4 as the manager walks its list
  // in registration order.
  engine::Random expected(engine::Random::kDefaultSeed);
  std::vector<float> delays;
  for (int i = 0; i < 3; ++i) delays.push_back(expected.Range(0.0f, 2.0f));
  LightingMgr::GetInstance().EnableNight(true);
  EXPECT_EQ(LightingMgr::GetInstance().NightObjects().size(), 3u);
  EXPECT_TRUE(LightingMgr::GetInstance().IsNight());
  const NightMesh* live[3] = {all[0], all[2], all[4]};
  std::vector<double> switched(3, -1);
  double now = 0;
  // Fifty frames of 0.05 make 2.5 seconds, longer than the largest possible delay of 2.
  for (int f = 0; f < 50; ++f) {
    player.Step(0.05);
    now += 0.05;
    // Notes the first frame on which each lamp is seen switched on.
    for (int i = 0; i < 3; ++i)
      if (switched[i] < 0 && live[i]->mMeshRenderer->Enabled()) switched[i] = now;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(switched[i], delays[i] - 1e-6) << i;
    // A switch takes effect on a frame, so it may come up to one frame of 0.05 after its delay.
    EXPECT_LE(switched[i], delays[i] + 0.05 + 1e-6) << i;
  }

  // Enabled while it is night: on after its own delay; a disabled one switches at once.
  NightMesh* late = Night<NightMesh>("late", 0.5f);
  EXPECT_FALSE(On(late));
  // Twelve frames make 0.6 seconds, past the bound of 0.5.
  player.StepFrames(12, 0.05);
  EXPECT_TRUE(On(late));
  // A disabled component takes the immediate path, so no frame is needed before the check.
  late->SetEnabled(false);
  late->EnableLight(false);
  EXPECT_FALSE(On(late));
}

TEST_F(LightingTest, ANegativeBoundBecomesOneAndTheLastRequestWins) {
  NightMesh* n = Night<NightMesh>("lamp", -3.0f);
  n->EnableLight(true);
  // The bound is corrected in the field itself, not just for this one draw.
  EXPECT_EQ(n->m_LightOnRandomTime, 1.0f);
  n->m_LightOnRandomTime = 0.5f;
  n->EnableLight(false);  // replaces the pending switch on
  // Thirty frames make 1.5 seconds, longer than the first request's bound of 1, so that request
  // would have shown by now had it survived.
  player.StepFrames(30, 0.05);
  EXPECT_FALSE(On(n)) << "the older request to switch on must not apply";

  // The base kind waits a frame and changes nothing.
  auto* plain = Night<NightObject>("plain");
  // The plain object has no switch of its own; this only runs its routine to the end.
  plain->EnableLight(true);
  player.StepFrames(3, 0.05);
}

TEST_F(LightingTest, SpritesAndParticles) {
  SceneObject* so = SceneObject::Create("sprite");
  so->SetActive(false);
  auto* sr = so->AddComponent<engine::SpriteRenderer>();
  auto* sprite = so->AddComponent<NightSprite>();
  so->SetActive(true);
  // NightSprite::Awake finds the renderer but, unlike NightMesh::Awake, does not switch it off.
  EXPECT_TRUE(sr->Enabled()) << "a sprite keeps its scene state";

  auto templ = engine::SceneObject::CreateOutsideScenes("glow");
  // With play on awake off, a playing system below proves that the switch itself called Play.
  templ->AddComponent<engine::ParticleSystem>()->playOnAwake = false;
  SceneObject* po = SceneObject::Create("brazier");
  // A position away from the origin shows that the instance is moved to its owner.
  po->GetTransform()->SetPosition({3, 0, 4});
  po->SetActive(false);
  auto* particle = po->AddComponent<NightParticle>();
  particle->m_ParticleAsset = templ;
  po->SetActive(true);
  // Disabled so that EnableLight acts within the call; the particle below is disabled for the same
  // reason.
  sprite->SetEnabled(false);
  sprite->EnableLight(false);
  EXPECT_FALSE(sr->Enabled());

  particle->SetEnabled(false);
  particle->EnableLight(true);
  SceneObject* made = particle->mParticleObj.Get();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTransform()->Parent(), po->GetTransform());
  EXPECT_EQ(made->GetTransform()->Position(), engine::Vector3(3, 0, 4));
  EXPECT_TRUE(made->GetComponent<engine::ParticleSystem>()->IsPlaying());
  particle->EnableLight(true);
  EXPECT_EQ(particle->mParticleObj.Get(), made) << "an instance stays";
  // Stopping ends the playback but keeps the instance; switching off is what drops it.
  particle->StopParticle();
  EXPECT_FALSE(made->GetComponent<engine::ParticleSystem>()->IsPlaying());
  particle->EnableLight(false);
  EXPECT_FALSE(particle->mParticleObj);

  // An asset that is not an object template creates nothing.
  particle->m_ParticleAsset = std::make_shared<engine::Texture2D>("t", 2, 2);
  particle->EnableLight(true);
  EXPECT_FALSE(particle->mParticleObj);
}

TEST_F(LightingTest, PbrLightsAndLightmaps) {
  SceneObject* none = SceneObject::Create("none");
  // A component with an empty light list must leave the keyword off.
  none->AddComponent<LightConnectPBRShader>();
  player.Step(0);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("ADDLIGHT_ON"));

  SceneObject* second = SceneObject::Create("fill");
  // Turned 90 degrees about x, the light looks straight down, so the direction towards it is up,
  // with y at 1.
  second->GetTransform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  auto* fill = second->AddComponent<engine::Light>();
  fill->color = {0.5f, 0.25f, 1, 1};
  fill->intensity = 2;
  SceneObject* o = SceneObject::Create("pbr");
  o->SetActive(false);
  auto* pbr = o->AddComponent<LightConnectPBRShader>();
  pbr->lights = {engine::Ref<engine::Light>(light), engine::Ref<engine::Light>(fill)};
  o->SetActive(true);
  EXPECT_TRUE(engine::Shader::IsKeywordEnabled("ADDLIGHT_ON"));
  player.Step(0);
  EXPECT_EQ(engine::Shader::GetGlobalInt("_PBRLightNum"), 2);
  auto dirs = engine::Shader::GetGlobalVectorArray("_PBRLightsDir");
  // The arrays have four slots even for two lights; unused slots are zero.
  ASSERT_EQ(dirs.size(), 4u);
  // The unrotated light looks along +z, and the published direction points back towards it, so z
  // is -1.
  EXPECT_NEAR(dirs[0].z, -1, 1e-5);
  EXPECT_EQ(dirs[0].w, 1);
  EXPECT_NEAR(dirs[1].y, 1, 1e-5) << "a light looking down shines from below";
  EXPECT_EQ(dirs[2], engine::Vector4(0, 0, 0, 0));
  // The colour is published without the intensity of 2 multiplied in; that goes into its own
  // array.
  EXPECT_EQ(engine::Shader::GetGlobalVectorArray("_PBRLightsColor")[1], engine::Vector4(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(engine::Shader::GetGlobalFloatArray("_PBRLightsIntensity"),
            (std::vector<float>{1, 2, 0, 0}));
  pbr->SetEnabled(false);
  EXPECT_FALSE(engine::Shader::IsKeywordEnabled("ADDLIGHT_ON"));

  auto tex = [](int n) { return std::make_shared<engine::Texture2D>("lm" + std::to_string(n), n, n); };
  SceneObject* lm = SceneObject::Create("lightmaps");
  lm->SetActive(false);
  auto* restore = lm->AddComponent<LightmapRestore>();
  restore->lightmapDatas = 2;
  restore->lightmapColors = {tex(1), tex(2)};
  restore->lightmapDirs = {tex(3), tex(4)};
  // One mask for two lightmaps: the second slot must come out null rather than fail.
  restore->shadowMasks = {tex(5)};
  restore->lightmapsMode = engine::LightmapsMode::CombinedDirectional;
  lm->SetActive(true);
  player.Step(0);
  const auto& maps = engine::LightmapSettings::Lightmaps();
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[1].lightmapColor, restore->lightmapColors[1]);
  EXPECT_EQ(maps[1].lightmapDir, restore->lightmapDirs[1]);
  EXPECT_EQ(maps[0].shadowMask, restore->shadowMasks[0]);
  EXPECT_EQ(maps[1].shadowMask, nullptr);
  EXPECT_EQ(engine::LightmapSettings::Mode(), engine::LightmapsMode::CombinedDirectional);
}

}  // namespace
}  // namespace KXW::Light
