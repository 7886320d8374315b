#pragma once
// A repeating timer whose ticks run on its own worker thread, on the engine
// clock: in manual mode it ticks when the clock is advanced past its due time,
// once per period passed.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/threads/WorkerThread.h"

namespace engine {

class PeriodicTimer {
 public:
  using Tick = std::function<void()>;

  PeriodicTimer(std::string name, Tick tick);
  // Stops and joins the worker; a tick in progress finishes first. Not from a tick.
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Ticks first dueNs after now, then every periodNs (> 0). Restarts the schedule when running.
  void Start(int64_t periodNs) { Start(periodNs, periodNs); }
  void Start(int64_t dueNs, int64_t periodNs);
  // No tick starts after Stop returns; one already running is not waited for,
  // so a caller may hold a lock that the tick takes.
  void Stop();
  // The next tick comes one new period from now.
  void ChangePeriod(int64_t periodNs);

  bool IsRunning() const;
  int64_t PeriodNs() const;

 private:
  void Run(const std::stop_token& token);

  const Tick tick_;
  mutable std::mutex mutex_;
  bool running_ = false;
  int64_t periodNs_ = 0;
  int64_t nextDueNs_ = 0;
  uint64_t version_ = 0;  // bumped on every Start, Stop and ChangePeriod
  std::unique_ptr<WorkerThread> worker_;
};

}  // namespace engine
