#pragma once
// Deadlines on the engine clock (steady in manual mode, so tests step them), checked by one timer thread: each key has at
// most one pending deadline, and due ones run in deadline order outside the lock.
// An expiry may still run just after its Remove; the callback checks that its
// target still wants it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/threads/PeriodicTimer.h"

namespace Net::Tcp::Common {

class DeadlineWatch {
 public:
  explicit DeadlineWatch(std::string name);
  DeadlineWatch(const DeadlineWatch&) = delete;
  DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  // The one watch of the transport's time limits.
  static DeadlineWatch& Transport();

  // Replaces the key's pending deadline, if any.
  void Add(const void* key, int64_t deadlineNs, std::function<void()> expire);
  void Remove(const void* key);

 private:
  using Order = std::pair<int64_t, uint64_t>;  // deadline, then arrival
  void RemoveLocked(const void* key);
  void Tick();

  const std::string m_Name;
  std::mutex m_Lock;
  uint64_t m_Arrivals = 0;
  std::map<Order, std::pair<const void*, std::function<void()>>> m_Due;
  std::unordered_map<const void*, Order> m_ByKey;
  engine::PeriodicTimer m_Timer;
};

}  // namespace Net::Tcp::Common
