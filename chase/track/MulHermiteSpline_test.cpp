/*
 * Checks the hand-over, length and lane rules on a small track with simple coordinates. The
 * fixture keeps its host inactive, so a test can change the path or its fields before Wake lets
 * Awake run. Many expected values come from asking the entry or loop spline directly and comparing
 * that with the path's answer. The lane test needs no scene and stands apart from the fixture.
 */
#include "chase/track/MulHermiteSpline.h"

#include <gtest/gtest.h>

#include "chase/track/TrackExports.h"
#include "chase/track/TrackExpect.h"
#include "chase/track/TrackTesting.h"
#include "engine/prefab/Prefab.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vector3;
using track::testing::Ellipse;
using track::testing::ExpectNear;
using track::testing::MakeSpline;


// An entry spline along +z from (40, 0, -60) to the loop's control point 0 at
// (40, 0, 0), and a 12-point loop on a circle of radius 40 around the origin.
class PathTest : public engine::testing::EngineTest {
 protected:
  PathTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    entry = MakeSpline("entry", {{40, 0, -60}, {40, 0, -45}, {40, 0, -30}, {40, 0, -15}, {40, 0, 0}}, false, false);
    loop = MakeSpline("loop", Ellipse(12, 40, 40), true, false);
    host = engine::SceneObject::Create("chase_path");
    // Inactive before the component is added, so Awake waits for Wake and finds path filled.
    host->SetActive(false);
    path = host->AddComponent<MulHermiteSpline>();
    path->path = {entry, loop};
  }
  void Wake() { host->SetActive(true); }

  HermiteSpline* entry;
  HermiteSpline* loop;
  engine::SceneObject* host;
  MulHermiteSpline* path;
};

// The 12 control points are closed by a 13th, so the neighbours of node 0 are points 1 and 11.
// Their difference is the loop's direction there, doubled by dirFactor. Awake calls InitPoints on
// loops alone, so the entry's 5 curves show that fitting its end tangent read it too.
TEST_F(PathTest, WakingReadsTheLoopAndGivesTheEntryItsEndTangent) {
  path->enterNode = 0;
  path->dirFactor = 2;
  Wake();
  EXPECT_EQ(path->GetMainSpline(), loop);
  EXPECT_EQ(loop->GetPointCount(), 13);
  const Vector3 expected = (loop->points[1]->pos - loop->points[11]->pos) * 2.0f;
  EXPECT_EQ(entry->endM1, expected);
  EXPECT_EQ(entry->GetCurveCount(), 5) << "the entry was read with it";
  int idx = 0;
  EXPECT_EQ(path->GetInstID(idx), entry->GetInstanceID());
}

// An empty list is logged, mainPath stays unset, and a direct InitPoint call returns false.
TEST_F(PathTest, AnEmptyPathSaysSo) {
  path->path.clear();
  Wake();
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "路径不能为空！！"));
  EXPECT_FALSE(path->InitPoint());
  EXPECT_EQ(path->GetMainSpline(), nullptr);
}

// 0.995 lies past the default outAlpha of 0.99, so both passes must give the same loop point; the
// flag decides whether idx and alpha follow. At 0.5 the entry answers itself.
TEST_F(PathTest, InterpolateHandsTheEntryOverToTheLoop) {
  Wake();
  for (bool change : {true, false}) {
    int idx = 0;
    float alpha = 0.995f;
    Vector3 d;
    const Vector3 p = path->Interpolate(idx, alpha, d, change);
    float loopAlpha = 0;
    const Vector3 onLoop = loop->FindNearestPointXZ(entry->Interpolate(0.995f), loopAlpha, 5);
    ExpectNear(p, loop->Interpolate(loopAlpha), 1e-3f);
    ExpectNear(p, onLoop, 1e-3f);
    if (change) {
      EXPECT_EQ(idx, 1);
      EXPECT_EQ(alpha, loopAlpha);
    } else {
      EXPECT_EQ(idx, 0);
      EXPECT_EQ(alpha, 0.995f);
    }
  }
  int idx = 0;
  float alpha = 0.5f;
  ExpectNear(path->Interpolate(idx, alpha, true), entry->Interpolate(0.5f), 1e-5f);
  EXPECT_EQ(idx, 0);
}

// Goes through the outcomes of a length query: a lap added or removed on the loop, a hand-over to
// the next spline, and a stop where none follows.
TEST_F(PathTest, LengthsWrapOnTheLoopAndHandOverOrClampOnOpenSplines) {
  Wake();
  int idx = 1;
  Vector3 p, d;
  const float total = path->GetPathLength(idx);
  float len = -5;
  path->GetPointByLength(idx, p, d, len);
  EXPECT_FLOAT_EQ(len, total - 5);
  len = total + 30;
  path->GetPointByLength(idx, p, d, len);
  EXPECT_NEAR(len, 30, 1e-3f);

  idx = 0;
  const float beforeLast = entry->GetTotalCurveLengthToIndex(3);
  len = beforeLast + 1;
  // The hand-over searches from the old value of p, so p is set to a known position first.
  p = {40, 0, -14};
  path->GetPointByLength(idx, p, d, len);
  EXPECT_EQ(idx, 1);
  float a = 0;
  ExpectNear(p, loop->FindNearestPointXZ(Vector3(40, 0, -14), a, 5));
  EXPECT_FLOAT_EQ(len, total * a);

  // Without a loop at index 1 the length stops at the start of the last curve.
  path->path = {entry};
  idx = 0;
  len = beforeLast + 1;
  path->GetPointByLength(idx, p, d, len);
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(len, beforeLast);
  ExpectNear(p, entry->points[3]->pos, 1e-3f);
}

TEST_F(PathTest, TemporarySplinesLeadBackOntoTheLoopAndHandOverToIt) {
  int idx = 0;
  path->path = {entry};
  Wake();
  EXPECT_EQ(path->CreateTempHermite({0, 0, 0}, {0, 0, 1}), 0);
  path->path = {entry, loop};
  // The loop joined after waking, so Awake's steps are repeated by hand, points first because
  // InitPoint needs the loop's direction.
  loop->InitPoints();
  path->InitPoint();
  EXPECT_EQ(path->CreateTempHermite({50, 0, 0}, {0, 0, 1}), 2);
  EXPECT_EQ(path->CreateTempHermite({-50, 0, 0}, {0, 0, -1}), 3);
  HermiteSpline* temp = path->GetHermiteSpline(2);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->GetSceneObject()->Name(), "temp_spline_2");
  EXPECT_EQ(temp->GetTransform()->Parent(), host->GetTransform());
  EXPECT_TRUE(temp->tempSpline);
  // Two points count as 2 curves, so the last curve starts at length index 0, which is used below.
  EXPECT_EQ(temp->GetCurveCount(), 2);
  EXPECT_EQ(temp->points[0]->pos, Vector3(50, 0, 0));
  const float total = loop->GetTotalCurveLengthToIndex(-1);
  float a = 0;
  loop->FindNearestPointXZ(Vector3(50, 0, 0), a, 5);
  ExpectNear(temp->points[1]->pos, loop->Interpolate(a + 20.0f / total));

  // Past the start of its last curve a spline hands over to the next one in the
  // list; the last spline of the list, open, stops at the start of its last curve.
  HermiteSpline* last = path->GetHermiteSpline(3);
  idx = 2;
  Vector3 p = temp->points[1]->pos, d;
  float len = temp->GetTotalCurveLengthToIndex(0) + 1;
  path->GetPointByLength(idx, p, d, len);
  EXPECT_EQ(idx, 3);
  float onLast = 0;
  ExpectNear(p, last->FindNearestPointXZ(temp->points[1]->pos, onLast, 5));
  EXPECT_FLOAT_EQ(len, last->GetTotalCurveLengthToIndex(-1) * onLast);
  const float lastStart = last->GetTotalCurveLengthToIndex(0);
  // There is no index 4, so the length is cut back to lastStart and idx stays 3.
  len = lastStart + 1;
  path->GetPointByLength(idx, p, d, len);
  EXPECT_EQ(idx, 3);
  EXPECT_EQ(len, lastStart);
  float x, y, z, dx, dy, dz;
  last->GetPointByLength(lastStart, x, y, z, dx, dy, dz);
  ExpectNear(p, Vector3(x, y, z), 1e-3f);
  EXPECT_EQ(path->GetPathCount(), 4);
}

// 0.5 is under outAlpha, so the spline without lengths answers directly: the zero point, a
// direction along +z and length 0. GetHermiteSpline returns null for the same index.
TEST_F(PathTest, AnIndexOutsideThePathIsLoggedAndAnsweredSafely) {
  Wake();
  int idx = 9;
  float alpha = 0.5f;
  Vector3 d;
  EXPECT_EQ(path->Interpolate(idx, alpha, d, true), Vector3::Zero());
  EXPECT_EQ(d, Vector3(0, 0, 1));
  EXPECT_EQ(path->GetPathLength(idx), 0.0f);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "no spline at index 9"));
  EXPECT_EQ(path->GetHermiteSpline(9), nullptr);
}

// Integer division rounds toward zero: 4 lanes give -3 / 2 = -1 and 3 / 2 = 1, the same range as 3
// lanes, and 2 lanes leave just index 0.
TEST(LaneInfoTest, LanesAroundTheCentreLine) {
  struct Case {
    int lanes, left, right;
  } cases[] = {{3, -1, 1}, {4, -1, 1}, {5, -2, 2}, {1, 0, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    LaneInfo lanes;
    lanes.SetTotalLane(c.lanes);
    EXPECT_EQ(lanes.GetMostLeftLaneIndex(), c.left) << c.lanes;
    EXPECT_EQ(lanes.GetMostRightLaneIndex(), c.right) << c.lanes;
    int i = c.left;
    EXPECT_EQ(lanes.GetLaneCenter(i), 3.0f * c.left);
  }
  LaneInfo three;
  int lane = 7;
  EXPECT_EQ(three.GetLaneCenter(lane), 3.0f);
  EXPECT_EQ(lane, 1);
  EXPECT_EQ(three.GetClosestLane(1.5f), 0) << "of equals, the left lane";
  EXPECT_EQ(three.GetClosestLane(-2.0f), -1);
  EXPECT_EQ(three.GetClosestLane(40.0f), 1);
  EXPECT_EQ(LaneInfo::laneWidth, 3.0f);
}

TEST_F(PathTest, ScenesDescribeTheTrack) {
  // Components are added by type name below, so the types have to be registered first.
  RegisterTrackTypes();
  auto* made = static_cast<MulHermiteSpline*>(engine::SceneObject::Create("made")->AddComponent("MulHermiteSpline"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->outAlpha, 0.99f);
  auto* spline = static_cast<HermiteSpline*>(engine::SceneObject::Create("s")->AddComponent("HermiteSpline"));
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->endM1.x, HermiteSpline::kInf) << "+inf unless set";
}

}  // namespace
