// A received message body read as a payload; what reads back writes and reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "chat/ChatMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  try {
    auto payload = KXW::Chat::Payload::FromJson(body);
    if (payload) {
      const std::string again = payload->ToJson();
      if (KXW::Chat::Payload::FromJson(again)->ToJson() != again) std::abort();
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
