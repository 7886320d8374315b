#pragma once
// The storage shared by Dictionary and HashSet: a vector of entry slots in
// enumeration order plus a hash index of chains through the slots. A removed
// slot joins a free list and the next insertion takes the slot freed last,
// so enumeration order is insertion order except for reused slots; Clear
// starts over. Growing never reorders slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/collections/CollectionErrors.h"

namespace engine::detail {

template <class Key>
std::string KeyText(const Key& key) {
  if constexpr (std::is_arithmetic_v<Key>) {
    return std::to_string(key);
  } else if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
    return std::string(std::string_view(key));
  } else {
    return "(key)";
  }
}

// A walk's look-ahead that does nothing.
struct NoLookAhead {
  template <class... T>
  void operator()(const T&...) const {}
};

// `KeyOf` maps a stored value to its key (the pair's first, or the value itself).
template <class Key, class Value, class KeyOf, class Hash, class Eq>
class OrderedHashTable {
  struct Slot {
    std::size_t hash = 0;
    int32_t next = -1;  // next slot of the chain, or of the free list
    std::optional<Value> value;
  };

 public:
  template <bool Const>
  class Iterator {
    using Table = std::conditional_t<Const, const OrderedHashTable, OrderedHashTable>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Value&, Value&>;
    using pointer = std::conditional_t<Const, const Value*, Value*>;

    Iterator() = default;
    Iterator(Table* table, std::size_t index) : table_(table), index_(index), version_(table->version_) { Skip(); }
    template <bool C = Const>
      requires C
    Iterator(const Iterator<false>& o) : table_(o.table_), index_(o.index_), version_(o.version_) {}

    reference operator*() const { return *table_->slots_[index_].value; }
    pointer operator->() const { return &*table_->slots_[index_].value; }
    Iterator& operator++() {
      if (table_->version_ != version_) throw CollectionModifiedError("Collection was modified during enumeration");
      ++index_;
      Skip();
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& o) const { return index_ == o.index_; }
    std::size_t SlotIndex() const { return index_; }

   private:
    friend class OrderedHashTable;
    template <bool>
    friend class Iterator;
    void Skip() {
      while (index_ < table_->slots_.size() && !table_->slots_[index_].value) ++index_;
    }
    Table* table_ = nullptr;
    std::size_t index_ = 0;
    uint64_t version_ = 0;
  };

  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, slots_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

  int Count() const { return static_cast<int>(slots_.size()) - freeCount_; }

  // Every value in enumeration order while f gives true, for a walk whose
  // steps only remove or overwrite entries: no version check per step (an
  // insertion is reported once the walk is over; a clear is not allowed).
  // ahead(value) is called for the value `Ahead` slots on before f reaches it,
  // for a walk whose steps chase pointers out of the values to fetch early.
  template <std::size_t Ahead = 0, class F, class A = NoLookAhead>
  void Walk(F&& f, A&& ahead = {}) {
    const uint64_t version = version_;
    for (Slot *s = slots_.data(), *end = s + slots_.size(); s != end; ++s) {
      if constexpr (Ahead > 0) {
        if (end - s > static_cast<std::ptrdiff_t>(Ahead) && s[Ahead].value) ahead(*s[Ahead].value);
      }
      if (s->value && !f(*s->value)) break;
    }
    if (version_ != version) throw CollectionModifiedError("Collection was modified during enumeration");
  }

  Value* Find(const Key& key) {
    int32_t i = IndexOf(key);
    return i < 0 ? nullptr : &*slots_[static_cast<std::size_t>(i)].value;
  }
  const Value* Find(const Key& key) const { return const_cast<OrderedHashTable*>(this)->Find(key); }

  // Inserts make(...) unless the key is present; returns the value and whether it was inserted.
  template <class Make>
  std::pair<Value*, bool> Insert(const Key& key, Make&& make) {
    std::size_t h = hash_(key);
    if (int32_t found = IndexOf(key, h); found >= 0) return {&*slots_[static_cast<std::size_t>(found)].value, false};
    std::size_t i;
    if (freeCount_ > 0) {
      i = static_cast<std::size_t>(freeList_);
      freeList_ = slots_[i].next;
      --freeCount_;
    } else {
      if (slots_.size() >= buckets_.size()) Rehash(buckets_.empty() ? 8 : buckets_.size() * 2);
      i = slots_.size();
      slots_.emplace_back();
    }
    Slot& slot = slots_[i];
    slot.value.emplace(make());
    slot.hash = h;
    int32_t& head = buckets_[Bucket(h)];
    slot.next = head;
    head = static_cast<int32_t>(i);
    ++version_;
    return {&*slot.value, true};
  }

  // Moves the removed value into `out` when given.
  bool Remove(const Key& key, std::optional<Value>* out = nullptr) {
    if (buckets_.empty()) return false;
    std::size_t h = hash_(key);
    int32_t* link = &buckets_[Bucket(h)];
    for (int32_t i = *link; i >= 0; link = &slots_[static_cast<std::size_t>(i)].next, i = *link) {
      Slot& slot = slots_[static_cast<std::size_t>(i)];
      if (slot.hash != h || !eq_(KeyOf{}(*slot.value), key)) continue;
      *link = slot.next;
      if (out) out->emplace(std::move(*slot.value));
      slot.value.reset();
      slot.next = freeList_;
      freeList_ = i;
      ++freeCount_;
      return true;  // removal keeps running enumerations valid
    }
    return false;
  }

  void Clear() {
    slots_.clear();
    std::fill(buckets_.begin(), buckets_.end(), -1);
    freeList_ = -1;
    freeCount_ = 0;
    ++version_;
  }

  void Reserve(std::size_t count) {
    if (count <= buckets_.size()) return;
    std::size_t n = 8;
    while (n < count) n *= 2;
    Rehash(n);
    slots_.reserve(count);
  }

 private:
  std::size_t Bucket(std::size_t h) const {
    // Fibonacci mixing, so identity hashes of patterned keys spread over the buckets
    uint64_t mixed = static_cast<uint64_t>(h) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> shift_);
  }

  int32_t IndexOf(const Key& key) const { return buckets_.empty() ? -1 : IndexOf(key, hash_(key)); }
  int32_t IndexOf(const Key& key, std::size_t h) const {
    if (buckets_.empty()) return -1;
    for (int32_t i = buckets_[Bucket(h)]; i >= 0; i = slots_[static_cast<std::size_t>(i)].next) {
      const Slot& slot = slots_[static_cast<std::size_t>(i)];
      if (slot.hash == h && eq_(KeyOf{}(*slot.value), key)) return i;
    }
    return -1;
  }

  void Rehash(std::size_t bucketCount) {
    buckets_.assign(bucketCount, -1);
    int bits = 0;
    while ((std::size_t{1} << bits) < bucketCount) ++bits;
    shift_ = 64 - bits;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      Slot& slot = slots_[i];
      if (!slot.value) continue;  // free-list links stay as they are
      int32_t& head = buckets_[Bucket(slot.hash)];
      slot.next = head;
      head = static_cast<int32_t>(i);
    }
  }

  std::vector<int32_t> buckets_;  // first slot of each chain, -1 when empty
  std::vector<Slot> slots_;
  int shift_ = 64;
  int32_t freeList_ = -1;
  int32_t freeCount_ = 0;
  uint64_t version_ = 0;
  [[no_unique_address]] Hash hash_;
  [[no_unique_address]] Eq eq_;
};

}  // namespace engine::detail
