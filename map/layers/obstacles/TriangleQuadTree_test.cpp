#include "map/layers/obstacles/TriangleQuadTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include "map/core/Utils.h"
#include "map/layers/obstacles/ConvexHullBuilder.h"
#include "map/layers/obstacles/ConvexPolygonCollisionCheck.h"

namespace {

using engine::Vector3;
using Triangle = TriangleQuadTree::Triangle;

// The node holding triangle t, and its depth; -1 when none.
int DepthOf(const TriangleQuadTreeNode* node, const Triangle& t) {
  if (!node) return -1;
  if (std::find(node->triangles.begin(), node->triangles.end(), t) != node->triangles.end()) return node->depth;
  for (const auto& c : node->children)
    if (int d = DepthOf(c.get(), t); d >= 0) return d;
  return -1;
}

int MaxDepth(const TriangleQuadTreeNode* node) {
  int d = node ? node->depth : -1;
  if (node)
    for (const auto& c : node->children) d = std::max(d, MaxDepth(c.get()));
  return d;
}

TEST(TriangleQuadTreeTest, TrianglesSitWhereNoQuadrantHoldsThemAll) {
  const std::vector<Vector3> v = {{1, 0, 1}, {2, 0, 1}, {1, 0, 2}, {100, 0, 50}, {99, 0, 60}, {90, 0, 100},
                                  {40, 0, 40}, {60, 0, 40}, {50, 0, 60}};
  const std::vector<int32_t> idx = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0};  // ten: the last index is ignored
  TriangleQuadTree tree;
  tree.Create({100, 100}, v, idx, 4, false);
  EXPECT_EQ(DepthOf(tree.root(), {0, 1, 2}), 4);  // small, near a corner: down to the deepest cells
  EXPECT_EQ(DepthOf(tree.root(), {3, 4, 5}), 0);  // a vertex on the root's upper x edge
  EXPECT_EQ(DepthOf(tree.root(), {6, 7, 8}), 0);  // across the midlines
  EXPECT_EQ(MaxDepth(tree.root()), 4);
  EXPECT_EQ(tree.root()->children[0]->bounds, engine::Rect(0, 0, 50, 50));
  EXPECT_FALSE(tree.root()->children[1]);  // nodes exist only where something is stored

  TriangleQuadTree seven;
  const std::vector<int32_t> idx7 = {0, 1, 2, 6, 7, 8, 3};
  seven.Create({100, 100}, v, idx7, 4, false);
  EXPECT_EQ(seven.GetIntersectedTriangles(0, 0, 100, 100), (std::vector<Triangle>{{6, 7, 8}, {0, 1, 2}}));

  // A query box touching a node's edge still visits it.
  const std::vector<Vector3> edge = {{6.25f, 0, 1}, {7, 0, 1}, {6.25f, 0, 2}};
  TriangleQuadTree onEdge;
  onEdge.Create({100, 100}, edge, std::vector<int32_t>{0, 1, 2}, 4, false);
  EXPECT_EQ(DepthOf(onEdge.root(), {0, 1, 2}), 4);
  EXPECT_TRUE(onEdge.IsTriangleIntersectedWithRectangle(5, 0.5f, 6.25f, 1.5f));
  EXPECT_EQ(onEdge.GetIntersectedTriangles(5, 0.5f, 6.25f, 1.5f), (std::vector<Triangle>{{0, 1, 2}}));
  EXPECT_FALSE(onEdge.IsTriangleIntersectedWithRectangle(5, 0.5f, 6.2f, 1.5f));

  // A triangle reaching outside the root stays there and is still found from outside.
  const std::vector<Vector3> out = {{90, 0, 95}, {110, 0, 120}, {99, 0, 90}};  // clockwise from above
  TriangleQuadTree outside;
  outside.Create({100, 100}, out, std::vector<int32_t>{0, 1, 2}, 4, false);
  EXPECT_EQ(DepthOf(outside.root(), {0, 1, 2}), 0);
  EXPECT_TRUE(outside.IsTriangleIntersectedWithRectangle(104, 108, 106, 112));
  EXPECT_TRUE(outside.IsTriangleIntersectedWithCircle(105, 110, 1));
}

TEST(TriangleQuadTreeTest, EmptyTreesAnswerNothingAndVerticesAreOptional) {
  TriangleQuadTree empty;
  EXPECT_TRUE(empty.GetIntersectedTriangles(0, 0, 10, 10).empty());
  EXPECT_FALSE(empty.IsTriangleIntersectedWithCircle(5, 5, 100));
  std::optional<VertexInfo> hit;
  EXPECT_FALSE(empty.GetHitVertex(5, 5, 100, hit));

  const std::vector<Vector3> v = {{10, 5, 10}, {12, 0, 10}, {10, 0, 12}, {30, 0, 30}};
  const std::vector<int32_t> idx = {0, 1, 2};
  TriangleQuadTree noVertices;
  noVertices.Create({40, 40}, v, idx, 4, false);
  EXPECT_FALSE(noVertices.GetHitVertex(10, 10, 100, hit));
  EXPECT_FALSE(hit);

  TriangleQuadTree withVertices;
  withVertices.Create({40, 40}, v, idx, 4, true);
  ASSERT_TRUE(withVertices.GetHitVertex(12, 10.5f, 1, hit));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->index, 1);
  EXPECT_FALSE(withVertices.GetHitVertex(10, 10, 1.5f, hit));
  EXPECT_FALSE(withVertices.GetHitVertex(10, 1, 4.5f, hit) && hit->index == 0);  // the height counts: 5 above
  // The three sit in sibling cells 0, 1 and 2: each later sibling replaces an
  // earlier find when it is closer than their parent's nearest, so the last wins.
  ASSERT_TRUE(withVertices.GetHitVertex(10, 10, 6, hit));
  EXPECT_EQ(hit->index, 2);
}

// The triangles meeting the rectangle in the walk's order: a node's own in list order, then children 0..3.
void PreOrderHits(const TriangleQuadTreeNode* node, const std::vector<Vector3>& v, float minX, float minZ, float maxX,
                  float maxZ, std::vector<Triangle>& out) {
  if (!node) return;
  for (const Triangle& t : node->triangles) {
    const Vector3 &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
    if (KXW::Map::Utils::TriangleRectangleIntersection2D(minX, minZ, maxX, maxZ, a.x, a.z, b.x, b.z, c.x, c.z))
      out.push_back(t);
  }
  for (const auto& child : node->children) PreOrderHits(child.get(), v, minX, minZ, maxX, maxZ, out);
}

// Every query against testing every triangle with the same exact test.
void ExpectBruteForceAnswers(const std::vector<Vector3>& v, const std::vector<int32_t>& idx, float size, uint32_t seed,
                             int maxDepth = 4) {
  TriangleQuadTree tree;
  tree.Create({size, size}, v, idx, maxDepth, false);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-5, size + 5), r(0.2f, size / 8);
  for (int q = 0; q < 300; ++q) {
    const float cx = at(rng), cz = at(rng), radius = r(rng);
    bool circle = false, rect = false, poly = false;
    std::vector<Triangle> hits;
    const float minX = cx - radius, minZ = cz - radius * 0.5f, maxX = cx + radius * 1.5f, maxZ = cz + radius;
    std::vector<Vector3> polygon =
        ConvexHullBuilder::Create2DConvexHullInXZPlane({{cx, 0, cz}, {cx + radius, 0, cz}, {cx, 0, cz + radius * 2}});
    engine::Rect bounds = KXW::Map::Utils::CalculateRect(polygon);
    for (size_t k = 0; k + 2 < idx.size(); k += 3) {
      const Vector3 &a = v[idx[k]], &b = v[idx[k + 1]], &c = v[idx[k + 2]];
      circle = circle || KXW::Map::Utils::TriangleCircleIntersection2D(cx, cz, radius, {engine::Vector2(c.x, c.z), engine::Vector2(b.x, b.z), engine::Vector2(a.x, a.z)});
      const bool inRect = KXW::Map::Utils::TriangleRectangleIntersection2D(minX, minZ, maxX, maxZ, a.x, a.z, b.x, b.z, c.x, c.z);
      rect = rect || inRect;
      if (inRect) hits.push_back({idx[k], idx[k + 1], idx[k + 2]});
      poly = poly || ConvexPolygonCollisionCheck::ConvexPolygonHit2D(std::vector<Vector3>{c, b, a}, polygon);
    }
    ASSERT_EQ(tree.IsTriangleIntersectedWithCircle(cx, cz, radius), circle) << q;
    ASSERT_EQ(tree.IsTriangleIntersectedWithRectangle(minX, minZ, maxX, maxZ), rect) << q;
    ASSERT_EQ(tree.IsTriangleIntersectedWithConvexPolygon(polygon, bounds), poly) << q;
    auto got = tree.GetIntersectedTriangles(minX, minZ, maxX, maxZ);
    std::vector<Triangle> walked;
    PreOrderHits(tree.root(), v, minX, minZ, maxX, maxZ, walked);
    ASSERT_EQ(got, walked) << q;
    std::sort(got.begin(), got.end());
    std::sort(hits.begin(), hits.end());
    ASSERT_EQ(got, hits) << q;
  }
}

// count triangles over 200 x 200, each vertex up to `spread` from a random corner.
void RandomTriangles(std::mt19937& rng, int count, float spread, std::vector<Vector3>& v, std::vector<int32_t>& idx) {
  std::uniform_real_distribution<float> u(0, 200), s(spread / 24, spread);
  for (int t = 0; t < count; ++t) {
    const float x = u(rng), z = u(rng);
    for (int k = 0; k < 3; ++k) {
      idx.push_back(static_cast<int32_t>(v.size()));
      v.push_back({x + s(rng), 0, z + s(rng)});
    }
  }
}

TEST(TriangleQuadTreeTest, QueriesEqualBruteForceOnRandomAndGridMeshes) {
  std::mt19937 rng(3);
  std::vector<Vector3> v;
  std::vector<int32_t> idx;
  RandomTriangles(rng, 600, 12, v, idx);
  ExpectBruteForceAnswers(v, idx, 200, 1);

  // A grid of upward-facing cells (clockwise from above), with shared vertices.
  std::vector<Vector3> g;
  std::vector<int32_t> gi;
  constexpr int kCells = 24;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) g.push_back({x * 5.0f, 0, z * 5.0f});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      if ((x * 7 + z * 3) % 4 == 0) continue;  // holes
      const int a = z * (kCells + 1) + x, b = a + kCells + 1;
      for (int i : {a, b, b + 1, a, b + 1, a + 1}) gi.push_back(i);
    }
  ExpectBruteForceAnswers(g, gi, kCells * 5.0f, 2);

  // Nodes of thousands of triangles, one with a vertex that is not a number.
  std::vector<Vector3> dense;
  std::vector<int32_t> di;
  RandomTriangles(rng, 4000, 4, dense, di);
  dense[30].x = std::numeric_limits<float>::quiet_NaN();
  ExpectBruteForceAnswers(dense, di, 200, 3, 1);
}

}  // namespace
