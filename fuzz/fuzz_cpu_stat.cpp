// A first line of the kernel's statistics file: counters or an exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "scene/helpers/DeviceUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    KXW::DeviceUtils::ParseCpuStatLine(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  return 0;
}
