/*
 * Counts permits under a mutex, with two ways to sleep for one. Wait sleeps on the condition
 * variable, while the timed waits sleep on the engine clock, so Release has to wake both.
 */
#include "engine/threads/Semaphore.h"

#include <string>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"

namespace engine {

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) : maximum_(maximumCount), count_(initialCount) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    throw ArgumentError("semaphore counts out of range: initial " + std::to_string(initialCount) +
                                ", maximum " + std::to_string(maximumCount));
  }
}

int32_t Semaphore::Release(int32_t count) {
  if (count <= 0) throw ArgumentError("semaphore release count must be positive");
  int32_t before;
  {
    std::lock_guard lock(mutex_);
    // Compares with the room left, since count_ + count could overflow. With 1001 of 1024 taken
    // up, 23 fits and 24 throws.
    if (count > maximum_ - count_) {
      throw SemaphoreFullError("semaphore release of " + std::to_string(count) + " exceeds its maximum of " +
                               std::to_string(maximum_));
    }
    before = count_;
    count_ += count;
    // Under the lock: a waiter may destroy the semaphore as soon as it has its count.
    cv_.notify_all();
  }
  Clock::NotifyWaiters();  // timed waiters sleep on the clock
  return before;
}

bool Semaphore::TakeLocked() {
  if (count_ == 0) return false;
  --count_;
  return true;
}

void Semaphore::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

bool Semaphore::TryWait() {
  std::lock_guard lock(mutex_);
  return TakeLocked();
}

// The deadline is fixed once, so retries in WaitUntil don't lengthen the wait.
bool Semaphore::WaitFor(int64_t timeoutNs) { return WaitUntil(Clock::MonotonicNs() + timeoutNs); }

bool Semaphore::WaitUntil(int64_t deadlineNs) {
  for (;;) {
    if (TryWait()) return true;
    // True means the deadline came, leaving one last try. False means a count was seen, but
    // another thread may take it first, hence the loop.
    if (Clock::WaitUntil(deadlineNs, [this] { return CurrentCount() > 0; })) return TryWait();
  }
}

int32_t Semaphore::CurrentCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace engine
