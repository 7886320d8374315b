// Any bytes, as the payload of every registered data-asset kind: each gives
// an object or an exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "act/ActAssets.h"
#include "act/track/TrackMgr.h"
#include "engine/assets/DataAsset.h"
#include "engine/runtime/StartupHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::StartupHooks::Run(engine::StartupPhase::BeforeFirstScene);
    // Registered from files the fuzzer does not otherwise link.
    KXW::Act::RegisterActAssetTypes();
    KXW::TrackMgr::RegisterTrackAssetTypes();
    return true;
  }();
  (void)ready;
  for (const std::string& kind : engine::DataAssetKinds::TypeNames()) {
    try {
      engine::DataAssetKinds::Decode(kind, "fuzz", std::span<const uint8_t>(data, size));
    } catch (const std::exception&) {
    }
  }
  return 0;
}
