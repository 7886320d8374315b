/*
 * Pins down the order in which Dictionary and HashSet enumerate their keys, and how lookups,
 * errors, move-only values and changes during enumeration behave. One table of operation strings,
 * played by RunOps, drives both containers and Walk, so all three are held to the same order.
 * Longer random runs are compared with SlotModel, which applies the slot rules by linear search.
 * The other tests use small maps whose slots can be followed by hand.
 */
#include "engine/collections/Dictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/collections/HashSet.h"

namespace engine {
namespace {

// Runs "+k" (Add), "-k" (Remove), "=k" (Set), "c" (Clear) and returns the keys in enumeration order.
template <class Map>
std::vector<int> RunOps(Map& map, const std::string& ops) {
  std::istringstream in(ops);
  std::string op;
  while (in >> op) {
    int key = op.size() > 1 ? std::stoi(op.substr(1)) : 0;
    switch (op[0]) {
      case '+':
        // Whichever overload compiles picks the branch: a map takes a pair with ten times the key
        // as value, so "+3" stores 30, while a set takes the key alone.
        if constexpr (requires { map.Add(key, key); }) map.Add(key, key * 10);
        else map.Add(key);
        break;
      case '-': map.Remove(key); break;
      case '=':
        if constexpr (requires { map.Set(key, key); }) map.Set(key, key * 100);
        break;
      case 'c': map.Clear(); break;
    }
  }
  std::vector<int> keys;
  for (const auto& e : map) {
    if constexpr (requires { e.first; }) keys.push_back(e.first);
    else keys.push_back(e);
  }
  return keys;
}

// In "+1 +2 +3 -1 -3 +4 +5" slot 0 is freed before slot 2, so 4 goes into slot 2 and 5 into slot
// 0, which reads back as 5, 2, 4.
const struct OrderCase {
  const char* ops;
  std::vector<int> order;
} kOrderCases[] = {
    {"+1 +2 +3", {1, 2, 3}},
    {"+1 +2 +3 -2 +4", {1, 4, 3}},
    {"+1 +2 +3 -1 -3 +4 +5", {5, 2, 4}},        // the slot removed last is taken first
    {"+1 +2 -1 -2 +3 +4 +5", {4, 3, 5}},
    {"+1 +2 +3 -2 +2", {1, 2, 3}},
    {"+1 +2 +3 c +3 +1", {3, 1}},               // clear starts the order over
    {"+1 +2 +3 -1 c +4", {4}},                  // and forgets the free slots
    {"+1 -1 -1 +2", {2}},                       // removing an absent key changes nothing
    {"+1 +2 -5 +3", {1, 2, 3}},
    {"-1 +1", {1}},
    {"+1 +2 +3 -3 -2 -1", {}},
    {"+1 +2 +3 -3 -2 -1 +7 +8 +9", {7, 8, 9}},
    {"+1 +2 +3 -1 -2 -3 +7 +8 +9", {9, 8, 7}},
};

TEST(DictionaryTest, EnumerationOrderAfterRemovals) {
  for (const auto& c : kOrderCases) {
    Dictionary<int, int> map;
    EXPECT_EQ(RunOps(map, c.ops), c.order) << c.ops;
    // The count is the slots less the free ones, so removing an absent key must not count as
    // freeing a slot.
    EXPECT_EQ(map.Count(), static_cast<int>(c.order.size())) << c.ops;
  }
  Dictionary<int, int> map;
  // Key 4 is absent, so setting it inserts it, into the slot that 2 left.
  EXPECT_EQ(RunOps(map, "+1 +2 +3 -2 =1 =4 =3"), (std::vector<int>{1, 4, 3}));  // overwrite keeps the slot
  EXPECT_EQ(map.At(1), 100);
}

TEST(HashSetTest, SameOrderAsDictionary) {
  for (const auto& c : kOrderCases) {
    HashSet<int> set;
    EXPECT_EQ(RunOps(set, c.ops), c.order) << c.ops;
  }
  HashSet<std::string> words{"b", "a", "b"};
  EXPECT_EQ(words.Count(), 2);
  EXPECT_FALSE(words.Add("a"));
  EXPECT_TRUE(words.Contains("b"));
  EXPECT_TRUE(words.Remove("b"));
  EXPECT_FALSE(words.Remove("b"));
  EXPECT_TRUE(words.Add("c"));
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), (std::vector<std::string>{"c", "a"}));
}

// A plain model of the slot rules: slots in order plus a stack of free slots.
struct SlotModel {
  std::vector<std::optional<int>> slots;
  std::vector<size_t> freeSlots;
  void Add(int k) {
    for (auto& s : slots) {
      if (s == k) return;
    }
    if (!freeSlots.empty()) {
      slots[freeSlots.back()] = k;
      freeSlots.pop_back();
    } else {
      slots.push_back(k);
    }
  }
  void Remove(int k) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] == k) {
        slots[i].reset();
        freeSlots.push_back(i);
      }
    }
  }
  std::vector<int> Order() const {
    std::vector<int> out;
    for (auto& s : slots) {
      if (s) out.push_back(*s);
    }
    return out;
  }
};

// The keys used with it are multiples of 1024, and 1024 % 3 is 1, so the hashes are just 0, 1 and
// 2. Up to 300 keys share them, and lookups have to tell keys apart by equality.
struct CollidingHash {
  size_t operator()(int k) const { return static_cast<size_t>(k % 3); }  // long chains
};

// Applies the same additions and removals to the map and the model, then compares order and
// values. The sequence depends on the seed alone, so a failure repeats.
template <class Hash>
void CheckLongRandomSequence(uint32_t seed) {
  Dictionary<int, int, Hash> map;
  SlotModel model;
  uint32_t state = seed;
  for (int step = 0; step < 4000; ++step) {
    state = state * 1664525u + 1013904223u;
    int key = static_cast<int>((state >> 8) % 300) * 1024;  // patterned keys
    // The top four bits give 0 to 15, so nine values in sixteen add and seven remove, which lets
    // the table fill and grow while slots are still being reused.
    if ((state >> 28) < 9) {
      map.TryAdd(key, key + 1);
      model.Add(key);
    } else {
      map.Remove(key);
      model.Remove(key);
    }
  }
  std::vector<int> keys(map.Keys().begin(), map.Keys().end());
  ASSERT_EQ(keys, model.Order());
  for (int k : keys) ASSERT_EQ(map.At(k), k + 1);
}

TEST(DictionaryTest, LongSequencesFollowTheSlotRulesThroughGrowth) {
  CheckLongRandomSequence<std::hash<int>>(1);
  CheckLongRandomSequence<std::hash<int>>(77);
  CheckLongRandomSequence<CollidingHash>(5);
}

TEST(DictionaryTest, LookupsAndErrors) {
  Dictionary<std::string, int> map;
  map.Add("a", 1);
  EXPECT_THROW(map.Add("a", 2), DuplicateKeyError);
  EXPECT_FALSE(map.TryAdd("a", 3));
  EXPECT_EQ(map.At("a"), 1);
  EXPECT_THROW(map.At("zz"), KeyNotFoundError);
  int v = 0;
  EXPECT_FALSE(map.TryGetValue("zz", v));
  EXPECT_TRUE(map.TryGetValue("a", v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(map["new"], 0);  // inserts a default value
  EXPECT_TRUE(map.ContainsKey("new"));
  map["new"] = 5;
  EXPECT_EQ(*map.Find("new"), 5);
  EXPECT_EQ(map.Find("nope"), nullptr);
  int removed = 0;
  EXPECT_TRUE(map.Remove("new", removed));
  EXPECT_EQ(removed, 5);
  EXPECT_FALSE(map.Remove("new"));
  // Only "a" is left: the failed lookups of "zz" and "nope" added nothing, unlike map["new"].
  EXPECT_EQ(map.Count(), 1);
  const auto& constMap = map;
  EXPECT_EQ(constMap.At("a"), 1);
  EXPECT_THROW(constMap.At("b"), KeyNotFoundError);
  for (int& value : map.Values()) value *= 10;
  EXPECT_EQ(std::vector<int>(constMap.Values().begin(), constMap.Values().end()), std::vector<int>{10});
  try {
    map.Add("a", 0);
  } catch (const DuplicateKeyError& e) {
    EXPECT_NE(std::string(e.what()).find("Key: a"), std::string::npos);
  }
}

TEST(DictionaryTest, MoveOnlyValues) {
  Dictionary<int, std::unique_ptr<int>> map;
  // Fifty entries outgrow the first 8 buckets three times, to 64, and the slots have to be moved
  // along, since these values cannot be copied.
  for (int i = 0; i < 50; ++i) map.Add(i, std::make_unique<int>(i));
  std::unique_ptr<int> out;
  EXPECT_TRUE(map.Remove(7, out));
  EXPECT_EQ(*out, 7);
  map.Set(8, std::make_unique<int>(80));
  EXPECT_EQ(*map.At(8), 80);
  EXPECT_EQ(map.Count(), 49);
}

TEST(DictionaryTest, ChangesDuringEnumeration) {
  Dictionary<int, int> map;
  for (int i = 0; i < 6; ++i) map.Add(i, i);
  std::vector<int> seen;
  for (auto& [k, value] : map) {  // removing and overwriting while enumerating is allowed
    seen.push_back(k);
    // Removal empties a slot without raising the version, so the iterator just skips key 1 and
    // goes from 0 to 2.
    map.Remove(k + 1);
    map.Set(k, -1);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(map.At(2), -1);

  EXPECT_THROW(
      {
        for (auto& entry : map) map.Add(entry.first + 100, 0);
      },
      CollectionModifiedError);
  EXPECT_THROW(
      {
        for (auto& entry : map) {
          (void)entry;
          // The iterator compares versions before it looks at another slot, so the advance after
          // this throws without reading the emptied table.
          map.Clear();
        }
      },
      CollectionModifiedError);
}

// Walk is the unchecked enumeration: the same order, a stop on false, removals
// and overwrites as enumeration allows them, an addition reported at the end.
TEST(DictionaryTest, WalkFollowsEnumeration) {
  for (const auto& c : kOrderCases) {
    Dictionary<int, int> map;
    const std::vector<int> order = RunOps(map, c.ops);
    std::vector<int> walked;
    map.Walk([&](int k, int&) {
      walked.push_back(k);
      return true;
    });
    EXPECT_EQ(walked, order) << c.ops;
  }
  Dictionary<int, int> map;
  for (int i = 0; i < 6; ++i) map.Add(i, i);
  std::vector<int> seen;
  map.Walk([&](int k, int& value) {
    seen.push_back(k);
    map.Remove(k + 1);
    value = -1;
    return k < 4;
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(map.At(2), -1);
  map.Reserve(16);  // room, so the addition moves nothing under the walk
  // Slots 1, 3 and 5 are free and 5 was freed last, so 100 lands there. The walk still visits 2, 4
  // and 100 before the version check at its end throws.
  EXPECT_THROW(map.Walk([&](int k, int&) {
    if (k == 0) map.Add(100, 0);
    return true;
  }),
               CollectionModifiedError);
}

// A walk with a look-ahead hands each entry past the first N to `ahead` once, N
// slots before f reaches it, and stops with f.
TEST(DictionaryTest, WalkLooksAheadBeforeReaching) {
  Dictionary<int, int> map;
  for (int i = 0; i < 7; ++i) map.Add(i, i);
  map.Remove(3);  // a free slot among them
  std::vector<std::string> calls;
  map.Walk<2>(
      [&](int k, int&) {
        calls.push_back("f" + std::to_string(k));
        return k < 4;
      },
      [&](int k, const int&) { calls.push_back("a" + std::to_string(k)); });
  // Slot 0 looks at slot 2, hence a2 before f0. Slot 1 finds slot 3 empty and announces nothing,
  // while the empty slot 3 still announces 5. Slot 4 announces 6, then f4 returns false, so 5 and
  // 6 were announced but never reached.
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "f0", "f1", "a4", "f2", "a5", "a6", "f4"}));
}

}  // namespace
}  // namespace engine
