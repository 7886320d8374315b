/*
 * Checks how scene parts react to the render tier, the camera's height and their own settings, by
 * building objects in the fixture's scene and stepping the player frame by frame. The tier and its
 * listeners are static state shared by the whole program, which the fixture resets around a test.
 * Some reactions must show straight after SetQuality and others only after a further player.Step,
 * so whether an expectation stands before or after a step is part of what is tested. A second
 * fixture adds a light and a high camera for the height tests.
 */
#include "scene/rendering/QualityComponents.h"

#include <gtest/gtest.h>

#include "engine/render/Shader.h"
#include "scene/rendering/RenderingTesting.h"

namespace KXW {
namespace {

using engine::SceneObject;

// Counts OnEnable calls, so a test can tell a behaviour left on from one switched off and on
// again; Enabled() reads the same for both.
struct Switched : engine::Behaviour {
  int enables = 0;
  void OnEnable() override { ++enables; }
};

TEST_F(RenderingTest, QualityActiveSwitchesItsBehavioursFromItsTierUp) {
  GameQuality::SetQuality(2);
  SceneObject* o = SceneObject::Create("gate");
  auto* a = o->AddComponent<Switched>();
  auto* b = o->AddComponent<Switched>();
  auto* gate = o->AddComponent<QualityActive>();
  gate->m_RenderQuality = GameQuality::RenderQuality::MediumQuality;
  // The empty reference in the middle must not end the pass over the list: b, which follows it,
  // still has to switch.
  gate->m_Components = {engine::Ref<engine::Behaviour>(a), nullptr, engine::Ref<engine::Behaviour>(b)};
  // The gate starts in this step. Tier 2 is below MediumQuality, so both behaviours go off.
  player.Step(0.05);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  GameQuality::SetQuality(3);
  // There is no step in between: the switch has to happen inside SetQuality, through the change
  // event.
  EXPECT_TRUE(a->Enabled());
  EXPECT_TRUE(b->Enabled());
  GameQuality::SetQuality(4);
  EXPECT_EQ(a->enables, 2);  // no change: enabled once at creation, once at tier 3
  EXPECT_TRUE(gate->m_Active);
}

TEST_F(RenderingTest, QualityActiveWithoutBehavioursSwitchesItsObjectAndKeepsListening) {
  GameQuality::SetQuality(0);
  SceneObject* o = SceneObject::Create("detail");
  o->AddComponent<QualityActive>()->m_RenderQuality = GameQuality::RenderQuality::LowQuality;
  player.Step(0.05);
  EXPECT_FALSE(o->ActiveSelf());
  // The gate sits on the object it has just switched off, so its subscription must outlive the
  // deactivation or the object could not come back.
  GameQuality::SetQuality(1);
  EXPECT_TRUE(o->ActiveSelf());
  engine::Object::DestroyImmediate(o);
  GameQuality::SetQuality(0);  // unsubscribed with it
  EXPECT_EQ(GameQuality::QualityChanged().Count(), 0);
}

TEST_F(RenderingTest, FxQualityCtrlHidesItsObjectAtItsEffectLevelAndBelow) {
  struct Case {
    FxQualityCtrl::QualityLevel hideAt;
    std::array<bool, 6> shownByTier;
  };
  // A row is hidden while the tier's effect level is at or below hideAt. For Middle, tier 3 gives
  // Middle and hides it, while tier 4 gives High and shows it. No level lies above High, so that
  // row stays hidden at every tier.
  for (const Case& c : std::vector<Case>{
           {FxQualityCtrl::QualityLevel::Low, {false, false, true, true, true, true}},
           {FxQualityCtrl::QualityLevel::Middle, {false, false, false, false, true, true}},
           {FxQualityCtrl::QualityLevel::High, {false, false, false, false, false, false}},
       }) {
    GameQuality::SetQuality(5);
    SceneObject* o = SceneObject::Create("fx");
    o->SetActive(false);  // the level is set before it wakes, as a scene's would be
    o->AddComponent<FxQualityCtrl>()->hideAtQualityLevel = c.hideAt;
    o->SetActive(true);
    EXPECT_EQ(o->ActiveSelf(), c.shownByTier[5]);
    // The walk drops from 5 to 0, climbs back to 5 and drops to 3, so the component has to react
    // while its own object is inactive as well as while it is shown.
    for (int tier : {0, 1, 2, 3, 4, 5, 3}) {
      GameQuality::SetQuality(tier);
      player.Step(0.05);
      EXPECT_EQ(o->ActiveSelf(), c.shownByTier[static_cast<size_t>(tier)])
          << "hidden at " << static_cast<int>(c.hideAt) << ", tier " << tier;
    }
    // At tier 3 the Middle and High rows are destroyed while hidden, so the zero count after the
    // loop also covers unsubscribing from an inactive object.
    engine::Object::DestroyImmediate(o);
  }
  EXPECT_EQ(GameQuality::QualityChanged().Count(), 0);
}

TEST_F(RenderingTest, PostProcessingToggleNodeLooksTheVolumeUpThenAppliesTheTier) {
  GameQuality::SetQuality(1);
  SceneObject* o = SceneObject::Create("volume");
  auto* volume = o->AddComponent<engine::PostProcessVolume>();
  auto* node = o->AddComponent<PostProcessingToggleNode>();
  player.Step(0.05);  // first frame: the look-up only
  EXPECT_TRUE(volume->Enabled());
  EXPECT_TRUE(node->m_VerifyQuality);
  player.Step(0.05);
  EXPECT_FALSE(volume->Enabled());
  EXPECT_FALSE(node->m_EnableState);
  // The change only raises m_VerifyQuality again; the volume waits for the node's next Update.
  // Tier 2 is just enough for the default minimum.
  GameQuality::SetQuality(2);
  EXPECT_FALSE(volume->Enabled());  // at the next frame
  player.Step(0.05);
  EXPECT_TRUE(volume->Enabled());
  EXPECT_FALSE(node->m_VerifyQuality);

  // With no volume on the object the look-up finds nothing, so the check stays pending.
  auto* lonely = SceneObject::Create("lonely")->AddComponent<PostProcessingToggleNode>();
  player.StepFrames(3, 0.05);
  EXPECT_TRUE(lonely->m_VerifyQuality);  // still looking
}

class GamePassControlTest : public RenderingTest {
 protected:
  // Height 80 lies above the shadow band but below the shader one. The closing step lets the pass
  // settle there, so tests begin with shadows off and the full detail of tier 4.
  GamePassControlTest() {
    light = SceneObject::Create("slg_light")->AddComponent<engine::Light>();
    light->shadows = engine::LightShadows::Soft;
    GameQuality::SetQuality(4);
    camera = SceneObject::Create("map camera");
    camera->GetTransform()->SetPosition({0, 80, 0});
    pass = camera->AddComponent<GamePassControl>();
    player.Step(0.05);
  }
  // Moves the camera and runs one frame for the pass to react. Results depend on the heights
  // visited before, so the calls cannot be reordered.
  void At(float y) {
    camera->GetTransform()->SetPosition({0, y, 0});
    player.Step(0.05);
  }
  engine::Light* light = nullptr;
  SceneObject* camera = nullptr;
  GamePassControl* pass = nullptr;
};

TEST_F(GamePassControlTest, HighCamerasLowerTheShaderDetailAndShadowsWithHysteresis) {
  EXPECT_EQ(GamePassControl::s_CameraHeight, 80.0f);
  EXPECT_EQ(light->shadows, engine::LightShadows::None);  // above 51 from the start
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 500);
  // The shader band runs from 89 to 91 with both ends inside it: 91 keeps 500 on the way up, and
  // 89 keeps 300 on the way down.
  for (float y : {85.0f, 90.0f, 91.0f}) {
    At(y);
    EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 500) << y;
  }
  At(91.5f);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300);
  EXPECT_FALSE(pass->m_PassEnabled);
  At(92);
  for (float y : {91.0f, 90.0f, 89.0f}) {
    At(y);
    EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300) << y;
  }
  At(88.9f);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 500);
  // The shadow band works alike, lower down: 50.5 and 49 still leave the shadows off, and 48.5
  // brings back the light's Soft setting.
  for (float y : {50.5f, 49.0f}) {
    At(y);
    EXPECT_EQ(light->shadows, engine::LightShadows::None) << y;
  }
  At(48.5f);
  EXPECT_EQ(light->shadows, engine::LightShadows::Soft);
  EXPECT_EQ(GamePassControl::s_CameraHeight, 48.5f);
}

TEST_F(GamePassControlTest, ATierChangeAboveTheThresholdRestoresItsDetailUntilTheCameraComesBack) {
  At(92);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300);
  // The tier writes its own detail, 450, over the lowered 300 at once, without a frame.
  GameQuality::SetQuality(3);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 450);
  At(93);
  At(91.5f);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 450);
  // Only a drop below the band resets the pass's state, which is why 91.5 has no effect before
  // this move and lowers the detail after it.
  At(88);  // below: restored (already)
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 450);
  At(91.5f);
  EXPECT_EQ(engine::Shader::GlobalMaximumLOD(), 300);
}

TEST_F(RenderingTest, GamePassControlWithoutAMainLightStillTracksItsState) {
  SceneObject* o = SceneObject::Create("camera");
  // Height 60 is above the shadow band and below the shader band, so only the light flag should
  // turn false.
  o->GetTransform()->SetPosition({0, 60, 0});
  auto* pass = o->AddComponent<GamePassControl>();
  player.Step(0.05);
  EXPECT_FALSE(pass->m_Light);
  EXPECT_FALSE(pass->m_LightEnabled);
  EXPECT_TRUE(pass->m_PassEnabled);
}

TEST_F(RenderingTest, HDRQualityControlSwitchesTwoFramesLater) {
  engine::Camera* camera = MakeCamera("camera");
  camera->allowHDR = false;
  auto* hdr = camera->GetSceneObject()->AddComponent<HDRQualityControl>();
  // The component is enabled from the start, so adding it already asks for HDR; the camera follows
  // on the second step.
  player.Step(0.05);
  EXPECT_FALSE(camera->allowHDR);
  player.Step(0.05);
  EXPECT_TRUE(camera->allowHDR);
  hdr->SetEnabled(false);
  player.Step(0.05);
  EXPECT_TRUE(camera->allowHDR);
  player.Step(0.05);
  EXPECT_FALSE(camera->allowHDR);
  camera->GetSceneObject()->SetActive(false);  // nothing to run on, and no error
  EXPECT_EQ(CountLogged(engine::LogType::Error), 0u);
}

TEST_F(RenderingTest, PostProcessParamHelperPushesDepthOfFieldIntoTheSharedProfile) {
  SceneObject* v = SceneObject::Create("volume");
  auto* volume = v->AddComponent<engine::PostProcessVolume>();
  volume->sharedProfile = std::make_shared<engine::PostProcessProfile>();
  engine::DepthOfField* dof = volume->sharedProfile->AddSettings<engine::DepthOfField>();
  auto* helper = SceneObject::Create("helper")->AddComponent<PostProcessParamHelper>();
  helper->postProcessVolume = engine::Ref<SceneObject>(v);
  helper->DOF_FocusDistance = 3;
  helper->DOF_Aperture = 1.4f;
  helper->DOF_FocalLength = 85;
  helper->DOF_MaxBlurSize = engine::KernelSize::Large;
  // The helper takes the profile's settings when it starts in this step, so the volume has to be
  // assigned beforehand.
  player.Step(0.05);
  EXPECT_EQ(helper->DOF(), dof);
  // 10 is the setting's untouched value; the helper already holds 3.
  EXPECT_EQ(dof->focusDistance.value, 10.0f);  // not while the flag is off
  helper->DOF_updateFlag = true;
  player.Step(0.05);
  EXPECT_EQ(dof->focusDistance.value, 3.0f);
  EXPECT_EQ(dof->aperture.value, 1.4f);
  EXPECT_EQ(dof->focalLength.value, 85.0f);
  EXPECT_EQ(dof->kernelSize.value, engine::KernelSize::Large);

  auto* bare = SceneObject::Create("bare")->AddComponent<PostProcessParamHelper>();
  // With the flag on and no volume, Update runs without settings and has to leave them alone.
  bare->DOF_updateFlag = true;
  player.Step(0.05);
  EXPECT_EQ(bare->DOF(), nullptr);
}

}  // namespace
}  // namespace KXW
