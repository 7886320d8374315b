#pragma once
// A map that asset serialisation can store: it travels as two parallel lists,
// rebuilt from the map before writing and read back into it after loading.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/log/D.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Localization {

template <class TKey, class TValue>
class SerializableDictionary : public engine::Dictionary<TKey, TValue> {
 public:
  std::vector<TKey> keys;
  std::vector<TValue> values;

  // Both lists become the map's entries, in map order.
  void OnBeforeSerialize() {
    keys.clear();
    values.clear();
    for (const auto& [key, value] : *this) {
      keys.push_back(key);
      values.push_back(value);
    }
  }

  // The map becomes the pairs of the two lists, up to the shorter one. A key
  // listed twice keeps its first pair, so a hand-edited asset still loads.
  void OnAfterDeserialize() {
    this->Clear();
    const size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
      if (!this->TryAdd(keys[i], values[i])) {
        D::Warning("[SerializableDictionary] entry {0} repeats an earlier key; the first stays", i);
      }
    }
  }
};

}  // namespace KXW::Localization
