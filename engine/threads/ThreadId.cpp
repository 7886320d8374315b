/*
 * Draws each thread's id from one atomic counter at its first call, then repeats it.
 */
#include "engine/threads/ThreadId.h"

#include <atomic>

namespace engine {

int32_t CurrentThreadId() {
  static std::atomic<int32_t> next{1};
  thread_local const int32_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

}  // namespace engine
