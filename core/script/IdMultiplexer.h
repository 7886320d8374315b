#pragma once
#include <cstdint>
#include <deque>
#include <map>

// An integer id pool: returned ids come back first, in the order returned.
class IdMultiplexer {
 public:
  IdMultiplexer(int32_t lowerBound, int32_t upperBound) : m_LowerBound(lowerBound), m_UpperBound(upperBound) {}
  // -1 when every id of the range is in use.
  int32_t Get();
  // Queued even when it was not in use, so an id returned twice is handed out twice.
  void Return(int32_t id);

 private:
  int32_t m_LowerBound;
  int32_t m_UpperBound;
  std::map<int32_t, bool> m_UsedId;
  std::deque<int32_t> m_IdleId;
};
