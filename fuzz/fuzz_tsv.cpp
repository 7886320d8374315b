// Any bytes as a language's table file: every entry is a prefixed key with a
// one-line text, and lookups answer the entry or the key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/l10n/LocalizationMgr.h"
#include "core/tables/TextSource.h"

using KXW::Localization::LocalizationMgr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  KXW::TextSource::Set([&file](const std::string&) { return std::optional<std::string>(file); });
  LocalizationMgr::Realse();
  for (const auto& [key, text] : LocalizationMgr::Load("en")) {
    if (key.rfind("LC_", 0) != 0) __builtin_trap();
    if (key.find_first_of("\t\r\n") != std::string::npos) __builtin_trap();
    if (text.find_first_of("\t\r\n") != std::string::npos) __builtin_trap();
    const std::string got = LocalizationMgr::Get(key, "en");
    if (got != (text.empty() ? key : text)) __builtin_trap();
  }
  return 0;
}
