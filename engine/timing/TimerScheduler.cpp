#include "engine/timing/TimerScheduler.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// Pending events in time buckets of 1/1024 s, in time order; inside a bucket
// in scheduling order, sorted by due time when the bucket falls due. An
// entry is live while its handle is pending with the same order: cancelled
// and re-scheduled events leave stale entries that are skipped. A handle
// stays alive while the queue names it.
constexpr double kBucketsPerSecond = 1024.0;

// Game time never runs below 0, so truncation is the floor.
int64_t BucketOf(double due) { return static_cast<int64_t>(due * kBucketsPerSecond); }

}  // namespace

struct TimerSchedulerState {
  struct Entry {
    double due;
    uint64_t order;
    TimerHandle* handle;
  };
  using Buckets = std::map<int64_t, std::vector<Entry>>;
  Buckets buckets;
  std::vector<Entry>* recent = nullptr;  // the bucket of the last schedule
  int64_t recentKey = 0;
  size_t entries = 0;
  uint64_t nextOrder = 0;
  size_t pending = 0;

  // A listed handle holds itself: the queue lets go of those it still names when it goes, at the end
  // of the process with events pending, and on a reset. Their calls are dropped, not run.
  ~TimerSchedulerState() { ReleaseListed(std::move(buckets)); }
  static void ReleaseListed(Buckets listed) {
    for (auto& [key, bucket] : listed)
      for (const Entry& e : bucket) {
        e.handle->pending_ = false;
        e.handle->call_ = nullptr;
      }
    for (auto& [key, bucket] : listed)
      for (const Entry& e : bucket) TimerScheduler::Unlist(*e.handle);
  }
};

namespace {

using Entry = TimerSchedulerState::Entry;

TimerSchedulerState& TheTimerScheduler() {
  static TimerSchedulerState s;
  return s;
}

}  // namespace

void TimerScheduler::Disarm(TimerHandle& h) {
  if (h.pending_) --TheTimerScheduler().pending;
  h.pending_ = false;
  h.call_ = nullptr;
}

void TimerScheduler::Unlist(TimerHandle& h) {
  // The last entry may hold the last reference: release it last.
  if (--h.listed_ == 0) std::shared_ptr<TimerHandle> keep = std::move(h.self_);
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
  auto& s = TheTimerScheduler();
  const double delay = delaySeconds > 0.0f ? static_cast<double>(delaySeconds) : 0.0;
  h.pending_ = true;
  h.call_ = std::move(call);
  h.order_ = s.nextOrder++;
  ++s.pending;
  if (h.listed_++ == 0) h.self_ = handle;
  const double due = Time::GameTimeAsDouble() + delay;
  // Events scheduled together mostly share a bucket.
  const int64_t key = BucketOf(due);
  if (!s.recent || s.recentKey != key) {
    s.recent = &s.buckets[key];
    s.recentKey = key;
  }
  s.recent->push_back({due, h.order_, &h});
  ++s.entries;
  // Stale entries are bounded by the live ones.
  if (s.entries > 64 && s.entries > 4 * s.pending) {
    std::vector<Entry> stale;
    for (auto it = s.buckets.begin(); it != s.buckets.end();) {
      std::erase_if(it->second, [&](const Entry& e) {
        const bool dead = !e.handle->pending_ || e.handle->order_ != e.order;
        if (dead) stale.push_back(e);
        return dead;
      });
      it = it->second.empty() ? s.buckets.erase(it) : std::next(it);
    }
    s.recent = nullptr;
    s.entries -= stale.size();
    for (const Entry& e : stale) Unlist(*e.handle);
  }
}

void TimerScheduler::Cancel(const std::shared_ptr<TimerHandle>& handle) {
  if (handle) Disarm(*handle);
}

bool TimerScheduler::IsPending(const std::shared_ptr<TimerHandle>& handle) {
  return handle && handle->pending_ && !handle->OwnerGone();
}

void TimerScheduler::Step(double gameTime) {
  auto& s = TheTimerScheduler();
  // The due events are taken out first: events scheduled from here on,
  // even with no delay, wait for the next step.
  const double now = gameTime + kSlack;
  const int64_t last = BucketOf(now);
  std::vector<Entry> due;
  while (!s.buckets.empty() && s.buckets.begin()->first <= last) {
    auto first = s.buckets.begin();
    const int64_t key = first->first;
    std::vector<Entry> bucket = std::move(first->second);
    s.buckets.erase(first);
    s.recent = nullptr;
    if (!std::is_sorted(bucket.begin(), bucket.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; }))
      std::stable_sort(bucket.begin(), bucket.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    auto notYet = std::find_if(bucket.begin(), bucket.end(), [now](const Entry& e) { return e.due > now; });
    due.insert(due.end(), bucket.begin(), notYet);
    if (notYet != bucket.end()) {
      s.buckets.emplace(key, std::vector<Entry>(notYet, bucket.end()));  // only the last bucket is partly due
      break;
    }
  }
  s.entries -= due.size();
  for (const Entry& e : due) {
    TimerHandle& h = *e.handle;
    // The entry keeps the handle listed, so alive, through its callback.
    if (h.pending_ && h.order_ == e.order) {
      std::function<void()> call = std::move(h.call_);
      Disarm(h);
      if (!h.OwnerGone()) {
        try {
          call();
        } catch (const std::exception& ex) {
          LogCaughtException(ex, "a timer callback");
        } catch (...) {
          LogUnknownException("a timer callback");
        }
      }
    }
    Unlist(h);
  }
}

size_t TimerScheduler::PendingCount() { return TheTimerScheduler().pending; }

void TimerScheduler::ResetForTests() {
  auto& s = TheTimerScheduler();
  TimerSchedulerState::Buckets listed = std::move(s.buckets);
  s.buckets.clear();
  s.recent = nullptr;
  s.recentKey = 0;
  s.entries = 0;
  s.nextOrder = 0;
  s.pending = 0;
  TimerSchedulerState::ReleaseListed(std::move(listed));
}

}  // namespace engine
