#pragma once
// A hash set with the enumeration order of Dictionary: insertion order, a
// later insertion taking the slot removed last; Clear starts over.
#include <functional>
#include <initializer_list>

#include "engine/collections/OrderedHashTable.h"

namespace engine {

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class HashSet {
  struct Self {
    const T& operator()(const T& v) const { return v; }
  };
  using Table = detail::OrderedHashTable<T, T, Self, Hash, Eq>;

 public:
  using value_type = T;
  using iterator = typename Table::const_iterator;
  using const_iterator = typename Table::const_iterator;

  HashSet() = default;
  HashSet(std::initializer_list<T> items) {
    for (const T& v : items) Add(v);
  }

  // False when the value is already present.
  bool Add(const T& value) {
    return table_.Insert(value, [&] { return value; }).second;
  }
  bool Contains(const T& value) const { return table_.Find(value) != nullptr; }
  bool Remove(const T& value) { return table_.Remove(value); }
  void Clear() { table_.Clear(); }
  void Reserve(int count) { table_.Reserve(count > 0 ? static_cast<std::size_t>(count) : 0); }
  int Count() const { return table_.Count(); }
  bool Empty() const { return table_.Count() == 0; }

  const_iterator begin() const { return table_.begin(); }
  const_iterator end() const { return table_.end(); }

 private:
  Table table_;
};

}  // namespace engine
