/*
 * Hands out integer ids from an inclusive range, scanning for the lowest unused one only when no
 * returned id is waiting.
 */
#include "core/script/IdMultiplexer.h"

int32_t IdMultiplexer::Get() {
  int32_t id;
  if (!m_IdleId.empty()) {
    id = m_IdleId.front();
    m_IdleId.pop_front();
  } else {
    bool found = false;
    // The 64-bit counter can step past an upper bound of INT32_MAX without overflowing.
    for (int64_t i = m_LowerBound; i <= m_UpperBound && !found; ++i) {
      if (!m_UsedId.count(static_cast<int32_t>(i))) {
        id = static_cast<int32_t>(i);
        found = true;
      }
    }
    if (!found) return -1;
  }
  m_UsedId[id] = true;
  return id;
}

void IdMultiplexer::Return(int32_t id) {
  m_UsedId.erase(id);
  m_IdleId.push_back(id);
}
