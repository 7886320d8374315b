#pragma once
// The receive queue shared by every connector: socket threads add, the main
// thread drains within a bounded count and time and hands each message to every
// listener.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/connector/NetMsgData.h"

namespace KXW {

class NetMsgMgr {
 public:
  using Listener = std::function<void(const NetMsgData&)>;
  // Gets the queued record itself, the same one every other listener gets.
  using SharedListener = std::function<void(const std::shared_ptr<NetMsgData>&)>;

  static constexpr int MAX_INVOKE_COUNT = 50;
  static constexpr int MAX_INVOKE_TICK = 25;  // ms on the engine stopwatch

  // Off by default: a message log carries whole bodies.
  static inline std::atomic<bool> DebugMsg{false};

  static void Init();
  // Any thread.
  static void AddMsg(NetMsgData data);
  // Main thread.
  static void FixedUpdate();
  static void AddListener(const std::string& name, Listener callback);
  static void AddListener(const std::string& name, SharedListener callback);
  static void RemoveListener(const std::string& name);

  static size_t QueuedCount();
  static void ResetForTests();

 private:
  static void InvokeRecvHook(const std::shared_ptr<NetMsgData>& data);

  static inline std::mutex mQueueLock;
  // Each record is made once, on the socket thread, and handed as it is to every listener.
  static inline std::deque<std::shared_ptr<NetMsgData>> mNetMsgQueue;
  // Registration order; a replaced listener keeps its place.
  static inline std::vector<std::pair<std::string, SharedListener>> mNetMsgListener;
};

}  // namespace KXW
