/*
 * Checks camera paths built from live scene objects: the nearest-point search, the percentage
 * rules and the animator. The fixture loads a scene first, and its circle helper gives geometry
 * whose right answers follow from an angle. The parameterised run reuses that helper and drives
 * the animator through whole frames of the test player, so the frame update and time scaling are
 * part of what is tested.
 */
#include "engine/anim/CameraPath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

class CameraPathTest : public testing::EngineTest {
 protected:
  CameraPathTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }

  // n control points on a circle of radius r in the x-z plane, from angle 0
  // counter-clockwise seen from above.
  CameraPath* Circle(int n, float r, bool loop) {
    SceneObject* o = SceneObject::Create("path");
    auto* path = o->AddComponent<CameraPath>();
    path->loop = loop;
    for (int i = 0; i < n; ++i) {
      SceneObject* p = SceneObject::Create("cp" + std::to_string(i));
      // Path order is child order, so the points are parented in rising angle to make percentages
      // grow with the angle.
      p->GetTransform()->SetParent(o->GetTransform(), false);
      // Dividing by n keeps the last point off the first. With n = 8 the points are 45 degrees
      // apart and the last sits at 315, so an open path stops short of the full circle.
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
      p->GetTransform()->SetPosition({r * std::cos(a), 0, r * std::sin(a)});
      p->AddComponent<CameraPathControlPoint>();
    }
    return path;
  }
};

TEST_F(CameraPathTest, NearestPercentageOnACircleFollowsTheAngle) {
  CameraPath* path = Circle(16, 50, true);
  EXPECT_NEAR(path->Length(), 2 * kPi * 50, 0.2f);
  for (float deg : {0.0f, 10.0f, 93.0f, 180.0f, 271.5f, 359.0f}) {
    const float a = deg * kPi / 180.0f;
    // Off the path, inside and outside the circle.
    for (float r : {30.0f, 80.0f}) {
      // The height of 3 adds the same 9 to the squared distance of every point on the flat path,
      // so it must not change the answer.
      const float got = path->GetNearestPoint({r * std::cos(a), 3, r * std::sin(a)}, false, 3);
      float diff = std::fabs(got - deg / 360.0f);
      // Percentages meet at the seam of a loop: 0.999 for an expected 0 is a miss of 0.001, not of
      // 0.999.
      diff = std::min(diff, 1.0f - diff);
      // 1.5e-3 of the loop is about half a degree.
      EXPECT_LT(diff, 1.5e-3f) << deg << " at radius " << r;
    }
  }
  // The raw parameter: every segment an equal share, so a control point sits at i / n.
  EXPECT_NEAR(path->GetNearestPoint({0, 0, 50}, true, 4), 0.25f, 1e-4f);
  // By symmetry a quarter of the arc length is control point 4 of 16, at (0, 0, 50). Moving
  // counter-clockwise, the path heads toward negative x there.
  const Vector3 quarter = path->GetPathPosition(0.25f);
  EXPECT_NEAR(quarter.x, 0, 1e-2f);
  EXPECT_NEAR(quarter.z, 50, 1e-2f);
  const Vector3 dir = path->GetPathDirection(0.25f);
  EXPECT_NEAR(dir.x, -1, 1e-3f);
  EXPECT_NEAR(dir.Magnitude(), 1, 1e-5f);
}

TEST_F(CameraPathTest, LoopsWrapAndOpenPathsClamp) {
  CameraPath* loop = Circle(12, 20, true);
  const struct {
    float p, same;
  } wraps[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {3.0f, 0.0f}, {1.0f, 0.0f}};
  for (const auto& w : wraps) {
    const Vector3 a = loop->GetPathPosition(w.p), b = loop->GetPathPosition(w.same);
    EXPECT_LT(Vector3::Distance(a, b), 1e-3f) << w.p;
  }
  CameraPath* open = Circle(5, 20, false);  // the first 4 of 5 points of a circle, open
  const float length = open->Length();
  EXPECT_GT(length, 0);
  EXPECT_LT(Vector3::Distance(open->GetPathPosition(1.7f), open->GetControlPoint(4)->WorldPosition()), 1e-4f);
  EXPECT_LT(Vector3::Distance(open->GetPathPosition(-2), open->GetControlPoint(0)->WorldPosition()), 1e-4f);
  EXPECT_EQ(open->GetControlPoint(5), nullptr);
  EXPECT_EQ(open->GetControlPoint(-1), nullptr);
  EXPECT_EQ(open->NumberOfControlPoints(), 5);
  // A moved control point rebuilds the table.
  open->GetControlPoint(4)->GetTransform()->SetPosition({100, 0, 0});
  // The last chord grows from about 23.5 to about 116.8, so the length must rise by well over 50.
  // Length itself has to notice the move, as nothing else tells the path.
  EXPECT_GT(open->Length(), length + 50);
  // Points without the marker are not control points.
  SceneObject* stray = SceneObject::Create("stray");
  stray->GetTransform()->SetParent(open->GetTransform(), false);
  EXPECT_EQ(open->NumberOfControlPoints(), 5);
}

class AnimatorRun : public CameraPathTest, public ::testing::WithParamInterface<float> {};

// At time scale 1, and at 0 with ignore-time-scale: the same run on unscaled time.
TEST_P(AnimatorRun, PlaysOnceAtEvenSpeedAndFinishesOnce) {
  const float scale = GetParam();
  CameraPath* path = Circle(8, 10, false);
  // The animator goes on the path's own object, because that is where it looks for its path.
  auto* animator = path->GetSceneObject()->AddComponent<CameraPathAnimator>();
  SceneObject* cam = SceneObject::Create("cam");
  SceneObject* target = SceneObject::Create("target");
  target->GetTransform()->SetPosition({0, 5, 0});
  animator->animationObject = cam->GetTransform();
  animator->orientationTarget = target->GetTransform();
  animator->orientationMode = CameraPathAnimator::OrientationMode::target;
  // At scale 0 scaled time stands still, so only that case switches to unscaled time; the expected
  // numbers then hold for both.
  animator->ignoreTimeScale = scale == 0.0f;
  animator->endFollow = true;
  animator->duration = 2.0f;
  int finished = 0;
  const EventToken token = animator->AnimationFinished.Add([&] { ++finished; });
  Time::SetTimeScale(scale);
  animator->Play();
  EXPECT_LT(Vector3::Distance(cam->GetTransform()->Position(), path->GetPathPosition(0)), 1e-4f);
  // 50 frames of 0.02 s are half of the 2 s duration, hence the percentage of 0.5 below.
  player.StepFrames(50, 0.02);  // 1 s
  EXPECT_TRUE(animator->IsPlaying());
  EXPECT_NEAR(animator->Percentage(), 0.5f, 1e-3f);
  EXPECT_LT(Vector3::Distance(cam->GetTransform()->Position(), path->GetPathPosition(0.5f)), 1e-2f);
  const Vector3 toTarget = (target->GetTransform()->Position() - cam->GetTransform()->Position()).Normalized();
  // A dot product of 0.9999 allows about 0.8 degrees between the two directions.
  EXPECT_GT(Vector3::Dot(cam->GetTransform()->Forward(), toTarget), 0.9999f);
  // 60 more frames bring the total to 2.2 s. The run ends inside them, and the frames left over
  // would expose a repeated finished event.
  player.StepFrames(60, 0.02);
  EXPECT_FALSE(animator->IsPlaying());
  EXPECT_EQ(finished, 1);
  EXPECT_LT(Vector3::Distance(cam->GetTransform()->Position(), path->GetControlPoint(7)->WorldPosition()), 1e-4f);
  // End-follow keeps turning toward a moving target; no second finished event.
  target->GetTransform()->SetPosition({-30, 0, 0});
  player.StepFrames(5, 0.02);
  const Vector3 now = (target->GetTransform()->Position() - cam->GetTransform()->Position()).Normalized();
  EXPECT_GT(Vector3::Dot(cam->GetTransform()->Forward(), now), 0.9999f);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(animator->AnimationFinished.Remove(token));
  animator->Play();
  // 2.4 s covers the whole second run, so its finish does happen but no longer reaches the
  // counter.
  player.StepFrames(120, 0.02);
  EXPECT_EQ(finished, 1) << "unsubscribed";
}

INSTANTIATE_TEST_SUITE_P(TimeScale, AnimatorRun, ::testing::Values(1.0f, 0.0f));

}  // namespace
}  // namespace engine
