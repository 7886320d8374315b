#pragma once
// Positive thread ids, unique while the thread lives, for the log's thread tests.
#include <atomic>
#include <cstdint>

namespace KXW::Debugger {

inline int32_t CurrentLogThreadId() {
  static std::atomic<int32_t> next{1};
  thread_local const int32_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

}  // namespace KXW::Debugger
