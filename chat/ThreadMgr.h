#pragma once
// The chat layer's main-thread queue (how chat events reach the scripts) and
// its registry of worker threads.
#include <cstdint>
#include <functional>
#include <stop_token>

namespace KXW::Chat::Utils {

class ThreadMgr {
 public:
  using Action = std::function<void()>;
  using ThreadFun = std::function<void(std::stop_token)>;

  // The first thread to use the class is the main thread.
  static void Init();
  static bool IsMainThread();

  // Any thread. An empty action is skipped by the pump.
  static void RunInMainThread(Action action);

  // Main thread, once per frame: forgets finished threads, then runs every queued
  // action, including those this thread queues meanwhile. A failing action ends
  // the pass and reaches the caller; the actions behind it stay queued.
  static void FixedUpdate();

  // A background thread running threadFun; its id, or 0 with a warning.
  static int32_t OpenThread(ThreadFun threadFun, bool isBackground = true);
  // A C++ thread cannot be killed where it stands: these ask the thread to stop
  // and forget it.
  static void CloseThread(int32_t threadId);
  static void CloseThreadAll();

  static size_t ThreadCount();
  static size_t QueuedCount();
};

}  // namespace KXW::Chat::Utils
