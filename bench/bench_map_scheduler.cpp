// The map's frame-action scheduler and message queue against the plainest
// loops that do the same calls: a deque of callables stepped with the same
// two stopwatch reads per step, and a vector of callables. Each benchmark
// reports the heap allocations of its steady state per iteration, counted
// by this program's allocation hook.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/AllocationHook.h"
#include "engine/runtime/Clock.h"
#include "map/core/FrameActionManager.h"
#include "map/core/GameMessageQueue.h"
#include "map/core/ObjectPool.h"


namespace {

// Also the size given to the action pool, so it matches the number of actions alive in one fill.
constexpr int kActions = 100'000;
constexpr int kHandlers = 1'000;

// Counts the allocations of the timed part of each iteration.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state) : state_(state) {}
  void Begin() { start_ = kxwbench::gAllocations.load(std::memory_order_relaxed); }
  void End() { total_ += kxwbench::gAllocations.load(std::memory_order_relaxed) - start_; }
  // Reports when the benchmark function returns, after the timing loop has ended; kAvgIterations
  // divides the total by the iterations. The counter holds a reference, so the state must outlive
  // it.
  ~AllocationCounter() {
    state_.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(total_), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  int64_t start_ = 0;
  int64_t total_ = 0;
};

// Each iteration fills the queue untimed, then times draining it.
template <class Fill, class Drain>
void TimeDrains(benchmark::State& state, Fill fill, Drain drain) {
  // Begin and End enclose only the drain, so what the fill allocates is left out of the count as
  // well as of the time.
  AllocationCounter allocs(state);
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    state.ResumeTiming();
    allocs.Begin();
    drain();
    allocs.End();
  }
  state.SetItemsProcessed(state.iterations() * kActions);
}

// An action that does almost nothing, so the time measured is the scheduler's own. Require takes
// one from the pool and OnDestroyImpl hands it back, which lets later fills reuse the objects of
// earlier ones.
class NoOpAction : public FrameAction {
 public:
  static KXW::Map::ObjectPool<NoOpAction>& Pool() {
    static KXW::Map::ObjectPool<NoOpAction> pool(kActions, [] { return std::make_shared<NoOpAction>(); });
    return pool;
  }
  static std::shared_ptr<NoOpAction> Require(int32_t id) {
    auto a = Pool().Require();
    // A pooled action still carries its last use, so it is initialized again and given a new id
    // before it is queued.
    a->InitAction();
    a->id = id;
    return a;
  }
  // shared_from_this works because the pool's factory creates the actions with make_shared. The
  // cast restores the derived type that the pool stores.
  void OnDestroyImpl() override { Pool().Release(std::static_pointer_cast<NoOpAction>(shared_from_this())); }
  void DoImpl() override { benchmark::DoNotOptimize(id); }
  std::string debugInfo() const override { return {}; }
  std::string name() const override { return "NoOp"; }
  // The key is made from the id, and the ids within one fill differ.
  int64_t key() const override { return MakeKeyHelper(id, FrameActionType::AddTileObject); }
  FrameActionType type() const override { return FrameActionType::AddTileObject; }
  int32_t id = 0;
};

void BM_FrameActionManagerUpdate(benchmark::State& state) {
  FrameActionManager manager;
  // A budget this large keeps the time limit from ending an Update while actions are still
  // waiting. The plain loop below checks its elapsed time against the same number.
  manager.SetMaxExecuteTimePerFrame(1e9);
  const int q = manager.AddQueue("bench");
  auto fill = [&] {
    for (int i = 0; i < kActions; ++i) manager.AddAction(q, NoOpAction::Require(i), false);
  };
  fill();
  manager.Update();  // grows the pools and the key map once
  TimeDrains(state, fill, [&] { manager.Update(); });
}
BENCHMARK(BM_FrameActionManagerUpdate)->Unit(benchmark::kMillisecond);

void BM_PlainDequeOfCallables(benchmark::State& state) {
  std::deque<std::function<bool()>> queue;
  engine::Stopwatch watch;
  int32_t sink = 0;
  auto fill = [&] {
    for (int i = 0; i < kActions; ++i) queue.emplace_back([&sink, i] {
      sink = i;
      benchmark::DoNotOptimize(sink);
      return true;
    });
  };
  TimeDrains(state, fill, [&] {
    double elapsed = 0;
    while (!queue.empty()) {
      watch.Start();
      // A callable leaves the queue only when it returns true; one returning false would be called
      // again on the next step. All of these return true, so each step removes one.
      if (queue.front()()) queue.pop_front();
      watch.Stop();
      elapsed += watch.ElapsedSeconds();
      // Clears the reading so that the next one covers a single step and elapsed does not count
      // earlier steps twice.
      watch.Reset();
      if (elapsed >= 1e9) break;
    }
  });
}
BENCHMARK(BM_PlainDequeOfCallables)->Unit(benchmark::kMillisecond);

class Note : public GameMessageTemplate<Note> {};

void BM_GameMessageQueueBroadcast(benchmark::State& state) {
  GameMessageQueue queue;
  std::vector<int> receivers(kHandlers);
  int64_t calls = 0;
  const std::string type = Note::staticType();
  // Each handler is registered under the address of its own element. The vector has its full size
  // beforehand, so those addresses stay valid.
  for (int& r : receivers) queue.RegisterGameMessageHandler(type, &r, [&calls](const GameMessage&) { ++calls; });
  Note note;  // reused, as the layers reuse theirs
  AllocationCounter allocs(state);
  for (auto _ : state) {
    allocs.Begin();
    queue.BroadcastGameMessage(note);
    allocs.End();
  }
  // Gives the handlers' count a use after the loop, so the calls cannot be optimized away.
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_GameMessageQueueBroadcast);

void BM_PlainVectorOfCallables(benchmark::State& state) {
  std::vector<std::function<void(const GameMessage&)>> handlers;
  int64_t calls = 0;
  // The same counting body as the queue's handlers, so the two rows differ in how the calls are
  // dispatched.
  for (int i = 0; i < kHandlers; ++i) handlers.emplace_back([&calls](const GameMessage&) { ++calls; });
  Note note;
  AllocationCounter allocs(state);
  for (auto _ : state) {
    allocs.Begin();
    for (const auto& h : handlers) h(note);
    allocs.End();
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * kHandlers);
}
BENCHMARK(BM_PlainVectorOfCallables);

}  // namespace

BENCHMARK_MAIN();
