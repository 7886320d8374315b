#pragma once
// Steps the routines of behaviours. A routine belongs to the behaviour that
// started it and ends with it: when stopped, when the behaviour is destroyed
// or when its object becomes inactive. An exception escaping a step is
// logged as an Exception entry and ends that routine; the frame goes on.
#include <cstddef>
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
  RoutineHandle() : Yieldable(Kind::Routine) {}
  bool IsDone() const { return done_; }

 private:
  friend class RoutineRunner;

  Behaviour* owner_ = nullptr;  // cleared by the owner's destructor, so never dangling
  std::shared_ptr<Enumerator> routine_;              // the one started; null once it ended
  std::vector<std::shared_ptr<Enumerator>> nested_;  // enumerators it runs nested, innermost last
  std::shared_ptr<RoutineHandle> awaited_;
  std::shared_ptr<AsyncOperation> operation_;
  std::vector<std::weak_ptr<RoutineHandle>> waiters_;  // routines that waited on this one
  size_t slot_ = 0;       // index in the runner's list
  size_t ownerSlot_ = 0;  // index in the owner's list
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
  // From the owner's destructor: its routines end in the next phase.
  static void OwnerGone(Behaviour* owner);

  // For the frame loop: after Update, and at the end of the frame.
  static void RunFramePhase();
  static void RunEndOfFramePhase();

  static size_t RunningCount();
  static size_t RunningCount(const Behaviour* owner);
  static void ResetForTests();

 private:
  static void Step(const std::shared_ptr<RoutineHandle>& h);
  static void Finish(RoutineHandle& h);
  static void MaybeSweep();
  static bool OwnerRunnable(const RoutineHandle& h);
  static void DrainWoken();
  static void Sweep();
};

}  // namespace engine
