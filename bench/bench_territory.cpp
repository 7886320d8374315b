// Border tracing of one alliance of about 17,800 cells on the 180 x 180 grid
// of the territory layer (cells of 10 units): a union of random rectangles,
// one 133 x 133 block, a checkerboard of 16,200 single cells and a comb of
// one-cell corridors. Each set is traced by CaluculateOneLine, unioned as
// squares by Clipper 1 (non-zero fill) in the same run, and traced by the
// tile-border tracer on the same occupancy (tile side 10). At setup the
// traced loops' signed area is checked against Clipper's.
#include <benchmark/benchmark.h>

#include <clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/runtime/Log.h"
#include "map/overlays/MapLayerTerritory.h"
#include "map/overlays/TerritoryMgr.h"

namespace {

using T = KXW::Map::MapLayerTerritory;
constexpr int kGrid = 180;
constexpr int kSide = 10;

struct Set {
  const char* name;
  T::IndexMap rects;
  std::vector<bool> cells;  // kGrid * kGrid occupancy
};

void Add(Set& s, int x, int y, int w, int h) {
  const int32_t index = s.rects.Count() + 1;
  s.rects.Set(index, T::Territory{1, index, {x * kSide, y * kSide, w * kSide, h * kSide}, 0, 0});
  for (int cy = y; cy < y + h; ++cy)
    for (int cx = x; cx < x + w; ++cx) s.cells[static_cast<size_t>(cy * kGrid + cx)] = true;
}

Set Make(int which) {
  Set s{"", {}, std::vector<bool>(kGrid * kGrid)};
  switch (which) {
    case 0: {
      s.name = "random_union";
      std::mt19937 rng(7);
      auto count = [&] {
        int n = 0;
        for (bool c : s.cells) n += c;
        return n;
      };
      while (count() < 17800) {
        const int w = 3 + static_cast<int>(rng() % 20), h = 3 + static_cast<int>(rng() % 20);
        Add(s, static_cast<int>(rng() % (kGrid - w)), static_cast<int>(rng() % (kGrid - h)), w, h);
      }
      break;
    }
    case 1:
      s.name = "block_133";
      Add(s, 20, 20, 133, 133);
      break;
    case 2:
      s.name = "checkerboard";
      for (int y = 0; y < kGrid; ++y)
        for (int x = y % 2; x < kGrid; x += 2) Add(s, x, y, 1, 1);
      break;
    default:
      s.name = "comb";
      Add(s, 0, 0, kGrid, 1);
      for (int x = 0; x < kGrid; x += 2) Add(s, x, 1, 1, kGrid - 1);
      break;
  }
  return s;
}

const Set& Get(int which) {
  static const std::vector<Set> sets = [] {
    std::vector<Set> out;
    for (int i = 0; i < 4; ++i) out.push_back(Make(i));
    return out;
  }();
  return sets[static_cast<size_t>(which)];
}

ClipperLib::Paths Squares(const Set& s) {
  ClipperLib::Paths paths;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      if (!s.cells[static_cast<size_t>(y * kGrid + x)]) continue;
      const ClipperLib::cInt x0 = x * kSide, y0 = y * kSide;
      paths.push_back({{x0, y0}, {x0 + kSide, y0}, {x0 + kSide, y0 + kSide}, {x0, y0 + kSide}});
    }
  return paths;
}

ClipperLib::Paths ClipperUnion(const ClipperLib::Paths& squares) {
  ClipperLib::Clipper c;
  c.AddPaths(squares, ClipperLib::ptSubject, true);
  ClipperLib::Paths out;
  c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return out;
}

const T::LineMap& Trace(const Set& s) {
  T::m_AllGrids.Clear();
  T::CaluculateOneLine(1, s.rects, T::LineType::DottedLine);
  return T::AllLine(T::LineType::DottedLine).At(1);
}

double Area(const T::LineMap& lines) {
  double a = 0;
  for (const auto& [n, line] : lines)
    for (size_t i = 0; i < line.size(); ++i) {
      const auto& p = line[i];
      const auto& q = line[(i + 1) % line.size()];
      a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
  return a / 2;
}

std::vector<TerritoryTile> Tiles(const Set& s) {
  std::vector<TerritoryTile> tiles;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x)
      if (s.cells[static_cast<size_t>(y * kGrid + x)])
        tiles.emplace_back(1, engine::Color::Blue(), x * kSide, y * kSide, (x + 1) * kSide, (y + 1) * kSide);
  return tiles;
}

// Outer loops count positive, holes negative, in both results.
void CheckArea(const Set& s) {
  double clipper = 0;
  for (const auto& path : ClipperUnion(Squares(s))) clipper += ClipperLib::Area(path);
  const double traced = Area(Trace(s));
  if (std::fabs(clipper - traced) > 0.5) {
    std::fprintf(stderr, "%s: traced area %.0f, Clipper's %.0f\n", s.name, traced, clipper);
    std::abort();
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Clipper's union and the trace of the set, five times each in turns: best Clipper over best trace,
// so that load on the machine meets both alike.
double ClipperRatio(const Set& s) {
  const ClipperLib::Paths squares = Squares(s);
  double clipper = 1e9, ours = 1e9;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ClipperUnion(squares));
    clipper = std::min(clipper, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(Trace(s).Count());
    ours = std::min(ours, Seconds(t0));
  }
  return clipper / ours;
}

// The row's "clipper_x" is how many times faster than Clipper's union of the same cells the trace ran.
void BM_CaluculateOneLine(benchmark::State& state) {
  const Set& s = Get(static_cast<int>(state.range(0)));
  CheckArea(s);
  const double ratio = ClipperRatio(s);
  size_t loops = 0;
  for (auto _ : state) loops = static_cast<size_t>(Trace(s).Count());
  state.SetLabel(s.name);
  state.counters["loops"] = static_cast<double>(loops);
  int cells = 0;
  for (bool c : s.cells) cells += c;
  state.counters["cells"] = cells;
  state.counters["clipper_x"] = ratio;
}

void BM_ClipperUnion(benchmark::State& state) {
  const Set& s = Get(static_cast<int>(state.range(0)));
  const ClipperLib::Paths squares = Squares(s);
  size_t loops = 0;
  for (auto _ : state) loops = ClipperUnion(squares).size();
  state.SetLabel(s.name);
  state.counters["loops"] = static_cast<double>(loops);
}

void BM_TerritoryTileBorder(benchmark::State& state) {
  const Set& s = Get(static_cast<int>(state.range(0)));
  const std::vector<TerritoryTile> tiles = Tiles(s);
  size_t loops = 0;
  for (auto _ : state) loops = TerritoryMgr::TraceTiles(tiles).size();
  state.SetLabel(s.name);
  state.counters["loops"] = static_cast<double>(loops);
}

bool Setup() {
  engine::Log::SetConsoleEcho(false);
  TerritoryMgr::CheckDis = kSide / 2;  // tiles of 10
  TerritoryTileBorder::ResetForTests();
  return true;
}
const bool kReady = Setup();

}  // namespace

BENCHMARK(BM_CaluculateOneLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperUnion)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerritoryTileBorder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
