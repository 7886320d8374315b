/*
 * Checks how a LocalizationDictionary moves between its map and its parallel keys and values
 * lists. OnBeforeSerialize rebuilds the lists from the map, and OnAfterDeserialize rebuilds the
 * map from the lists. Both directions keep insertion order, so Entries flattens a dictionary into
 * ordered pairs that can be compared whole.
 */
#include "core/l10n/SerializableDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/l10n/LocalizationAsset.h"
#include "core/tables/TableTesting.h"

namespace KXW::Localization {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Entries(const LocalizationDictionary& d) {
  Pairs out;
  for (const auto& [k, v] : d) out.emplace_back(k, v);
  return out;
}

TEST(SerializableDictionaryTest, ListsFollowTheMapBeforeWritingInMapOrder) {
  LocalizationAsset asset("texts");
  auto& dic = asset.LocalizationDic;
  // Leftovers of unequal length show that saving replaces the lists rather than appending to them.
  dic.keys = {"stale"};
  dic.values = {"old", "older"};
  dic.Add("LC_B", "b");
  dic.Add("LC_A", "a");
  dic.Add("LC_C", "");
  dic.OnBeforeSerialize();
  // Insertion order is B, A, C, so a sorted map would fail here.
  EXPECT_EQ(dic.keys, (std::vector<std::string>{"LC_B", "LC_A", "LC_C"}));
  EXPECT_EQ(dic.values, (std::vector<std::string>{"b", "a", ""}));

  LocalizationDictionary loaded;
  loaded.keys = dic.keys;
  loaded.values = dic.values;
  loaded.OnAfterDeserialize();
  EXPECT_EQ(Entries(loaded), Entries(dic));
}

// Pairs are formed up to the shorter list: three keys with one value load only a=1. For a repeated
// key the first value stays, so a=1 wins over a=3, and the repeat costs one warning.
TEST(SerializableDictionaryTest, LoadingRefillsTheMapFromThePairs) {
  struct Case {
    const char* name;
    std::vector<std::string> keys, values;
    Pairs expected;
    size_t warnings;
  };
  const Case cases[] = {
      {"equal lists", {"a", "b"}, {"1", "2"}, {{"a", "1"}, {"b", "2"}}, 0},
      {"more keys", {"a", "b", "c"}, {"1"}, {{"a", "1"}}, 0},
      {"more values", {"a"}, {"1", "2", "3"}, {{"a", "1"}}, 0},
      {"no keys", {}, {"1"}, {}, 0},
      {"a key twice", {"a", "b", "a"}, {"1", "2", "3"}, {{"a", "1"}, {"b", "2"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KXW::testing::DRecords records;
    LocalizationDictionary d;
    d.Add("earlier", "entry");  // what the map held before loading goes
    d.keys = c.keys;
    d.values = c.values;
    d.OnAfterDeserialize();
    EXPECT_EQ(Entries(d), c.expected);
    EXPECT_EQ(records.Messages().size(), c.warnings);
  }
}

}  // namespace
}  // namespace KXW::Localization
