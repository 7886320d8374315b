// One line of the session list file: parsed or refused with a reason, never worse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/SessionInfo.h"

// Parses the input as a session line, where a refusal must leave a reason in error, and requires
// any record it gives to parse again once serialized.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto record = KXW::Chat::SessionRecords::DeserializeSessionInfo(line, error);
  if (!record && error.empty()) std::abort();
  if (record) {
    const std::string again =
        KXW::Chat::SessionRecords::SerializeSessionInfo(record->sessionID, record->info.get(), record->deleted);
    std::string error2;
    if (!KXW::Chat::SessionRecords::DeserializeSessionInfo(again, error2)) std::abort();
  }
  // Runs on the raw input even when the line was refused, so escaping must be reversible for any
  // bytes.
  if (KXW::Chat::SessionRecords::Unescape(KXW::Chat::SessionRecords::Escape(line)) != line) std::abort();
  return 0;
}
