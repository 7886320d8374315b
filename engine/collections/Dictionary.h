#pragma once
// A hash map that enumerates like the scripts' runtime dictionary: in
// insertion order, except that an entry added after removals takes the slot
// of the entry removed last (and so on, last in first out); Clear starts the
// order over; overwriting a value keeps its slot. Code whose behaviour
// depends on enumeration order (ties, numbering, budgets) uses this type.
//
// Removing or overwriting during enumeration is allowed; stepping an
// iterator after an insertion or Clear throws CollectionModifiedError.
// References to values stay valid until the table grows.
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include "engine/collections/OrderedHashTable.h"

namespace engine {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class Dictionary {
  struct FirstOf {
    const K& operator()(const std::pair<const K, V>& p) const { return p.first; }
  };
  using Table = detail::OrderedHashTable<K, std::pair<const K, V>, FirstOf, Hash, Eq>;

  // Projects the entry iterator onto keys or values.
  template <class Base, class Ref, bool Keys>
  class Projection {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_cvref_t<Ref>;
    using difference_type = std::ptrdiff_t;
    using reference = Ref;
    Projection() = default;
    explicit Projection(Base it) : it_(it) {}
    Ref operator*() const {
      if constexpr (Keys) return it_->first;
      else return it_->second;
    }
    Projection& operator++() {
      ++it_;
      return *this;
    }
    Projection operator++(int) {
      Projection old = *this;
      ++it_;
      return old;
    }
    bool operator==(const Projection& o) const { return it_ == o.it_; }

   private:
    Base it_;
  };

  template <class It>
  struct View {
    It first, last;
    It begin() const { return first; }
    It end() const { return last; }
  };

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using iterator = typename Table::iterator;
  using const_iterator = typename Table::const_iterator;

  // Throws DuplicateKeyError when the key is present.
  void Add(const K& key, V value) {
    if (!TryAdd(key, std::move(value))) {
      throw DuplicateKeyError("An item with the same key has already been added. Key: " + detail::KeyText(key));
    }
  }
  bool TryAdd(const K& key, V value) {
    return table_.Insert(key, [&] { return value_type(key, std::move(value)); }).second;
  }
  // Inserts or overwrites; an overwritten entry keeps its place.
  void Set(const K& key, V value) {
    auto [slot, inserted] = table_.Insert(key, [&] { return value_type(key, std::move(value)); });
    if (!inserted) slot->second = std::move(value);
  }
  // Inserts a default value when the key is absent.
  V& operator[](const K& key) {
    return table_.Insert(key, [&] { return value_type(key, V()); }).first->second;
  }
  // Throws KeyNotFoundError when the key is absent.
  V& At(const K& key) { return Checked(table_.Find(key), key); }
  const V& At(const K& key) const { return Checked(const_cast<value_type*>(table_.Find(key)), key); }

  bool TryGetValue(const K& key, V& out) const {
    const value_type* e = table_.Find(key);
    if (!e) return false;
    out = e->second;
    return true;
  }
  V* Find(const K& key) {
    value_type* e = table_.Find(key);
    return e ? &e->second : nullptr;
  }
  const V* Find(const K& key) const {
    const value_type* e = table_.Find(key);
    return e ? &e->second : nullptr;
  }
  bool ContainsKey(const K& key) const { return table_.Find(key) != nullptr; }

  bool Remove(const K& key) { return table_.Remove(key); }
  bool Remove(const K& key, V& out) {
    std::optional<value_type> removed;
    if (!table_.Remove(key, &removed)) return false;
    out = std::move(removed->second);
    return true;
  }
  void Clear() { table_.Clear(); }
  void Reserve(int count) { table_.Reserve(count > 0 ? static_cast<std::size_t>(count) : 0); }

  int Count() const { return table_.Count(); }
  bool Empty() const { return table_.Count() == 0; }

  // The entries in enumeration order while f(key, value) gives true, without
  // enumeration's check per step: the steps may remove or overwrite entries,
  // nothing else (an addition is reported at the end).
  // Walk<N>(f, ahead) also calls ahead(key, value) N entries before f reaches them.
  template <std::size_t Ahead = 0, class F, class A = detail::NoLookAhead>
  void Walk(F&& f, A&& ahead = {}) {
    table_.template Walk<Ahead>([&](value_type& e) { return f(e.first, e.second); },
                                [&](const value_type& e) { ahead(e.first, e.second); });
  }

  iterator begin() { return table_.begin(); }
  iterator end() { return table_.end(); }
  const_iterator begin() const { return table_.begin(); }
  const_iterator end() const { return table_.end(); }

  auto Keys() const {
    using It = Projection<const_iterator, const K&, true>;
    return View<It>{It(begin()), It(end())};
  }
  auto Values() {
    using It = Projection<iterator, V&, false>;
    return View<It>{It(begin()), It(end())};
  }
  auto Values() const {
    using It = Projection<const_iterator, const V&, false>;
    return View<It>{It(begin()), It(end())};
  }

 private:
  static V& Checked(value_type* e, const K& key) {
    if (!e) throw KeyNotFoundError("The given key was not present in the dictionary. Key: " + detail::KeyText(key));
    return e->second;
  }

  Table table_;
};

}  // namespace engine
