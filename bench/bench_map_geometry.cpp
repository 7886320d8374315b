// The map's triangle-rectangle and triangle-circle tests over a million
// random pairs, against the double-precision polygon clip and exact circle
// distances that the tests use as references. The rows report heap
// allocations per pair, counted by this program's allocation hook: the map's
// tests make none.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "bench/AllocationHook.h"
#include "map/core/GeometryOracle.h"
#include "map/core/Utils.h"

namespace {

using engine::Vector2;
using KXW::Map::testing::P2;
constexpr size_t kPairs = 1'000'000;

struct Pair {
  float minX, minY, maxX, maxY;  // the rectangle, or the circle's centre and radius in the first three
  std::array<Vector2, 3> v;      // counter-clockwise
};

// Built on the first call from a fixed seed and then shared, so all four benchmarks test the same
// pairs in the same order.
const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = [] {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-30, 30), size(0.5f, 25);
    std::vector<Pair> out(kPairs);
    for (Pair& p : out) {
      p.minX = u(rng);
      p.minY = u(rng);
      // The sizes are at least 0.5, so the maximum corner stays above the minimum one. Widths run
      // from 0.5 to 25 and heights, halved, from 0.25 to 12.5.
      p.maxX = p.minX + size(rng);
      p.maxY = p.minY + size(rng) / 2;
      p.v = {Vector2(u(rng), u(rng)), Vector2(u(rng), u(rng)), Vector2(u(rng), u(rng))};
      const P2 a{p.v[0].x, p.v[0].y}, b{p.v[1].x, p.v[1].y}, c{p.v[2].x, p.v[2].y};
      // A negative orientation means clockwise, and swapping two corners reverses it. A degenerate
      // triangle with orientation 0 stays as drawn.
      if (KXW::Map::testing::Orient(a, b, c) < 0) std::swap(p.v[1], p.v[2]);
    }
    return out;
  }();
  return pairs;
}

// Times one pass over all pairs per iteration. Pairs() is called before the loop, so making the
// pairs is never timed, and summing the results into hits gives every call a use that the
// optimizer must keep.
template <class F>
void Run(benchmark::State& state, F&& test) {
  const auto& pairs = Pairs();
  int64_t hits = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    // The counter only grows, so the difference of two reads is what this pass allocated. Relaxed
    // order is enough because the value guards no other data.
    const int64_t before = kxwbench::gAllocations.load(std::memory_order_relaxed);
    for (const Pair& p : pairs) hits += test(p);
    allocations += kxwbench::gAllocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
  state.counters["allocs/pair"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * pairs.size());
}

void BM_TriangleRectangle_Map(benchmark::State& state) {
  Run(state, [](const Pair& p) {
    return KXW::Map::Utils::TriangleRectangleIntersection2D(p.minX, p.minY, p.maxX, p.maxY, p.v[0].x, p.v[0].y,
                                                            p.v[1].x, p.v[1].y, p.v[2].x, p.v[2].y);
  });
}
BENCHMARK(BM_TriangleRectangle_Map)->Unit(benchmark::kMillisecond);

void BM_TriangleRectangle_DoubleClip(benchmark::State& state) {
  Run(state, [](const Pair& p) {
    // The polygon is built inside the timed test, so its heap allocation counts in this row's time
    // and in allocs/pair.
    const std::vector<P2> tri = {{p.v[0].x, p.v[0].y}, {p.v[1].x, p.v[1].y}, {p.v[2].x, p.v[2].y}};
    return KXW::Map::testing::Area(KXW::Map::testing::ClipToRect(tri, p.minX, p.minY, p.maxX, p.maxY)) > 0;
  });
}
BENCHMARK(BM_TriangleRectangle_DoubleClip)->Unit(benchmark::kMillisecond);

void BM_TriangleCircle_Map(benchmark::State& state) {
  Run(state, [](const Pair& p) {
    // The circle is centred on the rectangle's minimum corner with half its width as radius, from
    // 0.25 to 12.5.
    return KXW::Map::Utils::TriangleCircleIntersection2D(p.minX, p.minY, (p.maxX - p.minX) / 2, p.v);
  });
}
BENCHMARK(BM_TriangleCircle_Map)->Unit(benchmark::kMillisecond);

void BM_TriangleCircle_DoubleDistance(benchmark::State& state) {
  Run(state, [](const Pair& p) {
    const std::array<P2, 3> tri = {P2{p.v[0].x, p.v[0].y}, P2{p.v[1].x, p.v[1].y}, P2{p.v[2].x, p.v[2].y}};
    return KXW::Map::testing::CircleMeetsTriangle({p.minX, p.minY}, (p.maxX - p.minX) / 2.0, tri, 0) == 1;
  });
}
BENCHMARK(BM_TriangleCircle_DoubleDistance)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
