// Any bytes as a typed tab-separated table: errors end the parse (logged),
// and every row fits the header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/common/Stream.h"
#include "core/tables/XsvReader.h"
#include "engine/runtime/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetConsoleEcho(false);
    return true;
  }();
  (void)quiet;
  KXW::MemoryStream stream(std::vector<uint8_t>(data, data + size), false);
  const XsvReader::Table table = XsvReader::Parse(stream);
  for (const auto& [key, row] : table) {
    if (key.is_null()) __builtin_trap();
    if (static_cast<size_t>(row.Count()) >= XsvReader::Titles.size()) __builtin_trap();
  }
  return 0;
}
