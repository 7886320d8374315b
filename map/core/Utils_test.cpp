/*
 * Pins down how the KXW::Map::Utils helpers behave at their limits: tolerances, shared edges,
 * corners, winding, empty input and null. Most tests compare literal inputs with results worked
 * out by hand, while two others draw random shapes and compare with a reference, either eight
 * transformed corners or the double-precision functions of GeometryOracle. The scene tests run on
 * a fixture that loads a scene first, as they need live objects, frames and UI components. Where a
 * test captures the log, each Take also drains it, so a check sees just the records since the one
 * before.
 */
#include "map/core/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/common/DCapture.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "map/core/GeometryOracle.h"

namespace {

namespace U = KXW::Map::Utils;
using engine::Bounds;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using KXW::Map::testing::P2;

TEST(MapUtilsTest, TolerantComparisonsKeepTheirEdges) {
  struct Case {
    float a, b, esp;
    bool approx, ge, le, gt, lt, gte, lte;
  };
  // The third row differs by 0.01, ten times its tolerance, so just the greater-than side holds.
  // The fifth differs by about 5e-5, half its tolerance, and counts as equal: Approximately, GE
  // and LE hold while GT, LT, GTE and LTE fail. With NaN every comparison is false, so a false LT
  // must not be read as proof of GE.
  const Case cases[] = {
      {1, 1, 0.001f, true, true, true, false, false, false, false},
      {1, 1, 0, true, true, true, true, true, true, true},  // a - a >= 0 both ways
      {1.01f, 1, 0.001f, false, true, false, true, false, true, false},
      {1, 1.01f, 0.001f, false, false, true, false, true, false, true},
      {1.00005f, 1, 1e-4f, true, true, true, false, false, false, false},
      {NAN, 1, 1e-4f, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.esp);
    EXPECT_EQ(U::Approximately(c.a, c.b, c.esp), c.approx);
    EXPECT_EQ(U::GE(c.a, c.b, c.esp), c.ge);
    EXPECT_EQ(U::LE(c.a, c.b, c.esp), c.le);
    EXPECT_EQ(U::GT(c.a, c.b, c.esp), c.gt);
    EXPECT_EQ(U::LT(c.a, c.b, c.esp), c.lt);
    EXPECT_EQ(U::GTE(c.a, c.b, c.esp), c.gte);
    EXPECT_EQ(U::LTE(c.a, c.b, c.esp), c.lte);
  }
  // The expected value repeats the float subtraction because 1.001f and 0.001f are both rounded,
  // so the decimal reading of the numbers does not settle which side of the tolerance the
  // difference falls on.
  EXPECT_EQ(U::GTE(1.001f, 1, 0.001f), 1.001f - 1.0f >= 0.001f);  // decided by the float difference
  EXPECT_TRUE(U::Approximately(1, 1.00009f));  // the default tolerance is 1e-4
  EXPECT_FALSE(U::Approximately(1, 1.0002f));
}

TEST(MapUtilsTest, RectangleAndPointRelationsCountTheirEdges) {
  const Rect r(0, 0, 10, 5);
  EXPECT_TRUE(U::FullContains(r, r));
  EXPECT_FALSE(U::FullContains(r, Rect(0, 0, 10.5f, 5)));
  EXPECT_TRUE(U::RectOverlap(r, Rect(10, 0, 3, 3)));   // sharing an edge
  EXPECT_FALSE(U::RectOverlap(r, Rect(10.1f, 0, 3, 3)));
  EXPECT_TRUE(U::RectEmpty(Rect(3, 3, 0, 4)));
  // Emptiness is an exact test against zero, without a tolerance: a width of 1e-30 still makes a
  // rectangle.
  EXPECT_FALSE(U::RectEmpty(Rect(3, 3, 1e-30f, 4)));
  EXPECT_TRUE(U::PointInRect2D({10, 5}, {0, 0}, {10, 5}));
  EXPECT_FALSE(U::PointInRect2D({10.01f, 5}, {0, 0}, {10, 5}));
  // Block (1, 1) of size 10 spans 10 to 20 on x and z. Both ends are excluded, so x = 10 and z =
  // 20 fail, and y plays no part, as the height of 99 shows.
  EXPECT_FALSE(U::IsInBlock({10, 0, 15}, 1, 1, 10));  // on the block's edge
  EXPECT_TRUE(U::IsInBlock({10.5f, 99, 15}, 1, 1, 10));
  EXPECT_FALSE(U::IsInBlock({15, 0, 20}, 1, 1, 10));
}

TEST(MapUtilsTest, PointInTriangleIncludesTwoEdgesAndOneCorner) {
  const Vector2 a(0, 0), b(4, 0), c(0, 4);
  struct Case {
    Vector2 p;
    bool inside;
  };
  // The answer on the border depends on the order of the vertices: a-b is the open edge, and of
  // the corners only c, which is not on it, counts as inside. Reordering a, b and c in a call can
  // therefore change the result for border points.
  const Case cases[] = {
      {{2, 0}, false},  // edge a-b
      {{0, 2}, true},   // edge a-c
      {{2, 2}, true},   // edge b-c
      {a, false},       {b, false}, {c, true},
      {{1, 1}, true},   {{3, 3}, false}, {{-0.1f, 1}, false},
  };
  for (const Case& k : cases) EXPECT_EQ(U::PointInTriangle(k.p, a, b, c), k.inside) << k.p.x << "," << k.p.y;
  // All three vertices lie on y = 0, so the triangle has no area and the point above it must be
  // outside.
  EXPECT_FALSE(U::PointInTriangle({1, 1}, a, b, {8, 0}));  // degenerate
}

TEST(MapUtilsTest, TriangleCircleNeedsCounterClockwiseVertices) {
  const float h = std::sqrt(3.0f) * 5;
  const std::array<Vector2, 3> ccw = {Vector2(0, 0), Vector2(10, 0), Vector2(5, h)};
  const std::array<Vector2, 3> cw = {ccw[0], ccw[2], ccw[1]};
  // The centroid of this triangle of side 10 lies about 2.89 from each edge. A radius of 0.1
  // reaches no edge and no corner, so only the test for a centre inside the triangle can give a
  // hit, and that is the one that depends on the winding.
  const Vector2 centroid(5, h / 3);
  EXPECT_TRUE(U::TriangleCircleIntersection2D(centroid.x, centroid.y, 0.1f, ccw));
  EXPECT_FALSE(U::TriangleCircleIntersection2D(centroid.x, centroid.y, 0.1f, cw));
  EXPECT_TRUE(U::TriangleCircleIntersection2D(5, -1, 1, ccw));  // touching an edge
  EXPECT_FALSE(U::TriangleCircleIntersection2D(5, -1, 1, cw));   // clockwise: outside the first edge's line
  // The corner (0, 0) is about 1.414 from the centre, less than 1.5. A corner within the circle is
  // a hit whatever the winding.
  EXPECT_TRUE(U::TriangleCircleIntersection2D(-1, -1, 1.5f, cw));
  EXPECT_FALSE(U::TriangleCircleIntersection2D(5, -1, 0.9f, ccw));
}

TEST(MapUtilsTest, SegmentTestsKeepTheirEndsApart) {
  EXPECT_FALSE(U::SegmentSegmentIntersectionTest({0, 0}, {2, 0}, {2, -1}, {2, 1}));  // at a's end
  EXPECT_TRUE(U::SegmentSegmentIntersectionTest({0, 0}, {2, 0}, {0, 0}, {0, 2}));    // at both starts
  EXPECT_FALSE(U::SegmentSegmentIntersectionTest({0, 0}, {2, 0}, {1, 0}, {3, 0}));   // collinear
  EXPECT_TRUE(U::SegmentSegmentIntersectionTest({0, 0}, {2, 2}, {0, 2}, {2, 0}));

  const Vector2 min(0, 0), max(10, 10);
  // The function asks whether the segment meets the rectangle's border, not its area, so a caller
  // that also wants segments lying inside must test an end point itself.
  EXPECT_FALSE(U::LineRectIntersectionTest({2, 2}, {8, 7}, min, max));  // wholly inside
  EXPECT_TRUE(U::LineRectIntersectionTest({-2, 2}, {8, 7}, min, max));
  EXPECT_FALSE(U::LineRectIntersectionTest({-2, -2}, {-1, 20}, min, max));
  // Standing still on one axis: beside the rectangle misses, on or across its band counts.
  struct Case {
    Vector2 a, b;
    bool hit;
  };
  // Rows that stand still on one axis need the other axis to reach the rectangle as well: y = 4
  // lies in the band, but a segment from x = -5 to -1 stops short of x = 0 and misses. Running
  // along the side x = 0 is a hit, while the last row lies wholly inside and is not.
  const Case parallel[] = {
      {{-5, 12}, {15, 12}, false}, {{-5, -0.5f}, {15, -0.5f}, false}, {{12, -5}, {12, 15}, false},
      {{-5, 10}, {15, 10}, true},  {{-5, 4}, {15, 4}, true},          {{4, -5}, {4, 3}, true},
      {{0, -5}, {0, 15}, true},    {{-5, 4}, {-1, 4}, false},         {{3, 3}, {3, 7}, false},
  };
  for (const Case& c : parallel)
    EXPECT_EQ(U::LineRectIntersectionTest(c.a, c.b, min, max), c.hit) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
  // An edge beside the rectangle no longer makes a triangle that misses it a hit.
  EXPECT_FALSE(U::TriangleRectangleIntersection2D(0, 0, 10, 10, -5, 12, 15, 12, 5, 20));
  EXPECT_TRUE(U::TriangleRectangleIntersection2D(0, 0, 10, 10, 2, 2, 3, 2, 2, 3));  // inside
  // No edges cross here: the rectangle's far corner (2, 2) is well within the triangle's long side
  // x + y = 20. The hit must come from a containment test, as in the case above with the roles
  // exchanged.
  EXPECT_TRUE(U::TriangleRectangleIntersection2D(1, 1, 2, 2, -10, -10, 30, -10, -10, 30));  // around
}

TEST(MapUtilsTest, CirclesRectanglesAnglesAndDistances) {
  // The first argument is the rectangle's centre and the second its full size, so {0, 0} with {4,
  // 2} reaches from (-2, -1) to (2, 1). For the circle at (5, 5) the nearest point is (2, 1),
  // which is 3 and 4 away on the axes and so 5 in all, just out of reach of 4.9.
  EXPECT_TRUE(U::IsRectCircleIntersected({0, 0}, {4, 2}, {2, 1}, 0));   // the centre on a corner
  EXPECT_TRUE(U::IsRectCircleIntersected({0, 0}, {4, 2}, {5, 1}, 3));   // touching
  EXPECT_FALSE(U::IsRectCircleIntersected({0, 0}, {4, 2}, {5, 5}, 4.9f));
  EXPECT_FLOAT_EQ(U::GetRectToCircleDistance({0, 0}, {4, 2}, {5, 5}, 100), 5);
  EXPECT_EQ(U::GetRectToCircleDistance({0, 0}, {4, 2}, {1, 0}, 100), 0);

  // Lengths do not matter to the angle. Opposite and parallel vectors are held to exactly 180 and
  // 0, which also rules out NaN, since NaN equals nothing.
  EXPECT_EQ(U::GetAngleBetween({1, 0}, {-2, 0}), 180);
  EXPECT_EQ(U::GetAngleBetween({1, 1}, {3, 3}), 0);
  EXPECT_FLOAT_EQ(U::GetAngleBetween({1, 0}, {0, 5}), 90);
  // A zero vector has no direction; the result is 90, not NaN or 0.
  EXPECT_FLOAT_EQ(U::GetAngleBetween({0, 0}, {1, 0}), 90);

  // Measured to the segment's end (1, 0, 0) the answer would be 5, from 4 and 3 on the axes.
  EXPECT_FLOAT_EQ(U::GetPointToSegmentDistance({5, 0, 3}, {0, 0, 0}, {1, 0, 0}), 3);  // to the line, not the segment
  // Ends this close together are treated as one point, giving 5 from 3 and 4. Taken as a line
  // along z they would give 3.
  EXPECT_FLOAT_EQ(U::GetPointToSegmentDistance({3, 0, 4}, {0, 0, 0}, {0, 0, 0.000001f}), 5);
  const std::vector<Vector3> square = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  // The result is an index, not a distance: the position in the list of the vertex where the
  // nearest edge ends. Here both query points are 1 away from their nearest edge, yet the results
  // are 2 and 1. An empty list also yields an index, 0, so it must be checked before the result is
  // used.
  EXPECT_EQ(U::FindNearestEdgeDistance({9, 0, 5}, square), 2);  // the edge 1-2 ends at 2
  EXPECT_EQ(U::FindNearestEdgeDistance({5, 0, 1}, square), 1);
  EXPECT_EQ(U::FindNearestEdgeDistance({5, 0, 1}, {}), 0);
  // The square's corners are about 7.071 from its centre, between the two radii used. With radius
  // 7 all corners are outside although the sides pass only 5 from the centre.
  EXPECT_TRUE(U::IsConvexHullFullInsideOfCircle(square, {5, 0, 5}, 7.1f));
  EXPECT_FALSE(U::IsConvexHullFullInsideOfCircle(square, {5, 0, 5}, 7));
  EXPECT_TRUE(U::IsConvexHullFullOutsideOfCircle(square, {5, 0, 5}, 7));  // points only, not edges
  EXPECT_FALSE(U::IsConvexHullFullOutsideOfCircle(square, {5, 0, 5}, 7.1f));
  // With no points to fail the test, an empty hull is both inside and outside.
  EXPECT_TRUE(U::IsConvexHullFullInsideOfCircle({}, {}, 0));
  EXPECT_TRUE(U::IsConvexHullFullOutsideOfCircle({}, {}, 0));
}

TEST(MapUtilsTest, ConversionsKeysColoursListsAndEasing) {
  EXPECT_EQ(U::MakeInt32Key(3, 2), 2 * 65536 + 3);
  // The two parts are combined bitwise and the first is not cut to 16 bits: -1 has all bits set
  // and hides the 5, where an addition would give 327679. Keys are thus distinct only for a first
  // part from 0 to 65535.
  EXPECT_EQ(U::MakeInt32Key(-1, 5), -1);
  struct Colour {
    const char* text;
    engine::Color32 c;
  };
  // Each pair of hex digits is read by itself: a pair that is not hex or is incomplete becomes 0
  // and the others keep their value, so "GG8000" loses only its red. Alpha is 255 throughout.
  for (const Colour& k : {Colour{"FF8000", {255, 128, 0, 255}}, {"GG8000", {0, 128, 0, 255}},
                          {"ff80", {255, 128, 0, 255}}, {"F", {0, 0, 0, 255}}, {"", {0, 0, 0, 255}}}) {
    const engine::Color32 c = U::ConvertToColor32(k.text);
    EXPECT_TRUE(c.r == k.c.r && c.g == k.c.g && c.b == k.c.b && c.a == 255) << k.text;
  }
  // Every occurrence of a listed value goes, the order of the rest stays, and the 5, which is not
  // in the first list, has no effect.
  EXPECT_EQ(U::Substract({1, 2, 3, 2, 4}, {2, 5}), (std::vector<int32_t>{1, 3, 4}));
  // At time 1 the curve gives 1 - 2^-10, so it does not land on its end value; code that needs the
  // exact end must set it.
  EXPECT_EQ(U::EaseOutExpo(0, 1, 1), 0.9990234375f);
  // The arguments are start, end and time: 2 + (4 - 2) * 0.25 = 2.5. The second is not an amount
  // to add, which would give 3.
  EXPECT_EQ(U::EaseInQuad(2, 4, 0.5f), 2.5f);
  EXPECT_EQ(U::EaseInCubic(0, 8, 0.5f), 1);
  EXPECT_EQ(U::EaseInQuart(0, 16, 0.5f), 1);
  EXPECT_EQ(U::EaseInQuint(0, 32, 0.5f), 1);
  EXPECT_EQ(U::EaseOutQuad(0, 4, 0.5f), 3);
  EXPECT_EQ(U::EaseOutCubic(0, 8, 0.5f), 7);
  EXPECT_EQ(U::EaseOutQuart(0, 16, 0.5f), 15);
  EXPECT_EQ(U::EaseInQuad(0, 1, 2), 4);  // not clamped

  // The search for the minimum starts at 10000000, so points farther out than that cannot move it.
  // Without points the starting values remain, leaving a minimum above the maximum that callers
  // can recognise as empty.
  Bounds far = U::CreateBounds(std::vector<Vector3>{{2e7f, 1, 1}, {3e7f, 2, 2}});
  EXPECT_EQ(far.Min().x, 10000000);
  Bounds none = U::CreateBounds(std::vector<Vector3>{});
  EXPECT_EQ(none.Min(), Vector3(10000000, 10000000, 10000000));
  EXPECT_EQ(none.Max(), Vector3(-10000000, -10000000, -10000000));
  // Unlike the vector overload, the span overload starts from the origin, so the box of a single
  // point also takes in (0, 0, 0).
  const Vector3 one[] = {{5, 5, 5}};
  Bounds fromOrigin = U::CreateBounds(std::span<const Vector3>(one));
  EXPECT_EQ(fromOrigin.Min(), Vector3::Zero());
  EXPECT_EQ(fromOrigin.Max(), Vector3(5, 5, 5));

  // A Rect lies on the ground plane: its y and height stand for z, and the world's y is dropped.
  // Here x runs from -3 to 1 and z from 2 to 7.
  EXPECT_EQ(U::CalculateRect({{1, 9, 2}, {-3, 0, 7}}), Rect(-3, 2, 4, 5));
  EXPECT_EQ(U::CalculateRect({}), Rect());
  // Bounds takes a centre and a full size, so the corner is 1 - 4 / 2 = -1 on x and 3 - 8 / 2 = -1
  // on z.
  EXPECT_EQ(U::BoundsToRect(Bounds({1, 2, 3}, {4, 6, 8})), Rect(-1, -1, 4, 8));
  const Bounds b = U::RectToBounds(Rect(0, 2, 4, 6));
  EXPECT_EQ(b.center, Vector3(2, 0, 5));
  EXPECT_EQ(b.Size(), Vector3(4, 0, 6));
  EXPECT_EQ(U::ToVector2({1, 2, 3}), Vector2(1, 3));
  EXPECT_EQ(U::ToVector3({1, 3}), Vector3(1, 0, 3));
  // A null list stays distinguishable from an empty one: it yields no value at all.
  EXPECT_EQ(U::ConvertToVector3List(nullptr), std::nullopt);
  const std::vector<Vector2> flat = {{1, 2}, {3, 4}};
  EXPECT_EQ(U::ConvertToVector3List(&flat), (std::vector<Vector3>{{1, 0, 2}, {3, 0, 4}}));
  EXPECT_EQ(U::Abs({-1, 2, -3}), Vector3(1, 2, 3));
  EXPECT_FALSE(U::IsNotDefaultRotationOrScale(Quaternion::Identity(), Vector3::One()));
  EXPECT_TRUE(U::IsNotDefaultRotationOrScale(Quaternion::Euler({0, 1, 0}), Vector3::One()));
  EXPECT_TRUE(U::IsNotDefaultRotationOrScale(Quaternion::Identity(), {1, 1, 1.001f}));
  // The angle comes first, in degrees: 10 / sin(30) = 20.
  EXPECT_FLOAT_EQ(U::HeightToViewDistance(30, 10), 20);
}

TEST(MapUtilsTest, AssetPathsStartAtAssets) {
  KXW::testing::DCapture log;
  EXPECT_EQ(U::ConvertToAssetsPath("/data/app/Assets/Res/map/a.bytes"), "Assets/Res/map/a.bytes");
  EXPECT_TRUE(log.Take().empty());
  // A path without an Assets part is returned unchanged with one log record, whereas empty and
  // null paths give an empty string silently.
  EXPECT_EQ(U::ConvertToAssetsPath("Res/map"), "Res/map");
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].message.find("Invalid engine resource path!"), std::string::npos);
  EXPECT_EQ(U::ConvertToAssetsPath(""), "");
  EXPECT_EQ(U::ConvertToAssetsPath(nullptr), "");
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FLOAT_EQ(U::MapTo(5, 0, 10, 100, 200), 150);
  EXPECT_TRUE(log.Take().empty());
  // (2 - 10) / (0 - 10) = 0.8 of the way from 100 to 200.
  EXPECT_FLOAT_EQ(U::MapTo(2, 10, 0, 100, 200), 180);  // reversed: asserted, still computed
  EXPECT_EQ(log.Take().size(), 1u);
}

TEST(MapUtilsTest, BoxesAndRectanglesTransformToTheBoxAroundTheirCorners) {
  // With a fixed seed a build draws the same shapes on each run, so the index printed by a failure
  // leads back to its case.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-20, 20), s(0.2f, 3), angle(0, 360);
  for (int i = 0; i < 200; ++i) {
    const Bounds box({u(rng), u(rng), u(rng)}, {s(rng), s(rng), s(rng)});
    const Vector3 position(u(rng), u(rng), u(rng)), scale(s(rng), s(rng), s(rng));
    const Quaternion rotation = Quaternion::Euler({angle(rng), angle(rng), angle(rng)});
    const engine::Matrix4x4 m = engine::Matrix4x4::TRS(position, rotation, scale);
    Vector3 min(1e30f, 1e30f, 1e30f), max(-1e30f, -1e30f, -1e30f);
    // The three low bits of c choose maximum or minimum for x, y and z: c = 5 takes the maximum x
    // and z and the minimum y. All eight corners are needed, as a rotation can make any of them
    // the extreme one.
    for (int c = 0; c < 8; ++c) {
      const Vector3 corner((c & 1 ? box.Max() : box.Min()).x, (c & 2 ? box.Max() : box.Min()).y,
                           (c & 4 ? box.Max() : box.Min()).z);
      const Vector3 p = m.MultiplyPoint3x4(corner);
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    const Bounds got = U::TransformBounds(box, position, scale, rotation);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got.Min()[k], min[k], 1e-3f) << i;
      EXPECT_NEAR(got.Max()[k], max[k], 1e-3f) << i;
    }
  }
  // A quarter turn about y swaps the rectangle's sides.
  const Rect r = U::TransformRect(Rect(0, 0, 4, 2), {10, 0, 0}, Vector3::One(), Quaternion::Euler({0, 90, 0}));
  // The turn takes +x to -z and +z to +x. The side of 4 along x becomes z from -4 to 0, and the
  // side of 2 along z becomes x from 0 to 2, moved by 10.
  EXPECT_NEAR(r.x, 10, 1e-5f);
  EXPECT_NEAR(r.y, -4, 1e-5f);
  EXPECT_NEAR(r.width, 2, 1e-5f);
  EXPECT_NEAR(r.height, 4, 1e-5f);
}

// Random shapes away from the edges against the double-precision references.
TEST(MapUtilsTest, ShapeTestsAgreeWithDoublePrecisionReferences) {
  std::mt19937 rng(20261227);
  std::uniform_real_distribution<float> u(-30, 30), size(0.5f, 25), r(0.1f, 12);
  int checked[3] = {0, 0, 0}, hits[3] = {0, 0, 0};
  for (int i = 0; i < 20000; ++i) {
    const float minX = u(rng), minY = u(rng), maxX = minX + size(rng), maxY = minY + size(rng);
    std::array<Vector2, 3> v = {Vector2(u(rng), u(rng)), Vector2(u(rng), u(rng)), Vector2(u(rng), u(rng))};
    auto p = [](const Vector2& q) { return P2{q.x, q.y}; };
    const int seg = KXW::Map::testing::SegmentCrossesRect(p(v[0]), p(v[1]), minX, minY, maxX, maxY, 1e-3);
    // A negative answer means that the reference declines to decide within its margin of 1e-3,
    // where float rounding could tip the result either way. Such shapes are left out; the others
    // answer 0 or 1, which is why the answer can be added to the hits.
    if (seg >= 0) {
      ++checked[0];
      hits[0] += seg;
      ASSERT_EQ(U::LineRectIntersectionTest(v[0], v[1], {minX, minY}, {maxX, maxY}), seg == 1) << i;
    }
    const int tri = KXW::Map::testing::TriangleMeetsRect({p(v[0]), p(v[1]), p(v[2])}, minX, minY, maxX, maxY, 1e-3);
    if (tri >= 0) {
      ++checked[1];
      hits[1] += tri;
      ASSERT_EQ(U::TriangleRectangleIntersection2D(minX, minY, maxX, maxY, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x,
                                                   v[2].y),
                tri == 1)
          << i;
    }
    // A negative orientation means clockwise, and the circle test needs counter-clockwise
    // vertices. Swapping two of them reverses the winding without changing the shape, and the
    // reference below reads the same reordered array.
    if (KXW::Map::testing::Orient(p(v[0]), p(v[1]), p(v[2])) < 0) std::swap(v[1], v[2]);
    const float cx = u(rng), cy = u(rng), radius = r(rng);
    const int circle = KXW::Map::testing::CircleMeetsTriangle({cx, cy}, radius, {p(v[0]), p(v[1]), p(v[2])}, 1e-3);
    if (circle >= 0) {
      ++checked[2];
      hits[2] += circle;
      ASSERT_EQ(U::TriangleCircleIntersection2D(cx, cy, radius, v), circle == 1) << i;
    }
  }
  for (int k = 0; k < 3; ++k) {
    // Guards the test itself: if the margin left out too many of the 20000 shapes, the comparisons
    // above would pass while checking little.
    EXPECT_GT(checked[k], 15000) << k;
    // A function that gave one fixed answer would fail the comparisons only if both answers occur
    // often, hence a share of hits between a tenth and nine tenths.
    EXPECT_GT(hits[k], checked[k] / 10) << k;  // both answers well represented
    EXPECT_LT(hits[k], checked[k] * 9 / 10) << k;
  }
}

class MapUtilsSceneTest : public engine::testing::EngineTest {
 protected:
  // The base class is constructed first, so the engine fixture exists by the time the scene Main
  // is loaded, and each test body starts with that scene in place.
  MapUtilsSceneTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(MapUtilsSceneTest, LayersRootsAndDestruction) {
  engine::SceneObject* root = engine::SceneObject::Create("root");
  engine::SceneObject* child = engine::SceneObject::Create("child");
  engine::SceneObject* grandchild = engine::SceneObject::Create("grandchild");
  child->GetTransform()->SetParent(root->GetTransform());
  grandchild->GetTransform()->SetParent(child->GetTransform());
  child->SetActive(false);
  U::SetLayerRecursively(root, 9);
  EXPECT_EQ(root->Layer(), 9);
  EXPECT_EQ(grandchild->Layer(), 9);  // below an inactive object too
  U::SetLayerRecursively(nullptr, 3);
  EXPECT_EQ(U::GetRootTransform(grandchild->GetTransform()), root->GetTransform());
  EXPECT_EQ(U::GetRootTransform(root->GetTransform()), root->GetTransform());
  EXPECT_EQ(U::GetRootTransform(nullptr), nullptr);
  U::HideSceneObject(root);  // empty without a replacement
  EXPECT_FALSE(U::IsPointerOverUIObjectTmp({1, 2}));
  // The Ref reports whether its object still exists, so it can be asked after the step, when the
  // raw pointer root must no longer be used.
  engine::Ref<engine::SceneObject> held(root);
  U::DestroySceneObject(root);
  EXPECT_TRUE(held);  // until the end of the frame
  player.Step(0.1);
  EXPECT_FALSE(held);
}

TEST_F(MapUtilsSceneTest, PointersOverTheUiNeedAnEventSystemAndAHit) {
  engine::RegisterUiTypes();
  engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  engine::SceneObject* button = engine::SceneObject::Create("Button");
  auto* rt = button->AddComponent<engine::RectTransform>();
  button->GetTransform()->SetParent(canvas->GetTransform(), false);
  rt->sizeDelta = {100, 100};
  // The anchored position counts from the middle of the screen, hence the subtraction of 640 and
  // 360. With a size of 100 the button covers x from 150 to 250 and y from 250 to 350, so (249,
  // 349) is just inside.
  rt->anchoredPosition = {200 - 640, 300 - 360};  // centred at the screen point (200, 300)
  button->AddComponent<engine::Image>();

  EXPECT_FALSE(U::IsPointerOverUIObject({200, 300}));  // no event system
  engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
  es->AddComponent<engine::EventSystem>();
  EXPECT_TRUE(U::IsPointerOverUIObject({200, 300}));
  EXPECT_TRUE(U::IsPointerOverUIObject({249, 349}));
  EXPECT_FALSE(U::IsPointerOverUIObject({600, 300}));
  // A disabled event system counts as none, although the button is still under the point.
  es->GetComponent<engine::EventSystem>()->SetEnabled(false);
  EXPECT_FALSE(U::IsPointerOverUIObject({200, 300}));
}

}  // namespace
