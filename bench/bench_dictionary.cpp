// Ordered Dictionary against std::unordered_map on the same work: insert,
// look up, remove half, re-insert, enumerate.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/collections/Dictionary.h"

namespace {

// A linear congruential sequence from a fixed seed, so both containers get identical keys. The
// unsigned arithmetic wraps by definition, and the shift by one keeps each value within a
// non-negative int.
std::vector<int> Keys(int n) {
  std::vector<int> keys;
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    keys.push_back(static_cast<int>(s >> 1));
  }
  return keys;
}

// Map must be default constructible, offer erase(key) and iterate over entries with a second
// member; inserting and looking up differ by container and are passed in.
template <class Map, class Insert, class Contains>
void Workload(benchmark::State& state, Insert insert, Contains contains) {
  const auto keys = Keys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Map map;
    for (int k : keys) insert(map, k);
    long hits = 0;
    // The lookup of k hits, as k was just inserted, while k + 1 is usually a miss, so both
    // outcomes are timed.
    for (int k : keys) hits += contains(map, k + 1) + contains(map, k);
    for (size_t i = 0; i < keys.size(); i += 2) map.erase(keys[i]);
    // Flipping the lowest bit gives a neighbour of the removed key, 10 becoming 11 and 11 becoming
    // 10, so the refill does not bring back the same key.
    for (size_t i = 0; i < keys.size(); i += 2) insert(map, keys[i] ^ 1);
    long sum = 0;
    for (const auto& e : map) sum += e.second;
    benchmark::DoNotOptimize(hits + sum);
  }
  // An item is one key taken through the whole workload, not one container operation.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Gives Remove the standard container's name, so that Workload compiles for both.
struct OrderedMap : engine::Dictionary<int, int> {
  void erase(int k) { Remove(k); }
};

void BM_Dictionary(benchmark::State& state) {
  Workload<OrderedMap>(
      state, [](OrderedMap& m, int k) { m.TryAdd(k, k); }, [](const OrderedMap& m, int k) { return m.ContainsKey(k); });
}

void BM_UnorderedMap(benchmark::State& state) {
  using M = std::unordered_map<int, int>;
  Workload<M>(
      state, [](M& m, int k) { m.emplace(k, k); }, [](const M& m, int k) { return m.count(k) != 0; });
}

BENCHMARK(BM_Dictionary)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap)->Arg(1000)->Arg(100000);

}  // namespace
BENCHMARK_MAIN();
