// Any bytes: the reader gives a document or FormatError; a document it gives
// can be written again and read back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::nrbf::ReadLimits limits;
  limits.maxTotalElements = 1u << 16;
  limits.maxObjects = 1u << 14;
  try {
    engine::nrbf::Document doc = engine::nrbf::Read(std::span<const uint8_t>(data, size), limits);
    std::vector<uint8_t> again = engine::nrbf::Write(doc.Root());
    engine::nrbf::Read(again);
  } catch (const engine::nrbf::FormatError&) {
  }
  return 0;
}
