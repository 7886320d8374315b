// The model layer's quad tree: one intersect query with an 800 x 450 view over
// boxes 2 to 20 wide, in two layouts: a 12 000 x 12 000 layer of 10k to 1M
// boxes (layout 0), and the density of 200k boxes on that layer kept, the
// layer growing with the count (layout 1); and a full two-pass activation
// after the view slides 30 units. Anchors in the same run: a brute-force scan
// with the same condition and a packed R-tree (rstar<16>); for the pass, two
// R-tree queries and a sorted set difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "map/layers/objects/QuadTree.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using RTree = bgi::rtree<std::pair<Box, int32_t>, bgi::rstar<16>>;
using engine::Rect;
using KXW::Map::CheckQuadTreeObjectVisibility;
using KXW::Map::QuadTreeIntersectionTest;

constexpr float kLayer = 12000;

struct Object {
  int32_t id;
  Rect bounds;
  int32_t visibilityValue = 0;
  int32_t GetEntityID() const { return id; }
  const Rect& GetBounds() const { return bounds; }
};

Box ToBox(const Rect& r) { return Box(Point(r.XMin(), r.YMin()), Point(r.XMax(), r.YMax())); }

// The layer's side: fixed, or for the density of 200k boxes on the fixed layer.
float SideOf(int n, int layout) {
  return layout == 0 ? kLayer : kLayer * static_cast<float>(std::sqrt(n / 200000.0));
}

struct World {
  World(int n, int layout)
      : side(SideOf(n, layout)),
        tree(0, 0, side, side, 4),
        view(side / 2 - 400, side / 2 - 225, 800, 450) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(0, side - 20), size(2, 20);
    objects.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) objects.push_back({i + 1, Rect(pos(rng), pos(rng), size(rng), size(rng))});
    std::vector<std::pair<Box, int32_t>> packed;
    for (Object& o : objects) {
      tree.AddObject(&o);
      packed.emplace_back(ToBox(o.bounds), o.id);
    }
    rtree = RTree(packed.begin(), packed.end());
    // The anchors must agree once.
    std::vector<Object*> hits;
    tree.GetIntersection(view, check, hits, 1);
    std::vector<int32_t> a, b;
    for (Object* o : hits) {
      a.push_back(o->id);
      o->visibilityValue = 0;
    }
    std::vector<std::pair<Box, int32_t>> found;
    rtree.query(bgi::intersects(ToBox(view)), std::back_inserter(found));
    for (auto& f : found) b.push_back(f.second);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) std::abort();
  }

  float side;
  std::vector<Object> objects;
  KXW::Map::QuadTree<Object> tree;
  RTree rtree;
  CheckQuadTreeObjectVisibility check{&QuadTreeIntersectionTest::IntersectCondition};
  Rect view;
};

World& TheWorld(int n, int layout = 0) {
  static std::map<std::pair<int, int>, World*> worlds;
  World*& w = worlds[{n, layout}];
  if (!w) w = new World(n, layout);
  return *w;
}

void Layouts(benchmark::internal::Benchmark* b) {
  for (int layout : {0, 1})
    for (int n : {10000, 20000, 100000, 200000, 1000000}) b->Args({n, layout});
}

void BM_QuadTreeQuery(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<Object*> hits;
  hits.reserve(4096);
  for (auto _ : state) {
    hits.clear();
    w.tree.GetIntersection(w.view, w.check, hits, 1);
    for (Object* o : hits) o->visibilityValue = 0;
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_QuadTreeQuery)->Apply(Layouts);

// The floor under any answer: appending the same hits in the same order and
// adding to and resetting their counters, with no search at all.
void BM_MarkHitsAlone(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<Object*> found, hits;
  w.tree.GetIntersection(w.view, w.check, found, 1);
  for (Object* o : found) o->visibilityValue = 0;
  hits.reserve(found.size());
  for (auto _ : state) {
    hits.clear();
    for (Object* o : found) {
      hits.push_back(o);
      o->visibilityValue += 1;
    }
    for (Object* o : hits) o->visibilityValue = 0;
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_MarkHitsAlone)->Apply(Layouts);

void BM_BruteForceQuery(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)));
  std::vector<Object*> hits;
  hits.reserve(4096);
  for (auto _ : state) {
    hits.clear();
    for (Object& o : w.objects) {
      if (QuadTreeIntersectionTest::IntersectCondition(o.bounds, w.view)) hits.push_back(&o);
    }
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_BruteForceQuery)->Arg(20000)->Arg(100000)->Arg(200000);

void BM_RTreeQuery(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::pair<Box, int32_t>> hits;
  hits.reserve(4096);
  const Box q = ToBox(w.view);
  for (auto _ : state) {
    hits.clear();
    w.rtree.query(bgi::intersects(q), std::back_inserter(hits));
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_RTreeQuery)->Apply(Layouts);

// The R-tree's hits marked and reset as the layer marks the tree's, for a like-for-like peer.
void BM_RTreeQueryMarked(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::pair<Box, int32_t>> found;
  std::vector<Object*> hits;
  found.reserve(4096);
  hits.reserve(4096);
  const Box q = ToBox(w.view);
  for (auto _ : state) {
    found.clear();
    hits.clear();
    w.rtree.query(bgi::intersects(q), std::back_inserter(found));
    for (auto& f : found) {
      Object* o = &w.objects[static_cast<size_t>(f.second - 1)];
      hits.push_back(o);
      o->visibilityValue += 1;
    }
    for (Object* o : hits) o->visibilityValue = 0;
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_RTreeQueryMarked)->Apply(Layouts);

// The layer's pass: old and new outer rectangles into one list, crossings read from the counters.
void BM_QuadTreeTwoPass(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)));
  std::vector<Object*> hits;
  hits.reserve(8192);
  Rect a = w.view, b = w.view;
  b.x += 30;
  int crossings = 0;
  for (auto _ : state) {
    hits.clear();
    w.tree.GetIntersection(a, w.check, hits, 1);
    w.tree.GetIntersection(b, w.check, hits, 2);
    for (Object* o : hits) {
      crossings += o->visibilityValue == 1 || o->visibilityValue == 2;
      o->visibilityValue = 0;
    }
    std::swap(a, b);
  }
  benchmark::DoNotOptimize(crossings);
}
BENCHMARK(BM_QuadTreeTwoPass)->Arg(20000)->Arg(100000)->Arg(200000);

void BM_RTreeTwoPass(benchmark::State& state) {
  World& w = TheWorld(static_cast<int>(state.range(0)));
  std::vector<std::pair<Box, int32_t>> ha, hb;
  std::vector<int32_t> ia, ib, gone, come;
  for (auto* v : {&ha, &hb}) v->reserve(4096);
  for (auto* v : {&ia, &ib, &gone, &come}) v->reserve(4096);
  Rect a = w.view, b = w.view;
  b.x += 30;
  for (auto _ : state) {
    ha.clear();
    hb.clear();
    w.rtree.query(bgi::intersects(ToBox(a)), std::back_inserter(ha));
    w.rtree.query(bgi::intersects(ToBox(b)), std::back_inserter(hb));
    ia.clear();
    ib.clear();
    for (auto& h : ha) ia.push_back(h.second);
    for (auto& h : hb) ib.push_back(h.second);
    std::sort(ia.begin(), ia.end());
    std::sort(ib.begin(), ib.end());
    gone.clear();
    come.clear();
    std::set_difference(ia.begin(), ia.end(), ib.begin(), ib.end(), std::back_inserter(gone));
    std::set_difference(ib.begin(), ib.end(), ia.begin(), ia.end(), std::back_inserter(come));
    benchmark::DoNotOptimize(gone.data());
    benchmark::DoNotOptimize(come.data());
    std::swap(a, b);
  }
}
BENCHMARK(BM_RTreeTwoPass)->Arg(20000)->Arg(100000)->Arg(200000);

}  // namespace

BENCHMARK_MAIN();
