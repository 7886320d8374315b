#pragma once
// The map's pool of frequently made small objects. Pooled objects are shared:
// the pool holds the idle ones and a user what it took. The pool counts
// nothing it handed out and resets nothing; each pooled class initialises an
// object when it takes one.
#include <functional>
#include <memory>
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

}  // namespace KXW::Map
