// Any bytes as the diagnostic-log configuration: switches set, an error for a
// member that is no boolean, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/Errors.h"
#include "platform/device/Foundation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KX::Foundation::ResetForTests();
  try {
    KX::Foundation::SetDebugLogEnable(std::string(reinterpret_cast<const char*>(data), size), true);
  } catch (const engine::InvalidOperationError&) {
  }
  return 0;
}
