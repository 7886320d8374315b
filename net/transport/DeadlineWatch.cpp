/*
 * Holds pending callbacks in two maps that change together under one lock: m_Due sorted by
 * deadline, m_ByKey to find a key's entry. Adding a new earliest deadline starts the timer, and it
 * is stopped once nothing is pending.
 */
#include "net/transport/DeadlineWatch.h"

#include <vector>

#include "engine/runtime/Clock.h"
#include "net/transport/Guarded.h"

namespace Net::Tcp::Common {
namespace {

constexpr int64_t kWatchPeriodNs = 50'000'000;

}  // namespace

DeadlineWatch& DeadlineWatch::Transport() {
  static auto* watch = new DeadlineWatch("NetTransport time-out");  // never destroyed: it may tick during exit
  return *watch;
}

DeadlineWatch::DeadlineWatch(std::string name) : m_Name(name), m_Timer(std::move(name), [this] { Tick(); }) {}

void DeadlineWatch::Add(const void* key, int64_t deadlineNs, std::function<void()> expire) {
  std::lock_guard lock(m_Lock);
  RemoveLocked(key);
  // The arrival number keeps equal deadlines distinct and in order of adding: {100, 0} runs before
  // {100, 1}.
  const Order order{deadlineNs, m_Arrivals++};
  m_Due.emplace(order, std::make_pair(key, std::move(expire)));
  m_ByKey.emplace(key, order);
  // The earliest deadline (re)bases the checks on the clock as it runs now.
  if (m_Due.begin()->first == order) m_Timer.Start(kWatchPeriodNs);
}

void DeadlineWatch::Remove(const void* key) {
  std::lock_guard lock(m_Lock);
  RemoveLocked(key);
  if (m_Due.empty()) m_Timer.Stop();
}

// The caller must hold m_Lock. The entry in m_Due goes first because its position is read from
// m_ByKey.
void DeadlineWatch::RemoveLocked(const void* key) {
  auto it = m_ByKey.find(key);
  if (it == m_ByKey.end()) return;
  m_Due.erase(it->second);
  m_ByKey.erase(it);
}

void DeadlineWatch::Tick() {
  const int64_t now = engine::Clock::MonotonicNs();
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(m_Lock);
    while (!m_Due.empty() && m_Due.begin()->first.first <= now) {
      auto node = m_Due.extract(m_Due.begin());
      m_ByKey.erase(node.mapped().first);
      due.push_back(std::move(node.mapped().second));
    }
    if (m_Due.empty()) m_Timer.Stop();
  }
  // With the lock released, a callback can call Add or Remove here without deadlocking.
  for (auto& fn : due) Guarded(m_Name.c_str(), fn);
}

}  // namespace Net::Tcp::Common
