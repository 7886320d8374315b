/*
 * Checks the edge rules of rectangles, boxes and planes with hand-worked values. Rect counts its
 * lower edges as inside and its upper ones as outside, while Bounds includes both, so the tables
 * put points right on edges and a thousandth beyond. Values that binary floats hold exactly are
 * compared with exact equality; computed ray distances get a small tolerance.
 */
#include "engine/math/Bounds.h"

#include <gtest/gtest.h>

#include "engine/math/Plane.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"

namespace engine {
namespace {

TEST(RectTest, ContainsIsHalfOpen) {
  Rect r(1, 2, 3, 4);  // x in [1, 4), y in [2, 6)
  struct Case { Vector2 p; bool inside; };
  const Case cases[] = {
      {{1, 2}, true},  {{2.5f, 4}, true}, {{4, 3}, false}, {{3.999f, 5.999f}, true},
      {{2, 6}, false}, {{0.999f, 3}, false}, {{2, 1.999f}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  // Neighbours that share an edge never both claim a point on it.
  Rect right(4, 2, 3, 4);
  // At x = 4 the left rectangle ends (1 + 3) and the right one begins, so exactly one of them must
  // answer true.
  EXPECT_NE(r.Contains(Vector2{4, 3}), right.Contains(Vector2{4, 3}));
}

TEST(RectTest, EdgesCentreAndSize) {
  Rect r = Rect::MinMaxRect(-1, -2, 3, 6);
  EXPECT_EQ(r, Rect(-1, -2, 4, 8));
  EXPECT_TRUE(r.Center().ExactlyEquals({1, 2}));
  EXPECT_TRUE(r.Max().ExactlyEquals({3, 6}));
  r.SetXMin(0);  // the right edge stays
  EXPECT_EQ(r.XMax(), 3.0f);
  EXPECT_EQ(r.width, 3.0f);
  // The lower edge stays at -2, so the height becomes 10 - (-2) = 12.
  r.SetYMax(10);
  EXPECT_EQ(r.height, 12.0f);
  r.SetCenter({0, 0});
  EXPECT_TRUE(r.Size().ExactlyEquals({3, 12}));
  EXPECT_TRUE(r.Min().ExactlyEquals({-1.5f, -6}));
  EXPECT_NE(r, Rect(-1.5f, -6, 3, 12.0001f));  // equality is exact
}

TEST(BoundsTest, MinMaxSizeAndEncapsulate) {
  // The constructor takes a centre and a full size, so the minimum is (1 - 1, 2 - 2, 3 - 3).
  Bounds b({1, 2, 3}, {2, 4, 6});
  EXPECT_TRUE(b.Min().ExactlyEquals({0, 0, 0}));
  EXPECT_TRUE(b.Max().ExactlyEquals({2, 4, 6}));
  EXPECT_TRUE(b.Size().ExactlyEquals({2, 4, 6}));
  b.SetMinMax({-1, -1, -1}, {1, 3, 5});
  EXPECT_TRUE(b.center.ExactlyEquals({0, 1, 2}));
  EXPECT_TRUE(b.extents.ExactlyEquals({1, 2, 3}));
  b.Encapsulate(Vector3{5, 0, 0});
  EXPECT_TRUE(b.Max().ExactlyEquals({5, 3, 5}));
  EXPECT_TRUE(b.Min().ExactlyEquals({-1, -1, -1}));
  // This box spans y from -11 to -9 and lies inside b on x and z, so one coordinate of the minimum
  // moves.
  b.Encapsulate(Bounds({0, -10, 0}, {2, 2, 2}));
  EXPECT_TRUE(b.Min().ExactlyEquals({-1, -11, -1}));
  // Expand adds to the full size, so each face moves out by half of it: 5 + 1 = 6.
  b.Expand(2);
  EXPECT_TRUE(b.Max().ExactlyEquals({6, 4, 6}));

  Bounds around = Bounds::FromPoints({{1, 1, 1}, {-2, 4, 0}, {0, 0, 3}});
  EXPECT_TRUE(around.Min().ExactlyEquals({-2, 0, 0}));
  EXPECT_TRUE(around.Max().ExactlyEquals({1, 4, 3}));
  EXPECT_EQ(Bounds::FromPoints({}), Bounds());
}

TEST(BoundsTest, ContainsAndIntersectsAreClosed) {
  Bounds b = Bounds::FromMinMax({0, 0, 0}, {2, 2, 2});
  struct PointCase { Vector3 p; bool inside; };
  const PointCase points[] = {
      {{1, 1, 1}, true}, {{0, 0, 0}, true}, {{2, 2, 2}, true}, {{2.001f, 1, 1}, false}, {{1, -0.001f, 1}, false},
  };
  for (const PointCase& c : points) EXPECT_EQ(b.Contains(c.p), c.inside);

  struct BoxCase { Vector3 min, max; bool hit; };
  const BoxCase boxes[] = {
      {{1, 1, 1}, {3, 3, 3}, true},       {{2, 0, 0}, {3, 2, 2}, true},  // touching faces
      {{2.01f, 0, 0}, {3, 2, 2}, false},  {{-1, -1, -1}, {5, 5, 5}, true},
      {{0, 3, 0}, {2, 4, 2}, false},
  };
  for (const BoxCase& c : boxes) {
    Bounds other = Bounds::FromMinMax(c.min, c.max);
    EXPECT_EQ(b.Intersects(other), c.hit);
    // Overlap has to be symmetric, including when one box encloses the other.
    EXPECT_EQ(other.Intersects(b), c.hit);
  }
}

TEST(PlaneTest, RaycastHitsOnlyAhead) {
  // The normal comes first, then a point on the plane; distance is minus the dot product of unit
  // normal and point, here -1.
  Plane ground(Vector3{0, 2, 0}, Vector3{0, 1, 0});  // y == 1, normal normalised
  EXPECT_FLOAT_EQ(ground.normal.y, 1.0f);
  EXPECT_FLOAT_EQ(ground.distance, -1.0f);
  struct Case { Ray ray; bool hit; float enter; };
  const Case cases[] = {
      {Ray({0, 5, 0}, {0, -1, 0}), true, 4.0f},
      {Ray({0, 5, 0}, {0, -2, 0}), true, 4.0f},       // the direction is normalised
      {Ray({0, -3, 0}, {0, 1, 0}), true, 4.0f},       // from below, against the normal's side
      {Ray({3, 4, 0}, {-1, -1, 0}), true, 4.2426405f},
      {Ray({0, 5, 0}, {0, 1, 0}), false, -4.0f},      // pointing away
      {Ray({0, 5, 0}, {1, 0, 0}), false, 0.0f},       // parallel
  };
  for (const Case& c : cases) {
    // A value no case expects, so the check below also proves that Raycast writes enter on a miss:
    // -4 for a plane behind the ray, 0 for a parallel one.
    float enter = 123.0f;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-5f);
    if (c.hit) {
      EXPECT_NEAR(c.ray.GetPoint(enter).y, 1.0f, 1e-5f);
    }
  }
  EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({7, 4, 7}), 3.0f);
  EXPECT_TRUE(ground.GetSide({0, 1.5f, 0}));
  EXPECT_FALSE(ground.GetSide({0, 0.5f, 0}));
  EXPECT_TRUE(ground.ClosestPointOnPlane({3, 9, 4}).ExactlyEquals({3, 1, 4}));
}

}  // namespace
}  // namespace engine
