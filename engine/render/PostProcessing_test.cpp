// Post-processing volumes, profiles and custom effects on a camera's layer.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/PostProcessing.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

class PostProcessingTest : public testing::EngineTest {
 protected:
  // Begins and finishes loading a scene called Main, so the objects of each test are made with a
  // scene in place.
  PostProcessingTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(PostProcessingTest, ProfilesAddFindAndRemoveSettingsByTypeWithOverrideFlags) {
  PostProcessProfile profile("Night");
  DepthOfField* dof = nullptr;
  EXPECT_FALSE(profile.TryGetSettings(dof));
  DepthOfField* added = profile.AddSettings<DepthOfField>();
  EXPECT_EQ(profile.AddSettings<DepthOfField>(), added);  // one per type
  ASSERT_TRUE(profile.TryGetSettings(dof));
  EXPECT_EQ(dof, added);
  EXPECT_FALSE(dof->focusDistance.overrideState);
  EXPECT_FLOAT_EQ(dof->focusDistance.value, 10.0f);
  dof->focusDistance.Override(3.5f);
  dof->aperture.value = 2.0f;  // a value without its override flag
  EXPECT_TRUE(dof->focusDistance.overrideState);
  EXPECT_FALSE(dof->aperture.overrideState);
  // The name finds the same object as the type does, though the test registered nothing: the
  // lookup adds the built-in entry itself.
  EXPECT_EQ(profile.GetSettings("DepthOfField"), dof);
  EXPECT_EQ(profile.AddSettings("NoSuchEffect"), nullptr);

  PostProcessProfile copy(profile);  // deep
  DepthOfField* copied = nullptr;
  ASSERT_TRUE(copy.TryGetSettings(copied));
  EXPECT_NE(copied, dof);
  EXPECT_FLOAT_EQ(copied->focusDistance.value, 3.5f);
  // The profile holds the one owning pointer, so dof and added must not be used after this. The
  // copy has its own settings and keeps them.
  profile.RemoveSettings<DepthOfField>();
  EXPECT_FALSE(profile.HasSettings<DepthOfField>());
  EXPECT_TRUE(copy.HasSettings<DepthOfField>());
}

TEST_F(PostProcessingTest, AVolumesOwnProfileIsACopyOfTheSharedOne) {
  auto shared = std::make_shared<PostProcessProfile>("Shared");
  shared->AddSettings<DepthOfField>();
  auto* volume = SceneObject::Create("volume")->AddComponent<PostProcessVolume>();
  volume->sharedProfile = shared;
  EXPECT_FALSE(volume->HasInstantiatedProfile());
  EXPECT_EQ(volume->ProfileInUse(), shared);
  auto own = volume->GetProfile();
  EXPECT_NE(own, shared);
  EXPECT_EQ(volume->ProfileInUse(), own);
  DepthOfField* d = nullptr;
  own->TryGetSettings(d);
  // Switches the effect off in the volume's own copy. If the copy were shallow, the check on the
  // shared profile below would see it inactive too.
  d->active = false;
  shared->TryGetSettings(d);
  EXPECT_TRUE(d->active);

  // A copy of the object shares the profile asset and makes its own instance later.
  auto* layer = volume->GetSceneObject()->AddComponent<PostProcessLayer>();
  // A mask other than the default 0, so the last check can tell a copied value from a fresh one.
  layer->volumeLayer = 1 << 8;
  // The original already has its own instance here, so the check that the copy has none shows that
  // Clone cleared it.
  SceneObject* copy = SceneObject::Instantiate(volume->GetSceneObject());
  auto* copied = copy->GetComponent<PostProcessVolume>();
  EXPECT_EQ(copied->sharedProfile, shared);
  EXPECT_FALSE(copied->HasInstantiatedProfile());
  EXPECT_EQ(copy->GetComponent<PostProcessLayer>()->volumeLayer, 1 << 8);
}

// Passes itself as the template argument so that the inherited Clone makes an Outline and not a
// bare base.
struct Outline : EffectSettings<Outline> {
  ColorParameter color{Color::Red()};
};

// Global because the layer makes the renderer itself and the tests hold no pointer to it. The
// fixture empties it before each test.
std::vector<std::string> g_renders;

struct OutlineRenderer : PostProcessEffectRenderer {
  void Render(PostProcessRenderContext& context, const PostProcessEffectSettings& s) override {
    // The cast holds because RegisterEffect paired this renderer with the Outline type, and the
    // layer looks settings up by that type.
    const auto& outline = static_cast<const Outline&>(s);
    g_renders.push_back(context.camera->GetSceneObject()->Name());
    PropertySheet& sheet = context.propertySheets->Get("Hidden/Outline");
    sheet.Properties().SetColor("_Color", outline.color.value);
    sheet.EnableKeyword("OUTLINE_ON");
    context.BlitFullscreenTriangle(context.source, context.destination, sheet, 1);
  }
};

// Puts a camera and its layer on one object and a global volume on layer 8 on another. The outline
// pointer leads into the shared profile; as no test asks for the volume's own copy, edits through
// it show at the next render.
class PostProcessLayerTest : public PostProcessingTest {
 protected:
  PostProcessLayerTest() {
    g_renders.clear();
    PostProcessing::RegisterEffect<Outline, OutlineRenderer>("Outline");
    SceneObject* cam = SceneObject::Create("cam");
    camera = cam->AddComponent<Camera>();
    layer = cam->AddComponent<PostProcessLayer>();
    layer->volumeLayer = 1 << 8;
    SceneObject* v = SceneObject::Create("volume");
    v->SetLayer(8);
    volume = v->AddComponent<PostProcessVolume>();
    volume->isGlobal = true;
    volume->sharedProfile = std::make_shared<PostProcessProfile>();
    outline = volume->sharedProfile->AddSettings<Outline>();
  }
  Camera* camera = nullptr;
  PostProcessLayer* layer = nullptr;
  PostProcessVolume* volume = nullptr;
  Outline* outline = nullptr;
};

TEST_F(PostProcessLayerTest, ACustomEffectRendersOncePerCameraRenderWithItsSheetAndDraw) {
  outline->color.Override(Color::Green());
  player.Step(0.1);
  // The step has rendered the camera once and this renders it again, hence two entries and two
  // blits.
  camera->Render();
  EXPECT_EQ(g_renders, (std::vector<std::string>{"cam", "cam"}));
  ASSERT_EQ(Graphics::Blits().size(), 2u);
  const BlitRecord& b = Graphics::Blits().back();
  EXPECT_EQ(b.buffer, "PostProcessing");
  EXPECT_EQ(b.camera, "cam");
  EXPECT_EQ(b.pass, 1);
  EXPECT_TRUE(b.sourceIsCamera);
  EXPECT_TRUE(b.destinationIsCamera);
  ASSERT_TRUE(b.material);
  EXPECT_EQ(b.material->ShaderName(), "Hidden/Outline");
  EXPECT_EQ(b.material->GetColor("_Color"), Color::Green());
  EXPECT_TRUE(b.material->IsKeywordEnabled("OUTLINE_ON"));
}

TEST_F(PostProcessLayerTest, InactiveEffectsAndVolumesOutsideTheMaskDoNotRender) {
  outline->active = false;
  player.Step(0.1);
  EXPECT_TRUE(g_renders.empty());
  outline->active = true;
  // Bit 9 does not match the volume's layer 8, so the active effect is still left out.
  layer->volumeLayer = 1 << 9;
  player.Step(0.1);
  EXPECT_TRUE(g_renders.empty());
  layer->volumeLayer = 1 << 8;
  volume->isGlobal = false;  // a local volume covers a camera inside its collider
  player.Step(0.1);
  EXPECT_TRUE(g_renders.empty());
  // Neither object has been moved, so a box of side 4 around the volume contains the camera.
  volume->GetSceneObject()->AddComponent<BoxCollider>()->SetSize({4, 4, 4});
  player.Step(0.1);
  EXPECT_EQ(g_renders.size(), 1u);
  // Disabling takes the volume off the list, so the count stays at 1.
  volume->SetEnabled(false);
  player.Step(0.1);
  EXPECT_EQ(g_renders.size(), 1u);
}

TEST_F(PostProcessLayerTest, TheHighestPriorityVolumeAnswers) {
  outline->color.Override(Color::Green());
  SceneObject* v = SceneObject::Create("strong");
  v->SetLayer(8);
  auto* strong = v->AddComponent<PostProcessVolume>();
  strong->isGlobal = true;
  // The other volume has priority 0 and was enabled first, so a win for blue shows that priority
  // decides before order. The single render shows that one volume answers for the effect.
  strong->priority = 5;
  strong->sharedProfile = std::make_shared<PostProcessProfile>();
  strong->sharedProfile->AddSettings<Outline>()->color.Override(Color::Blue());
  player.Step(0.1);
  ASSERT_EQ(g_renders.size(), 1u);
  EXPECT_EQ(Graphics::Blits().back().material->GetColor("_Color"), Color::Blue());
}

}  // namespace
}  // namespace engine
