// Spline searches and set-up against their brute-force peers, in one run:
// - the nearest point on a loop (coarse table pass and refinements) against an
//   argmin over all 100,001 table samples followed by the same Interpolate
//   (goal: at least 50x faster); the largest horizontal distance between the
//   two answers is the counter "worst_m";
// - the open-spline search against a scan of 10,001 evenly spaced fractions
//   (goal: at least 20x faster);
// - a 96-point loop's set-up (lengths, segments, the table by one forward
//   walk) against the table filled by a fresh walk per entry (goal: at least
//   2x faster), and the chord-sum lengths against a 20-node Gauss-Legendre
//   quadrature: the largest relative difference is "worst_rel" (goal below 1e-4).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "chase/track/TrackTesting.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Vector3;
using track::testing::Ellipse;
using track::testing::MakeSpline;

void FreshScene() {
  engine::Engine::ResetForTests();
  engine::Log::SetConsoleEcho(false);
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
}

// 0: the sample loop (12 points on a 120 x 80 ellipse); 1: 96 points on an
// ellipse; 2: a long loop whose two stretches run 4 m apart.
HermiteSpline* MakeLoop(int which) {
  if (which == 0) return MakeSpline("sample", Ellipse(12, 60, 40), true);
  if (which == 1) return MakeSpline("ring96", Ellipse(96, 300, 200), true);
  std::vector<Vector3> points;
  for (int i = 0; i <= 10; ++i) points.push_back({i * 20.0f, 0, 0});
  points.push_back({204, 0, 2});
  for (int i = 10; i >= 0; --i) points.push_back({i * 20.0f, 0, 4});
  points.push_back({-4, 0, 2});
  return MakeSpline("hairpin", points, true);
}

std::vector<Vector3> Queries(HermiteSpline* s) {
  std::vector<Vector3> out;
  uint32_t r = 2024;
  for (int i = 0; i < 1000; ++i) {
    r = r * 1664525u + 1013904223u;
    Vector3 d;
    const Vector3 p = s->Interpolate(static_cast<float>(r >> 8) / 16777216.0f, d);
    const Vector3 side = Vector3::Cross(Vector3::Up(), d).Normalized();
    out.push_back(p + side * (static_cast<float>(i % 7) - 3.0f) * 0.5f + Vector3(0, 3, 0));
  }
  return out;
}

float DistanceXZ(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

Vector3 BruteForceLoop(HermiteSpline* s, const Vector3& p) {
  float best = FLT_MAX;
  int index = 0;
  for (int k = 0; k < HermiteSpline::kTableSize; ++k) {
    const float d = DistanceXZ(p, s->interPoint[static_cast<size_t>(k)]);
    if (d < best) {
      best = d;
      index = k;
    }
  }
  return s->Interpolate(static_cast<float>(index) * 0.00001f);
}

void BM_NearestOnLoop(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = MakeLoop(static_cast<int>(state.range(0)));
  const auto queries = Queries(s);
  double worst = 0;
  for (const Vector3& q : queries) {
    float a;
    worst = std::max(worst, static_cast<double>(std::sqrt(DistanceXZ(s->FindNearestPointXZ(q, a, 5), BruteForceLoop(s, q)))));
  }
  for (auto _ : state)
    for (const Vector3& q : queries) {
      float a;
      benchmark::DoNotOptimize(s->FindNearestPointXZ(q, a, 5));
    }
  state.counters["worst_m"] = worst;
  engine::Engine::ResetForTests();
}

void BM_NearestOnLoopBruteForce(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = MakeLoop(static_cast<int>(state.range(0)));
  const auto queries = Queries(s);
  for (auto _ : state)
    for (const Vector3& q : queries) benchmark::DoNotOptimize(BruteForceLoop(s, q));
  engine::Engine::ResetForTests();
}

HermiteSpline* OpenSpline() {
  std::vector<Vector3> points;
  for (int i = 0; i < 8; ++i) points.push_back({i * 15.0f, 0, 10.0f * std::sin(i * 0.8f)});
  return MakeSpline("entry", points, false);
}

void BM_NearestOnOpen(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = OpenSpline();
  const auto queries = Queries(s);
  for (auto _ : state)
    for (size_t i = 0; i < 100; ++i) {
      float a;
      benchmark::DoNotOptimize(s->FindNearestPointXZ(queries[i], a, 5));
    }
  engine::Engine::ResetForTests();
}

void BM_NearestOnOpenScan(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = OpenSpline();
  const auto queries = Queries(s);
  for (auto _ : state)
    for (size_t i = 0; i < 100; ++i) {
      float best = FLT_MAX, alpha = 0;
      for (int k = 0; k <= 10000; ++k) {
        const float f = static_cast<float>(k) / 10000.0f;
        const float d = DistanceXZ(queries[i], s->Interpolate(f));
        if (d < best) {
          best = d;
          alpha = f;
        }
      }
      benchmark::DoNotOptimize(s->Interpolate(alpha));
    }
  engine::Engine::ResetForTests();
}

void BM_LoopSetUp(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = MakeLoop(1);
  double worst = 0;
  for (int i = 1; i < s->GetPointCount(); ++i) {
    const double peer = track::testing::GaussLength(*s, i);
    worst = std::max(worst, std::fabs(s->GetCurveLength(i) / peer - 1.0));
  }
  for (auto _ : state) {
    s->CalcAllCurveLength();
    benchmark::DoNotOptimize(s->interPoint.data());
  }
  state.counters["worst_rel"] = worst;
  engine::Engine::ResetForTests();
}

void BM_LoopSetUpFreshWalks(benchmark::State& state) {
  FreshScene();
  HermiteSpline* s = MakeLoop(1);
  std::vector<Vector3> table(HermiteSpline::kTableSize);
  for (auto _ : state) {
    // The same lengths, then a fresh walk from the first curve per entry.
    std::vector<float> lengths{0.0f};
    for (int i = 1; i < s->GetPointCount(); ++i) {
      HermiteSpline::NodeRef p0, p1, p2, p3;
      s->GetCurvePoint(i, p0, p1, p2, p3);
      lengths.push_back(s->CalcCurveLength(p0, p1, p2, p3, false));
    }
    s->curveLength = lengths;
    const float total = s->GetTotalCurveLengthToIndex(-1);
    for (int k = 0; k < HermiteSpline::kTableSize - 1; ++k) {
      float len = total * (static_cast<float>(k) * 0.00001f), cur = 0, before = 0;
      int index = 0;
      Vector3 d;
      s->GetPointByLength(table[static_cast<size_t>(k)], d, len, cur, index, before);
    }
    table.back() = table.front();
    benchmark::DoNotOptimize(table.data());
  }
  engine::Engine::ResetForTests();
}

BENCHMARK(BM_NearestOnLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestOnLoopBruteForce)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestOnOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestOnOpenScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopSetUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopSetUpFreshWalks)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
