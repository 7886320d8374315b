// Any bytes as a catalogue file, and as the MS-NRBF stream inside one: a
// catalogue or CatalogueError, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "boot/bundles/BundleDatas.h"
#include "engine/runtime/Log.h"
#include "net/transport/ZLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetConsoleEcho(false);
    return true;
  }();
  (void)quiet;
  std::vector<uint8_t> bytes(data, data + size);
  try {
    AB::BundleDatas::Deserialize(bytes);
  } catch (const AB::CatalogueError&) {
  }
  try {
    AB::BundleDatas d = AB::BundleDatas::Deserialize(Crypto::ZLib::Zip(bytes, 0, -1));
    AB::BundleDatas::Deserialize(AB::BundleDatas::Serialize(d));
  } catch (const AB::CatalogueError&) {
  }
  return 0;
}
