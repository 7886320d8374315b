#include "troops/navigation/PathMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "troops/navigation/NavigationTesting.h"

namespace {

using engine::Vector3;
using navtest::MeshOf;
using Route = std::vector<Vector3>;

void ExpectRoute(const Route& got, const Route& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-5f) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-5f) << "point " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-5f) << "point " << i;
  }
}

// Every segment of the route stays on the mesh, sampled every 1/50 of its length.
bool OnMesh(PathMgr& pm, const Route& route) {
  for (size_t i = 1; i < route.size(); ++i)
    for (int k = 0; k <= 50; ++k) {
      const Vector3 p = Vector3::Lerp(route[i - 1], route[i], static_cast<float>(k) / 50.0f);
      bool in = false;
      for (const auto& t : pm.triangles) in = in || pm.PointIn(t, KXW::Navigation::Vector3(p));
      if (!in) return false;
    }
  return true;
}

// The unit square as two triangles sharing the diagonal 1-2.
std::shared_ptr<PathMgr> Square() { return MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{0, 1, 2}, {1, 3, 2}}); }

using navtest::LShape;

// A U-shaped corridor around the block [0, 3] x [1, 3], open to the west,
// its triangles fanned around the inner corners (3, 1) and (3, 3).
std::shared_ptr<PathMgr> Corridor() {
  enum { A0, A1, B0, V, C0, C1, D1, D, W, E, F, H, G };
  return MeshOf({{0, 0, 0}, {0, 0, 1}, {3, 0, 0}, {3, 0, 1}, {4, 0, 0}, {4, 0, 1}, {4, 0, 2}, {4, 0, 3}, {3, 0, 3},
                 {4, 0, 4}, {3, 0, 4}, {0, 0, 3}, {0, 0, 4}},
                {{A0, B0, V}, {A0, V, A1}, {B0, C0, V}, {C0, C1, V}, {V, C1, D1}, {V, D1, D}, {V, D, W}, {W, D, E},
                 {W, E, F}, {W, F, H}, {H, F, G}});
}

TEST(PathMgrTest, TwoTrianglesHaveSevenNodesAndNoStoredLinks) {
  auto pm = Square();
  const AdjacencyMatrix& g = pm->adjacencyMatrix;
  EXPECT_EQ(g.nodeCnt, 7);
  int inner = 0;
  for (int k = 0; k < 5; ++k) {
    inner += g.head[static_cast<size_t>(k)].commonEdge;
    EXPECT_TRUE(g.head[static_cast<size_t>(k)].edges.empty());
  }
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(g.head[5].commonEdge && g.head[6].commonEdge);
  EXPECT_EQ(pm->CheckStructure(true), "");

  ExpectRoute(pm->FindPath({0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}), {{0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}});
  // The route's nodes from slot 0: S, the diagonal, E.
  ASSERT_EQ(pm->heapSize(), 3);
  EXPECT_EQ(pm->heap()[0], 5);
  EXPECT_EQ(pm->heap()[2], 6);
}

TEST(PathMgrTest, OneTriangleKeepsBothPointsAsGiven) {
  auto pm = Square();
  ExpectRoute(pm->FindPath({0.1f, 7, 0.1f}, {0.5f, -3, 0.2f}), {{0.1f, 7, 0.1f}, {0.5f, -3, 0.2f}});
}

TEST(PathMgrTest, OffTheMeshIsEmptyAndStillCounted) {
  auto pm = Square();
  PathMgr::CheckCount = PathMgr::FindCount = 0;
  EXPECT_TRUE(pm->FindPath({5, 0, 5}, {0.5f, 0, 0.2f}).empty());
  EXPECT_EQ(PathMgr::CheckCount, 2);  // both triangles sit at the root
  EXPECT_EQ(PathMgr::FindCount, 2);
  EXPECT_TRUE(pm->FindPath({0.5f, 0, 0.2f}, {-1, 0, 0}).empty());
  EXPECT_EQ(PathMgr::CheckCount, 6);
  EXPECT_EQ(PathMgr::FindCount, 5);  // the first point was found at its first test
}

TEST(PathMgrTest, DisconnectedPartsHaveNoRoute) {
  auto pm = MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 0, 1}, {6, 0, 1}},
                   {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}, {5, 7, 6}});
  EXPECT_TRUE(pm->FindPath({0.1f, 0, 0.1f}, {5.9f, 0, 0.9f}).empty());
  EXPECT_EQ(pm->FindPath({5.1f, 0, 0.1f}, {5.9f, 0, 0.9f}).size(), 2u);
  // A graph that scripts set with a link across joins the parts: the search runs over it.
  AdjacencyMatrix joined = pm->adjacencyMatrix;
  int shared[2] = {-1, -1};
  for (const auto& t : pm->triangles)
    for (int32_t e : {t.aEdgeIndex, t.bEdgeIndex, t.cEdgeIndex})
      if (joined.head[static_cast<size_t>(e)].commonEdge) shared[t.index < 2 ? 0 : 1] = e;
  ASSERT_GE(shared[0], 0);
  ASSERT_GE(shared[1], 0);
  joined.AddEdge(shared[0], shared[1], 0);
  joined.AddEdge(shared[1], shared[0], 0);
  pm->SetAdjacencyMatrix(joined);
  EXPECT_FALSE(pm->FindPath({0.1f, 0, 0.1f}, {5.9f, 0, 0.9f}).empty());
}

TEST(PathMgrTest, TheLTurnsAtItsInnerCornerWithTheCornersHeight) {
  auto pm = LShape();
  ExpectRoute(pm->FindPath({0.2f, 0, 0.5f}, {1.5f, 0, 1.8f}), {{0.2f, 0, 0.5f}, {1, 0, 1}, {1.5f, 0, 1.8f}});
  pm = LShape(2.0f);
  ExpectRoute(pm->FindPath({0.2f, 0, 0.5f}, {1.5f, 0, 1.8f}), {{0.2f, 0, 0.5f}, {1, 2, 1}, {1.5f, 0, 1.8f}});
  // A straight line inside the L needs no corner.
  ExpectRoute(pm->FindPath({0.2f, 0, 0.1f}, {1.9f, 0, 0.3f}), {{0.2f, 0, 0.1f}, {1.9f, 0, 0.3f}});
}

TEST(PathMgrTest, ACornerFannedAroundTheApexDoesNotOpenTheFunnel) {
  // Past the first corner the next portal has it as an end: opening the
  // funnel on it would send the route straight across the block to the end.
  auto pm = Corridor();
  const Route route = pm->FindPath({0.5f, 0, 0.5f}, {0.5f, 0, 3.5f});
  ExpectRoute(route, {{0.5f, 0, 0.5f}, {3, 0, 1}, {3, 0, 3}, {0.5f, 0, 3.5f}});
  EXPECT_TRUE(OnMesh(*pm, route));
}

TEST(PathMgrTest, LinksOfASearchAreUndoneByTheNext) {
  auto pm = LShape();
  std::vector<size_t> stored;
  for (const NodeList& n : pm->adjacencyMatrix.head) stored.push_back(n.edges.size());
  ASSERT_EQ(pm->FindPath({0.2f, 0, 0.5f}, {1.5f, 0, 1.8f}).size(), 3u);
  const size_t S = stored.size() - 2;
  EXPECT_FALSE(pm->adjacencyMatrix.head[S].edges.empty());  // the start links stay until the next search
  pm->adjacencyMatrix.ResetMatrix();
  for (size_t k = 0; k < stored.size(); ++k) EXPECT_EQ(pm->adjacencyMatrix.head[k].edges.size(), stored[k]) << k;
}

TEST(PathMgrTest, RepeatedAndInterleavedSearchesAgree) {
  auto pm = Corridor();
  const Vector3 a{0.5f, 0, 0.5f}, b{0.5f, 0, 3.5f}, c{3.5f, 0, 2.0f}, d{2, 0, 0.5f};
  const Route first = pm->FindPath(a, b);
  const Route other = pm->FindPath(c, d);
  EXPECT_FALSE(other.empty());
  ExpectRoute(pm->FindPath(a, b), first);
  ExpectRoute(pm->FindPath(c, d), other);
  // And a fresh asset gives the same.
  ExpectRoute(Corridor()->FindPath(c, d), other);
}

TEST(PathMgrTest, PreComIndexFindsTheLatestPortalWithTheCorner) {
  using KXW::Navigation::Vector3;
  const std::vector<Vector3> left = {{}, {1, 0, 1}, {2, 0, 2}, {1, 0, 1}, {3, 0, 3}};
  const std::vector<Vector3> right = {{}, {5, 0, 5}, {1, 0, 1}, {6, 0, 6}, {7, 0, 7}};
  EXPECT_EQ(PathMgr::PreComIndex({1, 0, 1}, 4, left, right), 3);
  EXPECT_EQ(PathMgr::PreComIndex({1, 0, 1}, 2, left, right), 2);
  EXPECT_EQ(PathMgr::PreComIndex({9, 0, 9}, 4, left, right), 4);
}

TEST(PathMgrTest, GetLeftRightPointSortsByTheDirectionOfTravel) {
  auto pm = Square();
  KXW::Navigation::Vector3 l, r;
  // Travelling toward +x+z through the diagonal: its end (0, 1) is on the left.
  pm->GetLeftRightPoint({0.2f, 0, 0.2f}, {0.5f, 0, 0.5f}, 1, 2, l, r);
  EXPECT_FLOAT_EQ(l.x, 0);
  EXPECT_FLOAT_EQ(l.z, 1);
  EXPECT_FLOAT_EQ(r.x, 1);
  pm->GetLeftRightPoint({0.2f, 0, 0.2f}, {0.5f, 0, 0.5f}, 2, 1, l, r);
  EXPECT_FLOAT_EQ(l.z, 1);
}

TEST(PathMgrTest, AMeshThatScriptsBrokeRunsNoSearch) {
  auto pm = Square();
  std::vector<KXW::Navigation::Triangle> t = pm->triangles;
  t[1].cIndex = 99;
  pm->SetTriangles(t);
  EXPECT_TRUE(pm->FindPath({0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}).empty());
  t[1].cIndex = 2;
  pm->SetTriangles(t);
  EXPECT_EQ(pm->FindPath({0.1f, 0, 0.1f}, {0.9f, 0, 0.9f}).size(), 2u);
}

}  // namespace

namespace {

// The walk as the tree defines it: every triangle stored along the path to v,
// the root's first, tested in order up to the first that holds v.
struct Located {
  int found = -1;
  int32_t candidates = 0, tests = 0;
};
Located WalkWhole(const PathMgr& pm, const KXW::Navigation::Vector3& v) {
  Located r;
  int idx = 0;
  for (;;) {
    const QuadTreeNode& n = pm.quadTree.nodes[static_cast<size_t>(idx)];
    r.candidates += static_cast<int32_t>(n.objects.size());
    for (size_t k = 0; r.found < 0 && k < n.objects.size(); ++k) {
      ++r.tests;
      if (pm.PointIn(pm.Tria(n.objects[k]), v)) r.found = n.objects[k];
    }
    const int child = pm.quadTree.GetIndex(n, v);
    if (child < 0) return r;
    idx = n.subIdx[static_cast<size_t>(child)];
  }
}

// Two overlapping jittered grids (a point often lies on two triangles, in
// different nodes), long thin strips and slivers, far from the origin.
std::shared_ptr<PathMgr> Layered(std::mt19937& rng, float origin) {
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  std::vector<Vector3> v;
  std::vector<std::array<int32_t, 3>> t;
  for (float layer : {0.0f, 0.5f}) {
    const int base = static_cast<int>(v.size());
    const int n = 30;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x)
        v.emplace_back(origin + layer + static_cast<float>(x) + jitter(rng), 0, origin + layer + static_cast<float>(z) + jitter(rng));
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const int a = base + z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
        t.push_back({a, b, c});
        t.push_back({b, d, c});
      }
  }
  for (int i = 0; i < 40; ++i) {
    const int base = static_cast<int>(v.size());
    const float z = origin + static_cast<float>(i) * 0.7f;
    v.emplace_back(origin - 1, 0, z);
    v.emplace_back(origin + 31, 0, z + 0.001f * static_cast<float>(i % 4));  // the last ones: slivers
    v.emplace_back(origin + 15, 0, z + (i % 4 == 0 ? 0.0f : 0.02f));
    t.push_back({base, base + 1, base + 2});
  }
  return MeshOf(v, t);
}

TEST(PathMgrTest, LocatingFindsTheFirstTriangleAlongTheTreeAndCountsAsTheWholeWalk) {
  std::mt19937 rng(3);
  for (float origin : {0.0f, 4000.0f}) {
    auto pm = Layered(rng, origin);
    ASSERT_TRUE(pm->CheckStructure(true).empty()) << pm->CheckStructure(true);
    std::vector<KXW::Navigation::Vector3> points;
    std::uniform_real_distribution<float> any(origin - 2, origin + 33);
    for (int i = 0; i < 4000; ++i) points.emplace_back(any(rng), 0, any(rng));
    for (const auto& t : pm->triangles) {
      const auto& a = pm->Vert(t.aIndex);
      const auto& b = pm->Vert(t.bIndex);
      points.push_back(a);
      points.emplace_back((a.x + b.x) / 2, 0, (a.z + b.z) / 2);
      points.emplace_back(std::nextafter(a.x, -1e9f), 0, std::nextafter(a.z, 1e9f));
    }
    points.emplace_back(NAN, 0, origin);
    size_t hits = 0;
    for (const auto& p : points) {
      const Located want = WalkWhole(*pm, p);
      PathMgr::CheckCount = PathMgr::FindCount = 0;
      const auto got = pm->GetIndex(p);
      ASSERT_EQ(got ? got->index : -1, want.found) << p.x << ", " << p.z;
      EXPECT_EQ(PathMgr::CheckCount, want.candidates);
      EXPECT_EQ(PathMgr::FindCount, want.tests);
      hits += got.has_value();
    }
    EXPECT_GT(hits, points.size() / 2);
    // Fields replaced afterwards are located in anew.
    auto moved = pm->vertices;
    for (auto& p : moved) p.x += 100;
    pm->SetVertices(moved);
    const KXW::Navigation::Vector3 shifted(pm->Vert(pm->triangles[5].aIndex));
    EXPECT_EQ(pm->GetIndex(shifted).has_value(), WalkWhole(*pm, shifted).found >= 0);
  }
}

}  // namespace
