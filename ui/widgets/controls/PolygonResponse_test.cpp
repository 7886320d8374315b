// The point-in-polygon test against Boost.Geometry on random simple polygons.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ui/widgets/controls/PolygonResponse.h"

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using engine::Vector2;
using KXW::UI::PolygonResponseMgr;

// Builds up to 200 shapes, asks both libraries about up to 100 points around each, and expects the
// same answer for each point that is not too close to an edge.
TEST(PolygonResponseTest, PosInPolygon3AgreesWithBoostGeometryOffTheEdges) {
  // The fixed seed gives the same shapes on each run of a build, so a failure can be repeated from
  // the shape and point numbers it prints.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> unit(0, 1);
  int compared = 0;
  for (int shape = 0; shape < 200; ++shape) {
    // A star-shaped polygon: sorted angles, random radii around a random centre, so it is simple.
    const int n = 3 + static_cast<int>(unit(rng) * 15);
    // A draw of 0.5 gives 3 + 7 = 10 corners; the cast drops the fraction of 7.5.
    std::vector<float> angles(static_cast<size_t>(n));
    for (float& a : angles) a = unit(rng) * 6.2831853f;
    std::sort(angles.begin(), angles.end());
    const Vector2 centre{unit(rng) * 100 - 50, unit(rng) * 100 - 50};
    std::vector<Vector2> points;
    Polygon poly;
    for (float a : angles) {
      const float r = 1 + unit(rng) * 20;
      const Vector2 p{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
      points.push_back(p);
      bg::append(poly.outer(), Point(p.x, p.y));
    }
    // Closes the ring and gives it the direction Boost expects. The plain points need neither,
    // since the parity loop closes the polygon itself and works in both directions.
    bg::correct(poly);
    if (!bg::is_valid(poly)) continue;
    // A line rather than the polygon, because the distance from an inner point to a polygon is 0
    // and such points would all be skipped below.
    const bg::model::linestring<Point> boundary(poly.outer().begin(), poly.outer().end());
    for (int k = 0; k < 100; ++k) {
      // Reaches 25 each way while the radii stay around 21 at most, so points fall outside as well
      // as inside.
      const Vector2 q{centre.x + (unit(rng) * 2 - 1) * 25, centre.y + (unit(rng) * 2 - 1) * 25};
      const Point bq(q.x, q.y);
      if (bg::distance(bq, boundary) < 1e-3) continue;  // on an edge the rules differ by design
      EXPECT_EQ(PolygonResponseMgr::PosInPolygon3(q, &points), bg::within(bq, poly)) << shape << " " << k;
      ++compared;
    }
  }
  // Of at most 200 * 100 = 20000 points more than half must have been compared, so skipped shapes
  // and points cannot empty the test unnoticed.
  EXPECT_GT(compared, 10000);
}

// Where the three tests part: points on the edges and at the corners of a
// square, and an edge a hair off vertical that only PosInPolygon2 treats as vertical.
TEST(PolygonResponseTest, TheThreeTestsOnEdgesAndCorners) {
  const std::vector<Vector2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // At height 5 the right edge lies at x = 10.00025. The point (10.0004, 5) is beyond it, but
  // still below the larger end 10.0005 that PosInPolygon2 compares with.
  const std::vector<Vector2> leaning = {{0, 0}, {10, 0}, {10.0005f, 10}, {0, 10}};
  const std::vector<Vector2> triangle = {{0, 0}, {10, 0}, {5, 10}};
  const std::vector<Vector2> none;
  // On the top edge, y = 10 is the upper end of both sides, which only PosInPolygon2 counts; on
  // the bottom edge, y = 0 is their lower end, which only the other two count.
  const struct {
    const char* what;
    const std::vector<Vector2>* polygon;
    Vector2 point;
    bool three, one, two;  // PosInPolygon3, PosInPolygon, PosInPolygon2
  } cases[] = {
      {"inside", &square, {5, 5}, true, true, true},
      {"outside", &square, {15, 5}, false, false, false},
      {"on the left edge", &square, {0, 5}, true, true, false},
      {"on the right edge", &square, {10, 5}, false, false, true},
      {"on the top edge", &square, {5, 10}, false, false, true},
      {"on the bottom edge", &square, {5, 0}, true, true, false},
      {"at a corner", &square, {0, 0}, true, true, false},
      {"beside a leaning edge", &leaning, {10.0004f, 5}, false, false, true},
      {"inside a triangle", &triangle, {5, 5}, true, true, true},
      {"beside a triangle", &triangle, {8, 5}, false, false, false},
      {"no points", &none, {0, 0}, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PolygonResponseMgr::PosInPolygon3(c.point, c.polygon), c.three) << c.what;
    EXPECT_EQ(PolygonResponseMgr::PosInPolygon(c.point, c.polygon), c.one) << c.what;
    EXPECT_EQ(PolygonResponseMgr::PosInPolygon2(c.point, c.polygon), c.two) << c.what;
  }
  // A null pointer is a different case from the empty list in the table, so it is tried on its
  // own.
  for (auto* test : {&PolygonResponseMgr::PosInPolygon3, &PolygonResponseMgr::PosInPolygon,
                     &PolygonResponseMgr::PosInPolygon2})
    EXPECT_FALSE(test({0, 0}, nullptr));
}

}  // namespace
