#pragma once
// The enabled instances of one component kind, in the order they were
// enabled, for a frame phase that steps them. Instances may leave (be
// disabled or destroyed) or join while the phase runs: a leaver's slot is
// cleared and the list closed up afterwards; joiners wait for the next pass.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine::anim {

template <class T>
class ActiveList {
 public:
  void Add(T* item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
  }
  void Remove(T* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    if (passes_ > 0) {
      *it = nullptr;
      holes_ = true;
    } else {
      items_.erase(it);
    }
  }
  template <class F>
  void ForEach(F&& f) {
    ForEach(std::forward<F>(f), [](const T*) {}, [](const T&) {});
  }
  // For memory-bound passes: far(item) runs eight items ahead of f(item) and
  // may only prefetch addresses inside the item (it must not read it);
  // near(item) runs four ahead and may read the item to prefetch what it
  // points to.
  template <class F, class Far, class Near>
  void ForEach(F&& f, Far&& far, Near&& near) {
    ++passes_;
    const size_t n = items_.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + 8 < n)
        if (const T* ahead = items_[i + 8]) far(ahead);
      if (i + 4 < n)
        if (const T* ahead = items_[i + 4]) near(*ahead);
      if (T* item = items_[i]) f(*item);
    }
    if (--passes_ == 0 && holes_) {
      std::erase(items_, nullptr);
      holes_ = false;
    }
  }
  size_t Size() const { return items_.size(); }
  void Clear() {
    items_.clear();
    holes_ = false;
  }

 private:
  std::vector<T*> items_;
  int passes_ = 0;
  bool holes_ = false;
};

}  // namespace engine::anim
