/*
 * Feeds one queue of work items to a fixed group of threads. QueueUserWorkItem appends and wakes
 * one worker, and Run takes the oldest item and executes it outside the lock. The queue, running_
 * and stopping_ share mutex_, which lets WaitIdle and Shutdown judge them together.
 */
#include "engine/threads/ThreadPool.h"

#include <pthread.h>

#include <exception>

#include "engine/runtime/Log.h"

namespace engine {

ThreadPool::ThreadPool(int workerCount, std::string name) : name_(std::move(name)) {
  if (workerCount < 1) workerCount = 1;
  workers_.reserve(static_cast<size_t>(workerCount));
  for (int i = 0; i < workerCount; ++i) {
    workers_.emplace_back([this] { Run(); });
    // Linux limits thread names to 15 characters.
    pthread_setname_np(workers_.back().native_handle(), name_.substr(0, 15).c_str());
  }
}

ThreadPool::~ThreadPool() { Shutdown(); }

ThreadPool& ThreadPool::Shared() {
  static ThreadPool* pool = new ThreadPool(4, "shared-pool");  // never destroyed: items may run during exit
  return *pool;
}

bool ThreadPool::QueueUserWorkItem(WorkItem item) {
  if (!item) return false;
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock as the push, so no item can slip in after the workers have
    // drained the queue and left.
    if (stopping_) return false;
    items_.push_back(std::move(item));
  }
  workCv_.notify_one();
  return true;
}

// An item must not call this on its own pool: it counts as running until it returns, so the wait
// would never end.
void ThreadPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  idleCv_.wait(lock, [this] { return items_.empty() && running_ == 0; });
}

void ThreadPool::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
  }
  workCv_.notify_all();
  // Joined without the lock, which the workers need to finish the queue.
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
}

size_t ThreadPool::PendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

void ThreadPool::Run() {
  for (;;) {
    WorkItem item;
    {
      std::unique_lock lock(mutex_);
      workCv_.wait(lock, [this] { return stopping_ || !items_.empty(); });
      if (items_.empty()) return;  // stopping and drained
      item = std::move(items_.front());
      items_.pop_front();
      // Counted in the same locked step as the removal, so WaitIdle can't find the item neither
      // queued nor running.
      ++running_;
    }
    try {
      item();
    } catch (const std::exception& e) {
      Log::Exception(name_ + " work item failed: " + e.what());
    } catch (...) {
      Log::Exception(name_ + " work item failed");
    }
    item = nullptr;  // its captures die before the pool counts it finished
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (items_.empty() && running_ == 0) idleCv_.notify_all();
    }
  }
}

}  // namespace engine
