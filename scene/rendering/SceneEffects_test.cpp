/*
 * Steps the effects through chosen frame lengths and compares offsets, colours, visibility and
 * recorded renders with values worked out by hand. Effects that read their settings in Awake or
 * OnEnable are built through Woken; the others are set up between AddComponent and the step that
 * starts them. Step(0) runs the callbacks without letting time pass.
 */
#include "scene/rendering/SceneEffects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Graphics.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace {

using engine::SceneObject;

class SceneEffectsTest : public engine::testing::EngineTest {
 protected:
  SceneEffectsTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }

  // A component added to an inactive object that then wakes.
  template <class C>
  static C* Woken(SceneObject* o, const std::function<void(C*)>& setUp = {}) {
    // The object has to be inactive first: on an active one, AddComponent would wake the component
    // before setUp could change its fields.
    o->SetActive(false);
    auto* c = o->template AddComponent<C>();
    if (setUp) setUp(c);
    // Awake and OnEnable run inside this call, so callers can check their results without a step.
    o->SetActive(true);
    return c;
  }
};

TEST_F(SceneEffectsTest, UVAnimationScrollsItsOwnMaterialAndWraps) {
  SceneObject* o = SceneObject::Create("water");
  auto* r = o->AddComponent<engine::MeshRenderer>();
  auto shared = std::make_shared<engine::Material>("water", "Unlit/Texture");
  r->SetSharedMaterial(shared);
  auto* uv = Woken<UVAnimation>(o, [](UVAnimation* u) {
    u->uvDefaultOffset = {0.9f, 0.2f};
    u->uvOffsetSpeed = {0.5f, 0};
    u->matDefaultColor = engine::Color(1, 0, 0, 1);
  });
  ASSERT_TRUE(uv->_mat);
  EXPECT_NE(uv->_mat, shared) << "the renderer's own instance";
  EXPECT_EQ(uv->_mat->GetColor("_TintColor"), engine::Color(1, 0, 0, 1));
  // Start applies the default offset in this step, and a zero frame time adds no scrolling to it.
  player.Step(0);
  EXPECT_EQ(uv->_mat->MainTextureOffset(), engine::Vector2(0.9f, 0.2f));
  // 0.9 + 0.5 * 0.3 = 1.05, which wraps to 0.05; y has no speed and stays.
  player.Step(0.3);
  EXPECT_NEAR(uv->m_offset.x, 0.05f, 1e-5);
  EXPECT_NEAR(uv->_mat->MainTextureOffset().x, 0.05f, 1e-5);
  EXPECT_EQ(uv->m_offset.y, 0.2f);

  // Without a renderer it turns itself off.
  auto* bare = Woken<UVAnimation>(SceneObject::Create("bare"));
  EXPECT_FALSE(bare->Enabled());
}

TEST_F(SceneEffectsTest, ChosenBuildingsPulseOneAtATime) {
  SceneObject* root = SceneObject::Create("buildings");
  auto make = [&](const char* name) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetParent(root->GetTransform(), false);
    o->AddComponent<engine::SpriteRenderer>();
    auto* e = o->AddComponent<BuildingChooseEffect>();
    e->SetObjBuildRoot(root);
    return e;
  };
  BuildingChooseEffect* a = make("a");
  BuildingChooseEffect* b = make("b");
  // Start has to run before a building is chosen, since it finds the sprite and clears isSelect.
  player.Step(0);
  a->SetChooseState(true);
  // One pulse at the default speed of 3 lasts about 2.09 seconds. The loop covers two of them in
  // 100 steps, fine enough to come within 0.01 of both ends.
  const float period = 2.0f * 3.14159265f / 3.0f;
  // Both begin outside the possible brightness, so the first sample replaces them.
  float lo = 2, hi = -1;
  for (int i = 0; i < 100; ++i) {
    player.Step(period / 50);
    const float v = a->sprite->color.r;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(lo, 0.5f, 0.01f);
  EXPECT_NEAR(hi, 1.0f, 0.01f);
  EXPECT_EQ(b->sprite->color, engine::Color(1, 1, 1, 1));
  b->SetChooseState(true);
  EXPECT_FALSE(a->isSelect) << "choosing one releases the others";
  // The release shows only at a's next Update, and b's clock starts at 0 when it is chosen, so it
  // reads exactly this step.
  player.Step(0.1);
  EXPECT_EQ(a->sprite->color, engine::Color(1, 1, 1, 1));
  EXPECT_EQ(b->time, 0.1f);
}

TEST_F(SceneEffectsTest, DelayedLifeAndRotation) {
  SceneObject* fx = SceneObject::Create("fx");
  auto* god = fx->AddComponent<GodFX_DelayAndLife>();
  god->StartDelay = 1;
  god->life = 2;
  // A negative value must be raised to 0; with random off it has no say in the delay.
  god->StartDelayRandom = -4;
  std::vector<bool> shown;
  // Entry i is taken after (i + 1) * 0.5 seconds, so the four true values fall at 1.5, 2, 2.5 and
  // 3 seconds.
  for (int i = 0; i < 8; ++i) {
    player.Step(0.5);
    shown.push_back(fx->ActiveSelf());
  }
  // Starts (and hides) in the first frame at 0.5 s; shown from 1.5 s to 3.5 s.
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, true, true, false, false}));
  EXPECT_EQ(god->StartDelayRandom, 0.0f);
  EXPECT_FALSE(fx->IsDestroyed());

  SceneObject* spin = SceneObject::Create("spin");
  auto* rot = spin->AddComponent<Rotator>();
  rot->direction = {0, 90, 0};
  // 90 degrees a second at the default speed of 1 for half a second gives 45.
  player.Step(0.5);
  EXPECT_NEAR(spin->GetTransform()->LocalEulerAngles().y, 45.0f, 1e-3);
}

TEST_F(SceneEffectsTest, TheSeaRendersItsDepthBeforeItsCamera) {
  SceneObject* o = SceneObject::Create("seaCam");
  auto* cam = o->AddComponent<engine::Camera>();
  // Differs from the sea's own mask, so the check below shows that the depth pass replaces the
  // copied one.
  cam->cullingMask = 3;
  auto* sea = Woken<BGFXSea>(o, [](BGFXSea* s) { s->depthShader = std::make_shared<engine::Shader>("v7/SeaDepth"); });
  ASSERT_TRUE(sea->depthRtt);
  EXPECT_EQ(sea->depthRtt->Depth(), 24);
  // Taken now because OnDisable clears _cam; this reference turns empty once the object is
  // destroyed.
  engine::Ref<SceneObject> hidden(sea->_cam->GetSceneObject());
  EXPECT_EQ(hidden->Name(), "celCamera");
  EXPECT_EQ(hidden->hideFlags, engine::HideFlags::HideAndDontSave);
  // Drops earlier records, so the loop sees only what the Render call below causes.
  engine::Graphics::ClearRecords();
  cam->Render();
  // Without this flag the loop would pass even if no depth render had been recorded.
  bool depth = false;
  for (const auto& r : engine::Graphics::Renders())
    if (r.camera.Get() == sea->_cam.Get()) {
      depth = true;
      EXPECT_EQ(r.replacementTag, "RenderType");
      EXPECT_EQ(r.cullingMask, 1 << 30);
      EXPECT_EQ(r.target, sea->depthRtt);
    }
  EXPECT_TRUE(depth);
  EXPECT_EQ(engine::Shader::GetGlobalTexture("_DepthMap"), sea->depthRtt);
  EXPECT_EQ(sea->_cam->targetTexture, nullptr);
  sea->SetEnabled(false);
  // The hidden camera's object is destroyed with Destroy during play, so a frame has to pass
  // before it is gone.
  player.Step(0);
  EXPECT_FALSE(hidden);
  EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), 0u);
}

}  // namespace
