// The fog of war at Size 800 (map 7200, tiles of 9). CanConnected rebuilds
// the labelling of the open tiles on every call: all open, a checkerboard
// (320,000 labels) and stripes of open rows, each beside a breadth-first
// labelling of the same open tiles written here, in the same run. DenseFog's
// redraw (the whole mask sent, the highlight, a view mesh of 100 x 60 tiles)
// at mask scales 2 and 8, beside one memcpy of the mask's bytes. Rows report
// heap allocations per call after the first, counted by the allocation hook.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <vector>

#include "bench/AllocationHook.h"
#include "engine/lua/WordArray.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/DenseFog.h"
#include "map/overlays/FogMgr.h"

namespace {

constexpr int kSize = 800;

struct Fog {
  engine::SceneObject* object = nullptr;
  DenseFog* fog = nullptr;
  FogMgr* mgr = nullptr;
};

// 0 all open, 1 checkerboard, 2 stripes (every third row fogged).
Fog Make(int pattern, int scale) {
  engine::Log::SetConsoleEcho(false);
  Fog f;
  f.object = engine::SceneObject::Create("Fog");
  f.fog = f.object->AddComponent<DenseFog>();
  f.mgr = f.object->AddComponent<FogMgr>();
  f.mgr->mFog = f.fog;
  f.fog->SetMaskTextureScale(scale);
  auto words = std::make_shared<engine::lua::WordArray>(static_cast<size_t>(kSize * kSize + 63) / 64);
  for (size_t i = 0; i < static_cast<size_t>(kSize * kSize); ++i) {
    const size_t x = i % kSize, z = i / kSize;
    const bool open = pattern == 0 || (pattern == 1 && (x + z) % 2 == 0) || (pattern == 2 && z % 3 != 0);
    if (open) (*words)[i / 64] |= uint64_t{1} << (i % 64);
  }
  f.mgr->Init(kSize * 9, 9, words, 3);
  return f;
}

const char* kPatterns[] = {"all_open", "checkerboard", "stripes"};

// Breadth-first labelling of the open tiles (4-neighbourhood), into reused buffers.
int Bfs(const DenseFog& fog, std::vector<int>& label, std::vector<int>& queue) {
  const int n = kSize * kSize;
  label.assign(static_cast<size_t>(n), 0);
  queue.resize(static_cast<size_t>(n));
  int next = 0;
  for (int s = 0; s < n; ++s) {
    if (label[static_cast<size_t>(s)] || fog.Fogged(s)) continue;
    ++next;
    int head = 0, tail = 0;
    queue[static_cast<size_t>(tail++)] = s;
    label[static_cast<size_t>(s)] = next;
    while (head < tail) {
      const int i = queue[static_cast<size_t>(head++)];
      const int x = i % kSize, z = i / kSize;
      const int around[4] = {x > 0 ? i - 1 : -1, x + 1 < kSize ? i + 1 : -1, z > 0 ? i - kSize : -1,
                             z + 1 < kSize ? i + kSize : -1};
      for (int j : around) {
        if (j < 0 || label[static_cast<size_t>(j)] || fog.Fogged(j)) continue;
        label[static_cast<size_t>(j)] = next;
        queue[static_cast<size_t>(tail++)] = j;
      }
    }
  }
  return next;
}

template <class F>
void Counted(benchmark::State& state, F f) {
  f();  // the first call sizes the buffers
  int64_t allocations = 0;
  for (auto _ : state) {
    const int64_t before = kxwbench::gAllocations.load(std::memory_order_relaxed);
    f();
    allocations += kxwbench::gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_CanConnected(benchmark::State& state) {
  Fog f = Make(static_cast<int>(state.range(0)), 1);
  Counted(state, [&] { benchmark::DoNotOptimize(f.mgr->CanConnected(0, 0, kSize - 1, kSize - 1)); });
  state.SetLabel(kPatterns[state.range(0)]);
  engine::SceneObject::DestroyImmediate(f.object);
}

void BM_BreadthFirstLabelling(benchmark::State& state) {
  Fog f = Make(static_cast<int>(state.range(0)), 1);
  std::vector<int> label, queue;
  Counted(state, [&] { benchmark::DoNotOptimize(Bfs(*f.fog, label, queue)); });
  state.SetLabel(kPatterns[state.range(0)]);
  engine::SceneObject::DestroyImmediate(f.object);
}

// A view of 100 x 60 tiles in the middle of the map, half of it fogged, with a highlight.
void BM_DenseFogRedraw(benchmark::State& state) {
  Fog f = Make(2, static_cast<int>(state.range(0)));
  f.fog->ApplyView(350, 450, 370, 430);
  f.fog->ApplyBlink(390, 400, 390, 400);
  Counted(state, [&] {
    f.fog->m_Changed = true;
    f.fog->Apply();
  });
  state.counters["quads"] = static_cast<double>(f.fog->m_Mesh->vertices.size() / 4);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.fog->m_MaskColorData.size()));
  engine::SceneObject::DestroyImmediate(f.object);
}

void BM_MaskMemcpy(benchmark::State& state) {
  const size_t side = static_cast<size_t>(kSize) * static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(side * side, 102), to(side * side);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}

}  // namespace

BENCHMARK(BM_CanConnected)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BreadthFirstLabelling)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseFogRedraw)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskMemcpy)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
