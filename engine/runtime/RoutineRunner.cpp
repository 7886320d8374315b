#include "engine/runtime/RoutineRunner.h"

#include <climits>
#include <cstddef>
#include <new>
#include <typeinfo>

#include "engine/runtime/DynamicType.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/runtime/TypeName.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

enum class Wait : unsigned char { Done, Stepping, NextFrame, Seconds, EndOfFrame, Routine, Operation };

// Walked every frame, so kept dense: a routine that is not due costs one read.
struct Slot {
  std::shared_ptr<RoutineHandle> handle;
  double resumeTime = 0;
  int resumeFrame = 0;
  Wait wait = Wait::Stepping;
};

struct RunnerState {
  std::vector<Slot> slots;                           // in start order
  std::vector<std::shared_ptr<RoutineHandle>> woken;  // waiting on a routine that has just ended
  std::vector<RoutineHandle*> stopping;  // StopAll's snapshots, nested calls stacked
  size_t live = 0;
  size_t finished = 0;  // finished slots not yet swept
  int walking = 0;      // phases in progress: indices must hold still
  bool inEndOfFrame = false;
};

RunnerState& TheRoutineRunner() {
  // Never destroyed: behaviours of scenes torn down at exit still tell it they are gone.
  static RunnerState* s = new RunnerState();
  return *s;
}

// Handles come and go in bursts (a scene starting or unloading thousands of
// routines at once), so their blocks are kept on a per-thread free list rather
// than going back to the general heap. The list state is trivially destructible
// and stays usable after the thread's drainer ran: blocks freed that late (the
// runner's own static state at exit) go straight back to the heap.
struct FreeBlock {
  FreeBlock* next;
};

constexpr size_t kMaxSpareHandles = 65536;

// One list per block type, so every block on a list has the same size.
template <class T>
struct FreeList {
  static inline thread_local FreeBlock* head = nullptr;
  static inline thread_local size_t count = 0;
  static inline thread_local bool closed = false;

  struct Drainer {
    ~Drainer() {
      closed = true;
      while (FreeBlock* b = head) {
        head = b->next;
        ::operator delete(b);
      }
      count = 0;
    }
  };
};

template <class T>
struct HandleAllocator {
  using value_type = T;
  using List = FreeList<T>;
  static_assert(sizeof(T) >= sizeof(FreeBlock) && alignof(T) <= alignof(std::max_align_t));

  HandleAllocator() = default;
  template <class U>
  HandleAllocator(const HandleAllocator<U>&) {}  // NOLINT: rebinding, as allocators do

  T* allocate(size_t n) {
    if (n == 1 && List::head) {
      FreeBlock* b = List::head;
      List::head = b->next;
      --List::count;
      return reinterpret_cast<T*>(b);
    }
    static thread_local typename List::Drainer drainer;  // first use registers the thread's clean-up
    (void)drainer;
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, size_t n) {
    if (n != 1 || List::closed || List::count >= kMaxSpareHandles) {
      ::operator delete(p);
      return;
    }
    auto* b = reinterpret_cast<FreeBlock*>(p);
    b->next = List::head;
    List::head = b;
    ++List::count;
  }

  template <class U>
  bool operator==(const HandleAllocator<U>&) const {
    return true;
  }
};

}  // namespace

void Enumerator::Reset() { throw NotSupportedError("this routine cannot be reset"); }

bool RoutineRunner::OwnerRunnable(const RoutineHandle& h) {
  const Behaviour* owner = h.owner_;
  if (!owner || owner->IsDestroyed() || owner->IsBeingDestroyed()) return false;
  SceneObject* o = owner->GetSceneObject();
  return o && o->ActiveInHierarchy();
}

std::shared_ptr<RoutineHandle> RoutineRunner::Start(Behaviour* owner, std::shared_ptr<Enumerator> routine) {
  if (!routine) {
    Log::Error("StartCoroutine: the routine is null");
    return nullptr;
  }
  if (!Object::IsAlive(owner) || owner->IsBeingDestroyed() || !owner->GetSceneObject()) {
    Log::Error("StartCoroutine: the behaviour is destroyed");
    return nullptr;
  }
  if (!owner->GetSceneObject()->ActiveInHierarchy()) {
    Log::Error("StartCoroutine: a routine cannot start on the inactive object " + owner->Name());
    return nullptr;
  }
  auto& s = TheRoutineRunner();
  auto h = std::allocate_shared<RoutineHandle>(HandleAllocator<RoutineHandle>());
  h->owner_ = owner;
  h->routine_ = std::move(routine);
  h->slot_ = s.slots.size();
  s.slots.push_back({h});
  h->ownerSlot_ = owner->routines_.size();
  owner->routines_.push_back(h.get());
  ++s.live;
  Step(h);
  return h;
}

void RoutineRunner::Stop(Behaviour* owner, const std::shared_ptr<RoutineHandle>& h) {
  if (!h || h->done_ || h->owner_ != owner) return;
  if (h->stepping_) h->stopRequested_ = true;  // ends when its step returns
  else Finish(*h);
}

void RoutineRunner::StopAll(Behaviour* owner) {
  if (!owner || owner->routines_.empty()) return;
  auto& s = TheRoutineRunner();
  // A snapshot: ending one may run destructors that start or stop others. The
  // runner's list keeps each alive meanwhile, as no sweep runs until the end.
  ++s.walking;
  const size_t base = s.stopping.size();
  s.stopping.insert(s.stopping.end(), owner->routines_.begin(), owner->routines_.end());
  const size_t end = s.stopping.size();
  for (size_t i = base; i < end; ++i) {
    RoutineHandle& h = *s.stopping[i];
    if (h.done_ || h.owner_ != owner) continue;
    if (h.stepping_) h.stopRequested_ = true;
    else Finish(h);
  }
  s.stopping.resize(base);
  --s.walking;
  MaybeSweep();
}

void RoutineRunner::OwnerGone(Behaviour* owner) {
  auto& s = TheRoutineRunner();
  for (RoutineHandle* h : owner->routines_) {
    h->owner_ = nullptr;
    Slot& slot = s.slots[h->slot_];
    if (slot.wait == Wait::Stepping) continue;
    slot.wait = Wait::NextFrame;  // due at once; its step finds no owner and ends it
    slot.resumeFrame = INT_MIN;
  }
  owner->routines_.clear();
}

void RoutineRunner::Finish(RoutineHandle& h) {
  if (h.done_) return;
  h.done_ = true;
  auto& s = TheRoutineRunner();
  s.slots[h.slot_].wait = Wait::Done;
  --s.live;
  ++s.finished;
  if (Behaviour* owner = h.owner_) {
    auto& list = owner->routines_;
    RoutineHandle* last = list.back();
    list[h.ownerSlot_] = last;
    last->ownerSlot_ = h.ownerSlot_;
    list.pop_back();
  }
  for (const auto& w : h.waiters_)
    if (auto other = w.lock(); other && !other->done_ && other->awaited_.get() == &h) s.woken.push_back(std::move(other));
  h.waiters_.clear();
  // Releasing the enumerators may run destructors that reach the runner again.
  auto routine = std::move(h.routine_);
  auto nested = std::move(h.nested_);
  h.nested_.clear();
  h.awaited_.reset();
  h.operation_.reset();
  nested.clear();
  routine.reset();
  MaybeSweep();
}

// Outside the frame phases, starts and stops without frames between them still free their slots.
void RoutineRunner::MaybeSweep() {
  auto& s = TheRoutineRunner();
  if (s.walking == 0 && s.finished > 64 && s.finished > s.live) Sweep();
}

void RoutineRunner::Sweep() {
  auto& s = TheRoutineRunner();
  if (s.walking != 0 || s.finished == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < s.slots.size(); ++i) {
    if (s.slots[i].wait == Wait::Done) continue;
    if (out != i) {
      s.slots[out] = std::move(s.slots[i]);
      s.slots[out].handle->slot_ = out;
    }
    ++out;
  }
  s.slots.resize(out);
  s.finished = 0;
}

void RoutineRunner::Step(const std::shared_ptr<RoutineHandle>& h) {
  if (h->done_ || h->stepping_) return;
  auto& s = TheRoutineRunner();
  h->stepping_ = true;
  s.slots[h->slot_].wait = Wait::Stepping;
  h->awaited_.reset();
  h->operation_.reset();
  // A routine may destroy its own owner and then fail: the owner's destructor
  // clears owner_, and the log names the type taken before the step.
  const std::type_info* ownerType = h->owner_ ? &DynamicType(*h->owner_) : nullptr;
  const int frame = Time::FrameCount();
  bool finished = false;
  for (;;) {
    if (h->stopRequested_ || !OwnerRunnable(*h) || !h->routine_) {
      finished = true;
      break;
    }
    // Not held: only this step changes the stack, and a stop waits for the step to return.
    Enumerator* top = h->nested_.empty() ? h->routine_.get() : h->nested_.back().get();
    bool more = false;
    WaitValue wait;
    try {
      more = top->MoveNext();
      if (more) wait = top->Current();
    } catch (const std::exception& e) {
      LogCaughtException(e, ReadableTypeName(*ownerType) + " routine");
      finished = true;
      break;
    } catch (...) {
      LogUnknownException(ReadableTypeName(*ownerType) + " routine");
      finished = true;
      break;
    }
    if (h->stopRequested_) {
      finished = true;
      break;
    }
    if (!more) {
      // A nested routine ended: its parent goes on at once.
      if (h->nested_.empty()) h->routine_.reset();
      else h->nested_.pop_back();
      continue;
    }
    const auto kind = wait ? wait->WaitKind() : Yieldable::Kind::Other;
    if (kind == Yieldable::Kind::Enumerator) {
      h->nested_.push_back(std::static_pointer_cast<Enumerator>(std::move(wait)));
      continue;
    }
    Slot& slot = s.slots[h->slot_];  // after the step: it may have grown the list
    slot.resumeFrame = frame + 1;
    switch (kind) {
      case Yieldable::Kind::Routine: {
        auto awaited = std::static_pointer_cast<RoutineHandle>(std::move(wait));
        if (awaited->done_) continue;
        awaited->waiters_.push_back(h);
        h->awaited_ = std::move(awaited);
        slot.wait = Wait::Routine;
        break;
      }
      case Yieldable::Kind::Seconds:
        slot.wait = Wait::Seconds;
        slot.resumeTime = Time::GameTimeAsDouble() + static_cast<const WaitForSeconds&>(*wait).Seconds();
        break;
      case Yieldable::Kind::EndOfFrame:
        slot.wait = Wait::EndOfFrame;
        slot.resumeFrame = s.inEndOfFrame ? frame + 1 : frame;
        break;
      case Yieldable::Kind::Operation:
        slot.wait = Wait::Operation;
        h->operation_ = std::static_pointer_cast<AsyncOperation>(std::move(wait));
        break;
      default:
        slot.wait = Wait::NextFrame;
        break;
    }
    break;
  }
  h->stepping_ = false;
  if (finished) Finish(*h);
}

void RoutineRunner::DrainWoken() {
  auto& s = TheRoutineRunner();
  for (size_t i = 0; i < s.woken.size(); ++i) {
    auto h = s.woken[i];
    if (!h->done_ && s.slots[h->slot_].wait == Wait::Routine && h->awaited_ && h->awaited_->done_) Step(h);
  }
  s.woken.clear();
}

void RoutineRunner::RunFramePhase() {
  auto& s = TheRoutineRunner();
  const int frame = Time::FrameCount();
  const double now = Time::GameTimeAsDouble();
  ++s.walking;
  // Routines started during the walk take their next step in the next frame.
  const size_t count = s.slots.size();
  for (size_t i = 0; i < count; ++i) {
    const Slot& slot = s.slots[i];
    bool ready = false;
    switch (slot.wait) {
      case Wait::NextFrame:
        ready = frame >= slot.resumeFrame;
        break;
      case Wait::Seconds:
        ready = frame >= slot.resumeFrame && now >= slot.resumeTime;
        break;
      case Wait::Routine:
        ready = slot.handle->awaited_ && slot.handle->awaited_->done_;
        break;
      case Wait::Operation:
        if (frame >= slot.resumeFrame) {
          auto op = slot.handle->operation_;
          try {
            op->Poll();
            ready = op->IsDone();
          } catch (const std::exception& e) {
            LogCaughtException(e, "AsyncOperation");
            ready = true;  // a failed operation does not hold its waiter forever
          }
        }
        break;
      case Wait::Done:
      case Wait::Stepping:
      case Wait::EndOfFrame:
        break;
    }
    if (ready) {
      auto h = s.slots[i].handle;  // a copy: the step may grow the list
      Step(h);
    }
  }
  DrainWoken();
  --s.walking;
  Sweep();
}

void RoutineRunner::RunEndOfFramePhase() {
  auto& s = TheRoutineRunner();
  s.inEndOfFrame = true;
  ++s.walking;
  const int frame = Time::FrameCount();
  const size_t count = s.slots.size();
  for (size_t i = 0; i < count; ++i) {
    if (s.slots[i].wait != Wait::EndOfFrame || s.slots[i].resumeFrame > frame) continue;
    auto h = s.slots[i].handle;
    Step(h);
  }
  DrainWoken();
  --s.walking;
  s.inEndOfFrame = false;
  Sweep();
}

size_t RoutineRunner::RunningCount() { return TheRoutineRunner().live; }

size_t RoutineRunner::RunningCount(const Behaviour* owner) { return owner ? owner->routines_.size() : 0; }

void RoutineRunner::ResetForTests() {
  auto& s = TheRoutineRunner();
  for (auto& slot : s.slots) {
    RoutineHandle& h = *slot.handle;
    if (h.done_ || !h.owner_) continue;
    h.owner_->routines_.clear();
    h.owner_ = nullptr;
  }
  // Released after the swap: their destructors see a runner already empty.
  RunnerState old = std::move(s);
  s = RunnerState();
}

}  // namespace engine
