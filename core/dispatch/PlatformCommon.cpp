#include "core/dispatch/PlatformCommon.h"

#include "engine/runtime/Clock.h"

namespace KXW::Platform {

int32_t Common::endfix = 0;

std::string Common::GetUniqueName(const std::string& prefix) {
  const int32_t n = endfix;
  // Past the largest value the counter goes on from the smallest, as 32-bit arithmetic does.
  endfix = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
  return prefix + "_" + std::to_string(n) + "_" + std::to_string(engine::Clock::LocalTicks());
}

}  // namespace KXW::Platform
