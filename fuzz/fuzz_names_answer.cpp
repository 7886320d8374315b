// Any bytes as the name service's batch answer or the locator's cache text:
// true only for an object with "servers", every stored entry an https (or,
// allowed, http) address on a plain host name, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/Names.h"
#include "platform/services/PlatformWeb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using KX::Names;
  const std::string text(reinterpret_cast<const char*>(data), size);
  KX::PlatformWeb::AllowPlainHttp = size % 2 == 1;
  Names::NameTable table{{"auth2", {{"https"}, "auth2.kxw.localhost", 443, {""}}}};
  Names::HandleJsonStructure(text, table);
  for (const auto& [name, entry] : table) {
    if (entry.schema.empty() || entry.host.empty()) std::abort();
    const std::string& scheme = entry.schema.front();
    if (scheme != "https" && !(scheme == "http" && KX::PlatformWeb::AllowPlainHttp)) std::abort();
    if (entry.host.find_first_of("/?#@:") != std::string::npos) std::abort();
  }
  return 0;
}
