/*
 * Steps the engine frame by frame and checks a player's time, state and events against a
 * registered clip of 2 seconds at 30 frames per second, then checks a URL nobody registered.
 */
#include "engine/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class VideoPlayerTest : public testing::EngineTest {
 protected:
  VideoPlayerTest() {
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    VideoPlayer::RegisterClip("sample://intro.mp4", 2.0, 30.0f);
  }
  VideoPlayer* Make(const std::string& url, bool playOnAwake = false) {
    SceneObject* o = SceneObject::Create("video");
    // Inactive while it is set up: enabling reads playOnAwake and url, so both must be in place
    // before the object is activated.
    o->SetActive(false);
    auto* v = o->AddComponent<VideoPlayer>();
    v->url = url;
    v->playOnAwake = playOnAwake;
    o->SetActive(true);
    return v;
  }
};

TEST_F(VideoPlayerTest, PreparesAtTheNextFrameAndPlaysToItsEndOnce) {
  VideoPlayer* v = Make("sample://intro.mp4");
  auto* audio = v->GetSceneObject()->AddComponent<AudioSource>();
  audio->SetClip(std::make_shared<AudioClip>("intro", 2.0f));
  v->SetTargetAudioSource(0, audio);
  v->targetTexture = RenderTexture::GetTemporary(64, 36);
  int prepared = 0, ends = 0;
  v->prepareCompleted.Add([&](VideoPlayer*) { ++prepared; });
  v->loopPointReached.Add([&](VideoPlayer*) { ++ends; });
  v->Play();
  EXPECT_FALSE(v->IsPrepared());
  player.Step(0.5);
  EXPECT_TRUE(v->IsPrepared());
  EXPECT_EQ(prepared, 1);
  // The 0.5 s of the frame that completes the preparation is not played.
  EXPECT_EQ(v->Time(), 0.0);
  EXPECT_TRUE(audio->IsPlaying());
  EXPECT_EQ(v->FrameCount(), 60u);
  EXPECT_EQ(v->Length(), 2.0);

  Time::SetTimeScale(0.0f);  // unscaled time: a paused game's video goes on
  player.StepFrames(3, 0.5);
  EXPECT_DOUBLE_EQ(v->Time(), 1.5);
  EXPECT_EQ(v->Frame(), 45);
  v->Pause();
  EXPECT_TRUE(v->IsPaused());
  player.Step(0.5);
  EXPECT_DOUBLE_EQ(v->Time(), 1.5);
  v->Play();
  player.StepFrames(3, 0.5);
  // From 1.5 the first step reaches the end at 2.0 and stops; the other two change nothing, so the
  // end is reported once.
  EXPECT_EQ(v->Time(), 2.0);
  EXPECT_FALSE(v->IsPlaying());
  EXPECT_EQ(ends, 1);

  v->SetTime(9.0);  // a seek outside clamps
  EXPECT_EQ(v->Time(), 2.0);
  v->SetFrame(15);
  EXPECT_DOUBLE_EQ(v->Time(), 0.5);
  v->isLooping = true;
  v->Play();
  player.StepFrames(4, 0.5);
  // From 0.5 the steps give 1.0, 1.5, 2.0 wrapped to 0, and 0.5, passing the end once more.
  EXPECT_DOUBLE_EQ(v->Time(), 0.5);
  EXPECT_EQ(ends, 2);
  v->Stop();
  EXPECT_FALSE(v->IsPrepared());
  EXPECT_EQ(v->Time(), 0.0);
}

TEST_F(VideoPlayerTest, AnUnknownUrlNeverPreparesAndLogsOnce) {
  VideoPlayer* v = Make("sample://missing.mp4", true);
  player.StepFrames(3, 0.1);
  v->Prepare();
  EXPECT_FALSE(v->IsPrepared());
  EXPECT_FALSE(v->IsPlaying());
  // Enabling already tried to play and logged the warning; the explicit Prepare() fails silently.
  EXPECT_EQ(CountLogged(LogType::Warning), 1u);
}

}  // namespace
}  // namespace engine
