#pragma once
// A named thread that runs one body and stops cooperatively: RequestStop sets
// the body's stop token and wakes engine-clock waits, and the body returns soon.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace engine {

class WorkerThread {
 public:
  using Body = std::function<void(std::stop_token)>;

  // Starts the thread at once and returns when its id is known. Throws
  // std::system_error when no thread can be created, ArgumentError for an empty body.
  // An exception leaving the body is logged as an engine exception.
  WorkerThread(std::string name, Body body);
  // Requests a stop and joins.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void RequestStop();
  bool StopRequested() const;
  // True until the body has returned.
  bool IsAlive() const;
  void Join();
  // Lets the thread run on unowned; the object then only reports on it.
  void Detach();

  int32_t Id() const { return id_; }
  const std::string& Name() const { return name_; }

  // Waits on the engine clock for timeoutNs, or until it reaches deadlineNs, or until a
  // stop is requested; true when stopped.
  static bool SleepUnlessStopped(const std::stop_token& token, int64_t timeoutNs);
  static bool SleepUntilUnlessStopped(const std::stop_token& token, int64_t deadlineNs);

 private:
  struct Shared {
    std::atomic<bool> alive{true};
  };
  std::string name_;
  std::stop_source stop_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  int32_t id_ = 0;
};

}  // namespace engine
