// Any text through the typed-text interpreter, in a language chosen by the
// first byte: nothing escapes, and a text that is no JSON object comes back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/l10n/LocalizationMgr.h"
#include "core/tables/TextSource.h"
#include "engine/runtime/Log.h"

using KXW::Localization::LocalizationMgr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    engine::Log::SetConsoleEcho(false);
    KXW::TextSource::Set([](const std::string&) {
      return std::optional<std::string>("key\ttext\nA\t{0} and {1}\nB\t{{{0}}}\nC\tplain\nD\t{0:N2} {\n");
    });
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  LocalizationMgr::mLanguageID = static_cast<int32_t>(data[0] % 11) - 1;  // -1 to 9: outside the list too
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string result = LocalizationMgr::Parse(text, data[0] & 0x80 ? "cn" : "");
  const size_t first = text.find_first_not_of(" \t\r\n");
  const bool object = first != std::string::npos && text[first] == '{';
  if (!object && text.rfind("LC_", 0) != 0 && result != text) __builtin_trap();
  return 0;
}
