// Any bytes as a native library's text and as the UDID file: each byte one
// character, the split keeps every part, and the file's value is checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/device/Foundation.h"
#include "platform/device/KXOpenUDID.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = KX::Foundation::StringFromCString(bytes.c_str());
  const auto parts = KX::Foundation::SplitUUIDs(text);
  size_t joined = parts.size() - 1;
  for (const auto& p : parts) joined += p.size();
  if (joined != text.size()) __builtin_trap();
  const std::string udid = KX::KXOpenUDID::AcceptFileUdid(bytes);
  if (udid.size() > KX::KXOpenUDID::kMaxFileUdid) __builtin_trap();
  return 0;
}
