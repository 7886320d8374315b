// Any bytes: parsing and decoding every entry give assets or BundleFileError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/BundleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    engine::BundleFile f = engine::BundleFile::Parse(std::vector<uint8_t>(data, data + size), "fuzz");
    for (const engine::BundleEntry& e : f.Entries()) {
      try {
        f.LoadAsset(e.path);
      } catch (const engine::BundleFileError&) {
      }
    }
  } catch (const engine::BundleFileError&) {
  }
  return 0;
}
