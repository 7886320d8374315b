#include "core/dispatch/PlatformCommon.h"

#include "engine/runtime/Clock.h"

namespace KXW::Platform {

int32_t Common::endfix = 0;

std::string Common::GetUniqueName(const std::string& prefix) {
  return prefix + "_" + std::to_string(endfix++) + "_" + std::to_string(engine::Clock::LocalTicks());
}

}  // namespace KXW::Platform
