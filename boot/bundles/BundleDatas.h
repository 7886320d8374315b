#pragma once
// The bundle catalogue as stored: one entry per bundle (hash, size,
// dependencies, whether the package holds it) and one per asset (its bundle,
// and for a packed sprite its atlas). The file is the LZ4 wrapper around an
// MS-NRBF stream whose classes are "AB.BundleDatas", "AB.BundleData" and
// "AB.BundleName" of the library "Framework".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Hash128.h"
#include "engine/collections/Dictionary.h"
#include "engine/runtime/Errors.h"

namespace AB {

// Catalogue bytes that cannot be decoded.
class CatalogueError : public engine::Error {
 public:
  using engine::Error::Error;
};

struct BundleData {
  std::string bundleHash;  // 32 hex digits: the version
  bool bundleInPack = false;
  std::string bundleName;  // lower case, ending in ".ab"
  std::optional<std::vector<std::string>> bundleDependencies;
  int64_t bundleSize = 0;
  // A catalogue whose sizes lie beyond this either way is refused when read.
  static constexpr int64_t kMaxBundleSize = int64_t{1} << 36;

  // Hashes compare as values, never as texts.
  engine::Hash128 bundleHash128() const { return engine::Hash128::Parse(bundleHash); }
  void SetBundleHash128(const engine::Hash128& hash) { bundleHash = hash.ToString(); }

  bool operator==(const BundleData&) const = default;
};

struct BundleName {
  bool atlasSprite = false;
  std::string bundleName;
  std::string atlasName;   // the asset path of the atlas, for a packed sprite
  std::string spriteName;  // the sprite's name in the atlas

  bool operator==(const BundleName&) const = default;
};

class BundleDatas {
 public:
  static constexpr const char* kLibrary = "Framework, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

  // By bundle name; each key equals its entry's bundleName.
  engine::Dictionary<std::string, BundleData> Datas;
  // By asset path, letter case as the content build wrote it.
  engine::Dictionary<std::string, BundleName> Names;

  // Undoes the wrapper and reads the stream. Entries whose names could reach
  // a file path outside their folder are dropped with an error logged each.
  // Bytes that are no catalogue raise CatalogueError.
  static BundleDatas Deserialize(std::span<const uint8_t> bytes);
  static std::vector<uint8_t> Serialize(const BundleDatas& record);
};

}  // namespace AB
