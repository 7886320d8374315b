/*
 * Pairs a map from key to value with a list of the same keys, newest store first, and changes the
 * two together so that each stored key has one list node. Eviction takes the list's back. Optional
 * callbacks see a value when it is stored, taken out by a hit, or discarded. Nothing here locks,
 * so callers on several threads must serialize their calls.
 */
#pragma once
// A small cache of objects ready to be handed out: a hit takes the entry out,
// and storing past the capacity evicts the least recently stored key.
#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <vector>

namespace KXW::AssetsReplace {

template <class TKey, class TValue>
class LRUCache {
 public:
  using CacheOperation = std::function<void(const TValue&)>;
  static constexpr int DEFAULT_CAPACITY = 255;

  LRUCache() = default;
  // A capacity below 1 becomes the default here, while SetCapacity ignores one.
  explicit LRUCache(int capacity) : _capacity(capacity < 1 ? DEFAULT_CAPACITY : capacity) {}

  void Set(const TKey& key, TValue value) {
    _dictionary[key] = value;
    // A key stored again moves to the front instead of getting a second node; the search is linear
    // in the number of keys.
    auto it = std::find(_linkedList.begin(), _linkedList.end(), key);
    if (it != _linkedList.end()) _linkedList.erase(it);
    _linkedList.push_front(key);
    if (_putInOper) _putInOper(value);
    // One Set adds at most one key, so one eviction is enough: with capacity 1, storing a and then
    // b leaves the list as b, a and drops a.
    if (static_cast<int>(_linkedList.size()) > _capacity) EvictLast();
  }

  bool TryGet(const TKey& key, TValue& value) {
    auto it = _dictionary.find(key);
    if (it == _dictionary.end()) return false;
    value = std::move(it->second);
    _dictionary.erase(it);
    _linkedList.remove(key);
    if (_takeOutOper) _takeOutOper(value);
    return true;
  }

  void SetOperation(CacheOperation putin, CacheOperation takeout, CacheOperation discard) {
    _putInOper = std::move(putin);
    _takeOutOper = std::move(takeout);
    _discardOper = std::move(discard);
  }

  bool ContainsKey(const TKey& key) const { return _dictionary.count(key) != 0; }
  int Count() const { return static_cast<int>(_dictionary.size()); }
  int Capacity() const { return _capacity; }
  void SetCapacity(int capacity) {
    if (capacity < 1 || capacity == _capacity) return;
    _capacity = capacity;
    while (static_cast<int>(_linkedList.size()) > _capacity) EvictLast();
  }
  void ClearCache() {
    if (_discardOper)
      for (auto& [k, v] : _dictionary) _discardOper(v);
    _linkedList.clear();
    _dictionary.clear();
  }
  std::vector<TKey> Keys() const {
    std::vector<TKey> keys;
    for (auto& [k, v] : _dictionary) keys.push_back(k);
    return keys;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> values;
    for (auto& [k, v] : _dictionary) values.push_back(v);
    return values;
  }

 private:
  void EvictLast() {
    // Copied, because pop_back destroys the node that holds it.
    const TKey key = _linkedList.back();
    _linkedList.pop_back();
    auto it = _dictionary.find(key);
    if (it == _dictionary.end()) return;
    if (_discardOper) _discardOper(it->second);
    _dictionary.erase(it);
  }

  int _capacity = DEFAULT_CAPACITY;
  std::map<TKey, TValue> _dictionary;
  std::list<TKey> _linkedList;
  CacheOperation _putInOper, _takeOutOper, _discardOper;
};

}  // namespace KXW::AssetsReplace
