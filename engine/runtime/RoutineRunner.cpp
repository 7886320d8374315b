#include "engine/runtime/RoutineRunner.h"

#include <algorithm>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

struct RunnerState {
  std::vector<std::shared_ptr<RoutineHandle>> routines;  // in start order
  std::vector<std::shared_ptr<RoutineHandle>> woken;     // waiting on a routine that has just ended
  bool inEndOfFrame = false;
};

RunnerState& S() {
  static RunnerState s;
  return s;
}

template <class T>
T* As(const WaitValue& w) {
  return dynamic_cast<T*>(w.get());
}

}  // namespace

void Enumerator::Reset() { throw NotSupportedError("this routine cannot be reset"); }

bool RoutineRunner::OwnerRunnable(const RoutineHandle& h) {
  auto alive = h.ownerAlive_.lock();
  if (!alive || alive->IsDestroyed() || alive->IsBeingDestroyed()) return false;
  SceneObject* o = h.owner_->GetSceneObject();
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
  auto h = std::make_shared<RoutineHandle>();
  h->owner_ = owner;
  h->ownerAlive_ = owner->weak_from_this();
  h->stack_.push_back(std::move(routine));
  S().routines.push_back(h);
  Step(h);
  return h;
}

void RoutineRunner::Stop(Behaviour* owner, const std::shared_ptr<RoutineHandle>& h) {
  if (!h || h->done_ || h->owner_ != owner) return;
  if (h->stepping_) h->stopRequested_ = true;  // ends when its step returns
  else Finish(h);
}

void RoutineRunner::StopAll(Behaviour* owner) {
  auto routines = S().routines;
  for (auto& h : routines)
    if (h->owner_ == owner) Stop(owner, h);
}

void RoutineRunner::Finish(const std::shared_ptr<RoutineHandle>& h) {
  if (h->done_) return;
  h->done_ = true;
  auto& s = S();
  std::erase(s.routines, h);
  for (auto& other : s.routines)
    if (other->wait_ == RoutineHandle::Wait::Routine && other->awaited_ == h) s.woken.push_back(other);
  // Releasing the enumerators may run destructors that reach the runner again.
  auto stack = std::move(h->stack_);
  h->stack_.clear();
  h->awaited_.reset();
  h->operation_.reset();
}

void RoutineRunner::Step(const std::shared_ptr<RoutineHandle>& h) {
  if (h->done_ || h->stepping_) return;
  h->stepping_ = true;
  h->wait_ = RoutineHandle::Wait::Stepping;
  h->awaited_.reset();
  h->operation_.reset();
  const int frame = Time::FrameCount();
  bool finished = false;
  for (;;) {
    if (h->stopRequested_ || !OwnerRunnable(*h) || h->stack_.empty()) {
      finished = true;
      break;
    }
    std::shared_ptr<Enumerator> top = h->stack_.back();
    bool more = false;
    WaitValue wait;
    try {
      more = top->MoveNext();
      if (more) wait = top->Current();
    } catch (const std::exception& e) {
      LogCaughtException(e, h->owner_->TypeName() + " routine");
      finished = true;
      break;
    } catch (...) {
      LogUnknownException(h->owner_->TypeName() + " routine");
      finished = true;
      break;
    }
    if (h->stopRequested_) {
      finished = true;
      break;
    }
    if (!more) {
      h->stack_.pop_back();  // a nested routine ended: its parent goes on at once
      continue;
    }
    if (As<Enumerator>(wait)) {
      h->stack_.push_back(std::static_pointer_cast<Enumerator>(wait));
      continue;
    }
    if (As<RoutineHandle>(wait)) {
      auto awaited = std::static_pointer_cast<RoutineHandle>(wait);
      if (awaited->IsDone()) continue;
      h->wait_ = RoutineHandle::Wait::Routine;
      h->awaited_ = std::move(awaited);
      break;
    }
    h->resumeFrame_ = frame + 1;
    if (auto* seconds = As<WaitForSeconds>(wait)) {
      h->wait_ = RoutineHandle::Wait::Seconds;
      h->resumeTime_ = Time::GameTimeAsDouble() + seconds->Seconds();
    } else if (As<WaitForEndOfFrame>(wait)) {
      h->wait_ = RoutineHandle::Wait::EndOfFrame;
      h->resumeFrame_ = S().inEndOfFrame ? frame + 1 : frame;
    } else if (As<AsyncOperation>(wait)) {
      h->wait_ = RoutineHandle::Wait::Operation;
      h->operation_ = std::static_pointer_cast<AsyncOperation>(wait);
    } else {
      h->wait_ = RoutineHandle::Wait::NextFrame;
    }
    break;
  }
  h->stepping_ = false;
  if (finished) Finish(h);
}

void RoutineRunner::DrainWoken() {
  auto& s = S();
  while (!s.woken.empty()) {
    auto h = s.woken.front();
    s.woken.erase(s.woken.begin());
    if (!h->done_ && h->wait_ == RoutineHandle::Wait::Routine && h->awaited_ && h->awaited_->IsDone()) Step(h);
  }
}

void RoutineRunner::RunFramePhase() {
  auto& s = S();
  const int frame = Time::FrameCount();
  const double now = Time::GameTimeAsDouble();
  auto routines = s.routines;
  for (auto& h : routines) {
    if (h->done_ || h->stepping_) continue;
    if (!OwnerRunnable(*h)) {
      Finish(h);
      continue;
    }
    bool ready = false;
    switch (h->wait_) {
      case RoutineHandle::Wait::NextFrame:
        ready = frame >= h->resumeFrame_;
        break;
      case RoutineHandle::Wait::Seconds:
        ready = frame >= h->resumeFrame_ && now >= h->resumeTime_;
        break;
      case RoutineHandle::Wait::Operation:
        if (frame >= h->resumeFrame_) {
          auto op = h->operation_;
          try {
            op->Poll();
            ready = op->IsDone();
          } catch (const std::exception& e) {
            LogCaughtException(e, "AsyncOperation");
            ready = true;  // a failed operation does not hold its waiter forever
          }
        }
        break;
      case RoutineHandle::Wait::Routine:
        ready = h->awaited_ && h->awaited_->IsDone();
        break;
      case RoutineHandle::Wait::EndOfFrame:
      case RoutineHandle::Wait::Stepping:
        break;
    }
    if (ready) Step(h);
  }
  DrainWoken();
}

void RoutineRunner::RunEndOfFramePhase() {
  auto& s = S();
  s.inEndOfFrame = true;
  const int frame = Time::FrameCount();
  auto routines = s.routines;
  for (auto& h : routines) {
    if (h->done_ || h->wait_ != RoutineHandle::Wait::EndOfFrame || h->resumeFrame_ > frame) continue;
    if (!OwnerRunnable(*h)) Finish(h);
    else Step(h);
  }
  DrainWoken();
  s.inEndOfFrame = false;
}

size_t RoutineRunner::RunningCount() { return S().routines.size(); }

size_t RoutineRunner::RunningCount(const Behaviour* owner) {
  auto& r = S().routines;
  return static_cast<size_t>(std::count_if(r.begin(), r.end(), [owner](const auto& h) { return h->owner_ == owner; }));
}

void RoutineRunner::ResetForTests() { S() = RunnerState(); }

}  // namespace engine
