// The shared visibility pass against every controller passing its renderers
// every frame: 2,000 controllers of 10 renderers each, one second of game
// time at 30 frames a second per iteration. The shared pass runs five times
// in that second; the per-frame way thirty. The same frames and renderers
// with the controllers idle show what the frames cost alone, allocations
// included: what the passes add is the difference (0 allocations).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationHook.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "scene/rendering/VisibilityCulling.h"

namespace {

using KXW::VisibilityController;

// What the shared pass replaces: a controller passing its own renderers every frame.
class EveryFrame : public engine::Behaviour {
 public:
  void Update() override {
    if (camera) controller->UpdateVisibilityPerDistance(camera->GetTransform()->Position());
  }
  VisibilityController* controller = nullptr;
  engine::Camera* camera = nullptr;
};

enum class Mode { Shared, EveryFrame, Idle };

struct Field {
  Field(int controllers, int renderers, Mode mode) {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::Log::SetLevel(0);
    engine::Preferences::Open(data.Path());
    KXW::GameQuality::ResetForTests();
    KXW::GameQuality::SetQuality(5);
    VisibilityController::ResetForTests();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    auto* camera = engine::SceneObject::Create("PathCamera")->AddComponent<engine::Camera>();
    for (int i = 0; i < controllers; ++i) {
      engine::SceneObject* o = engine::SceneObject::Create("c");
      // Half within reach, half beyond, so both branches are walked.
      o->GetTransform()->SetPosition({static_cast<float>(i % 2 ? 100 : 200), 0, static_cast<float>(i)});
      for (int r = 0; r < renderers; ++r) {
        engine::SceneObject* child = engine::SceneObject::Create("r");
        child->AddComponent<engine::MeshRenderer>();
        child->GetTransform()->SetParent(o->GetTransform(), false);
      }
      auto* c = o->AddComponent<VisibilityController>();
      if (mode != Mode::Shared) c->SetEnabled(false);  // never starts: no shared pass
      if (mode == Mode::Idle) c->UpdateVisibilityPerDistance(camera->GetTransform()->Position());  // the same state
      if (mode == Mode::EveryFrame) {
        auto* e = o->AddComponent<EveryFrame>();
        e->controller = c;
        e->camera = camera;
      }
    }
    player.StepFrames(30, 1.0 / 30);  // everything started and switched once
  }
  ~Field() {
    CoroutineMgr::ResetForTests();
    VisibilityController::ResetForTests();
    KXW::GameQuality::ResetForTests();
    engine::Engine::ResetForTests();
    engine::Preferences::ResetForTests();
  }
  engine::TempFolder data;
  engine::Player player;
};

void Run(benchmark::State& state, Mode mode) {
  Field field(static_cast<int>(state.range(0)), 10, mode);
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) field.player.StepFrames(30, 1.0 / 30);
  state.counters["allocs/s"] = benchmark::Counter(static_cast<double>(kxwbench::gAllocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SharedVisibilityPass(benchmark::State& state) { Run(state, Mode::Shared); }
void BM_EveryControllerEveryFrame(benchmark::State& state) { Run(state, Mode::EveryFrame); }
void BM_FramesAlone(benchmark::State& state) { Run(state, Mode::Idle); }

BENCHMARK(BM_SharedVisibilityPass)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryControllerEveryFrame)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesAlone)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
