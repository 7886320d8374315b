// Path search on Recast-built one-tile meshes of about 6k and 32k triangles
// (ground with obstacle footprints marked unwalkable; 32k is near the most a
// Detour tile links: 32767 polygons): our FindPath against
// Detour's findNearestPoly twice, findPath and findStraightPath, over the same
// triangles and the same 1,000 seeded pairs per mesh, half near, half far.
// BM_FindPathRatio runs both over all pairs in one iteration and reports
// ratio = our time / Detour's, and the route length in x-z against Detour's
// (mean and worst ratio). Locating a point: our quad tree, findNearestPoly and
// a brute-force scan, with the candidates (CheckCount) and tests (FindCount)
// per query. The size sweep (3k to 32k triangles) pairs each of ours with
// Detour's: locating, short searches (the end within 30 units) and long ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <cstdlib>
#include <random>
#include <vector>

#include "troops/navigation/RecastTesting.h"

namespace {

using engine::Vector3;
using navtest::RecastScene;

// Ground size and obstacle count for about this many triangles (about 4.7 per
// obstacle at a fixed density); the two original meshes as they were.
float SideFor(int triangles) {
  if (triangles == 6000) return 355.0f;
  if (triangles == 32000) return 800.0f;
  return static_cast<float>(std::sqrt(triangles / 4.7 / 0.0103));
}
int ObstaclesFor(int triangles) {
  if (triangles == 6000) return 1250;
  if (triangles == 32000) return 7000;
  return static_cast<int>(triangles / 4.7);
}

struct Pairs {
  explicit Pairs(int triangles) : scene(SideFor(triangles), ObstaclesFor(triangles), 7) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> offset(-30, 30);
    while (pairs.size() < 1000) {
      const Vector3 s = scene.RandomPoint(rng);
      Vector3 e = scene.RandomPoint(rng);
      if (pairs.size() % 2 == 0) {
        e = s + Vector3(offset(rng), 0, offset(rng));
        if (!scene.Mesh().GetIndex(KXW::Navigation::Vector3(e))) continue;
      }
      pairs.push_back({s, e});
    }
    // Route lengths against Detour's, once.
    double sum = 0;
    for (const auto& [s, e] : pairs) {
      const auto ours = scene.Mesh().FindPath(s, e);
      const auto theirs = scene.Find(s, e);
      if (ours.empty() != theirs.partial) ++disagreements;
      if (ours.empty() || theirs.partial) continue;
      const double d = RecastScene::LengthXZ(theirs.points);
      if (d < 1e-3) continue;
      const double r = RecastScene::LengthXZ(ours) / d;
      sum += r;
      worst = std::max(worst, r);
      ++connected;
    }
    meanRatio = connected ? sum / connected : 0;
  }
  RecastScene scene;
  std::vector<std::pair<Vector3, Vector3>> pairs;
  double meanRatio = 0, worst = 0;
  int connected = 0, disagreements = 0;
};

Pairs& PairsOf(int64_t triangles) {
  static std::map<int64_t, Pairs*> made;
  Pairs*& p = made[triangles];
  if (!p) p = new Pairs(static_cast<int>(triangles));
  return *p;
}

void Sweep(benchmark::internal::Benchmark* b) {
  for (int t : {3000, 6000, 12000, 24000, 32000}) b->Arg(t);
}

void Describe(benchmark::State& state, Pairs& p) {
  state.counters["triangles"] = static_cast<double>(p.scene.TriangleCount());
}

void BM_NavFindPath(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const auto& [s, e] = p.pairs[i++ % p.pairs.size()];
    benchmark::DoNotOptimize(p.scene.Mesh().FindPath(s, e));
  }
  Describe(state, p);
}
BENCHMARK(BM_NavFindPath)->Arg(6000)->Arg(32000);

void BM_DetourFindPath(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const auto& [s, e] = p.pairs[i++ % p.pairs.size()];
    benchmark::DoNotOptimize(p.scene.Find(s, e));
  }
  Describe(state, p);
}
BENCHMARK(BM_DetourFindPath)->Arg(6000)->Arg(32000);

// Pairs alternate: even ones short (the end within 30 units), odd ones long.
template <bool kShort, bool kOurs>
void SearchOf(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  size_t i = kShort ? 0 : 1;
  for (auto _ : state) {
    const auto& [s, e] = p.pairs[i % p.pairs.size()];
    i += 2;
    if constexpr (kOurs) benchmark::DoNotOptimize(p.scene.Mesh().FindPath(s, e));
    else benchmark::DoNotOptimize(p.scene.Find(s, e));
  }
  Describe(state, p);
}
void BM_NavFindPathShort(benchmark::State& state) { SearchOf<true, true>(state); }
void BM_DetourFindPathShort(benchmark::State& state) { SearchOf<true, false>(state); }
void BM_NavFindPathLong(benchmark::State& state) { SearchOf<false, true>(state); }
void BM_DetourFindPathLong(benchmark::State& state) { SearchOf<false, false>(state); }
BENCHMARK(BM_NavFindPathShort)->Apply(Sweep);
BENCHMARK(BM_DetourFindPathShort)->Apply(Sweep);
BENCHMARK(BM_NavFindPathLong)->Apply(Sweep);
BENCHMARK(BM_DetourFindPathLong)->Apply(Sweep);

// Both over all pairs per iteration; ratio = ours / Detour's.
void BM_FindPathRatio(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const auto a = Clock::now();
    for (const auto& [s, e] : p.pairs) benchmark::DoNotOptimize(p.scene.Mesh().FindPath(s, e));
    const auto b = Clock::now();
    for (const auto& [s, e] : p.pairs) benchmark::DoNotOptimize(p.scene.Find(s, e));
    const auto c = Clock::now();
    ours += b - a;
    theirs += c - b;
  }
  Describe(state, p);
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
  state.counters["length_mean"] = p.meanRatio;
  state.counters["length_worst"] = p.worst;
  state.counters["connected"] = p.connected;
  state.counters["disagree"] = p.disagreements;
}
BENCHMARK(BM_FindPathRatio)->Apply(Sweep)->Unit(benchmark::kMillisecond);

void BM_NavLocate(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  PathMgr::CheckCount = PathMgr::FindCount = 0;
  size_t i = 0;
  for (auto _ : state) {
    const Vector3& s = p.pairs[i++ % p.pairs.size()].first;
    benchmark::DoNotOptimize(p.scene.Mesh().GetIndex(KXW::Navigation::Vector3(s)));
  }
  Describe(state, p);
  const double n = static_cast<double>(state.iterations());
  state.counters["CheckCount"] = static_cast<double>(static_cast<uint32_t>(PathMgr::CheckCount)) / n;
  state.counters["FindCount"] = static_cast<double>(static_cast<uint32_t>(PathMgr::FindCount)) / n;
}
BENCHMARK(BM_NavLocate)->Apply(Sweep);

void BM_DetourLocate(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  const float ext[] = {1, 2, 1};
  size_t i = 0;
  for (auto _ : state) {
    const Vector3& s = p.pairs[i++ % p.pairs.size()].first;
    const float pos[] = {s.x, s.y, s.z};
    dtPolyRef ref = 0;
    float nearest[3];
    p.scene.Query().findNearestPoly(pos, ext, &p.scene.Filter(), &ref, nearest);
    benchmark::DoNotOptimize(ref);
  }
  Describe(state, p);
}
BENCHMARK(BM_DetourLocate)->Apply(Sweep);

void BM_BruteLocate(benchmark::State& state) {
  Pairs& p = PairsOf(state.range(0));
  PathMgr& pm = p.scene.Mesh();
  size_t i = 0;
  for (auto _ : state) {
    const KXW::Navigation::Vector3 s(p.pairs[i++ % p.pairs.size()].first);
    int found = -1;
    for (const auto& t : pm.triangles)
      if (pm.PointIn(t, s)) {
        found = t.index;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
  Describe(state, p);
}
BENCHMARK(BM_BruteLocate)->Arg(6000)->Arg(32000);

}  // namespace

BENCHMARK_MAIN();
