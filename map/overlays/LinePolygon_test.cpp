/*
 * Checks both strip builders against vertices and u values worked out by hand. One table drives
 * CreateVertexes of either class through corners, straight runs, reversals and two-point lines;
 * the other tests cover the index pattern, the filled mesh and the single-point helpers. The
 * expected numbers mostly use width 0.5, which makes the strip exactly 1 wide and the offsets easy
 * to read.
 */
#include "map/overlays/LinePolygon.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vector2;
using engine::Vector3;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Four corners and the start again, the closed form LinePolygonEx expects: five points, so ten
// vertices and four quads.
const std::vector<Vector2> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

TEST(LinePolygonTest, StripCases) {
  // Half the square root of two: a bisector of length 1 at a right corner moves the up vertex by r
  // along both axes, from (10, 0) to (10 - r, r).
  constexpr float r = 0.70710678f;
  struct Case {
    const char* name;
    bool ex;  // LinePolygonEx, else LinePolygon
    std::vector<Vector2> points;
    float width, uvStep;
    std::vector<std::pair<int, Vector3>> vertices;  // index, expected
    std::vector<float> u;                          // per point, when given
  };
  // With step 4, each side of 10 adds 2.5 to u. The line starting at (3, 5) along z is anchored on
  // 5; less one step that leaves 1, so u starts at 0.25 and each length of 4 adds 1.
  const Case cases[] = {
      {"closed square", true, kSquare, 0.5f, 0,
       {{0, {0, 0, 0}}, {1, {0, 0, 1}}, {2, {10, 0, 0}}, {3, {10 - r, 0, r}}, {8, {0, 0, 0}}, {9, {0, 0, 1}}},
       {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}},
      {"uvStep 4 phases", true, kSquare, 0.5f, 4, {}, {0, 2.5f, 5, 7.5f, 10}},
      {"first segment along z", true, {{3, 5}, {3, 9}, {7, 9}}, 0.5f, 4, {}, {0.25f, 1.25f, 2.25f}},
      {"Ex on two points: zero area", true, {{0, 0}, {4, 0}}, 0.5f, 0,
       {{0, {0, 0, 0}}, {1, {0, 0, 1}}, {2, {0, 0, 0}}, {3, {0, 0, 1}}}, {}},
      {"mitre builder on two points: one quad", false, {{0, 0}, {4, 0}}, 0.5f, 0,
       {{0, {0, 0, 0}}, {1, {0, 0, 1}}, {2, {4, 0, 0}}, {3, {4, 0, 1}}}, {}},
      {"three collinear points", true, {{0, 0}, {5, 0}, {10, 0}}, 0.5f, 0, {{2, {5, 0, 0}}, {3, {5, 0, 1}}}, {}},
      {"a reversal puts the up vertex on the point", true, {{0, 0}, {5, 0}, {0, 0}}, 0.5f, 0,
       {{2, {5, 0, 0}}, {3, {5, 0, 0}}}, {}},
      {"mitre corner of a square", false, kSquare, 0.5f, 0, {{2, {10, 0, 0}}, {3, {9, 0, 1}}, {9, {1, 0, 0}}}, {}},
      {"parallel joint takes the next straight offset", false, {{0, 0}, {5, 0}, {10, 0}}, 0.5f, 0,
       {{2, {5, 0, 0}}, {3, {5, 0, 1}}, {5, {10, 0, 1}}}, {}},
      {"reversed joint of the mitre builder", false, {{0, 0}, {5, 0}, {0, 0}}, 0.5f, 0,
       {{2, {5, 0, 0}}, {3, {5, 0, -1}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector2> uvs(c.points.size() * 2);
    auto v = c.ex ? LinePolygonEx::CreateVertexes(c.points, c.width, c.uvStep, uvs)
                  : LinePolygon::CreateVertexes(c.points, c.width, c.uvStep, uvs);
    // Fatal on purpose, since the checks below index into the array.
    ASSERT_EQ(v.size(), c.points.size() * 2);
    for (const auto& [i, want] : c.vertices) ExpectNear(v[static_cast<size_t>(i)], want, "vertex");
    for (size_t i = 0; i < c.u.size(); ++i) {
      EXPECT_NEAR(uvs[2 * i].x, c.u[i], 1e-5f) << "u of point " << i;
      EXPECT_EQ(uvs[2 * i + 1].x, uvs[2 * i].x);
      EXPECT_EQ(uvs[2 * i].y, 0.0f);
      EXPECT_EQ(uvs[2 * i + 1].y, 1.0f);
    }
  }
}

TEST(LinePolygonTest, TrianglesAndMeshes) {
  auto t = LinePolygonEx::CreateTriangles(5);
  ASSERT_EQ(t.size(), 24u);
  // The second quad is the first with 2 added to every index, because neighbouring quads share a
  // vertex pair.
  EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + 12), (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
  EXPECT_TRUE(LinePolygonEx::CreateTriangles(1).empty());

  auto mesh = LinePolygonEx::CreateMesh(kSquare, 0.5f, 4);
  EXPECT_EQ(mesh->vertices.size(), 10u);
  EXPECT_EQ(mesh->uv.size(), 10u);
  EXPECT_EQ(mesh->triangles.size(), 24u);
  EXPECT_EQ(mesh->normals.size(), 10u);
  EXPECT_NEAR(mesh->bounds.Max().x, 10.0f, 1e-5f);

  engine::Mesh m;
  // Leftover vertices show that the mesh is replaced and not appended to.
  m.vertices.assign(3, Vector3::One());
  LinePolygon::CreateMesh(m, kSquare, 0.5f, engine::Color::Red(), 0);
  EXPECT_EQ(m.vertices.size(), 10u);
  ASSERT_EQ(m.colors.size(), 10u);
  EXPECT_EQ(m.colors[7], engine::Color::Red());

  // Fewer than two points: no array, and the mesh is left empty.
  std::vector<Vector2> one{{1, 1}}, uvs(2);
  EXPECT_TRUE(LinePolygonEx::CreateVertexes(one, 1, 0, uvs).empty());
  EXPECT_TRUE(LinePolygon::CreateVertexes(one, 1, 0, uvs).empty());
  // m still holds the square at this point, so the empty result shows that clearing happens even
  // when no strip is built.
  LinePolygonEx::CreateMesh(m, one, 1, engine::Color32(), 0);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.triangles.empty());
}

TEST(LinePolygonTest, PointOperations) {
  Vector3 down, up;
  // The offset is 2 * 0.25 = 0.5, taken towards -x, so x goes from 1 to 0.5.
  LinePolygonEx::CalculateWrapPoints({1, 1}, {1, 5}, 0.25f, down, up);
  ExpectNear(down, {1, 0, 1}, "down");
  ExpectNear(up, {0.5f, 0, 1}, "up: left of the walk along +z");
  LinePolygon::CalculateUpDownPoints({2, 3}, 1, 0, 0.5f, down, up);
  ExpectNear(up, {1, 0, 3}, "up at 90 degrees");
}

}  // namespace
