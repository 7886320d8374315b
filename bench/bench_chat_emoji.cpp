// Tagging runs of emoji: the range-maximum split against the split that tries
// every length and start in turn.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "chat/StandardEmoji.h"
#include "engine/text/Utf.h"

namespace {

std::vector<KXW::Chat::EmojiCodePoint> Run(int n) {
  // Families, flags and modified hands mixed, as a peer's long burst of emoji would be.
  const std::vector<int32_t> alphabet = {0x1F468, 0x200D, 0x1F469, 0x1F467, 0x1F466, 0x1F1FA, 0x1F1F8,
                                         0x1F44D, 0x1F3FB, 0x1F600, 0x2764, 0xFE0F, 0x1F48B};
  std::mt19937 random(11);
  std::vector<KXW::Chat::EmojiCodePoint> run;
  for (int i = 0; i < n; ++i) {
    const int32_t cp = alphabet[random() % alphabet.size()];
    std::u16string units;
    engine::text::AppendUtf16(units, static_cast<char32_t>(cp));
    run.push_back({units[0], units.size() > 1 ? units[1] : -1, cp});
  }
  return run;
}

void BM_EmojiSplitRangeMaximum(benchmark::State& state) {
  auto& emoji = KXW::Chat::StandardEmoji::Instance();
  const auto run = Run(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(emoji.FilterCurrentSequence(run, u"[", u"]", true));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmojiSplitRangeMaximum)->Arg(8)->Arg(64)->Arg(1000);

void BM_EmojiSplitByTrial(benchmark::State& state) {
  auto& emoji = KXW::Chat::StandardEmoji::Instance();
  const auto run = Run(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(emoji.FilterCurrentSequenceByTrial(run, u"[", u"]", true));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmojiSplitByTrial)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
// About two minutes for one split of 1,000: the reason the tagger does not split this way.
BENCHMARK(BM_EmojiSplitByTrial)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
