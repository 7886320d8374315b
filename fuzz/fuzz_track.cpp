// Bytes as the fields of a track and of a track list, then evaluations of the
// track at fractions taken from the input, with and without random offsets,
// and its random copy: every input gives a record or a refused load.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>

#include "SettingsFields.h"
#include "act/track/TrackMgr.h"
#include "core/log/D.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/JsonDataAsset.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    KXW::TrackMgr::RegisterTrackAssetTypes();
    D::EnableLog = false;
    D::EnableWarning = false;
    D::EnableError = false;
    return true;
  }();
  (void)ready;
  if (auto list = std::dynamic_pointer_cast<KXW::TrackAssetList>(kxwfuzz::DecodeFields(KXW::TrackAssetList::kTypeName, data, size)))
    list->Contains("fuzz");
  auto track = std::dynamic_pointer_cast<TrackInfo>(kxwfuzz::DecodeFields(TrackInfo::kTypeName, data, size));
  if (!track) return 0;
  // Fractions from the input's bytes, four at a time.
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    float f;
    std::memcpy(&f, data + i, 4);
    track->Evaluate(f);
    track->Evaluate(f, {0, 0, 0}, {10, 0, 0});
    track->Evaluate(f, {0, 0, 0}, {10, 0, 0}, true);
  }
  auto random = track->GetRandomTrack();
  random->Evaluate(0.5f, {0, 0, 0}, {1, 1, 1});
  return 0;
}
