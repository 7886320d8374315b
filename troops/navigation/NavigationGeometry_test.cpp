/*
 * Pins down the ground-plane maths and the quad tree that path finding rests on. The first tests
 * feed small, hand-checkable numbers to the static helpers, to Rect and to the triangle predicates
 * of meshes built whole by MeshOf. The quad-tree tests take bare triangle lists instead and call
 * Create themselves with a 100 x 100 root, so that bounds and split points are known in advance.
 * They read the node list directly, which ties them to the order of the children, to the split
 * past 64 triangles and to the depth limit of 8.
 */
#include "troops/navigation/NavigationGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "troops/navigation/NavigationTesting.h"
#include "troops/navigation/PathMgr.h"
#include "troops/navigation/QuadTree.h"

namespace {

using KXW::Navigation::Rect;
using KXW::Navigation::Triangle;
using KXW::Navigation::Vector2;
using KXW::Navigation::Vector3;
using navtest::MeshOf;

TEST(NavigationGeometryTest, PointInOnEdgesCornersAndJustOutside) {
  // Both windings of one triangle.
  for (bool clockwise : {false, true}) {
    // Seen with x right and z up, (0,0) to (0,4) to (4,0) runs clockwise; the other list swaps the
    // last two corners. The answers must not depend on the winding, so both share one table of
    // cases.
    auto pm = clockwise ? MeshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}, {{0, 1, 2}})
                        : MeshOf({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}, {{0, 1, 2}});
    const Triangle& t = pm->Tria(0);
    // The slanted edge is the line x + z = 4, so (2, 2) lies on it and (2.001, 2.001) is just past
    // it. A millionth below the edge z = 0 still counts as inside and a thousandth does not, which
    // brackets the tolerance from both sides.
    const struct {
      Vector3 p;
      bool in;
    } cases[] = {
        {{1, 0, 1}, true},         {{2, 0, 0}, true},          // inside, on an edge
        {{2, 5, 2}, true},         {{0, 0, 0}, true},          // on the slanted edge (height ignored), a corner
        {{4, 0, 0}, true},         {{2, 0, -0.000001f}, true}, // a corner, within the tolerance
        {{2, 0, -0.001f}, false},  {{2.001f, 0, 2.001f}, false},
        {{-0.001f, 0, 1}, false},  {{5, 0, 5}, false},
    };
    for (const auto& c : cases)
      EXPECT_EQ(pm->PointIn(t, c.p), c.in) << c.p.x << "," << c.p.z << (clockwise ? " clockwise" : "");
  }
}

TEST(NavigationGeometryTest, RotationSignAndCrossings) {
  // The sign comes from a.z * b.x - a.x * b.z: here 1 * 1 - 0 * 0 = 1, a turn to the right.
  EXPECT_EQ(MathUtils::RotationSign({0, 0, 1}, {1, 0, 0}), 1);
  EXPECT_EQ(MathUtils::RotationSign({1, 0, 0}, {0, 0, 1}), -1);
  // Both point along the diagonal, 1 * 2 - 1 * 2 = 0; the height of 5 plays no part.
  EXPECT_EQ(MathUtils::RotationSign({1, 0, 1}, {2, 5, 2}), 0);

  // A value that none of the crossings below can produce, so an untouched output can be told from
  // a written one.
  Vector2 c(-7, -7);
  // The diagonals of a 2 x 2 square: d = -8 and t = -4 / -8 = 0.5, halfway along p, hence (1, 1).
  EXPECT_TRUE(MathUtils::GetCrossCoord({0, 0}, {2, 2}, {0, 2}, {2, 0}, c));
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_FLOAT_EQ(c.y, 1);
  c = Vector2(-7, -7);
  // Both misses already fail IsRectCross, since the bounding boxes do not meet: first in y (0
  // against 1), then in x (at most 1 against at least 2).
  EXPECT_FALSE(MathUtils::GetCrossCoord({0, 0}, {1, 0}, {0, 1}, {1, 1}, c));
  EXPECT_FALSE(MathUtils::GetCrossCoord({0, 0}, {1, 1}, {3, 0}, {2, 1}, c));  // lines cross, segments apart
  EXPECT_FLOAT_EQ(c.x, -7);                                                    // left alone
  // Overlapping collinear segments: the end of q nearer to p1.
  EXPECT_TRUE(MathUtils::GetCrossCoord({0, 0}, {3, 0}, {1, 0}, {6, 0}, c));
  // The determinant is 0 for collinear segments, so GetNearstCoord picks an end of q. From p1 =
  // (3, 0) the squared distances are 4 to (1, 0) and 9 to (6, 0); swapping the ends of q below
  // must not change the choice.
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_TRUE(MathUtils::GetCrossCoord({0, 0}, {3, 0}, {6, 0}, {1, 0}, c));
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_TRUE(MathUtils::GetCrossCoord({0, 0}, {3, 0}, {1, 0}, {5, 0}, c));  // a tie: q1
  EXPECT_FLOAT_EQ(c.x, 5);
  // A tie goes to the second point.
  MathUtils::GetNearstCoord({0, 0}, {1, 0}, {-1, 0}, c);
  EXPECT_FLOAT_EQ(c.x, -1);
  // The candidates lie 5 and 10 away, and the smaller distance is returned.
  EXPECT_FLOAT_EQ(MathUtils::GetNearstDistance({0, 0}, {3, 4}, {6, 8}), 5);

  // The smaller vertex number takes the millions whatever the argument order, so both directions
  // of an edge share one key.
  EXPECT_EQ(MathUtils::GenEdgeIndex(5, 3), 3 * 1000000 + 5);
  EXPECT_EQ(MathUtils::GenEdgeIndex(3, 5), 3 * 1000000 + 5);
  // 0 * 1000000 + 1000002 and 1 * 1000000 + 2 are the same number, so two different edges get one
  // key.
  EXPECT_EQ(MathUtils::GenEdgeIndex(0, 1000002), MathUtils::GenEdgeIndex(1, 2));  // why the builder has its own key
}

TEST(NavigationGeometryTest, RectWrites) {
  // The writes below build on one another. The rectangle starts as x 10 to 15 and y 20 to 26, and
  // ends as x 12 to 20 and y 22 to 30, which the containment checks rely on.
  Rect r(10, 20, 5, 6);
  EXPECT_FLOAT_EQ(r.xMax(), 15);
  r.SetXMin(12);
  EXPECT_FLOAT_EQ(r.xMax(), 15);
  EXPECT_FLOAT_EQ(r.width(), 3);
  r.SetYMin(22);
  EXPECT_FLOAT_EQ(r.yMax(), 26);
  EXPECT_FLOAT_EQ(r.height(), 4);
  r.SetXMax(20);
  EXPECT_FLOAT_EQ(r.width(), 8);
  r.SetYMax(30);
  EXPECT_FLOAT_EQ(r.height(), 8);
  // The point's height, 99, is ignored; its z of 22 is compared with the rectangle's y range.
  EXPECT_TRUE(Rect::PointInRect(r, {12, 99, 22}));   // bounds included
  EXPECT_TRUE(Rect::PointInRect(r, {20, 0, 30}));
  EXPECT_FALSE(Rect::PointInRect(r, {20.001f, 0, 30}));
}

TEST(NavigationGeometryTest, MeshPredicates) {
  // A unit square cut along the diagonal from vertex 1 to vertex 2, which makes that edge the
  // shared one. No triangle uses vertex 4.
  auto pm = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {5, 0, 5}}, {{0, 1, 2}, {1, 3, 2}});
  // Corners (0, 0) and (1, 0) lie in the rectangle; (0, 1) is above its top at z = 0.5.
  EXPECT_EQ(pm->IntersectPointCount(pm->Tria(0), Rect(0, 0, 1, 0.5f)), 2);
  EXPECT_TRUE(PathMgr::CommonVec(pm->Tria(1), 3));
  EXPECT_FALSE(PathMgr::CommonVec(pm->Tria(0), 3));
  EXPECT_EQ(PathMgr::CommonVecCnt(pm->Tria(0), pm->Tria(1)), 2);
  EXPECT_TRUE(AdjacencyMatrix::IsAdjacency(*pm, pm->Tria(0), pm->Tria(1)));
}

// n small triangles spread over a 100 x 100 root, none across a quarter's border.
std::shared_ptr<PathMgr> Tiles(int n) {
  std::vector<engine::Vector3> v;
  std::vector<std::array<int32_t, 3>> t;
  for (int i = 0; i < n; ++i) {
    // Columns and rows are 12 apart and each triangle is 0.5 wide. The one nearest the middle
    // spans 48 to 48.5, clear of the border at 50, so every triangle fits into one quarter.
    const float x = static_cast<float>(i % 8) * 12, z = static_cast<float>(i / 8) * 12;
    const auto b = static_cast<int32_t>(v.size());
    v.insert(v.end(), {{x, 0, z}, {x + 0.5f, 0, z}, {x, 0, z + 0.5f}});
    t.push_back({b, b + 1, b + 2});
  }
  // Only the lists are made here, so the tree comes entirely from the Create call below, with its
  // fixed root.
  auto pm = navtest::MeshOf(v, t, false);
  pm->quadTree.Create(*pm, Rect(0, 0, 100, 100), pm->triangles);
  return pm;
}

TEST(NavigationGeometryTest, QuadTreeSplitsOnTheSixtyFifthTriangle) {
  auto pm = Tiles(64);
  EXPECT_EQ(pm->quadTree.nodes.size(), 1u);
  EXPECT_EQ(pm->quadTree.nodes[0].objects.size(), 64u);

  pm = Tiles(65);
  const auto& nodes = pm->quadTree.nodes;
  // The root plus four children. The quarters receive 15, 25, 16 and 9 triangles in child order,
  // all within the limit, so no child splits again.
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0].subIdx, (std::vector<int32_t>{1, 2, 3, 4}));
  // Child order: lower right, lower left, upper left, upper right.
  const Rect expect[] = {Rect(50, 0, 50, 50), Rect(0, 0, 50, 50), Rect(0, 50, 50, 50), Rect(50, 50, 50, 50)};
  for (int k = 0; k < 4; ++k) {
    // A node's idx is its position in the node list, which is what subIdx refers to.
    EXPECT_EQ(nodes[static_cast<size_t>(k + 1)].idx, k + 1);
    EXPECT_EQ(nodes[static_cast<size_t>(k + 1)].level, 1);
    EXPECT_FLOAT_EQ(nodes[static_cast<size_t>(k + 1)].bounds.x(), expect[k].x());
    EXPECT_FLOAT_EQ(nodes[static_cast<size_t>(k + 1)].bounds.y(), expect[k].y());
    EXPECT_FLOAT_EQ(nodes[static_cast<size_t>(k + 1)].bounds.width(), 50);
  }
  EXPECT_TRUE(nodes[0].objects.empty());
  size_t moved = 0;
  for (int k = 1; k <= 4; ++k) {
    const auto& o = nodes[static_cast<size_t>(k)].objects;
    moved += o.size();
    EXPECT_TRUE(std::is_sorted(o.begin(), o.end()));  // in their list order
  }
  // Together with the empty root, this shows that the split neither lost nor duplicated a
  // triangle.
  EXPECT_EQ(moved, 65u);
  EXPECT_EQ(nodes[2].objects.front(), 0);  // (0, 0) is lower left
}

TEST(NavigationGeometryTest, OnlyFittingTrianglesMoveDown) {
  // The straddlers come first and stay at the root when it splits.
  std::vector<engine::Vector3> v;
  std::vector<std::array<int32_t, 3>> t;
  // These five span x 49 to 51 across the border at 50, so no child can hold them whole.
  for (int i = 0; i < 5; ++i) {
    const auto b = static_cast<int32_t>(v.size());
    const float z = 60.0f + static_cast<float>(i);
    v.insert(v.end(), {{49, 0, z}, {51, 0, z}, {49, 0, z + 0.5f}});
    t.push_back({b, b + 1, b + 2});
  }
  // Sixty triangles with x from 60 and z below 3, all in the lower-right quarter. With the five
  // before them they make 65, just enough to split the root.
  for (int i = 0; i < 60; ++i) {
    const auto b = static_cast<int32_t>(v.size());
    const float x = 60.0f + static_cast<float>(i % 30), z = static_cast<float>(i / 30) * 2;
    v.insert(v.end(), {{x, 0, z}, {x + 0.5f, 0, z}, {x, 0, z + 0.5f}});
    t.push_back({b, b + 1, b + 2});
  }
  auto pm = navtest::MeshOf(v, t, false);
  pm->quadTree.Create(*pm, Rect(0, 0, 100, 100), pm->triangles);
  const auto& nodes = pm->quadTree.nodes;
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0].objects, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(nodes[1].objects.size(), 60u);  // lower right

  // A point on the border between children follows the first child that holds it.
  std::vector<Triangle> found;
  // x = 50 belongs to both lower children, and lower right is tried first: 5 triangles from the
  // root and 60 from that child.
  pm->quadTree.Retrieve(*pm, 0, found, {50, 0, 10});
  EXPECT_EQ(found.size(), 65u);
  found.clear();
  pm->quadTree.Retrieve(*pm, 0, found, {10, 0, 10});  // the lower-left child is empty
  EXPECT_EQ(found.size(), 5u);
  found.clear();
  pm->quadTree.Retrieve(*pm, 0, found, {-5, 0, 10});  // outside the root: its own triangles only
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].index, 0);
}

TEST(NavigationGeometryTest, AtLevelEightNoNodeSplits) {
  // 200 identical-footprint triangles in one tiny corner: they descend to level 8 and stay together.
  std::vector<engine::Vector3> v;
  std::vector<std::array<int32_t, 3>> t;
  for (int i = 0; i < 200; ++i) {
    const auto b = static_cast<int32_t>(v.size());
    // The largest shift is 0.0199, so no corner goes beyond x = 0.0399. A level 8 cell is 100 /
    // 256, about 0.39 wide, so all the triangles fit into the same corner cell at every level.
    const float d = static_cast<float>(i) * 0.0001f;
    v.insert(v.end(), {{0.01f + d, 0, 0.01f}, {0.02f + d, 0, 0.01f}, {0.01f + d, 0, 0.02f}});
    t.push_back({b, b + 1, b + 2});
  }
  auto pm = navtest::MeshOf(v, t, false);
  pm->quadTree.Create(*pm, Rect(0, 0, 100, 100), pm->triangles);
  int deepest = 0;
  size_t atDeepest = 0;
  for (const QuadTreeNode& n : pm->quadTree.nodes) {
    EXPECT_LE(n.level, 8);
    // Finding a deeper level restarts the sum, so it ends up covering the nodes of the deepest
    // level only.
    if (n.level > deepest) {
      deepest = n.level;
      atDeepest = 0;
    }
    if (n.level == deepest) atDeepest += n.objects.size();
    if (n.level == 8) {
      EXPECT_TRUE(n.subIdx.empty());
    }
  }
  EXPECT_EQ(deepest, 8);
  // Far more than 64 in total at level 8, and none left behind on the way down: the depth limit
  // outranks the split limit.
  EXPECT_EQ(atDeepest, 200u);
}

}  // namespace
