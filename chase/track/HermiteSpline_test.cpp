/*
 * Checks HermiteSpline's lengths, table, walks, nearest-point search and road segments, first from
 * C++ and then from Lua. The tests build a spline in a freshly loaded scene, mostly through
 * MakeSpline, and compare its answers with hand-worked values, with the Hermite formulas or with a
 * separate integration. When MakeSpline's last argument is false, the test still has to call
 * InitPoints itself, after it has set the path nodes or end tangent that the lengths depend on.
 * Several tests read or even overwrite the spline's public lists, so renaming or reshaping those
 * breaks them.
 */
#include "chase/track/HermiteSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chase/track/Hermite.h"
#include "chase/track/TrackExports.h"
#include "chase/track/TrackExpect.h"
#include "chase/track/TrackTesting.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vector3;
using track::testing::Ellipse;
using track::testing::ExpectNear;
using track::testing::MakeSpline;

// Base fixture for the spline tests. The scene is loaded in the constructor, so it exists before a
// test body creates its first object.
class SplineTest : public engine::testing::EngineTest {
 protected:
  SplineTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  // A straight open road along +z, one control point every 10 m.
  HermiteSpline* Straight(int n = 4) {
    // With the default n the points lie at z = 0, 10, 20 and 30, which gives three 10 m curves and
    // a total of 30 m. Four is also the fewest points for which an open spline has lengths.
    std::vector<Vector3> points;
    for (int i = 0; i < n; ++i) points.push_back({0, 0, 10.0f * i});
    return MakeSpline("straight", points, false);
  }
};

// Curve i runs from entry i - 1 to entry i, so curveLength has a slot 0 that belongs to no curve
// and stays 0. Four points therefore give five entries and a GetCurveCount of 5, with the real
// curves at 1 to 4.
TEST_F(SplineTest, ALoopOfFourPointsHasFiveEntriesAndFourCurves) {
  HermiteSpline* s = MakeSpline("loop4", {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}}, true);
  EXPECT_EQ(s->GetPointCount(), 5);
  EXPECT_EQ(s->GetCurveCount(), 5);
  EXPECT_EQ(s->points.front(), s->points.back()) << "the loop repeats its first entry, the same record";
  EXPECT_EQ(s->GetCurveLength(0), 0.0f);
  // The four points form a square about the origin, so symmetry makes the curves equally long;
  // only rounding may differ.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(s->GetCurveLength(i), s->GetCurveLength(1), 1e-3f);
  EXPECT_EQ(s->interPoint.size(), static_cast<size_t>(HermiteSpline::kTableSize));
  EXPECT_EQ(s->interPoint.back(), s->interPoint.front());
  ExpectNear(s->interPoint.front(), {10, 0, 0}, 1e-5f);
}

// The lengths and the table are built with each curve's tangents found once;
// they must be what evaluating the curves point by point and walking afresh give.
TEST_F(SplineTest, LengthsAndTableAreThoseOfPointByPointEvaluationAndFreshWalks) {
  // Uneven spacing and two coincident points: a curve of no length.
  HermiteSpline* s = MakeSpline("uneven", {{10, 0, 0}, {4, 1, 9}, {4, 1, 9}, {-10, 0, 3}, {-2, 0, -12}, {8, 2, -6}},
                                true);
  // Starts at 1 because slot 0 holds no curve.
  for (int i = 1; i < s->GetPointCount(); ++i) {
    HermiteSpline::NodeRef p0, p1, p2, p3;
    s->GetCurvePoint(i, p0, p1, p2, p3);
    // The two zeros match the spline's default tension and bias; a spline with other values would
    // need them passed here too.
    auto at = [&](float t) { return Hermite::GetPoint(p0->pos, p1->pos, p2->pos, p3->pos, t, 0, 0); };
    Vector3 previous = at(0.0f);
    float length = 0.0f;
    // Sums 1,000 chords in single precision, in order from t = 0. The result depends on the step
    // count, on how t is computed and on the order of the additions.
    for (int k = 1; k <= 1000; ++k) {
      const Vector3 p = at(static_cast<float>(k) / 1000.0f);
      length += Vector3::Distance(previous, p);
      previous = p;
    }
    // Compared exactly, not within a tolerance: a faster way to build the lengths must still round
    // the same way at every step.
    EXPECT_EQ(s->GetCurveLength(i), length) << "curve " << i;
  }
  const float total = s->GetTotalCurveLengthToIndex(-1);
  for (int k = 0; k < HermiteSpline::kTableSize - 1; ++k) {
    // Entry k stands for the fraction k * 0.00001, so entry 25,000 lies a quarter of the way
    // round. Length, curve index and the two running lengths are passed by reference and changed
    // by the walk, so they are set anew for each entry; keeping them would test a continued walk
    // instead of a fresh one.
    float length = total * (static_cast<float>(k) * 0.00001f), cur = 0.0f, before = 0.0f;
    int index = 0;
    Vector3 point, direction;
    s->GetPointByLength(point, direction, length, cur, index, before);
    ASSERT_EQ(s->interPoint[static_cast<size_t>(k)], point) << "entry " << k;
  }
}

TEST_F(SplineTest, ControlPointsAreTheActiveTransformsBelowTheRootByName) {
  engine::SceneObject* o = engine::SceneObject::Create("road");
  engine::SceneObject* root = engine::SceneObject::Create("root");
  root->GetTransform()->SetParent(o->GetTransform(), false);
  auto add = [](engine::SceneObject* parent, const char* name, float z) {
    engine::SceneObject* p = engine::SceneObject::Create(name);
    p->GetTransform()->SetParent(parent->GetTransform(), false);
    p->GetTransform()->SetPosition({0, 0, z});
    return p;
  };
  // Added out of order, so that creation order cannot pass for name order. Names compare as text,
  // which puts p10 before p2; roads with ten or more points need zero-padded names to keep numeric
  // order.
  add(root, "p2", 2);
  engine::SceneObject* p10 = add(root, "p10", 10);
  add(root, "p1", 1);
  add(p10, "p3", 3);  // nested: counted
  // Inactive, so it must be left out; if it were counted, it would sort first.
  add(root, "p0", 0)->SetActive(false);
  auto* s = o->AddComponent<HermiteSpline>();
  s->SplineRoot = root->GetTransform();
  std::vector<std::string> names;
  for (engine::Transform* t : s->GetTransforms()) names.push_back(t->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"p1", "p10", "p2", "p3"}));
}

// A point without a PathNode takes the width of the last one before it, and roadWidth (10) before
// the first. With 6 set on the third point the widths are 10, 10, 6, 6, and a new segment begins
// where the width changes, at the end of curve 2.
TEST_F(SplineTest, WidthsCarryOnFromTheLastPathNodeAndMakeSegments) {
  HermiteSpline* s = MakeSpline("widths", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, false, false);
  s->SplineRoot->GetChild(2)->GetSceneObject()->AddComponent<PathNode>()->width = 6;
  // Widths and segments are worked out here, so the PathNode has to be attached first.
  s->InitPoints();
  std::vector<float> widths;
  for (const auto& p : s->points) widths.push_back(p->width);
  EXPECT_EQ(widths, (std::vector<float>{10, 10, 6, 6}));
  ASSERT_EQ(s->mRoadSeg.size(), 2u);
  EXPECT_EQ(s->mRoadSeg[0]->begin, 0.0f);
  EXPECT_FLOAT_EQ(s->mRoadSeg[0]->end, s->GetTotalCurveLengthToIndex(2));
  EXPECT_EQ(s->mRoadSeg[0]->width, 10.0f);
  EXPECT_FLOAT_EQ(s->mRoadSeg[1]->begin, s->mRoadSeg[0]->end);
  EXPECT_FLOAT_EQ(s->mRoadSeg[1]->end, s->mRoadSeg[0]->end + s->GetCurveLength(3));
  EXPECT_EQ(s->mRoadSeg[1]->width, 6.0f);

  int index = -1;
  // A length beyond either end is clamped to the nearest segment, unlike the position queries,
  // which wrap past the end.
  EXPECT_EQ(s->GetLenSegment(1e6f, index), s->mRoadSeg[1]) << "beyond the road: clamped to the last";
  EXPECT_EQ(index, 1);
  EXPECT_EQ(s->GetLenSegment(-3, index), s->mRoadSeg[0]);
  EXPECT_EQ(index, 0);
}

TEST_F(SplineTest, InterpolateWrapsTheFractionAndWalksAreArcLength) {
  for (bool loop : {false, true}) {
    HermiteSpline* s = loop ? MakeSpline("loop", Ellipse(8, 20, 20), true) : Straight();
    // Fractions wrap on open roads as well: 1 answers the start of the road, not its far end, and
    // -0.75 answers the same point as 0.25.
    ExpectNear(s->Interpolate(1.0f), s->Interpolate(0.0f), 1e-5f);
    ExpectNear(s->Interpolate(1.25f), s->Interpolate(0.25f), 1e-3f);
    ExpectNear(s->Interpolate(-0.75f), s->Interpolate(0.25f), 1e-3f);
    const float total = s->GetTotalCurveLengthToIndex(-1);
    float x, y, z, dx, dy, dz;
    // Exactly the total length already counts as wrapped, so the walk answers the first control
    // point even on the open road.
    s->GetPointByLength(total, x, y, z, dx, dy, dz);
    ExpectNear({x, y, z}, s->points[0]->pos, 1e-4f);
    s->GetPointByLength(s->GetTotalCurveLengthToIndex(2), x, y, z, dx, dy, dz);
    ExpectNear({x, y, z}, s->points[2]->pos, 1e-4f);  // the end of curve 2 is the start of curve 3
  }
  HermiteSpline* s = Straight();
  float x, y, z, dx, dy, dz;
  // Curve 1 uses up 10 of the 15 m, which leaves 5 m into curve 2, halfway between z = 10 and z =
  // 20.
  s->GetPointByLength(15, x, y, z, dx, dy, dz);
  ExpectNear({x, y, z}, {0, 0, 15}, 1e-3f);
  ExpectNear({dx, dy, dz}, {0, 0, 1}, 1e-5f);
}

TEST_F(SplineTest, TheEndTangentShapesTheLastCurveOfAnOpenSpline) {
  HermiteSpline* s = MakeSpline("bent", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, false, false);
  // Must come before InitPoints, because the end tangent changes the length of the last curve.
  s->SetEndM1({30, 0, 0});
  s->InitPoints();
  const float total = s->GetTotalCurveLengthToIndex(-1);
  Vector3 p, d;
  // Stops just short of the total, since the total itself would wrap to the start and give the
  // direction there.
  float len = total * 0.999999f, cur = 0, before = 0;
  int index = 0;
  s->GetPointByLength(p, d, len, cur, index, before);
  ExpectNear(d, Vector3(1, 0, 0), 2e-3f);  // the derivative at the end is the given tangent
  // +inf: the Catmull-Rom tangent from the repeated end point.
  const Vector3 m1 = Hermite::GetDerivative({0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 30}, 1, 0, 0);
  // With the end point repeated as its own neighbour, the tangent is half the last step: (30 - 20)
  // / 2 = 5 along z.
  EXPECT_EQ(m1, Vector3(0, 0, 5));
  HermiteSpline* plain = Straight();
  EXPECT_EQ(plain->endM1.x, HermiteSpline::kInf);
  // Infinity in endM1 means no tangent was given. The sideways tangent bends the last curve, which
  // makes it longer than the straight 10 m one.
  EXPECT_GT(s->GetCurveLength(3), plain->GetCurveLength(3));
}

TEST_F(SplineTest, NearestPointsOnALoopWrapAtTheSeamAndKeepTheFirstOfEquals) {
  HermiteSpline* s = MakeSpline("circle", Ellipse(8, 20, 20), true);
  float alpha = -1;
  // The first and last table entries are the same point, so both are equally near and the lower
  // index has to win. The height of 5 plays no part, as distance is measured in x and z only.
  Vector3 q = s->FindNearestPointXZ(Vector3(20, 5, 0), alpha, 5);
  EXPECT_EQ(alpha, 0.0f) << "the start point is index 0, not 100,000";
  ExpectNear(q, {20, 0, 0}, 1e-3f);
  // The loop leaves (20, 0, 0) towards +z, so a point at z = -0.5 belongs to the end of the lap:
  // about 0.5 m of roughly 126 m, or a fraction near 0.996.
  s->FindNearestPointXZ(Vector3(20, 0, -0.5f), alpha, 5);
  EXPECT_GT(alpha, 0.99f) << "just before the seam";
  s->FindNearestPointXZ(Vector3(20, 0, 0.5f), alpha, 5);
  EXPECT_LT(alpha, 0.01f);
  // Two table samples equally near: the one scanned first wins.
  const Vector3 twice{0, 0, 100};
  // Plants the query point itself at two entries, far outside the circle of radius 20, so that no
  // other entry can be as near. The answer must be 3000 * 0.00001, or 0.03.
  s->interPoint[3000] = twice;
  s->interPoint[50000] = twice;
  s->FindNearestPointXZ(twice, alpha, 5);
  EXPECT_EQ(alpha, 3000 * 0.00001f);

  // Only loops have the table, so this covers the search on an open road. The nearest point is
  // 12.5 m along 30 m, a fraction of about 0.417.
  HermiteSpline* open = Straight();
  Vector3 d;
  q = open->FindNearestPointXZ(Vector3(4, 9, 12.5f), alpha, d, 5);
  EXPECT_NEAR(q.z, 12.5f, 0.01f);
  EXPECT_NEAR(alpha, 12.5f / 30.0f, 1e-3f);
  ExpectNear(d, {0, 0, 1}, 1e-4f);
}

TEST_F(SplineTest, DirectionsAtControlPoints) {
  HermiteSpline* loop = MakeSpline("loop", {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}, {0, 0, -10}}, true);
  const auto& e = loop->points;
  // The direction is the next point minus the previous one, not normalised. Entry 4 repeats entry
  // 0, so the point before entry 0 is e[3]; the result is (0, 0, 20).
  EXPECT_EQ(loop->GetDirectionOfPoint(0), e[1]->pos - e[3]->pos);
  EXPECT_EQ(loop->GetDirectionOfPoint(2), e[3]->pos - e[1]->pos);
  EXPECT_EQ(loop->GetDirectionOfPoint(4), e[1]->pos - e[0]->pos);
  EXPECT_EQ(loop->GetDirectionOfPoint(5).x, HermiteSpline::kInf);
  HermiteSpline* open = Straight();
  // The ends of an open road have one neighbour, so the direction is the single step to or from
  // it, here 10 m. An index outside the list answers infinity instead.
  EXPECT_EQ(open->GetDirectionOfPoint(0), Vector3(0, 0, 10));
  EXPECT_EQ(open->GetDirectionOfPoint(3), Vector3(0, 0, 10));
  EXPECT_EQ(open->GetDirectionOfPoint(-1).x, HermiteSpline::kInf);
}

TEST_F(SplineTest, ATwoPointSplineKeepsItsTangentsFlatAndItsRawDirection) {
  HermiteSpline* s = MakeSpline("temp", {}, false, false);
  s->CreateSplineByTwoPoint({0, 0, 0}, {0, 0, 20}, {0, 3, 1}, {0, -2, 1});
  // The tangents lose their y part, so (0, 3, 1) becomes a level vector along z, here 50 long.
  EXPECT_EQ(s->tempM0, Vector3(0, 0, 50));
  EXPECT_EQ(s->tempM1, Vector3(0, 0, 50));
  EXPECT_EQ(s->GetPointCount(), 2);
  EXPECT_EQ(s->GetCurveCount(), 2);
  // A two-point spline takes its width from trackWidth (3), not from roadWidth (10).
  EXPECT_EQ(s->points[0]->width, 3.0f);
  Vector3 p, d;
  float len = 0, cur = 0, before = 0;
  int index = 0;
  s->GetPointByLength(p, d, len, cur, index, before);
  EXPECT_EQ(d, Vector3(0, 0, 50)) << "the walk writes the raw derivative";
  float x, y, z, dx, dy, dz;
  s->GetPointByLength(0, x, y, z, dx, dy, dz);
  EXPECT_EQ(Vector3(dx, dy, dz), Vector3(0, 0, 1)) << "the script form normalises";
}

TEST_F(SplineTest, ChordLengthsAgreeWithAQuadratureOfTheSpeed) {
  for (HermiteSpline* s : {MakeSpline("circle", Ellipse(8, 30, 30), true), MakeSpline("ellipse", Ellipse(12, 60, 25), true)}) {
    const int n = s->GetPointCount();
    for (int i = 1; i < n; ++i) {
      // GaussLength integrates the speed along the curve instead of adding chords, so the two
      // results do not share a method. Comparing their ratio keeps the tolerance relative for
      // short and long curves alike.
      const double peer = track::testing::GaussLength(*s, i);
      EXPECT_NEAR(s->GetCurveLength(i) / peer, 1.0, 1e-4) << s->Name() << " curve " << i;
    }
  }
}

// ---- the mends ----

TEST_F(SplineTest, CoincidentPointsAndHugeLengthsEnd) {
  // Four coincident points in a row make a curve of no length.
  HermiteSpline* s = MakeSpline(
      "stutter", {{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {0, 0, 10}, {0, 0, 10}, {0, 0, 20}}, false);
  // Curve 3 and both its neighbours lie at z = 10, so its tangents vanish too.
  EXPECT_LT(s->GetCurveLength(3), 1e-3f);
  float x, y, z, dx, dy, dz;
  // Includes the lengths at which the zero-length curve begins and ends, where taking a share of
  // that curve's length would divide by zero and show up as a value that is not finite.
  for (float len : {-4.0f, 0.0f, s->GetTotalCurveLengthToIndex(2), s->GetTotalCurveLengthToIndex(3), 12.0f}) {
    s->GetPointByLength(len, x, y, z, dx, dy, dz);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(z) && std::isfinite(dz)) << len;
  }
  s->GetPointByLength(-4, x, y, z, dx, dy, dz);
  ExpectNear({x, y, z}, {0, 0, 0}, 1e-6f);  // a fresh walk at a negative length: the start

  HermiteSpline* loop = MakeSpline("lap", Ellipse(8, 20, 20), true);
  const float total = loop->GetTotalCurveLengthToIndex(-1);
  // One lap and a bit gives what it always gave; many laps end.
  loop->GetPointByLength(total * 1.25f, x, y, z, dx, dy, dz);
  ExpectNear({x, y, z}, loop->Interpolate(0.25f), 1e-2f);
  // Taking off one lap at a time would never finish at 1e30, because a float that large does not
  // change when a lap's length is subtracted. Infinity and NaN cannot be reduced at all, so the
  // test asks only that the walk ends at a finite point.
  for (float len : {1e30f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    loop->GetPointByLength(len, x, y, z, dx, dy, dz);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(z)) << len;
  }
  // A spline of no length at all ends too.
  HermiteSpline* dot = MakeSpline("dot", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, true);
  // The total is 0 here, so wrapping by whole laps could never bring 5 m into range.
  dot->GetPointByLength(5, x, y, z, dx, dy, dz);
  ExpectNear({x, y, z}, {1, 2, 3}, 1e-6f);
}

TEST_F(SplineTest, ASplineWithoutLengthsAnswersItsStartAndSaysSoOnce) {
  // Three points are one too few for an open spline. InitPoints still completes and sets initFlag,
  // so that flag does not show that there are lengths.
  HermiteSpline* s = MakeSpline("short", {{5, 0, 5}, {5, 0, 15}, {5, 0, 25}}, false);
  EXPECT_EQ(s->GetCurveCount(), 0);
  EXPECT_TRUE(s->initFlag);
  Vector3 d;
  EXPECT_EQ(s->Interpolate(0.5f, d), Vector3(5, 0, 5));
  EXPECT_EQ(d, Vector3(0, 0, 1));
  // Starts at 7, and index below at 3, to show that both outputs are written even when there is
  // nothing to search.
  float alpha = 7;
  EXPECT_EQ(s->FindNearestPointXZ(Vector3(0, 0, 0), alpha, 5), Vector3(5, 0, 5));
  EXPECT_EQ(alpha, 0.0f);
  int index = 3;
  EXPECT_EQ(s->GetLenSegment(4, index), nullptr);
  EXPECT_EQ(index, 0);
  // Counted after several queries on the same spline: the error is logged once per spline, not
  // once per call, and names it.
  EXPECT_EQ(CountLogged(engine::LogType::Error), 1u);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "short"));
  HermiteSpline* none = MakeSpline("none", {}, true, false);
  none->SplineRoot = nullptr;
  none->InitPoints();
  EXPECT_EQ(none->Interpolate(0.3f), Vector3::Zero());
}

// ---- scripts ----

class SplineScriptTest : public SplineTest {
 protected:
  // The script host is static and outlives a test, so it is reset before and after each one. The
  // script source must be set before the host starts; it serves an empty main for the root script
  // and reports other paths as absent.
  SplineScriptTest() {
    RegisterTrackTypes();
    LuaHost::ResetForTests();
    LuaHost::SetScriptSource([](const std::string& path) -> std::optional<std::string> {
      if (path == "Assets/LuaCode/LuaRoot.lua") return std::string("function main() end");
      return std::nullopt;
    });
    LuaHost::CheckInstance();
    LuaMgr::Init();
  }
  ~SplineScriptTest() override { LuaHost::ResetForTests(); }
};

TEST_F(SplineScriptTest, ScriptsWalkSearchAndReadSegments) {
  HermiteSpline* s = MakeSpline("road", {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}, {0, 0, 40}}, false, false);
  s->SplineRoot->GetChild(2)->GetSceneObject()->AddComponent<PathNode>()->width = 6;
  // This node keeps PathNode's default width of 10, so the road has three segments: 0 to 20 m at
  // width 10, 20 to 30 m at width 6, and 30 to 40 m at width 10 with the obstacle flag.
  s->SplineRoot->GetChild(3)->GetSceneObject()->AddComponent<PathNode>()->airObstacle = true;
  s->InitPoints();
  ASSERT_EQ(s->mRoadSeg.size(), 3u);
  // Output parameters come back to Lua as extra results. The index from GetLenSegment stays
  // zero-based, so the last segment is index 2 there but segments[3] in the Lua table. The walk to
  // 1e30 only has to return; its value is not checked.
  auto r = LuaHost::Env()->DoString(R"(
    local s = engine.SceneObject.Find("road"):GetComponent("HermiteSpline")
    local x, y, z, dx, dy, dz = s:GetPointByLength(15)
    local alpha, nx, ny, nz = s:FindNearestPointXZ(3, 4, 20)
    local segments = s:GetPathSegment()
    local seg, index = s:GetLenSegment(1e9)
    local far = s:GetPointByLength(1e30)
    return z, dz, alpha, nx, nz, #segments, segments[2].width, segments[3].begin, seg.airObstacle, index,
           s:GetCurveCount(), s.IsLoop, #s.RoadSegment
  )");
  // Asserted rather than expected, because the lines below index into the results.
  ASSERT_EQ(r.size(), 13u);
  EXPECT_NEAR(r[0].AsNumber(), 15, 1e-3);
  EXPECT_NEAR(r[1].AsNumber(), 1, 1e-5);
  EXPECT_NEAR(r[2].AsNumber(), 0.5, 1e-3);
  EXPECT_NEAR(r[3].AsNumber(), 0, 1e-4);
  EXPECT_NEAR(r[4].AsNumber(), 20, 0.01);
  EXPECT_EQ(r[5].AsInteger(), 3);
  EXPECT_EQ(r[6].AsNumber(), 6);
  EXPECT_NEAR(r[7].AsNumber(), s->mRoadSeg[2]->begin, 1e-4);
  EXPECT_EQ(r[8], engine::lua::LuaValue(true));
  EXPECT_EQ(r[9].AsInteger(), 2);
  EXPECT_EQ(r[10].AsInteger(), 5);
  EXPECT_EQ(r[11], engine::lua::LuaValue(false));
  EXPECT_EQ(r[12].AsInteger(), 3);
}

}  // namespace
