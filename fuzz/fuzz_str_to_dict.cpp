// Any bytes as a support configuration text: a map or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/DCapture.h"
#include "platform/plugins/SDKHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KXW::testing::DCapture capture;  // error lines go nowhere
  auto map = KXW::SDKHelper::StrToDict(std::string(reinterpret_cast<const char*>(data), size));
  if (map && !map->is_object()) __builtin_trap();
  capture.Take();
  return 0;
}
