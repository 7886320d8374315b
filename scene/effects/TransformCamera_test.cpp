/*
 * Steps a camera object through tweens and shakes with fixed frame times, so that each test can
 * count frames and compare placements. Tweens are checked for their end values, the delay of the
 * finish action and the refusal of a second move. Shakes are checked for length, bounds and the
 * return to the start.
 */
#include "scene/effects/TransformCamera.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::Vector3;

// Each test gets a new camera object whose component has already been through one frame, so the
// next step is the first to advance a tween or shake.
class TransformCameraTest : public engine::testing::EngineTest {
 protected:
  TransformCameraTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    // A fixed seed makes the shake's random offsets repeatable.
    engine::Random::Shared().SetSeed(7);
    object = engine::SceneObject::Create("Cam");
    tween = object->AddComponent<TransformCamera>();
    player.Step(0.25);  // wakes and starts it
  }
  engine::Transform* T() const { return object->GetTransform(); }

  engine::SceneObject* object;
  TransformCamera* tween;
  int finished = 0;
};

TEST_F(TransformCameraTest, ARotationTweenRunsItsDurationAndFinishesTheFrameAfterItsEndValues) {
  T()->SetPosition({1, 2, 3});
  tween->MoveToRotation({0, 90, 0}, 1.0f, [this] { ++finished; });
  EXPECT_TRUE(tween->tweenEnabled);
  player.Step(0.25);
  player.Step(0.25);
  EXPECT_NEAR(T()->EulerAngles().y, 45.0f, 1e-3f);  // halfway on the smooth-step curve
  player.Step(0.25);
  player.Step(0.25);  // elapsed 1: still within the duration
  player.Step(0.25);  // elapsed 1.25: the end values
  EXPECT_NEAR(T()->EulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(tween->tweenEnabled);
  player.Step(0.25);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(tween->tweenEnabled);
  EXPECT_EQ(T()->Position(), Vector3(1, 2, 3)) << "a rotation tween leaves the position alone";
  // A further frame shows that the action is not called twice.
  player.Step(0.25);
  EXPECT_EQ(finished, 1);
}

TEST_F(TransformCameraTest, AMoveDuringATweenIsIgnoredAndItsActionNeverRuns) {
  int ignored = 0;
  tween->MoveToPosition({10, 0, 0}, 0.5f, [this] { ++finished; });
  // Its opposite direction and shorter duration would show in the position if it were accepted.
  tween->MoveToPosition({-10, 0, 0}, 0.1f, [&] { ++ignored; });
  tween->MoveToPositionRotation({0, 5, 0}, {0, 30, 0}, 0.1f, [&] { ++ignored; });
  // Elapsed 0.25 and 0.5 are within the duration, 0.75 puts the end values on, and the fourth
  // frame calls the action.
  player.StepFrames(4, 0.25);
  EXPECT_EQ(T()->Position(), Vector3(10, 0, 0));
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(ignored, 0);
  // Idle again, a new move is taken; the target form goes to the target's placement.
  engine::SceneObject* target = engine::SceneObject::Create("Target");
  target->GetTransform()->SetPosition({0, 4, 0});
  target->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 60, 0));
  // An empty action is allowed: Update tests it before calling.
  tween->TransformToTarget(target->GetTransform(), 0.5f, nullptr);
  player.StepFrames(4, 0.25);
  EXPECT_EQ(T()->Position(), Vector3(0, 4, 0));
  EXPECT_NEAR(T()->EulerAngles().y, 60.0f, 1e-3f);
  EXPECT_FALSE(tween->tweenEnabled);
}

TEST_F(TransformCameraTest, AZeroDurationPutsTheEndValuesOnAtTheFirstStep) {
  tween->MoveToPositionRotation({3, 0, 0}, {0, 0, 45}, 0.0f, [this] { ++finished; });
  // No time needs to pass, since a zero duration goes straight to t = 1.
  player.Step(0.0);
  EXPECT_EQ(T()->Position(), Vector3(3, 0, 0));
  EXPECT_NEAR(T()->EulerAngles().z, 45.0f, 1e-3f);
  EXPECT_EQ(finished, 0);
  player.Step(0.0);
  EXPECT_EQ(finished, 1);
}

TEST_F(TransformCameraTest, EulerAnglesInterpolateWithoutWrapping) {
  T()->SetRotation(engine::Quaternion::Euler(0, 350, 0));
  tween->MoveToRotation({0, 10, 0}, 1.0f, nullptr);
  player.Step(0.5);
  // Halfway from 350 to 10 the long way round is 180.
  EXPECT_NEAR(engine::Quaternion::Angle(T()->Rotation(), engine::Quaternion::Euler(0, 180, 0)), 0.0f, 1e-2f);
}

TEST_F(TransformCameraTest, AShakeOfRangeZeroLastsItsDurationAndStaysOnTheStart) {
  T()->SetPosition({5, 1, 0});
  // With range 0 every offset is zero, which leaves only the timing to test.
  tween->ShakeCamera(1.0f, 0.0f, 10.0f);
  int frames = 0;
  // The cap of 100 frames ends the loop even if the shake never switches off.
  while (tween->m_Shake.enabled() && frames < 100) {
    player.Step(0.1);
    ++frames;
    EXPECT_EQ(T()->Position(), Vector3(5, 1, 0));
  }
  // Ten frames to reach its duration, one to end, one to switch off.
  EXPECT_GE(frames, 10);
  // A range, because ten rounded steps of 0.1 may add up to just under 1 and cost one more frame.
  EXPECT_LE(frames, 12);
  EXPECT_EQ(tween->m_Shake.mState, ShakeState::End);
}

TEST_F(TransformCameraTest, AShakeMovesHorizontallyWithinItsRangeAndReturnsToTheStart) {
  T()->SetPosition({0, 2, 0});
  tween->ShakeCamera(0.5f, 1.0f, 4.0f);
  float furthest = 0.0f;
  // Forty frames are 2 seconds, ample for 0.5 of shaking and at most about 0.25 to return at speed
  // 4.
  for (int i = 0; i < 40 && tween->m_Shake.enabled(); ++i) {
    player.Step(0.05);
    const Vector3 offset = T()->Position() - Vector3(0, 2, 0);
    EXPECT_FLOAT_EQ(offset.y, 0.0f);
    // Holds between targets too: a straight line joining two points of a disc stays inside it.
    EXPECT_LE(offset.Magnitude(), 1.0f + 1e-5f);
    furthest = std::max(furthest, offset.Magnitude());
  }
  EXPECT_FALSE(tween->m_Shake.enabled());
  EXPECT_GT(furthest, 0.0f);
  EXPECT_EQ(T()->Position(), Vector3(0, 2, 0));
  // A new shake starts again from zero.
  tween->ShakeCamera(0.5f, 1.0f, 4.0f);
  // Read before any step, so this is the state StartShaking itself leaves.
  EXPECT_EQ(tween->m_Shake.mCurrentOffset, Vector3::Zero());
  EXPECT_EQ(tween->m_Shake.mState, ShakeState::Shaking);
}

}  // namespace
