#include "troops/GameServerTimeMgr.h"

#include "engine/runtime/Clock.h"

int64_t GameServerTimeMgr::GetLocalNowStampMS() {
  // In integers: a double loses the last tick digits above 2^53 and can land a millisecond off.
  return (engine::Clock::UtcTicks() - UTC_NOW_1970_TICK) / 10000;
}

int64_t GameServerTimeMgr::GetGameTimeSec() {
  const int64_t ms = GetGameTimeMS();
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}
