/*
 * Serves system time or manual time from one process-wide state, and builds a blocking wait and a
 * stopwatch on it. Readers hold the state mutex just long enough to check the mode, then go on to
 * the system clocks without it. WaitUntil reads the clock while it holds waitMutex, so the lock
 * order is waitMutex, then mutex. That is why the setters that wake waiters leave the inner block,
 * and so release mutex, before they call NotifyWaiters.
 */
#include "engine/runtime/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <ctime>
#include <mutex>

namespace engine {
namespace {

struct ClockState {
  std::mutex mutex;
  bool manual = false;
  int64_t manualMonoNs = 0;
  int64_t manualUtcTicks = Clock::kUnixEpochTicks + 1'700'000'000LL * Clock::kTicksPerSecond;
  bool offsetOverridden = false;
  int32_t offsetMinutes = 0;
  std::atomic<uint64_t> generation{0};
  // Waiters of WaitUntil; separate from `mutex` so a wake predicate may read the clock.
  std::mutex waitMutex;
  std::condition_variable waitCv;
  size_t idleWaiters = 0;  // in manual mode, blocked until time moves
  std::condition_variable idleCv;
};

ClockState& TheClock() {
  // Allocated and not deleted, so a thread still running at process exit does not meet a destroyed
  // mutex.
  static ClockState* s = new ClockState();
  return *s;
}

int32_t SystemOffsetMinutes(int64_t utcTicks) {
  std::time_t t = static_cast<std::time_t>((utcTicks - Clock::kUnixEpochTicks) / Clock::kTicksPerSecond);
  std::tm local{};
  // A time that cannot be converted counts as UTC.
  if (!localtime_r(&t, &local)) return 0;
  // Rounded to whole minutes: zones of the past had offsets in seconds.
  const long seconds = local.tm_gmtoff;
  // Half a minute is added away from zero before the truncating division: 1050 s becomes 1080 / 60
  // = 18 minutes, and -1050 s becomes -18.
  return static_cast<int32_t>((seconds >= 0 ? seconds + 30 : seconds - 30) / 60);
}

}  // namespace

int64_t Clock::MonotonicNs() {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    if (s.manual) return s.manualMonoNs;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t Clock::UtcTicks() {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    if (s.manual) return s.manualUtcTicks;
  }
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return kUnixEpochTicks + ns / 100;
}

int32_t Clock::LocalOffsetMinutes() { return LocalOffsetMinutesAt(UtcTicks()); }

int32_t Clock::LocalOffsetMinutesAt(int64_t utcTicks) {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    if (s.offsetOverridden) return s.offsetMinutes;
  }
  return SystemOffsetMinutes(utcTicks);
}

int64_t Clock::LocalTicks() {
  // Widened first: 480 minutes are 288'000'000'000 ticks, far beyond 32 bits.
  return UtcTicks() + static_cast<int64_t>(LocalOffsetMinutes()) * 60 * kTicksPerSecond;
}

int64_t Clock::UtcEpochMs() { return (UtcTicks() - kUnixEpochTicks) / 10'000; }

void Clock::SetManual(bool manual) {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    // Only the switch into manual mode starts monotonic time at 0. Calling it again with true
    // keeps the time stepped so far, and manual UTC is kept in both cases.
    if (manual && !s.manual) {
      s.manualMonoNs = 0;
    }
    s.manual = manual;
    s.generation.fetch_add(1);
  }
  NotifyWaiters();
}

bool Clock::IsManual() {
  auto& s = TheClock();
  std::lock_guard lock(s.mutex);
  return s.manual;
}

void Clock::Advance(int64_t nanoseconds) {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    s.manualMonoNs += nanoseconds;
    s.manualUtcTicks += nanoseconds / 100;
    s.generation.fetch_add(1);
  }
  NotifyWaiters();
}

// Rounded: 2.01 s is not exactly representable and would otherwise lose its last nanosecond.
void Clock::AdvanceSeconds(double seconds) { Advance(std::llround(seconds * 1e9)); }

void Clock::SetUtcTicks(int64_t ticks) {
  auto& s = TheClock();
  std::lock_guard lock(s.mutex);
  s.manualUtcTicks = ticks;
  // No waiter is woken here: deadlines are monotonic, and this moves UTC alone.
  s.generation.fetch_add(1);
}

void Clock::SetLocalOffsetMinutes(int32_t minutes) {
  auto& s = TheClock();
  std::lock_guard lock(s.mutex);
  s.offsetOverridden = true;
  s.offsetMinutes = minutes;
}

uint64_t Clock::Generation() { return TheClock().generation.load(); }

void Clock::ResetForTests() {
  auto& s = TheClock();
  {
    std::lock_guard lock(s.mutex);
    s.manual = false;
    s.manualMonoNs = 0;
    s.manualUtcTicks = kUnixEpochTicks + 1'700'000'000LL * kTicksPerSecond;
    s.offsetOverridden = false;
    s.offsetMinutes = 0;
    s.generation.fetch_add(1);
  }
  NotifyWaiters();
}

bool Clock::WaitUntil(int64_t deadlineNs, const std::function<bool()>& wake) {
  auto& s = TheClock();
  std::unique_lock lock(s.waitMutex);
  for (;;) {
    // Tested before the deadline, so the result is false when both hold. An empty wake makes this
    // a plain sleep.
    if (wake && wake()) return false;
    const int64_t now = MonotonicNs();
    if (now >= deadlineNs) return true;
    if (IsManual()) {
      // Raised under waitMutex, which the wait gives up atomically, so AwaitIdleWaiters cannot see
      // the new count before this thread is parked.
      ++s.idleWaiters;
      s.idleCv.notify_all();
      s.waitCv.wait(lock);
      --s.idleWaiters;
    } else {
      // Bounded, so a far deadline cannot overflow the wait's time point; the loop re-checks.
      constexpr int64_t kMaxSliceNs = 60'000'000'000;
      s.waitCv.wait_for(lock, std::chrono::nanoseconds(std::min(deadlineNs - now, kMaxSliceNs)));
    }
  }
}

void Clock::AwaitIdleWaiters(size_t count) {
  auto& s = TheClock();
  std::unique_lock lock(s.waitMutex);
  s.idleCv.wait(lock, [&] { return s.idleWaiters >= count; });
}

void Clock::NotifyWaiters() {
  auto& s = TheClock();
  // Taking the lock orders the notice after any waiter's predicate check.
  { std::lock_guard lock(s.waitMutex); }
  s.waitCv.notify_all();
}

Stopwatch Stopwatch::StartNew() {
  Stopwatch w;
  w.Start();
  return w;
}

void Stopwatch::Start() {
  // A second Start keeps the first starting point, so no time already measured is lost.
  if (running_) return;
  startedAt_ = Clock::MonotonicNs();
  running_ = true;
}

void Stopwatch::Stop() {
  if (!running_) return;
  // Banks the span just ended, so a later Start adds to it.
  accumulated_ += Clock::MonotonicNs() - startedAt_;
  running_ = false;
}

void Stopwatch::Reset() {
  accumulated_ = 0;
  running_ = false;
}

void Stopwatch::Restart() {
  // Reset also clears running_; without that, Start would return early and keep the old starting
  // point.
  Reset();
  Start();
}

int64_t Stopwatch::ElapsedTicks() const {
  return accumulated_ + (running_ ? Clock::MonotonicNs() - startedAt_ : 0);
}

}  // namespace engine
