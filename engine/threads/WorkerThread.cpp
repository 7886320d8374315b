/*
 * Runs a body on its own std::thread and holds the constructor until that thread has published its
 * id. Stopping is cooperative: the request travels through a stop token, and Clock is notified so
 * that a body in one of the static sleeps looks at its token again. The alive flag sits in a
 * shared block, which a detached thread can still write after the object is gone.
 */
#include "engine/threads/WorkerThread.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <mutex>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/threads/ThreadId.h"

namespace engine {

WorkerThread::WorkerThread(std::string name, Body body) : name_(std::move(name)), shared_(std::make_shared<Shared>()) {
  // Thrown before the thread exists: unwinding past a joinable std::thread would terminate the
  // process.
  if (!body) throw ArgumentError("worker thread " + name_ + " has no body");
  std::mutex m;
  std::condition_variable started;
  int32_t id = 0;
  thread_ = std::thread([&m, &started, &id, shared = shared_, token = stop_.get_token(), threadName = name_,
                         fn = std::move(body)] {
    {
      // Notified under the lock: the constructor's cv dies as soon as it sees the id.
      std::lock_guard lock(m);
      id = CurrentThreadId();
      started.notify_one();
    }
    try {
      fn(token);
    } catch (const std::exception& e) {
      Log::Exception("worker thread " + threadName + " failed: " + e.what());
    } catch (...) {
      Log::Exception("worker thread " + threadName + " failed");
    }
    shared->alive.store(false);
  });
  pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
  std::unique_lock lock(m);
  // The id check covers a thread that notified before this wait began. The lambda refers to the
  // constructor's locals, so returning earlier would leave it with dangling references.
  started.wait(lock, [&] { return id != 0; });
  id_ = id;
}

WorkerThread::~WorkerThread() {
  RequestStop();
  // Destroyed by its own body (a timer dropped from its tick): it cannot wait for itself.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  Join();
}

void WorkerThread::RequestStop() {
  // request_stop is true for the first request alone, so repeated calls, the destructor's
  // included, notify nobody again.
  if (stop_.request_stop()) Clock::NotifyWaiters();
}

bool WorkerThread::StopRequested() const { return stop_.stop_requested(); }

bool WorkerThread::IsAlive() const { return shared_->alive.load(); }

void WorkerThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

bool WorkerThread::SleepUnlessStopped(const std::stop_token& token, int64_t timeoutNs) {
  return SleepUntilUnlessStopped(token, Clock::MonotonicNs() + timeoutNs);
}

bool WorkerThread::SleepUntilUnlessStopped(const std::stop_token& token, int64_t deadlineNs) {
  return !Clock::WaitUntil(deadlineNs, [&token] { return token.stop_requested(); });
}

}  // namespace engine
