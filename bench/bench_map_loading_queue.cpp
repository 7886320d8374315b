// The model loading queue's insertion against a std::multimap holding the
// same order (lowest priority first, newest first among equals): 10,000
// tasks with random priorities, many of them equal.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "map/core/ModelLoadingTask.h"

namespace {

// Gives the queue an id and a priority to order by. The callback does nothing and the load yields
// null, so no model is involved.
class NoTask : public ModelLoadingTask {
 public:
  NoTask(int32_t id, float priority) : ModelLoadingTask(id, [](const std::shared_ptr<ModelBase>&, bool) {}, priority) {}

 protected:
  std::shared_ptr<ModelBase> LoadImpl() override { return nullptr; }
};

constexpr int kTasks = 10000;

// Made once from a fixed seed, so both benchmarks insert the same tasks in the same order, and
// creating them stays out of the timing.
const std::vector<std::shared_ptr<ModelLoadingTask>>& Tasks() {
  static const std::vector<std::shared_ptr<ModelLoadingTask>> tasks = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> priority(0, 499);  // about 20 tasks per priority
    std::vector<std::shared_ptr<ModelLoadingTask>> out;
    for (int i = 0; i < kTasks; ++i) out.push_back(std::make_shared<NoTask>(i + 1, static_cast<float>(priority(rng))));
    return out;
  }();
  return tasks;
}

void BM_LoadingQueueAddTask(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration starts from an empty queue, since insertion cost can depend on how many tasks
    // are already held. Construction and teardown run with the clock stopped.
    auto queue = std::make_unique<ModelLoadingTaskManager>();
    state.ResumeTiming();
    for (const auto& t : Tasks()) queue->AddTask(t);
    benchmark::DoNotOptimize(queue->taskCount());
    state.PauseTiming();
    queue.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_LoadingQueueAddTask);

// lower_bound does the logarithmic search and its result is the exact hint, so the insertion
// itself is amortized constant. With A at priority 3 already held, a new B at 3 gets A as hint and
// lands before it.
void BM_MultimapSameOrder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto order = std::make_unique<std::multimap<float, std::shared_ptr<ModelLoadingTask>>>();
    state.ResumeTiming();
    // Before the equal ones: newest first.
    for (const auto& t : Tasks()) order->emplace_hint(order->lower_bound(t->priority()), t->priority(), t);
    benchmark::DoNotOptimize(order->size());
    state.PauseTiming();
    order.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_MultimapSameOrder);

}  // namespace

BENCHMARK_MAIN();
