#pragma once
// The map's pool of frequently made small objects. Pooled objects are shared:
// the pool holds the idle ones and a user what it took. The pool counts
// nothing it handed out and resets nothing; each pooled class initialises an
// object when it takes one.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace KXW::Map {

template <class T>
class ObjectPool {
 public:
  using Creator = std::function<std::shared_ptr<T>()>;

  ObjectPool(int capacity, Creator creator) : mCreator(std::move(creator)) {
    if (capacity > 0) mObjects.reserve(static_cast<size_t>(capacity));
  }

  // The most recently released object, or a new one when none is idle (a
  // null idle entry is dropped and replaced by a new object).
  std::shared_ptr<T> Require() {
    if (!mObjects.empty()) {
      std::shared_ptr<T> o = std::move(mObjects.back());
      mObjects.pop_back();
      if (o) return o;
    }
    return mCreator();
  }
  // No check for duplicates or null: an object released twice is handed out twice.
  void Release(std::shared_ptr<T> obj) { mObjects.push_back(std::move(obj)); }
  void Clear() { mObjects.clear(); }
  void OnDestroy() { Clear(); }

  size_t IdleCount() const { return mObjects.size(); }

 private:
  std::vector<std::shared_ptr<T>> mObjects;
  Creator mCreator;
};

// An allocator for node containers whose entries come and go every frame: a
// freed single node waits in a free list of its type for the next one, so a
// container in steady state allocates nothing. Main thread only, as the map.
template <class T>
struct RecyclingAllocator {
  using value_type = T;
  RecyclingAllocator() = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) {}  // NOLINT: rebinding keeps no state

  T* allocate(std::size_t n) {
    auto& free = FreeList();
    if (n == 1 && !free.empty()) {
      void* p = free.back();
      free.pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (n == 1) {
      FreeList().push_back(p);
      return;
    }
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const {
    return true;
  }

 private:
  static std::vector<void*>& FreeList() {
    static auto* free = new std::vector<void*>();
    return *free;
  }
};

}  // namespace KXW::Map
