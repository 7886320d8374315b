// Any bytes as a device-facts file: facts or DeviceFactsError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/DeviceFacts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    engine::Device::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const engine::DeviceFactsError&) {
  }
  return 0;
}
