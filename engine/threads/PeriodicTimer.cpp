/*
 * Runs a tick callback on a worker thread according to a schedule that other threads may change.
 * The schedule lives under mutex_, and each change bumps version_ and then wakes the clock's
 * waiters. Run copies version and due time, sleeps without the lock, and starts over if the
 * version moved meanwhile.
 */
#include "engine/threads/PeriodicTimer.h"

#include <exception>
#include <limits>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace engine {

// The worker is created last because its thread reads the other members through this.
PeriodicTimer::PeriodicTimer(std::string name, Tick tick) : tick_(std::move(tick)) {
  if (!tick_) throw ArgumentError("timer " + name + " has no tick");
  worker_ = std::make_unique<WorkerThread>(std::move(name), [this](std::stop_token token) { Run(token); });
}

PeriodicTimer::~PeriodicTimer() {
  worker_->RequestStop();
  worker_->Join();
}

void PeriodicTimer::Start(int64_t dueNs, int64_t periodNs) {
  if (periodNs <= 0) throw ArgumentError("timer period must be positive");
  if (dueNs < 0) dueNs = 0;
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    periodNs_ = periodNs;
    nextDueNs_ = Clock::MonotonicNs() + dueNs;
    ++version_;
  }
  Clock::NotifyWaiters();
}

void PeriodicTimer::Stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    ++version_;
  }
  Clock::NotifyWaiters();
}

// On a stopped timer this starts nothing, and the next Start overwrites both values.
void PeriodicTimer::ChangePeriod(int64_t periodNs) {
  if (periodNs <= 0) throw ArgumentError("timer period must be positive");
  {
    std::lock_guard lock(mutex_);
    periodNs_ = periodNs;
    nextDueNs_ = Clock::MonotonicNs() + periodNs;
    ++version_;
  }
  Clock::NotifyWaiters();
}

bool PeriodicTimer::IsRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int64_t PeriodicTimer::PeriodNs() const {
  std::lock_guard lock(mutex_);
  return periodNs_;
}

void PeriodicTimer::Run(const std::stop_token& token) {
  while (!token.stop_requested()) {
    uint64_t version;
    int64_t due;
    {
      std::lock_guard lock(mutex_);
      version = version_;
      // A stopped timer waits for the largest possible time, so in practice only a change or a
      // stop request wakes it.
      due = running_ ? nextDueNs_ : std::numeric_limits<int64_t>::max();
    }
    auto changed = [&] {
      if (token.stop_requested()) return true;
      std::lock_guard lock(mutex_);
      return version_ != version;
    };
    if (!Clock::WaitUntil(due, changed)) continue;
    {
      std::lock_guard lock(mutex_);
      // The schedule may have changed between waking and taking the lock; adding a period then
      // would shift the new due time.
      if (version_ != version || !running_) continue;
      // Catching up after a long step gives one tick per period passed.
      nextDueNs_ += periodNs_;
    }
    try {
      // Called without mutex_, which is not recursive, so a tick may itself call Start, Stop or
      // ChangePeriod.
      tick_();
    } catch (const std::exception& e) {
      Log::Exception(std::string("timer tick failed: ") + e.what());
    } catch (...) {
      Log::Exception("timer tick failed");
    }
  }
}

}  // namespace engine
