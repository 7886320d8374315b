#pragma once
// Main-thread timers on scaled game time, with cancellable handles. A handle
// is made with its owner; when the owner is destroyed its pending event is
// dropped. Due events run in the frame's timed-call phase, by due time and
// then in scheduling order; an event never runs inside the call that
// scheduled it, not even with a delay of 0.
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Object;
struct TimerSchedulerState;

class TimerHandle {
 public:
  // owner may be null: the handle then lives on its own.
  static std::shared_ptr<TimerHandle> Create(const Object* owner);

  bool IsPending() const { return pending_; }

 private:
  friend class TimerScheduler;
  friend struct TimerSchedulerState;
  struct Private {};

 public:
  TimerHandle(Private, const Object* owner);

 private:
  bool OwnerGone() const;

  std::weak_ptr<const Object> owner_;
  bool hasOwner_ = false;
  bool pending_ = false;
  uint64_t order_ = 0;  // of the pending event
  int listed_ = 0;      // entries in the scheduler's queue
  std::shared_ptr<TimerHandle> self_;  // while listed
  std::function<void()> call_;
};

class TimerScheduler {
 public:
  // The call runs once, delaySeconds of scaled game time from now (a negative
  // delay counts as 0: the next step). A pending event of the handle is
  // cancelled first. A null handle or call is refused (logged).
  static void Schedule(const std::shared_ptr<TimerHandle>& handle, float delaySeconds, std::function<void()> call);
  static void Cancel(const std::shared_ptr<TimerHandle>& handle);
  static bool IsPending(const std::shared_ptr<TimerHandle>& handle);

  // For the frame loop: runs the events due at this game time. A call that
  // throws is logged and the rest run.
  static void Step(double gameTime);
  static size_t PendingCount();
  static void ResetForTests();

 private:
  friend struct TimerSchedulerState;
  static void Disarm(TimerHandle& h);
  static void Unlist(TimerHandle& h);
};

}  // namespace engine
