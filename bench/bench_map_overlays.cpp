// Territory strip and march ribbon builders on a 100,000-point loop, each
// beside the same arithmetic written inline into preallocated arrays in the
// same run. The rows report heap allocations per build, counted by this
// program's allocation hook: the builders make only their result arrays (and
// the mesh object for BuildMesh); the whole CreateMesh is reported beside, and
// so is the making of the fresh result arrays alone (their page faults are
// most of a build's time; the inline rows write into warm arrays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/AllocationHook.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/Log.h"
#include "map/overlays/LinePolygon.h"
#include "map/overlays/MarchLine.h"

namespace {

using engine::Vector2;
using engine::Vector3;
constexpr size_t kPoints = 100'000;

// A wobbly closed loop round a circle of radius 1000.
const std::vector<Vector2>& Loop() {
  // The angle is spread over kPoints - 1 steps and the last point is a copy of the first, so the
  // loop closes exactly instead of to within float rounding.
  static const std::vector<Vector2> loop = [] {
    std::vector<Vector2> out(kPoints);
    for (size_t i = 0; i + 1 < kPoints; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(kPoints - 1);
      // The radius swings between 997 and 1003, 700 times round the loop or about 143 points per
      // wave, so neighbouring segments differ in direction.
      const float r = 1000.0f + 3.0f * std::sin(a * 700.0f);
      out[i] = {r * std::cos(a), r * std::sin(a)};
    }
    out[kPoints - 1] = out[0];
    return out;
  }();
  return loop;
}

// The same loop laid flat: the 2D y becomes z and the height is 0.
const std::vector<Vector3>& Route() {
  static const std::vector<Vector3> route = [] {
    std::vector<Vector3> out;
    out.reserve(kPoints);
    for (const Vector2& p : Loop()) out.emplace_back(p.x, 0.0f, p.y);
    return out;
  }();
  return route;
}

// Counts the allocations of each build and reports points per second. The build returns nothing,
// so each one must pass its own arrays to DoNotOptimize or the work could be removed.
template <class F>
void Run(benchmark::State& state, F&& build) {
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = kxwbench::gAllocations.load(std::memory_order_relaxed);
    build();
    allocations += kxwbench::gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPoints));
  state.counters["allocs/build"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_StripVertexesAndTriangles(benchmark::State& state) {
  const auto& loop = Loop();
  Run(state, [&] {
    // Sized at two per point by the caller and made within the build, so it is counted along with
    // the vertex and index arrays.
    std::vector<Vector2> uvs(loop.size() * 2);
    auto v = LinePolygonEx::CreateVertexes(loop, 0.5f, 4.0f, uvs);
    auto t = LinePolygonEx::CreateTriangles(static_cast<int>(loop.size()));
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(t.data());
  });
}
BENCHMARK(BM_StripVertexesAndTriangles)->Unit(benchmark::kMillisecond);

// Vectors no longer than 1e-5 become zero, which avoids dividing by zero when two points coincide.
Vector2 Unit(Vector2 v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y);
  return m > 1e-5f ? Vector2(v.x / m, v.y / m) : Vector2(0, 0);
}

void BM_StripInline(benchmark::State& state) {
  const auto& p = Loop();
  const size_t n = p.size();
  std::vector<Vector3> v(2 * n);
  std::vector<Vector2> uv(2 * n);
  // Each of the n - 1 segments takes two triangles: 100,000 points give 200,000 vertices and
  // 599,994 indices.
  std::vector<int32_t> t(6 * (n - 1));
  const float w2 = 1.0f, step = 4.0f;
  Run(state, [&] {
    // Turns the segment direction (dx, dy) by a quarter to (-dy, dx): a segment along (1, 0) gets
    // the normal (0, 1).
    Vector2 prevN = Unit({-(p[1].y - p[0].y), p[1].x - p[0].x});
    v[0] = {p[0].x, 0, p[0].y};
    v[1] = {p[0].x + prevN.x * w2, 0, p[0].y + prevN.y * w2};
    for (size_t j = 1; j + 1 < n; ++j) {
      const Vector2 nn = Unit({-(p[j + 1].y - p[j].y), p[j + 1].x - p[j].x});
      // The offset at an inner point follows the normalized sum of the normals on both sides. It
      // is not lengthened at corners, so the second edge stays w2 away from the point. Opposite
      // normals cancel to zero and leave both vertices on the point.
      const Vector2 b = Unit({(prevN.x + nn.x) * w2, (prevN.y + nn.y) * w2});
      v[2 * j] = {p[j].x, 0, p[j].y};
      v[2 * j + 1] = {p[j].x + b.x * w2, 0, p[j].y + b.y * w2};
      prevN = nn;
    }
    // The last point equals the first, so reusing the first pair of vertices closes the strip
    // without a gap.
    v[2 * n - 2] = v[0];
    v[2 * n - 1] = v[1];
    // The texture coordinate starts from the first point's x, or from its y when the first segment
    // hardly moves in x, reduced to the range from 0 to step. Here x is 1000 and step is 4, so c
    // becomes 0. The floor also brings negatives into range: -1 becomes 3.
    float c = std::fabs(p[0].x - p[1].x) < 0.001f ? p[0].y : p[0].x;
    c -= std::floor(c / step) * step;
    for (size_t i = 0; i < n; ++i) {
      // Progress is measured as |dx| + |dy|, not as straight length: a segment of (3, 4) adds 7,
      // or 1.75 in u at a step of 4. The sum is not wrapped again, so u keeps growing along the
      // loop.
      if (i > 0) c += std::fabs(p[i].x - p[i - 1].x) + std::fabs(p[i].y - p[i - 1].y);
      uv[2 * i] = {c / step, 0};
      uv[2 * i + 1] = {c / step, 1};
    }
    for (int32_t i = 0; i < static_cast<int32_t>(n - 1); ++i) {
      int32_t* q = &t[static_cast<size_t>(6 * i)];
      // Both triangles share the edge between the second vertex of this point and the first of the
      // next, with the same winding. Segment 1 gives 2, 3, 4 and 4, 3, 5.
      q[0] = 2 * i, q[1] = 2 * i + 1, q[2] = 2 * i + 2, q[3] = 2 * i + 2, q[4] = 2 * i + 1, q[5] = 2 * i + 3;
    }
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(uv.data());
    benchmark::DoNotOptimize(t.data());
  });
}
BENCHMARK(BM_StripInline)->Unit(benchmark::kMillisecond);
// The result arrays alone, made fresh as the builders make them: the floor of a build.
void BM_StripFreshArrays(benchmark::State& state) {
  const size_t n = Loop().size();
  Run(state, [&] {
    // These constructors write every element, so the new pages are really touched and their cost
    // is in the timing.
    std::vector<Vector3> v(2 * n);
    std::vector<Vector2> uv(2 * n);
    std::vector<int32_t> t(6 * (n - 1));
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(uv.data());
    benchmark::DoNotOptimize(t.data());
  });
}
BENCHMARK(BM_StripFreshArrays)->Unit(benchmark::kMillisecond);

void BM_StripCreateMesh(benchmark::State& state) {
  const auto& loop = Loop();
  // One mesh takes every rebuild, so constructing it is neither timed nor counted.
  engine::Mesh mesh;
  Run(state, [&] { LinePolygonEx::CreateMesh(mesh, loop, 0.5f, engine::Color32(), 4.0f); });
}
BENCHMARK(BM_StripCreateMesh)->Unit(benchmark::kMillisecond);

void BM_MarchBuildMesh(benchmark::State& state) {
  engine::Log::SetLevel(-1);  // the route asset is absent here: only the builder runs
  KXW::Map::MarchLine line("bench", "Assets/none.prefab", nullptr, engine::Color::White(), {}, 0, 0, 1);
  const auto& route = Route();
  Run(state, [&] {
    auto mesh = line.BuildMesh(engine::Color::White(), route, 1.0f, 1.0f);
    benchmark::DoNotOptimize(mesh.get());
  });
}
BENCHMARK(BM_MarchBuildMesh)->Unit(benchmark::kMillisecond);

Vector3 Unit3(Vector3 v) {
  const float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return m > 1e-5f ? v / m : Vector3(0, 0, 0);
}

void BM_MarchInline(benchmark::State& state) {
  const auto& p = Route();
  const size_t n = p.size();
  std::vector<Vector3> v(2 * n);
  std::vector<Vector2> uv(2 * n);
  std::vector<engine::Color> colors(2 * n);
  std::vector<int32_t> t(6 * n - 6);
  Run(state, [&] {
    float length = 0;
    // The total is needed before the main pass, because each v coordinate is a fraction of it.
    for (size_t i = 1; i < n; ++i) length += (p[i] - p[i - 1]).Magnitude();
    const float maxV = length;
    float before = 0;
    for (size_t i = 0; i < n; ++i) {
      Vector3 d;
      float segment = 0;
      if (i + 1 < n) {
        const int32_t a = static_cast<int32_t>(2 * i);
        int32_t* q = &t[6 * i];
        q[0] = a, q[1] = a + 1, q[2] = a + 2, q[3] = a + 1, q[4] = a + 3, q[5] = a + 2;
        const Vector3 s = p[i + 1] - p[i];
        d = Unit3(s);
        segment = s.Magnitude();
      } else {
        // The last point has no following segment, so it takes the direction of the one that ends
        // there.
        d = Unit3(p[n - 1] - p[n - 2]);
      }
      // Inner points use the normalized sum of both neighbouring directions. The first and last
      // keep their single segment's direction, so the ribbon's ends are not joined even though
      // this route is closed.
      if (i > 0 && i + 1 < n) d = Unit3(d + Unit3(p[i] - p[i - 1]));
      // Perpendicular to d in the x-z plane, half a unit long. For d = (1, 0, 0) it is (0, 0,
      // -0.5), which puts the two vertices 1 apart.
      const Vector3 side(d.z * 0.5f, 0, -d.x * 0.5f);
      v[2 * i] = p[i] + side;
      v[2 * i + 1] = p[i] - side;
      colors[2 * i] = colors[2 * i + 1] = engine::Color::White();
      // With maxV equal to the length this gives back the distance travelled: 25 along a route of
      // 100 gives 0.25 * 100 = 25. It needs a non-zero length, which this route has.
      const float vv = before / length * maxV;
      uv[2 * i] = {0, vv};
      uv[2 * i + 1] = {1, vv};
      before += segment;
    }
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(uv.data());
  });
}
BENCHMARK(BM_MarchInline)->Unit(benchmark::kMillisecond);

void BM_MarchFreshArrays(benchmark::State& state) {
  const size_t n = Route().size();
  Run(state, [&] {
    std::vector<Vector3> v(2 * n);
    std::vector<Vector2> uv(2 * n);
    // The white fill is part of the cost, as in the inline row, which writes a colour per vertex.
    // The four arrays make four allocations per build.
    std::vector<engine::Color> colors(2 * n, engine::Color::White());
    std::vector<int32_t> t(6 * n - 6);
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(uv.data());
    benchmark::DoNotOptimize(colors.data());
    benchmark::DoNotOptimize(t.data());
  });
}
BENCHMARK(BM_MarchFreshArrays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
