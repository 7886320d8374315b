#pragma once
// A first-in first-out queue that any thread may fill and drain.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace engine {

template <typename T>
class LockedQueue {
 public:
  void Push(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }

  std::optional<T> TryPop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  // Takes everything queued so far in one step, oldest first.
  std::deque<T> PopAll() {
    std::lock_guard lock(mutex_);
    std::deque<T> out;
    out.swap(items_);
    return out;
  }

  size_t Count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  bool Empty() const { return Count() == 0; }

  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

}  // namespace engine
