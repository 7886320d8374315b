/*
 * Checks the flat geometry behind obstacle outlines: hull building, overlap of convex polygons,
 * and tests for simple and convex shapes. Hand-made cases pin down the order of points and the
 * borderline results, while random ones are compared with Boost.Geometry as an independent answer.
 * Inputs so close to a border that tolerances decide them are skipped, and counters make sure
 * enough trials remain. Fixed seeds feed the random generators, so a failing trial number can be
 * reproduced.
 */
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <random>

#include "map/layers/obstacles/ConvexHullBuilder.h"
#include "map/layers/obstacles/ConvexPolygonCollisionCheck.h"
#include "map/layers/obstacles/DrawPolygon.h"
#include "map/layers/obstacles/PolygonUtils.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using engine::Vector3;
using Points = std::vector<Vector3>;

// Maps z to Boost's y and drops the height. The correct call closes the ring and fixes its
// direction, without which areas and intersections could come out wrong.
BPolygon ToBoost(const Points& points) {
  BPolygon p;
  for (const Vector3& v : points) bg::append(p.outer(), BPoint(v.x, v.z));
  bg::correct(p);
  return p;
}

Points Ground(std::initializer_list<std::pair<float, float>> xz) {
  Points out;
  for (auto [x, z] : xz) out.push_back({x, 0, z});
  return out;
}

TEST(ConvexHullTest, TheHullRunsClockwiseFromTheLowerLeftAndDropsInnerAndNearPoints) {
  const Points expected = Ground({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  Points square = Ground({{1, 1}, {0, 0}, {1, 0}, {0, 1}});
  // The key x + 2z gives the four corners the distinct values 0, 1, 2 and 3. Sorting by it yields
  // the first permutation, so the loop goes through all 24 input orders; next_permutation needs
  // the same ordering.
  std::sort(square.begin(), square.end(), [](const Vector3& a, const Vector3& b) { return a.x + 2 * a.z < b.x + 2 * b.z; });
  do {
    EXPECT_EQ(ConvexHullBuilder::Create2DConvexHullInXZPlane(square), expected);
  } while (std::next_permutation(square.begin(), square.end(), [](const Vector3& a, const Vector3& b) {
    return a.x + 2 * a.z < b.x + 2 * b.z;
  }));
  // At x 1 the triangle reaches from z 0 to 1, so the point at z 0.2 is inside and must disappear.
  EXPECT_EQ(ConvexHullBuilder::Create2DConvexHullInXZPlane(Ground({{0, 0}, {1, 0.2f}, {1, 1}, {2, 0}})),
            Ground({{0, 0}, {1, 1}, {2, 0}}));
  // 0.05 apart: the second is dropped and two points come back without hull building.
  EXPECT_EQ(ConvexHullBuilder::Create2DConvexHullInXZPlane(Ground({{3, 3}, {3.05f, 3}, {0, 0}})),
            Ground({{0, 0}, {3, 3}}));
  // With all points on one line the turn is 0, below the builder's margin, so the middle point may
  // not appear in the result.
  const Points collinear = ConvexHullBuilder::Create2DConvexHullInXZPlane(Ground({{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(std::count(collinear.begin(), collinear.end(), Vector3(1, 0, 1)), 0);
  EXPECT_TRUE(ConvexHullBuilder::Create2DConvexHullInXZPlane({}).empty());
}

TEST(ConvexHullTest, RandomPointSetsGiveTheVerticesOfTheBoostHull) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 20);
  int compared = 0;
  for (int trial = 0; trial < 500; ++trial) {
    Points raw;
    // Heights vary from 0 to 5 to show that the hull depends on x and z only.
    for (int i = 0; i < 25; ++i) raw.push_back({u(rng), u(rng) / 4, u(rng)});
    // Near points are removed up front so that Boost sees the same set the builder works on.
    const Points points = ConvexHullBuilder::RemoveDuplicatedVertices(raw);
    bg::model::multi_point<BPoint> mp;
    for (const Vector3& p : points) mp.push_back(BPoint(p.x, p.z));
    BPolygon hull;
    bg::convex_hull(mp, hull);
    auto ring = hull.outer();
    ring.pop_back();  // closed: the first point again
    // Skip sets with a point nearly on a hull edge: the builder's 0.01 margin decides those.
    bool nearlyCollinear = false;
    for (size_t i = 0; i < ring.size(); ++i) {
      const BPoint &a = ring[(i + ring.size() - 1) % ring.size()], &b = ring[i], &c = ring[(i + 1) % ring.size()];
      // Twice the area of the triangle formed by a corner and its neighbours; a small value means
      // the corner is nearly flat.
      const double cross = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
      nearlyCollinear = nearlyCollinear || std::fabs(cross) < 0.05;
    }
    // Measures each point's distance to the line through each hull edge. The ends of the edge lie
    // on that line by definition and are exempt. The loop condition stops at the first close
    // point, so a later edge can't reset the flag.
    for (const Vector3& p : points)
      for (size_t i = 0; i < ring.size() && !nearlyCollinear; ++i) {
        const BPoint &a = ring[i], &b = ring[(i + 1) % ring.size()];
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double d = std::fabs((b.x() - a.x()) * (p.z - a.y()) - (b.y() - a.y()) * (p.x - a.x())) / len;
        const bool vertex = std::hypot(p.x - a.x(), p.z - a.y()) < 1e-6 || std::hypot(p.x - b.x(), p.z - b.y()) < 1e-6;
        nearlyCollinear = !vertex && d < 0.05;
      }
    if (nearlyCollinear) continue;
    ++compared;
    const Points ours = ConvexHullBuilder::Create2DConvexHullInXZPlane(points);
    // Equal counts together with a match for each Boost corner rule out both missing and extra
    // points.
    ASSERT_EQ(ours.size(), ring.size()) << trial;
    for (const BPoint& b : ring) {
      const bool found = std::any_of(ours.begin(), ours.end(), [&](const Vector3& v) {
        return std::fabs(v.x - b.x()) < 1e-5 && std::fabs(v.z - b.y()) < 1e-5;
      });
      ASSERT_TRUE(found) << trial;
    }
  }
  // Guards against the filter above skipping so many sets that the test proves little.
  EXPECT_GT(compared, 200);
}

// Two convex polygons are apart exactly when some edge normal separates their projections. The
// third case needs this: its x and z ranges overlap, but along x + z one triangle ends at 4 and
// the other starts at 6. Touching counts as a hit.
TEST(ConvexOverlapTest, SeparatingAxesAreTheEdgeNormals) {
  struct Case {
    const char* what;
    Points a, b;
    bool hit;
  };
  const Case cases[] = {
      {"touching along an edge", Ground({{0, 0}, {1, 0}, {0, 1}}), Ground({{1, 0}, {0, 1}, {1, 1}}), true},
      {"unit squares 0.001 apart", Ground({{0, 0}, {0, 1}, {1, 1}, {1, 0}}),
       Ground({{1.001f, 0}, {1.001f, 1}, {2.001f, 1}, {2.001f, 0}}), false},
      {"apart only along an edge normal", Ground({{0, 0}, {0, 4}, {4, 0}}), Ground({{3, 3}, {3, 5}, {5, 3}}), false},
      {"one inside the other", Ground({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), Ground({{4, 4}, {5, 6}, {6, 4}}), true},
      {"crossing", Ground({{0, 0}, {0, 4}, {4, 0}}), Ground({{1, 1}, {1, 5}, {5, 1}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConvexPolygonCollisionCheck::ConvexPolygonHit2D(c.a, c.b), c.hit);
    // The answer must not depend on which polygon comes first.
    EXPECT_EQ(ConvexPolygonCollisionCheck::ConvexPolygonHit2D(c.b, c.a), c.hit);
  }
  // A null polygon is expected to count as a hit, whichever side it is on.
  EXPECT_TRUE(ConvexPolygonCollisionCheck::ConvexPolygonHit2D(nullptr, &cases[0].a));
  EXPECT_TRUE(ConvexPolygonCollisionCheck::ConvexPolygonHit2D(&cases[0].a, nullptr));
  // Along the x axis the first triangle covers 0 to 1; the range comes back with its start in x
  // and its end in z.
  EXPECT_EQ(ConvexPolygonCollisionCheck::GetProjectRange(cases[0].a, {0, 0, 0}, {1, 0, 0}), Vector3(0, 0, 1));
}

TEST(ConvexOverlapTest, RandomConvexPolygonsAgreeWithBoostIntersects) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> centre(0, 15), spread(0.5f, 6);
  int compared = 0, hits = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    // Eight points scattered around a random centre are turned into a hull, which gives a convex
    // polygon of varying size and corner count.
    auto make = [&] {
      const float cx = centre(rng), cz = centre(rng), s = spread(rng);
      std::uniform_real_distribution<float> d(-s, s);
      Points pts;
      for (int i = 0; i < 8; ++i) pts.push_back({cx + d(rng), 0, cz + d(rng)});
      return ConvexHullBuilder::Create2DConvexHullInXZPlane(pts);
    };
    const Points a = make(), b = make();
    // Merging near points can leave fewer than three, which is no polygon to compare.
    if (a.size() < 3 || b.size() < 3) continue;
    const BPolygon ba = ToBoost(a), bb = ToBoost(b);
    const bool truth = bg::intersects(ba, bb);
    if (bg::distance(ba, bb) < 1e-6 && !truth) continue;  // a contact within 1e-6
    // Overlaps with an area under 1e-6 and gaps under 1e-4 are left out, because float rounding in
    // the checked code could tip them either way.
    if (truth) {
      std::vector<BPolygon> overlap;
      bg::intersection(ba, bb, overlap);
      double area = 0;
      for (const auto& p : overlap) area += bg::area(p);
      if (area < 1e-6) continue;
    } else if (bg::distance(ba, bb) < 1e-4) {
      continue;
    }
    ++compared;
    hits += truth;
    ASSERT_EQ(ConvexPolygonCollisionCheck::ConvexPolygonHit2D(a, b), truth) << trial;
  }
  EXPECT_GT(compared, 1200);
  EXPECT_GT(hits, 150);
  // Together with the lower limit on hits, this requires more than 150 trials of each outcome, so
  // a check that gives one constant answer can't pass.
  EXPECT_LT(hits, compared - 150);
}

// Simple means that no two edges cross. The shape touching itself at (2, 2) still counts as
// simple, while the bow-tie's diagonals cross at (0.5, 0.5). A straight run of points does not
// spoil convexity.
TEST(PolygonUtilsTest, SimpleAndConvexOutlines) {
  struct Case {
    const char* what;
    Points outline;
    bool simple, convex;
  };
  const Case cases[] = {
      {"triangle", Ground({{0, 0}, {0, 1}, {1, 0}}), true, true},
      {"square", Ground({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), true, true},
      {"bow-tie", Ground({{0, 0}, {1, 1}, {1, 0}, {0, 1}}), false, false},
      {"shared vertex", Ground({{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}}), true, false},
      {"concave arrow", Ground({{0, 0}, {2, 1}, {4, 0}, {2, 4}}), true, false},
      {"collinear run", Ground({{0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}}), true, true},
      {"star", Ground({{0, 0}, {2, 6}, {4, 0}, {-1, 4}, {5, 4}}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PolygonUtils::IsSimplePolygon(c.outline), c.simple);
    EXPECT_EQ(PolygonUtils::IsConvexPolygon(c.outline), c.convex);
  }
  // Touching at or near an end is no crossing.
  EXPECT_FALSE(PolygonUtils::SegmentSegmentIntersection({0, 0, 0}, {2, 0, 0}, {2, 0, -1}, {2, 0, 1}));
  EXPECT_TRUE(PolygonUtils::SegmentSegmentIntersection({0, 0, 0}, {2, 0, 2}, {0, 0, 2}, {2, 0, 0}));
  // Segments on the same line are no crossing either, even though these share x 1 to 2.
  EXPECT_FALSE(PolygonUtils::SegmentSegmentIntersection({0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}));

  DrawPolygon d;
  d.SetVertices(std::vector<engine::Vector2>{{1, 2}, {3, 4}, {5, 6}});
  // The second coordinate becomes z, and the first point is repeated at the end to close the line.
  EXPECT_EQ(d.polygon, (Points{{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {1, 0, 2}}));
  d.SetCircle({1, 2, 3}, 4);
  EXPECT_EQ(d.radius, 4);
  EXPECT_EQ(d.color, engine::Color::Red());
}

}  // namespace
