// The act manager's per-frame step against a plain loop: 1,000 running sets of
// ten acts that do nothing, and the same 10,000 virtual Update calls on the
// same acts from a vector. Allocations in the timed part are reported per
// update (0 once the sets run).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationHook.h"
#include "act/ActMgr.h"

namespace {

using KXW::Act::Act;
using KXW::Act::ActMgr;
using KXW::Act::ActSet;
using KXW::Act::PropertiesParameter;
using KXW::Act::TimeDeltaInfo;

class Idle : public Act {
 public:
  Idle(ActSet& set, PropertiesParameter& para) : Act(set, para) {}
  bool Update(const TimeDeltaInfo&) override { return false; }
};

constexpr int kActsPerSet = 10;

// 1,000 sets of ten idle acts, all made and running.
struct RunningSets {
  explicit RunningSets(int sets) {
    ActMgr::ResetForTests();
    ActMgr::RegisterActKind("Idle", [](ActSet& s, PropertiesParameter& p) { return std::make_shared<Idle>(s, p); });
    auto data = std::make_shared<KXW::ActSetData>();
    data->Name = "idle";
    for (int i = 0; i < kActsPerSet; ++i) data->AddActData(std::make_shared<KXW::ActData>("Idle"));
    ActMgr::ParseActSetDataProperties(*data);
    auto table = std::make_shared<ActMgr::ActSetDataTable>();
    table->Set(data->Name, data);
    ActMgr::UseActSetDataMapForTests(table);
    for (int i = 0; i < sets; ++i) {
      std::string cookie = "set";
      cookie += std::to_string(i);
      ActMgr::StartActSet("idle", cookie);
    }
    // Into the main map, then one act made per set and update.
    for (int i = 0; i <= kActsPerSet + 1; ++i) Step();
    ok = ActMgr::LiveActCount() == sets * kActsPerSet;
  }
  ~RunningSets() { ActMgr::ResetForTests(); }
  static void Step() {
    ActMgr::UpdateIndependent(kStep);
    ActMgr::UpdateMain(kStep);
  }
  static inline const TimeDeltaInfo kStep{1.0f / 30, 1, 1.0f / 30};
  bool ok = false;
};

void BM_ActMgrUpdate(benchmark::State& state) {
  const int sets = static_cast<int>(state.range(0));
  RunningSets running(sets);
  if (!running.ok) state.SkipWithError("the acts did not all start");
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) RunningSets::Step();
  state.counters["allocs/update"] = benchmark::Counter(
      static_cast<double>(kxwbench::gAllocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * sets * kActsPerSet);
}

// The same virtual calls on the same acts, from a plain vector: what the manager adds. The calls stay
// indirect, as the manager's are: the compiler may not guess the acts' type here.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-devirtualize-speculatively")]]
#endif
void BM_PlainVirtualLoop(benchmark::State& state) {
  const int sets = static_cast<int>(state.range(0));
  RunningSets running(sets);
  std::vector<Act*> acts;
  for (const auto& entry : ActMgr::DriveMapMain())
    for (const auto& act : entry.second->Acts()) acts.push_back(act.get());
  if (static_cast<int>(acts.size()) != sets * kActsPerSet) state.SkipWithError("the acts did not all start");
  for (auto _ : state) {
    for (Act* act : acts) act->IsFinished = act->Update(RunningSets::kStep);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * sets * kActsPerSet);
}

}  // namespace

BENCHMARK(BM_ActMgrUpdate)->Arg(1000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000);
BENCHMARK_MAIN();
