// The sound-bank catalogue: any bytes are read into tables or refused with an error.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "audio/SDKWwiseMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto c = KXW::Wwise::SDKWwiseMgr::ReadCatalogue(data, size);
    for (const auto& [bank, needs] : c.dependences)
      for (const auto& n : needs)
        if (n == bank) __builtin_trap();  // a bank never depends on itself
  } catch (const std::runtime_error&) {
  }
  return 0;
}
