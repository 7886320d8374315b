#pragma once
// A counting semaphore with a maximum count. Timed waits run on the engine clock.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/runtime/Errors.h"

namespace engine {

// Release would raise the count above the semaphore's maximum.
class SemaphoreFullError : public Error {
 public:
  using Error::Error;
};

class Semaphore {
 public:
  // Throws ArgumentError unless 0 <= initialCount <= maximumCount and maximumCount > 0.
  Semaphore(int32_t initialCount, int32_t maximumCount);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds `count` (> 0) and returns the count before. Beyond the maximum it throws
  // SemaphoreFullError and leaves the count unchanged.
  int32_t Release(int32_t count = 1);

  void Wait();
  bool TryWait();
  // Waits at most timeoutNs of engine-clock time, or until the clock reaches
  // deadlineNs; false when it ran out.
  bool WaitFor(int64_t timeoutNs);
  bool WaitUntil(int64_t deadlineNs);

  int32_t CurrentCount() const;
  int32_t MaximumCount() const { return maximum_; }

 private:
  bool TakeLocked();

  const int32_t maximum_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  int32_t count_;
};

}  // namespace engine
