// Records per second through D.Log into the daily log file, and the cost of a
// call behind a closed gate.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "core/log/D.h"
#include "core/log/DebugFlag.h"
#include "core/log/KDBOutputer.h"
#include "core/log/KDBWriter.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

using namespace KXW::Debugger;

namespace {

struct Debugger {
  std::filesystem::path dir;
  Debugger() {
    dir = std::filesystem::temp_directory_path() / ("kxw_bench_logging_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::Log::SetConsoleEcho(false);
    engine::Application::SetPersistentDataPath(dir.string());
    KDBWriter::ResetForTests();
    KDBOutputer::ResetForTests();
    DebugFlag::SetDebugForTests(true);
    D::Init();
  }
  ~Debugger() {
    D::Release();
    KDBOutputer::ResetForTests();
    std::filesystem::remove_all(dir);
  }
};

constexpr int kBatch = 1000;

// Each iteration logs a batch and waits until it reached the file, so the
// figure is records written, not records queued.
void BM_LogToFile(benchmark::State& state) {
  Debugger debugger;
  auto& writer = *KDBOutputer::GetInstance().mWriter;
  int64_t i = 0;
  for (auto _ : state) {
    for (int n = 0; n < kBatch; ++n) D::Log("bench record {0} with a little text", ++i);
    writer.WaitForQueuedWrites();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LogToFile)->UseRealTime();

void BM_LogToFileNoValues(benchmark::State& state) {
  Debugger debugger;
  auto& writer = *KDBOutputer::GetInstance().mWriter;
  for (auto _ : state) {
    for (int n = 0; n < kBatch; ++n) D::Log("bench record without values");
    writer.WaitForQueuedWrites();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LogToFileNoValues)->UseRealTime();

void BM_GatedOff(benchmark::State& state) {
  D::EnableLog = false;
  int64_t i = 0;
  for (auto _ : state) {
    D::Log("gated {0} {1}", ++i, "text");
    benchmark::ClobberMemory();
  }
  D::EnableLog = true;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatedOff);

// The comparison point: a plain flag test.
void BM_FlagTestOnly(benchmark::State& state) {
  std::atomic<bool> flag{false};
  int64_t i = 0;
  for (auto _ : state) {
    if (flag.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlagTestOnly);

}  // namespace

BENCHMARK_MAIN();
