#pragma once
// The versioned bundle cache: bundle files by name and content hash under
// the data folder ("BundleCache/<name>/<hash>"). Versions downloaded from an
// address ending in "_<hash>" are kept under the plain name, so a later
// request for the plain name finds them. Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/Hash128.h"

namespace engine {

class BundleCache {
 public:
  static constexpr const char* kFolderName = "BundleCache";

  // The cache folder, as text for the log.
  static std::string CachePath();
  // The bundle name of an address: its last part without a query and without a "_<hash>" suffix.
  static std::string BundleNameOf(std::string_view url, const Hash128& hash);

  // False for the zero hash and for names that are no plain file name.
  static bool IsVersionCached(std::string_view name, const Hash128& hash);
  // Whether the version is cached and its file holds that version's bytes
  // (read and hashed at each call). A cached file that does not is removed, so
  // the version counts as missing from then on and is fetched again; `fault`
  // then says why (it is left alone when the version is simply not cached).
  static bool VerifyCachedVersion(std::string_view name, const Hash128& hash, std::string* fault = nullptr);
  // The file of a version; empty when the name or hash cannot be cached.
  static std::string CachedFile(std::string_view name, const Hash128& hash);
  // Replaces the version's file atomically; IoError when it cannot.
  static void Store(std::string_view name, const Hash128& hash, std::span<const uint8_t> bytes);
  // True when the version was cached and is removed.
  static bool ClearCachedVersion(std::string_view name, const Hash128& hash);
};

}  // namespace engine
