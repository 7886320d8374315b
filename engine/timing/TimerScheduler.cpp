#include "engine/timing/TimerScheduler.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Object.h"

namespace engine {
namespace {

// Delays arrive in float: 0.1f is a little more than 0.1 s, and should still
// fall due on the frame 0.1 s later.
constexpr double kSlack = 1e-6;

struct Entry {
  double due;
  uint64_t order;
  uint64_t generation;
  std::shared_ptr<TimerHandle> handle;
};

// A min-heap on (due, order). Cancelled and re-scheduled events stay in it
// with a stale generation and are skipped when they surface.
struct Later {
  bool operator()(const Entry& a, const Entry& b) const {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};

struct State {
  std::vector<Entry> heap;
  uint64_t nextOrder = 0;
  size_t pending = 0;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void TimerScheduler::Disarm(TimerHandle& h) {
  if (h.pending_) --S().pending;
  h.pending_ = false;
  ++h.generation_;
  h.call_ = nullptr;
}

TimerHandle::TimerHandle(Private, const Object* owner) : hasOwner_(owner != nullptr) {
  if (owner) owner_ = std::static_pointer_cast<const Object>(owner->shared_from_this());
}

std::shared_ptr<TimerHandle> TimerHandle::Create(const Object* owner) {
  return std::make_shared<TimerHandle>(Private{}, owner);
}

bool TimerHandle::OwnerGone() const {
  if (!hasOwner_) return false;
  auto o = owner_.lock();
  return !Object::IsAlive(o.get());
}

void TimerScheduler::Schedule(const std::shared_ptr<TimerHandle>& handle, float delaySeconds,
                              std::function<void()> call) {
  if (!handle || !call) {
    Log::Error("TimerScheduler.Schedule: no handle or no call");
    return;
  }
  TimerHandle& h = *handle;
  Disarm(h);
  auto& s = S();
  const double delay = delaySeconds > 0.0f ? static_cast<double>(delaySeconds) : 0.0;
  h.pending_ = true;
  h.call_ = std::move(call);
  ++s.pending;
  s.heap.push_back({Time::GameTimeAsDouble() + delay, s.nextOrder++, h.generation_, handle});
  std::push_heap(s.heap.begin(), s.heap.end(), Later{});
  // Stale entries are bounded by the live ones.
  if (s.heap.size() > 64 && s.heap.size() > 4 * s.pending) {
    std::erase_if(s.heap, [](const Entry& e) { return e.generation != e.handle->generation_ || !e.handle->pending_; });
    std::make_heap(s.heap.begin(), s.heap.end(), Later{});
  }
}

void TimerScheduler::Cancel(const std::shared_ptr<TimerHandle>& handle) {
  if (!handle) return;
  TimerHandle& h = *handle;
  Disarm(h);
}

bool TimerScheduler::IsPending(const std::shared_ptr<TimerHandle>& handle) {
  return handle && handle->pending_ && !handle->OwnerGone();
}

void TimerScheduler::Step(double gameTime) {
  auto& s = S();
  const uint64_t before = s.nextOrder;  // events scheduled from here on wait for the next step
  while (!s.heap.empty()) {
    const Entry& top = s.heap.front();
    if (top.due > gameTime + kSlack || top.order >= before) break;
    std::pop_heap(s.heap.begin(), s.heap.end(), Later{});
    Entry e = std::move(s.heap.back());
    s.heap.pop_back();
    TimerHandle& h = *e.handle;
    if (e.generation != h.generation_ || !h.pending_) continue;
    std::function<void()> call = std::move(h.call_);
    Disarm(h);
    if (h.OwnerGone()) continue;
    try {
      call();
    } catch (const std::exception& ex) {
      LogCaughtException(ex, "a timer callback");
    } catch (...) {
      LogUnknownException("a timer callback");
    }
  }
}

size_t TimerScheduler::PendingCount() { return S().pending; }

void TimerScheduler::ResetForTests() {
  auto& s = S();
  for (Entry& e : s.heap) {
    e.handle->pending_ = false;
    e.handle->call_ = nullptr;
  }
  s = State();
}

}  // namespace engine
