// Any bytes, cut into receives of sizes the bytes choose, through the tool's
// frame splitter: frames or FrameError, never a crash or a read outside.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devtools/assets_replace/NetPacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using KXW::AssetsReplace::Bytes;
  using KXW::AssetsReplace::NetPacker;
  // Small enough that growth is reached without large allocations.
  NetPacker::MaxFrameLength = 1 << 22;
  Bytes buffer(1048576);
  int received = 0, bufferSize = 1048576;
  size_t at = 0;
  try {
    while (at < size) {
      const size_t chunk = 1 + data[at] % 64;
      ++at;
      const size_t n = std::min({chunk, size - at, static_cast<size_t>(bufferSize - received)});
      std::memcpy(buffer.data() + received, data + at, n);
      at += n;
      received += static_cast<int>(n);
      NetPacker::SplitPack(buffer, received, bufferSize, [](Bytes) {});
      if (received < 0 || received > bufferSize || static_cast<size_t>(bufferSize) != buffer.size()) __builtin_trap();
    }
  } catch (const KXW::AssetsReplace::FrameError&) {
  }
  return 0;
}
