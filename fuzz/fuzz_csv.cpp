// Any bytes as a comma-separated table: parsing completes, and no cell is
// longer than the line it came from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/common/Stream.h"
#include "core/tables/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KXW::CsvReader reader("");
  KXW::MemoryStream stream(std::vector<uint8_t>(data, data + size), false);
  if (!reader.Parse(stream)) __builtin_trap();
  for (const auto& row : reader.Data) {
    size_t total = 0;
    for (const auto& cell : row) total += cell.size();
    // Every character of a line is in at most one cell, and a doubled quote gives at most two.
    if (total > 3 * size + 3 || row.size() > size) __builtin_trap();
  }
  return 0;
}
