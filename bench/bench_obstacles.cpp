// Obstacle queries on a map-wide mesh of 10k to 1M triangles over a
// 1200 x 1200 map: circles, rectangles and convex polygons through the
// triangle quad tree, against two anchors with the same exact tests: every
// triangle (brute force), and a packed Boost.Geometry R-tree (rstar<16>) of
// the triangles' boxes. Then the local manager's circle test on a map of
// 60 x 60 regions.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "map/core/Utils.h"
#include "map/layers/obstacles/ConvexPolygonCollisionCheck.h"
#include "map/layers/obstacles/MapLocalObstacleManager.h"
#include "map/layers/obstacles/TriangleQuadTree.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using engine::Vector3;
namespace U = KXW::Map::Utils;

// Also the side of the tree's area, and both generators stay inside it: a clump centre keeps 60
// from the edge while its triangles reach at most 30 + 4 from it, and a query centre keeps 50, the
// largest radius asked for.
constexpr float kMapSize = 1200;
constexpr int kQueries = 4096;

struct World {
  // Triangles share no vertices, so triangle t owns vertices 3t to 3t + 2 and its first index
  // equals the position of that index in the list.
  std::vector<Vector3> vertices;
  std::vector<int32_t> indices;
  TriangleQuadTree tree;
  // The value beside each box is the triangle's first vertex index, not its number.
  bgi::rtree<std::pair<BBox, int32_t>, bgi::rstar<16>> rtree;
};

// Obstacles as the map has them: 250 clumps (mountains, lakes) of small
// upward-facing triangles (clockwise from above), 25 to 60 units across,
// over about a fifth of the map.
const World& GetWorld(int triangles) {
  // One world per triangle count, built on first use and kept, so the tree, the R-tree and the
  // scan are timed on the same triangles and later runs skip the build.
  static std::map<int, std::unique_ptr<World>> worlds;
  auto& w = worlds[triangles];
  if (w) return *w;
  w = std::make_unique<World>();
  // Seeding with the count makes a rebuild in another run give the same layout.
  std::mt19937 rng(static_cast<uint32_t>(triangles));
  constexpr int kClumps = 250;
  std::uniform_real_distribution<float> centre(60, kMapSize - 60), spread(12, 30), unit(-1, 1), size(0.5f, 4);
  std::vector<std::array<float, 3>> clumps(kClumps);
  for (auto& c : clumps) c = {centre(rng), centre(rng), spread(rng)};
  std::vector<std::pair<BBox, int32_t>> boxes;
  for (int t = 0; t < triangles; ++t) {
    // Clumps are filled in turn, so they stay equally full: 10,000 triangles put 40 in each,
    // 1,000,000 put 4,000.
    const auto& c = clumps[static_cast<size_t>(t) % kClumps];
    const float x = c[0] + unit(rng) * c[2], z = c[1] + unit(rng) * c[2], a = size(rng), b = size(rng);
    const auto base = static_cast<int32_t>(w->vertices.size());
    w->vertices.insert(w->vertices.end(), {{x, 0, z}, {x, 0, z + b}, {x + a, 0, z}});
    w->indices.insert(w->indices.end(), {base, base + 1, base + 2});
    // The two legs run along x and z from the corner (x, z), so this box is the triangle's exact
    // bounds.
    boxes.emplace_back(BBox(BPoint(x, z), BPoint(x + a, z + b)), base);
  }
  w->tree.Create({kMapSize, kMapSize}, w->vertices, w->indices, 4, false);
  w->rtree = decltype(w->rtree)(boxes.begin(), boxes.end());  // packed
  return *w;
}

// One query in three forms with the same extent. For centre (100, 100) and radius 20 the polygon
// is (80, 80), (100, 120), (120, 80), and its bounds run from 80 to 120 on both axes, the same
// square the rectangle tests use.
struct Query {
  float x, z, r;
  std::vector<Vector3> polygon;  // a triangle inside the circle's square
  engine::Rect bounds;
};

const std::vector<Query>& Queries(int maxRadius) {
  static std::map<int, std::vector<Query>> made;
  // An empty list means not made yet. References into a std::map survive later insertions, so a
  // returned list stays valid when another radius is added.
  auto& q = made[maxRadius];
  if (!q.empty()) return q;
  std::mt19937 rng(static_cast<uint32_t>(maxRadius));
  std::uniform_real_distribution<float> at(50, kMapSize - 50), r(5, static_cast<float>(maxRadius));
  // Random centres: most queries miss, as placement and movement tests do.
  for (int i = 0; i < kQueries; ++i) {
    // The polygon and bounds start empty because they are derived from the centre and radius drawn
    // here.
    Query k{at(rng), at(rng), r(rng), {}, {}};
    k.polygon = {{k.x - k.r, 0, k.z - k.r}, {k.x, 0, k.z + k.r}, {k.x + k.r, 0, k.z - k.r}};
    k.bounds = engine::Rect(k.x - k.r, k.z - k.r, 2 * k.r, 2 * k.r);
    q.push_back(std::move(k));
  }
  return q;
}

enum class Shape { Circle, Rectangle, Polygon };

// The per-triangle test shared by the scan and the R-tree. It expects a, b, c in the stored
// clockwise order; the circle and polygon cases pass them reversed, which makes them
// counter-clockwise in x and z, while the rectangle case keeps the order.
bool Exact(Shape s, const Query& q, const Vector3& a, const Vector3& b, const Vector3& c) {
  switch (s) {
    case Shape::Circle:
      return U::TriangleCircleIntersection2D(q.x, q.z, q.r, {engine::Vector2(c.x, c.z), engine::Vector2(b.x, b.z), engine::Vector2(a.x, a.z)});
    case Shape::Rectangle:
      return U::TriangleRectangleIntersection2D(q.x - q.r, q.z - q.r, q.x + q.r, q.z + q.r, a.x, a.z, b.x, b.z, c.x, c.z);
    case Shape::Polygon: {
      // Kept between calls so that the scan does not allocate a vector for each triangle it tests.
      thread_local std::vector<Vector3> tri(3);
      tri = {c, b, a};
      return ConvexPolygonCollisionCheck::ConvexPolygonHit2D(tri, q.polygon);
    }
  }
  return false;
}

// Times one query per iteration, cycling through the prepared list, so making the queries costs
// nothing in the loop. The second benchmark argument must be the largest radius; the first is left
// to the caller.
template <class F>
void RunQueries(benchmark::State& state, F&& query) {
  const auto& queries = Queries(static_cast<int>(state.range(1)));
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    hits += query(queries[i++ % queries.size()]);
    benchmark::DoNotOptimize(hits);
  }
  // Rows for the same shape, size and radius should show nearly the same share. Small differences
  // can come from iteration counts that stop at different points in the list of 4096.
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

template <Shape S>
void BM_Tree(benchmark::State& state) {
  // The cached World was not created const, so casting the const away to call the tree's queries
  // is allowed.
  World& w = const_cast<World&>(GetWorld(static_cast<int>(state.range(0))));
  RunQueries(state, [&](const Query& q) {
    // S is fixed at compile time, so the switch need not cost anything per query.
    switch (S) {
      case Shape::Circle: return w.tree.IsTriangleIntersectedWithCircle(q.x, q.z, q.r);
      case Shape::Rectangle: return w.tree.IsTriangleIntersectedWithRectangle(q.x - q.r, q.z - q.r, q.x + q.r, q.z + q.r);
      case Shape::Polygon: return w.tree.IsTriangleIntersectedWithConvexPolygon(q.polygon, q.bounds);
    }
    return false;
  });
}

template <Shape S>
void BM_BruteForce(benchmark::State& state) {
  const World& w = GetWorld(static_cast<int>(state.range(0)));
  RunQueries(state, [&](const Query& q) {
    // Stops at the first hit, so a miss is the dearest case: with 100,000 triangles it runs
    // 100,000 exact tests.
    for (size_t k = 0; k < w.indices.size(); k += 3)
      if (Exact(S, q, w.vertices[w.indices[k]], w.vertices[w.indices[k + 1]], w.vertices[w.indices[k + 2]])) return true;
    return false;
  });
}

template <Shape S>
void BM_RTree(benchmark::State& state) {
  const World& w = GetWorld(static_cast<int>(state.range(0)));
  RunQueries(state, [&](const Query& q) {
    // The square encloses all three shapes, so it can only yield candidates. A box may meet a
    // corner of the square that the circle does not reach, which is why the exact test follows.
    const BBox box(BPoint(q.x - q.r, q.z - q.r), BPoint(q.x + q.r, q.z + q.r));
    // The query iterator searches as it advances, so returning on the first exact hit saves the
    // rest of the search.
    for (auto it = w.rtree.qbegin(bgi::intersects(box)); it != w.rtree.qend(); ++it) {
      const int32_t base = it->second;
      if (Exact(S, q, w.vertices[base], w.vertices[base + 1], w.vertices[base + 2])) return true;
    }
    return false;
  });
}

// The argument order matters: the benchmarks read the triangle count from range(0), and RunQueries
// reads the radius from range(1).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int triangles : {10'000, 20'000, 100'000, 1'000'000})
    for (int radius : {20, 50}) b->Args({triangles, radius});
}
// The scan of every triangle only where it finishes in reasonable time.
void SmallSizes(benchmark::internal::Benchmark* b) {
  for (int triangles : {10'000, 20'000, 100'000})
    for (int radius : {20, 50}) b->Args({triangles, radius});
}

BENCHMARK(BM_Tree<Shape::Circle>)->Apply(Sizes);
BENCHMARK(BM_RTree<Shape::Circle>)->Apply(Sizes);
BENCHMARK(BM_BruteForce<Shape::Circle>)->Apply(SmallSizes);
BENCHMARK(BM_Tree<Shape::Rectangle>)->Apply(Sizes);
BENCHMARK(BM_RTree<Shape::Rectangle>)->Apply(Sizes);
BENCHMARK(BM_BruteForce<Shape::Rectangle>)->Apply(SmallSizes);
BENCHMARK(BM_Tree<Shape::Polygon>)->Apply(Sizes);
BENCHMARK(BM_RTree<Shape::Polygon>)->Apply(Sizes);
BENCHMARK(BM_BruteForce<Shape::Polygon>)->Apply(SmallSizes);

// 60 x 60 regions of 20 units, each holding one of ten obstacle meshes.
void BM_LocalManagerCircle(benchmark::State& state) {
  // Built once on the first call and kept for the rest of the process, so the second radius reuses
  // it.
  static KXW::Map::MapLocalObstacleManager* local = [] {
    std::mt19937 rng(9);
    // Ids run from 0 to 10 but meshes exist only for 1 to 10, so about one region in eleven names
    // an id without a mesh.
    std::uniform_int_distribution<int> id(0, 10);
    // A corner below 16 plus a leg below 4 keeps each triangle inside its region of 20 units.
    std::uniform_real_distribution<float> at(0, 16), size(0.5f, 4);
    std::vector<int32_t> tiles(60 * 60);
    for (int32_t& t : tiles) t = id(rng);
    std::map<int32_t, KXW::Map::ObstacleMesh> meshes;
    for (int m = 1; m <= 10; ++m) {
      KXW::Map::ObstacleMesh& mesh = meshes[m];
      for (int t = 0; t < 40; ++t) {
        const float x = at(rng), z = at(rng), a = size(rng), b = size(rng);
        const auto base = static_cast<int32_t>(mesh.vertices.size());
        mesh.vertices.insert(mesh.vertices.end(), {{x, 0, z}, {x, 0, z + b}, {x + a, 0, z}});
        mesh.triangleIndices.insert(mesh.triangleIndices.end(), {base, base + 1, base + 2});
      }
    }
    // 60 regions of 20 units make 1200, the same side as kMapSize, so the shared query list covers
    // this map too.
    return new KXW::Map::MapLocalObstacleManager(1200, 1200, 20, 20, tiles, meshes, "", false);
  }();
  RunQueries(state, [&](const Query& q) { return local->IsIntersectedWithObstacles(q.x, q.z, q.r); });
}
// The leading 0 only fills range(0), which this benchmark does not read; the radius has to stand
// second for RunQueries.
BENCHMARK(BM_LocalManagerCircle)->Args({0, 20})->Args({0, 50});

}  // namespace

BENCHMARK_MAIN();
