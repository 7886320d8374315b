/*
 * Checks when particle systems start, how their time runs, how far Play and Stop reach, and the
 * effective start sizes. Adding the component to an active object enables it at once, so settings
 * changed afterwards act on a system that is already playing. Time is driven by stepping the test
 * player, which brings in the time scale.
 */
#include "engine/anim/ParticleSystem.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

class ParticleSystemTest : public testing::EngineTest {
 protected:
  ParticleSystemTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(ParticleSystemTest, PlaysOnAwakeAndRunsItsDurationOnScaledTime) {
  SceneObject* fx = SceneObject::Create("fx");
  auto* once = fx->AddComponent<ParticleSystem>();
  EXPECT_TRUE(once->IsPlaying());  // play on awake
  once->loop = false;
  once->duration = 1.0f;
  player.StepFrames(4, 0.2);
  EXPECT_TRUE(once->IsPlaying());
  EXPECT_NEAR(once->GetTime(), 0.8f, 1e-4f);
  Time::SetTimeScale(0.0f);
  player.StepFrames(10, 0.2);
  EXPECT_TRUE(once->IsPlaying());
  Time::SetTimeScale(1.0f);
  // 0.8 s carried over the pause plus 0.3 s passes the duration of 1 s.
  player.Step(0.3);
  EXPECT_FALSE(once->IsPlaying());

  once->loop = true;
  once->Play();
  // Play restarts the stopped system at 0, and 1.4 s with a 1 s loop leaves 0.4.
  player.StepFrames(7, 0.2);
  EXPECT_TRUE(once->IsPlaying());
  EXPECT_NEAR(once->GetTime(), 0.4f, 1e-4f);

  SceneObject* quiet = SceneObject::Create("quiet");
  // The object is inactive while the component is added, so play on awake can be turned off before
  // the first enable.
  quiet->SetActive(false);
  auto* held = quiet->AddComponent<ParticleSystem>();
  held->playOnAwake = false;
  quiet->SetActive(true);
  EXPECT_FALSE(held->IsPlaying());
}

TEST_F(ParticleSystemTest, PlayAndStopReachChildSystems) {
  SceneObject* root = SceneObject::Create("root");
  SceneObject* child = SceneObject::Create("child");
  child->GetTransform()->SetParent(root->GetTransform(), false);
  child->SetActive(false);
  auto* a = root->AddComponent<ParticleSystem>();
  auto* b = child->AddComponent<ParticleSystem>();
  a->playOnAwake = b->playOnAwake = false;
  // The root's system began playing when it was added, before play on awake was cleared.
  a->Stop();
  EXPECT_FALSE(a->IsPlaying());
  a->Play(false);
  EXPECT_FALSE(b->IsPlaying());
  // The root is playing already, but the call must still reach the child.
  a->Play();
  EXPECT_TRUE(b->IsPlaying());  // inactive children too
  a->Stop(false);
  EXPECT_TRUE(b->IsPlaying());
  a->Stop();
  EXPECT_FALSE(b->IsPlaying());
}

TEST_F(ParticleSystemTest, StartSizesPerAxisWithMultipliers) {
  auto* p = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
  p->startSize = 2.0f;
  p->startSizeMultiplier = 1.5f;
  EXPECT_EQ(p->StartSizeValue(), Vector3(3, 3, 3));
  p->startSize3D = true;
  p->startSizeXYZ = {1, 2, 3};
  p->startSizeXYZMultiplier = {4, 0.5f, 1};
  EXPECT_EQ(p->StartSizeValue(), Vector3(4, 1, 3));
}

}  // namespace
}  // namespace engine
