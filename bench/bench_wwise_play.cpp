// A UI click's sound: PlayEvent of an event whose banks are loaded, while the
// heart-beat ticks on its thread, against the simulated engine's bare post;
// and one tick's hold on bankLock with 200 countdowns.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/SDKWwiseMgr.h"
#include "audio/SimulatedSoundEngine.h"
#include "core/audio/SDKWwiseMgr.h"

namespace {

using namespace KXW::Wwise;

const char* kCatalogue = R"(<SoundBanksInfo><SoundBanks>
  <SoundBank><Path>UI.bnk</Path><ShortName>UI</ShortName>
   <IncludedEvents><Event Name="Play_ui_click"/></IncludedEvents>
   <IncludedMemoryFiles><File Id="1"/></IncludedMemoryFiles></SoundBank>
  <SoundBank><Path>Battle.bnk</Path><ShortName>Battle</ShortName>
   <IncludedEvents><Event Name="Play_explosion"/></IncludedEvents>
   <ExcludedMemoryFiles><File Id="1"/></ExcludedMemoryFiles></SoundBank>
</SoundBanks></SoundBanksInfo>)";

std::shared_ptr<SimulatedSoundEngine> Setup(double tickMs) {
  SDKWwiseMgr::ResetForTests();
  auto sim = std::make_shared<SimulatedSoundEngine>();
  ISoundEngine::SetCurrent(sim);
  SDKWwiseMgr::CheckInstance();
  SDKWwiseMgr::ApplyCatalogue(
      SDKWwiseMgr::ReadCatalogue(reinterpret_cast<const uint8_t*>(kCatalogue), std::strlen(kCatalogue)));
  // Banks count as loaded; the longest countdown never runs out during the run.
  KXW::SDKWwiseMgr::SetFreeMemoryHeartBeatInterval(tickMs, 1e300);
  KXW::SDKWwiseMgr::AkSoundEngineLoadBank("UI");
  KXW::SDKWwiseMgr::AkSoundEngineLoadBank("Battle");
  for (int i = 0; i < 200; ++i) KXW::SDKWwiseMgr::SetDontFreeMemoryBank("bank" + std::to_string(i), false, ";");
  return sim;
}

void BM_PlayEvent(benchmark::State& state) {
  auto sim = Setup(1);
  const std::string ev = "Play_explosion";
  int64_t n = 0;
  for (auto _ : state) {
    KXW::SDKWwiseMgr::PlayEvent(ev, {});
    if ((++n & 0xFFFF) == 0) sim->TakeCalls();
  }
  SDKWwiseMgr::ResetForTests();
}
BENCHMARK(BM_PlayEvent);

void BM_BarePostEvent(benchmark::State& state) {
  auto sim = Setup(1);
  const std::string ev = "Play_explosion";
  const KXW::GameObj target = KXW::SDKWwiseMgr::GetWwiseGlobal();
  int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim->PostEvent(ev, target));
    if ((++n & 0xFFFF) == 0) sim->TakeCalls();
  }
  SDKWwiseMgr::ResetForTests();
}
BENCHMARK(BM_BarePostEvent);

// The whole pass holds bankLock: its length is how long a play may wait.
void BM_TickWith200Countdowns(benchmark::State& state) {
  Setup(1e9);  // no timer tick during the run
  for (auto _ : state) SDKWwiseMgr::TimerCallback();
  state.counters["countdowns"] = static_cast<double>(SDKWwiseMgr::ViewForTests().timers.size());
  SDKWwiseMgr::ResetForTests();
}
BENCHMARK(BM_TickWith200Countdowns);

}  // namespace

BENCHMARK_MAIN();
