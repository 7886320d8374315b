#pragma once
// The main-thread dispatcher: any thread queues actions, the main thread runs
// them when the scripts call FixedUpdate. Also a registry of worker threads.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace KXW {

class ThreadMgr {
 public:
  using Action = std::function<void()>;
  // Workers get a stop token: a C++ thread cannot be stopped where it stands,
  // so CloseThread asks it to return and forgets it.
  using WorkerFun = std::function<void(std::stop_token)>;

  // Makes sure the state exists; the first thread to use the dispatcher becomes the main thread.
  static void Init();
  static bool IsMainThread();
  static int32_t MainThreadId();

  // Any thread: queue an action for the next FixedUpdate. An empty action is skipped when drained.
  static void RunInMainThread(Action fun);

  // Main thread: drop finished workers, then run every queued action in order, including the ones
  // this thread queues while draining; what other threads queue meanwhile waits for the next drain.
  // A failing action ends the drain; the actions behind it stay queued.
  static void FixedUpdate();

  // Main thread: start a (background) worker; its id, or 0 with a warning on failure.
  static int32_t OpenThread(WorkerFun threadFun, bool isBackground = true);
  static int32_t OpenThread(std::function<void()> threadFun, bool isBackground = true);
  static void CloseThread(int32_t threadId);
  static void CloseThreadAll();

  // Registered workers (finished ones stay until the next FixedUpdate).
  static size_t WorkerCount();
  static size_t QueuedCount();

  // For tests: forget the main thread, the queue and the registry.
  static void ResetForTests();
};

}  // namespace KXW
