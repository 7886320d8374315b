#include "map/layers/objects/QuadTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <utility>

namespace KXW::Map {
namespace {

using engine::Rect;

struct Box {
  Box(int32_t id, Rect b) : id(id), bounds(b) {}
  int32_t GetEntityID() const { return id; }
  Rect GetBounds() const { return bounds; }
  int32_t id;
  Rect bounds;
  int32_t visibilityValue = 0;
};

const CheckQuadTreeObjectVisibility kIntersect(&QuadTreeIntersectionTest::IntersectCondition);

TEST(QuadTreeTest, PlacementByQuadrant) {
  QuadTree<Box> flat(0, 0, 100, 100, 0);
  Box a(1, Rect(1, 1, 2, 2));
  flat.AddObject(&a);
  EXPECT_EQ(flat.FindNode(1), flat.GetRootNode()) << "depth 0 holds everything at the root";

  QuadTree<Box> tree(0, 0, 100, 100, 4);
  Box small(1, Rect(1, 1, 2, 2)), straddler(2, Rect(49, 10, 2, 2)), centre(3, Rect(50, 50, 0, 0)),
      outside(4, Rect(-5, 10, 10, 10));
  for (Box* b : {&small, &straddler, &centre, &outside}) tree.AddObject(b);
  auto* node = tree.FindNode(1);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->depth(), 4);
  EXPECT_EQ(node->bounds(), Rect(0, 0, 6.25f, 6.25f)) << "the chain of quadrants 0";
  EXPECT_EQ(tree.FindNode(2), tree.GetRootNode());
  EXPECT_EQ(tree.FindNode(4), tree.GetRootNode());
  auto* c = tree.FindNode(3);
  EXPECT_EQ(c->depth(), 4);
  EXPECT_EQ(c->bounds(), Rect(43.75f, 43.75f, 6.25f, 6.25f)) << "quadrant 0, then 3 down";

  // Outside the map: only the root's objects are tested.
  std::vector<Box*> hits;
  tree.GetIntersection(Rect(-8, 12, 5, 3), kIntersect, hits, 1);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &outside);
  outside.visibilityValue = 0;
  hits.clear();
  tree.GetIntersection(Rect(-20, 12, 5, 3), kIntersect, hits, 1);
  EXPECT_TRUE(hits.empty());

  // Two steps into one list.
  tree.GetIntersection(Rect(0, 0, 4, 4), kIntersect, hits, 1);
  tree.GetIntersection(Rect(0, 0, 60, 60), kIntersect, hits, 2);
  EXPECT_EQ(std::count(hits.begin(), hits.end(), &small), 2);
  EXPECT_EQ(small.visibilityValue, 3);
  EXPECT_EQ(centre.visibilityValue, 2);

  // Re-adding after a bounds change moves the object; removal of an unknown id changes nothing.
  tree.RemoveObject(&small);
  small.bounds = Rect(70, 70, 2, 2);
  tree.AddObject(&small);
  EXPECT_EQ(tree.FindNode(1)->bounds().x, 68.75f);
  Box stranger(9, Rect(0, 0, 1, 1));
  tree.RemoveObject(&stranger);
  tree.AddObject(&small);
  EXPECT_EQ(tree.objectCount(), 4u) << "adding a held id replaces its entry";
  std::vector<Box*> all;
  tree.GetAllObjects(all);
  EXPECT_EQ(all.size(), 4u);
}

TEST(QuadTreeTest, Conditions) {
  const Rect b(0, 0, 10, 10);
  EXPECT_TRUE(QuadTreeIntersectionTest::IntersectCondition(Rect(10, 0, 5, 5), b)) << "a shared edge";
  EXPECT_FALSE(QuadTreeIntersectionTest::IntersectCondition(Rect(10.001f, 0, 5, 5), b));
  EXPECT_TRUE(QuadTreeRectIntersectionTest::IntersectCondition(Rect(10.00005f, 0, 5, 5), b));
  EXPECT_FALSE(QuadTreeRectIntersectionTest::IntersectCondition(Rect(10.001f, 0, 5, 5), b));
  EXPECT_TRUE(QuadTreeIntersectionTest::LeftCondition(Rect(-5, 2, 8, 2), b));
  EXPECT_FALSE(QuadTreeIntersectionTest::RightCondition(Rect(-5, 2, 8, 2), b));
  EXPECT_TRUE(QuadTreeIntersectionTest::TopCondition(Rect(2, -5, 2, 8), b));
  EXPECT_TRUE(QuadTreeIntersectionTest::BottomCondition(Rect(2, 5, 2, 8), b));
  EXPECT_TRUE(QuadTreeRectIntersectionTest::LeftCondition(Rect(-5, 2, 8, 2), b));
  EXPECT_TRUE(QuadTreeRectIntersectionTest::BottomCondition(Rect(2, 5, 2, 8), b));
}

TEST(QuadTreeTest, RandomQueriesAgreeWithBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-50, 1050), size(0, 40);
  std::vector<Box> boxes;
  for (int i = 0; i < 2000; ++i) boxes.emplace_back(i + 1, Rect(pos(rng), pos(rng), size(rng), size(rng)));
  QuadTree<Box> tree(0, 0, 1000, 1000, 4);
  for (Box& b : boxes) tree.AddObject(&b);
  for (int q = 0; q < 50; ++q) {
    const Rect r1(pos(rng), pos(rng), size(rng) * 5, size(rng) * 5), r2(pos(rng), pos(rng), size(rng) * 5, 60);
    std::vector<Box*> hits;
    tree.GetIntersection(r1, kIntersect, hits, 1);
    tree.GetIntersection(r2, kIntersect, hits, 2);
    std::map<int32_t, int> got, want;
    for (Box* b : hits) ++got[b->id];
    for (Box& b : boxes) {
      const int v = (QuadTreeIntersectionTest::IntersectCondition(b.bounds, r1) ? 1 : 0) +
                    (QuadTreeIntersectionTest::IntersectCondition(b.bounds, r2) ? 2 : 0);
      if (v) want[b.id] = v == 3 ? 2 : 1;
      ASSERT_EQ(b.visibilityValue, v) << b.id;
      b.visibilityValue = 0;
    }
    EXPECT_EQ(got, want);
  }
}

// The same test through the condition pointer: the plain walk over each node's list.
bool PlainIntersect(const Rect& m, const Rect& b) { return QuadTreeIntersectionTest::IntersectCondition(m, b); }

TEST(QuadTreeTest, TheViewQueryGivesThePlainWalksHitsInItsOrderThroughAddsAndRemovals) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-20, 1020), size(-3, 60);
  std::vector<Box> boxes;
  for (int i = 0; i < 3000; ++i) boxes.emplace_back(i + 1, Rect(pos(rng), pos(rng), size(rng), size(rng)));
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  boxes.emplace_back(9001, Rect(10, nan, 5, 5));
  boxes.emplace_back(9002, Rect(-inf, 10, inf, 5));
  boxes.emplace_back(9003, Rect(500, 500, 0, 0));
  QuadTree<Box> tree(0, 0, 1000, 1000, 4);
  for (Box& b : boxes) tree.AddObject(&b);
  for (size_t i = 0; i < boxes.size(); i += 3) tree.RemoveObject(&boxes[i]);  // the lists' last entries move
  for (size_t i = 0; i < boxes.size(); i += 9) tree.AddObject(&boxes[i]);
  const CheckQuadTreeObjectVisibility plain(&PlainIntersect);
  for (int q = 0; q < 60; ++q) {
    Rect r(pos(rng), pos(rng), size(rng) * 8, size(rng) * 4);
    if (q == 0) r = Rect(500, 500, 0, 0);
    if (q == 1) r = Rect(-inf, -inf, inf, inf);
    if (q == 2) r = Rect(0, nan, 10, 10);
    std::vector<Box*> fast, slow;
    tree.GetIntersection(r, kIntersect, fast, 1);
    tree.GetIntersection(r, plain, slow, 1);
    ASSERT_EQ(fast, slow) << q;
    for (Box& b : boxes) b.visibilityValue = 0;
  }
}

// Nodes of many objects, their index rebuilt after changes between queries: moves, removals and the
// odd edge that is not a number, against the plain walk, queries covering all, some or none of a node.
TEST(QuadTreeTest, TheViewQueryFollowsChangesBetweenQueries) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-30, 1030), size(-2, 40), side(0, 700);
  std::uniform_int_distribution<size_t> pick(0, 2499);
  std::vector<Box> boxes;
  for (int i = 0; i < 2500; ++i) boxes.emplace_back(i + 1, Rect(pos(rng), pos(rng), size(rng), size(rng)));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  boxes[7].bounds = Rect(nan, 40, 3, 3);
  boxes[8].bounds = Rect(300, 300, inf, 2);
  QuadTree<Box> tree(0, 0, 1000, 1000, 2);
  for (Box& b : boxes) tree.AddObject(&b);
  const CheckQuadTreeObjectVisibility plain(&PlainIntersect);
  for (int round = 0; round < 40; ++round) {
    for (int q = 0; q < 6; ++q) {
      Rect r(pos(rng), pos(rng), side(rng), side(rng) / 2);
      if (q == 0) r = Rect(-100, -100, 1300, 1300);
      if (q == 1) r = Rect(260, 10, 230, 230);  // within one quadrant
      std::vector<Box*> fast, slow;
      tree.GetIntersection(r, kIntersect, fast, 1);
      std::vector<int32_t> values;
      for (Box& b : boxes) values.push_back(std::exchange(b.visibilityValue, 0));
      tree.GetIntersection(r, plain, slow, 1);
      ASSERT_EQ(fast, slow) << round << " " << q;
      for (size_t i = 0; i < boxes.size(); ++i) ASSERT_EQ(std::exchange(boxes[i].visibilityValue, 0), values[i]);
    }
    for (int k = 0; k < 60; ++k) {
      Box& b = boxes[pick(rng)];
      tree.RemoveObject(&b);
      if (k % 3 == 0) continue;
      b.bounds = Rect(pos(rng), pos(rng), size(rng), size(rng));
      if (k == 1 && round == 3) b.bounds.y = nan;
      tree.AddObject(&b);
    }
  }
}

// Nodes of thousands of objects, many on the quadrant lines, with copies of one box, boxes on node edges,
// points and the odd NaN edge: the view's query gives the plain walk's hits in its order, and the same
// counters, for rectangles that meet none, a few, many, most or all of a node's objects, through removals
// that reorder the lists.
TEST(QuadTreeTest, TheViewQueryOverLargeNodesGivesThePlainWalksHitsInOrder) {
  const Rect queries[] = {
      Rect(301, 301, 0.5f, 0.5f),    // inside the copies only
      Rect(620, 130, 3, 2),          // a few objects of one quadrant
      Rect(395, 395, 12, 12),        // a few, across cells of a grid
      Rect(400, 380, 220, 240),      // across the lines: many of every node
      Rect(20, 20, 900, 930),        // most
      Rect(-100, -100, 1300, 1300),  // all
      Rect(250, 0, 250, 250),        // exactly one quadrant of a quadrant, edges touching others
      Rect(500, 500, 0, 0),          // the centre point
      Rect(1000, 0, 5, 1000),        // the map's right edge
      Rect(-60, -60, 15, 15),        // outside the map: the root's objects only
      Rect(200, 200, 8, 600),        // a thin strip
  };
  const CheckQuadTreeObjectVisibility plain(&PlainIntersect);
  for (auto [depth, count] : {std::pair{1, 6000}, std::pair{0, 20000}}) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> pos(0, 1000), size(0, 12), line(-15, 5);
    std::vector<Box> boxes;
    int32_t id = 0;
    for (int i = 0; i < count; ++i) boxes.emplace_back(++id, Rect(pos(rng), pos(rng), size(rng), size(rng)));
    for (int i = 0; i < 700; ++i) {  // across x = 500 or z = 500: the root's own
      if (i % 2) boxes.emplace_back(++id, Rect(500 + line(rng), pos(rng), 12, size(rng)));
      else boxes.emplace_back(++id, Rect(pos(rng), 500 + line(rng), size(rng), 12));
    }
    for (int i = 0; i < 40; ++i) boxes.emplace_back(++id, Rect(300, 300, 4, 4));  // copies
    for (float e : {0.0f, 250.0f, 500.0f, 750.0f, 1000.0f}) {                    // on node edges, and points
      boxes.emplace_back(++id, Rect(e, 100, 0, 5));
      boxes.emplace_back(++id, Rect(e - 3, 600, 3, 3));
      boxes.emplace_back(++id, Rect(e, e, 0, 0));
    }
    boxes.emplace_back(++id, Rect(std::numeric_limits<float>::quiet_NaN(), 20, 3, 3));
    boxes.emplace_back(++id, Rect(-40, -40, 20, 20));  // off the map
    QuadTree<Box> tree(0, 0, 1000, 1000, depth);
    for (Box& b : boxes) tree.AddObject(&b);
    ASSERT_GT(tree.GetRootNode()->objects.size(), 300u);
    std::uniform_int_distribution<size_t> pick(0, boxes.size() - 1);
    for (int round = 0; round < 5; ++round) {
      for (const Rect& r : queries) {
        for (const Rect& other : {queries[3], Rect(r.x + 7, r.y - 3, r.width, r.height)}) {
          std::vector<Box*> fast, slow;
          tree.GetIntersection(r, kIntersect, fast, 1);
          tree.GetIntersection(other, kIntersect, fast, 2);
          std::vector<int32_t> values;
          for (Box& b : boxes) values.push_back(std::exchange(b.visibilityValue, 0));
          tree.GetIntersection(r, plain, slow, 1);
          tree.GetIntersection(other, plain, slow, 2);
          ASSERT_EQ(fast, slow) << depth << " " << round << " " << r.x << " " << r.y;
          for (size_t i = 0; i < boxes.size(); ++i)
            ASSERT_EQ(std::exchange(boxes[i].visibilityValue, 0), values[i]);
        }
      }
      for (int k = 0; k < 400; ++k) {  // some come back elsewhere
        Box& b = boxes[pick(rng)];
        tree.RemoveObject(&b);
        if (k % 4 == 0) continue;
        if (k % 4 == 1) b.bounds = Rect(pos(rng), pos(rng), size(rng), size(rng));
        tree.AddObject(&b);
      }
    }
  }
}

}  // namespace
}  // namespace KXW::Map
