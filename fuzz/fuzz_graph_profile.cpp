// Any bytes as the Graph API's profile answer, with a success and an error
// status: a result with members or an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/login/FacebookKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (long status : {200L, 400L}) {
    const auto r = KXW::FacebookKit::ReadGraphAnswer(text, status);
    if (r.Error.empty() && status >= 400) __builtin_trap();
  }
  return 0;
}
