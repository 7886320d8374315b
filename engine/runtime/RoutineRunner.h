#pragma once
// Steps the routines of behaviours. A routine belongs to the behaviour that
// started it and ends with it: when stopped, when the behaviour is destroyed
// or when its object becomes inactive. An exception escaping a step is
// logged as an Exception entry and ends that routine; the frame goes on.
#include <memory>
#include <vector>

#include "engine/runtime/AsyncOperation.h"
#include "engine/runtime/Enumerator.h"
#include "engine/runtime/Routine.h"

namespace engine {

class Behaviour;
class Object;

// The handle of a started routine; as a wait value it waits until the routine ends.
class RoutineHandle : public Yieldable {
 public:
  bool IsDone() const { return done_; }

 private:
  friend class RoutineRunner;
  enum class Wait { Stepping, NextFrame, Seconds, EndOfFrame, Routine, Operation };

  Behaviour* owner_ = nullptr;
  std::weak_ptr<Object> ownerAlive_;
  std::vector<std::shared_ptr<Enumerator>> stack_;  // nested enumerators, innermost last
  Wait wait_ = Wait::Stepping;
  int resumeFrame_ = 0;
  double resumeTime_ = 0;
  std::shared_ptr<RoutineHandle> awaited_;
  std::shared_ptr<AsyncOperation> operation_;
  bool done_ = false;
  bool stopRequested_ = false;
  bool stepping_ = false;
};

class RoutineRunner {
 public:
  // The first step runs before this returns. Null (and an error logged) when
  // the owner is absent, destroyed or inactive, or the routine is null.
  static std::shared_ptr<RoutineHandle> Start(Behaviour* owner, std::shared_ptr<Enumerator> routine);
  // Only a routine of this owner is stopped.
  static void Stop(Behaviour* owner, const std::shared_ptr<RoutineHandle>& handle);
  static void StopAll(Behaviour* owner);

  // For the frame loop: after Update, and at the end of the frame.
  static void RunFramePhase();
  static void RunEndOfFramePhase();

  static size_t RunningCount();
  static size_t RunningCount(const Behaviour* owner);
  static void ResetForTests();

 private:
  static void Step(const std::shared_ptr<RoutineHandle>& h);
  static void Finish(const std::shared_ptr<RoutineHandle>& h);
  static bool OwnerRunnable(const RoutineHandle& h);
  static void DrainWoken();
};

}  // namespace engine
