#pragma once
// The client's estimate of the server clock: local UTC milliseconds since
// the Unix epoch plus the difference that the scripts set. The component
// itself does nothing; everything is static.
#include <cstdint>

#include "engine/scene/Behaviour.h"

class GameServerTimeMgr : public engine::Behaviour {
 public:
  static constexpr int64_t UTC_NOW_1970_TICK = 621355968000000000;
  static inline int64_t m_diffTime = 0;

  static int64_t GetLocalNowStampMS();
  static void SetTimeDelta(int64_t diffTime) { m_diffTime = diffTime; }
  static int64_t GetGameTimeMS() { return GetLocalNowStampMS() + m_diffTime; }
  // Whole seconds, rounded down exactly.
  static int64_t GetGameTimeSec();
  static void ResetForTests() { m_diffTime = 0; }
};
