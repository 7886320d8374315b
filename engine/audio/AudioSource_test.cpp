/*
 * Checks source timing by stepping the frame loop by hand and comparing the time with worked
 * values. The fixture loads a scene and gives one source a 2 s clip, which the expected numbers
 * rest on. Settings, disabling and a source without a clip are checked too.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class AudioSourceTest : public testing::EngineTest {
 protected:
  AudioSourceTest() {
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    source = SceneObject::Create("car")->AddComponent<AudioSource>();
    source->SetClip(std::make_shared<AudioClip>("engine_loop", 2.0f));
  }
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, TimeAdvancesOnUnscaledTimeTimesPitch) {
  source->pitch = 1.5f;
  source->Play();
  Time::SetTimeScale(0.0f);  // paused games still sound
  // 4 frames × 0.25 s × pitch 1.5 gives 1.5 s, still inside the clip.
  player.StepFrames(4, 0.25);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->GetTime(), 1.5f, 1e-5f);
  // Adds 0.75 s and reaches 2.25, so the source stops and rewinds.
  player.Step(0.5);  // past the end of a non-looping clip
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->GetTime(), 0.0f);

  source->loop = true;
  source->pitch = 1.0f;
  source->Play();
  // 2.5 s in all: the time wraps at 2.0 and ends at 0.5.
  player.StepFrames(5, 0.5);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->GetTime(), 0.5f, 1e-5f);
}

TEST_F(AudioSourceTest, PauseUnPauseStopAndSettings) {
  source->Play();
  player.Step(0.5);
  source->Pause();
  EXPECT_FALSE(source->IsPlaying());
  player.Step(0.5);
  EXPECT_NEAR(source->GetTime(), 0.5f, 1e-5f);
  source->UnPause();
  player.Step(0.5);
  EXPECT_NEAR(source->GetTime(), 1.0f, 1e-5f);
  source->Stop();
  EXPECT_EQ(source->GetTime(), 0.0f);
  source->SetTime(1.25f);
  source->Play();  // a stopped source plays from the time set
  EXPECT_EQ(source->GetTime(), 1.25f);
  source->SetTime(9.0f);
  EXPECT_EQ(source->GetTime(), 2.0f);
  // The source is playing here, so this shows that OnDisable stops it.
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());

  source->SetVolume(1.7f);
  source->SetSpatialBlend(-1.0f);
  EXPECT_EQ(source->Volume(), 1.0f);
  EXPECT_EQ(source->SpatialBlend(), 0.0f);

  AudioSource* silent = SceneObject::Create("silent")->AddComponent<AudioSource>();
  silent->Play();
  EXPECT_FALSE(silent->IsPlaying());  // no clip
}

}  // namespace
}  // namespace engine
