#pragma once
// A fixed set of worker threads that run queued work items in order of queuing.
// Background file writes use the shared pool.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  using WorkItem = std::function<void()>;

  explicit ThreadPool(int workerCount, std::string name = "pool");
  ~ThreadPool();  // Shutdown()
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The process-wide pool; it lives until the process ends.
  static ThreadPool& Shared();

  // Queues an item; false (and nothing queued) once shut down or for an empty item.
  // An item that throws is logged as an engine exception; the worker goes on.
  bool QueueUserWorkItem(WorkItem item);

  // Blocks until every item queued so far has finished.
  void WaitIdle();

  // Refuses new items, runs every queued one, then joins the workers. Idempotent.
  void Shutdown();

  int WorkerCount() const { return static_cast<int>(workers_.size()); }
  size_t PendingCount() const;

 private:
  void Run();

  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable workCv_;
  std::condition_variable idleCv_;
  std::deque<WorkItem> items_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
