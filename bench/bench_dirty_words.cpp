// Masking a chat-length text against word lists of growing size: the pass
// should cost about the same whatever the number of listed words.
#include <benchmark/benchmark.h>

#include <string>

#include "core/words/Trie.h"

namespace {

struct Letters {
  uint32_t s = 2024;
  char Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<char>('a' + (s >> 16) % 12);
  }
};

void Mask(benchmark::State& state) {
  KXW::Trie trie;
  Letters letters;
  for (int64_t w = 0; w < state.range(0); ++w) {
    std::string word;
    for (int n = 4 + static_cast<int>(w % 5); n > 0; --n) word += letters.Next();
    trie.AddWord(word);
  }
  std::string text;
  for (int i = 0; i < 2000; ++i) text += letters.Next();
  std::string clean;
  for (auto _ : state) benchmark::DoNotOptimize(trie.CheckDirtyWorlds(text, clean));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(Mask)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
