// The UI action runner against a plain loop: one update of 1,000 running
// MoveTo actions on 1,000 rect transforms, and a loop lerping the same
// anchored positions by the same progress. Allocations in the timed part are
// reported per update (0 in a steady frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationHook.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Player.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/IntervalActions.h"
#include "ui/framework/UIActionMgr.h"

namespace {

struct Panel {
  explicit Panel(int count) {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    for (int i = 0; i < count; ++i) {
      std::string name = "e";
      name += std::to_string(i);
      engine::SceneObject* o = engine::SceneObject::Create(name);
      rects.push_back(o->AddComponent<engine::RectTransform>());
    }
  }
  ~Panel() {
    KXW::UIActionMgr::Init();
    engine::Engine::ResetForTests();
  }
  std::vector<engine::RectTransform*> rects;
};

void BM_UIActionMgrUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Panel panel(count);
  engine::Player player;
  player.Step(1.0 / 30);  // a frame's delta for the actions to read
  KXW::UIActionMgr::Init();
  for (auto* rt : panel.rects)
    KXW::UIActionMgr::RunAction(KXW::ActionTarget(rt->GetSceneObject()),
                                std::make_shared<KXW::MoveTo>(engine::Vector2(100, 50), 1e9f));
  KXW::UIActionMgr::Update();  // into the table
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) KXW::UIActionMgr::Update();
  state.counters["allocs/update"] = benchmark::Counter(
      static_cast<double>(kxwbench::gAllocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * count);
}

// The same writes without a runner: progress kept per element, lerped into place.
void BM_PlainLerpLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Panel panel(count);
  std::vector<float> elapsed(static_cast<size_t>(count), 0.0f);
  std::vector<engine::Vector2> origin(static_cast<size_t>(count));
  const engine::Vector2 dest(100, 50);
  for (auto _ : state) {
    for (size_t i = 0; i < panel.rects.size(); ++i) {
      elapsed[i] = std::fmin(1e9f, elapsed[i] + 1.0f / 30);
      panel.rects[i]->anchoredPosition = engine::Vector2::Lerp(origin[i], dest, elapsed[i] / 1e9f);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_UIActionMgrUpdate)->Arg(1000);
BENCHMARK(BM_PlainLerpLoop)->Arg(1000);
BENCHMARK_MAIN();
