#pragma once
// The one clock behind every time value of the engine: frame times, dates,
// ticks, stopwatches, time-outs and worker timers. Tests switch it to manual
// mode and step it; nothing then depends on wall time.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine {

class Clock {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;             // 100-ns ticks
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000; // 1970-01-01 in ticks since 0001-01-01

  // Monotonic nanoseconds from an arbitrary origin.
  static int64_t MonotonicNs();
  // 100-ns ticks since 0001-01-01 UTC.
  static int64_t UtcTicks();
  // Local date-time as ticks: UTC plus the time-zone offset.
  static int64_t LocalTicks();
  // The offset in force now, and the one in force at an instant (zones change
  // theirs over the years and with daylight saving).
  static int32_t LocalOffsetMinutes();
  static int32_t LocalOffsetMinutesAt(int64_t utcTicks);
  // Milliseconds since 1970-01-01 UTC.
  static int64_t UtcEpochMs();

  // Manual mode: time stands still until Advance; monotonic and UTC move together.
  static void SetManual(bool manual);
  static bool IsManual();
  static void Advance(int64_t nanoseconds);
  static void AdvanceSeconds(double seconds);
  static void SetUtcTicks(int64_t ticks);       // manual mode only
  static void SetLocalOffsetMinutes(int32_t minutes);  // overrides the system time zone

  // A counter that changes whenever manual time moves, so waiting threads can re-check.
  static uint64_t Generation();

  // Blocks until the monotonic clock reaches deadlineNs (true) or wake() holds (false).
  // In manual mode only Advance moves time, so this waits for the test to step it.
  // wake() runs under the waiters' lock; whoever changes what it reads calls NotifyWaiters.
  static bool WaitUntil(int64_t deadlineNs, const std::function<bool()>& wake);
  static void NotifyWaiters();
  // Manual mode, for tests: blocks until `count` threads wait in WaitUntil for
  // time to move, i.e. have done all they had due.
  static void AwaitIdleWaiters(size_t count);

  // Back to the system clock, system time zone.
  static void ResetForTests();
};

// A monotonic stopwatch on the engine clock (ticks are nanoseconds).
class Stopwatch {
 public:
  static constexpr int64_t Frequency = 1'000'000'000;
  static Stopwatch StartNew();
  void Start();
  void Stop();
  void Reset();
  void Restart();
  bool IsRunning() const { return running_; }
  int64_t ElapsedTicks() const;
  int64_t ElapsedMilliseconds() const { return ElapsedTicks() / 1'000'000; }
  double ElapsedSeconds() const { return static_cast<double>(ElapsedTicks()) / Frequency; }

 private:
  int64_t accumulated_ = 0;
  int64_t startedAt_ = 0;
  bool running_ = false;
};

}  // namespace engine
