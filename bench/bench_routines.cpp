// The routine runner against a plain vector walk of the same count: starting
// and stopping all routines (a scene unload) against making, stepping once and
// dropping the same routines in a vector; one frame in which every routine
// waits and none is due against a walk of the records a runner keeps.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::Behaviour;
using engine::RoutineRunner;

class Host : public Behaviour {};

// Waits a long time on its first step, so a frame finds it not due.
class Waiter : public engine::Enumerator {
 public:
  bool MoveNext() override { return !stepped_ && (stepped_ = true); }
  engine::WaitValue Current() const override { return wait_; }

 private:
  static inline const engine::WaitValue wait_ = engine::Seconds(1e9f);
  bool stepped_ = false;
};

struct Scene {
  explicit Scene(int owners) {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    for (int i = 0; i < owners; ++i) {
      std::string name = "h";  // not "h" + std::string&&: GCC 12 warns falsely on it (-Wrestrict)
      name += std::to_string(i);
      hosts.push_back(engine::SceneObject::Create(name)->AddComponent<Host>());
    }
  }
  ~Scene() { engine::Engine::ResetForTests(); }
  std::vector<Host*> hosts;
};

// The same record a runner keeps per routine, walked and dropped in a plain vector.
struct Record {
  double resumeTime = 1e9;
  int resumeFrame = 0;
  unsigned char kind = 0;
};

void BM_RoutinesStartStopAll(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int owners = static_cast<int>(state.range(1));
  Scene scene(owners);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) scene.hosts[i % owners]->StartCoroutine(std::make_shared<Waiter>());
    for (Host* h : scene.hosts) h->StopAllCoroutines();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_PlainVectorStartStopAll(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<engine::Enumerator>> routines;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      routines.push_back(std::make_shared<Waiter>());
      if (routines.back()->MoveNext()) benchmark::DoNotOptimize(routines.back()->Current());
    }
    routines.clear();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_RoutinesWaitingFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene scene(count);
  for (Host* h : scene.hosts) h->StartCoroutine(std::make_shared<Waiter>());
  for (auto _ : state) RoutineRunner::RunFramePhase();
  if (RoutineRunner::RunningCount() != static_cast<size_t>(count)) state.SkipWithError("a routine ended");
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_PlainVectorWaitingFrame(benchmark::State& state) {
  std::vector<Record> records(static_cast<size_t>(state.range(0)));
  const int frame = 1;
  const double now = 0.5;
  for (auto _ : state) {
    int due = 0;
    for (const Record& r : records) due += r.kind == 0 && frame >= r.resumeFrame && now >= r.resumeTime;
    benchmark::DoNotOptimize(due);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_RoutinesStartStopAll)->Args({16000, 16000})->Args({16000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVectorStartStopAll)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutinesWaitingFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVectorWaitingFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
