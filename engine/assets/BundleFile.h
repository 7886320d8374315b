#pragma once
// The bundle file: assets by lower-cased path in one file of our own format.
//
// Version 1. Integers are little-endian; a string is a u32 byte count and then
// that many UTF-8 bytes.
//
//   header  "KXBF" | u32 version = 1 | u32 entry count | u32 index size | u64 data size   (24 bytes)
//   index   per entry: u8 kind | string path | string name | u64 offset | u64 length
//   data    the payloads; an entry's payload is data[offset, offset + length)
//
// The file is exactly header, index and data. Paths are lower case, not empty,
// at most 4096 bytes and unique; the name is the asset object's own name.
//
// Payloads by kind:
//   Text, Template, Scene  the bytes themselves (templates and scenes are JSON text)
//   Texture      u32 width | u32 height | u8 format (1: RGBA32, 4 bytes a pixel; 2: RGB24, 3;
//                3: Alpha8, 1) | width*height*that many bytes
//   Sprite       string texture path | f32 x, y, width, height (pixels) | f32 pivot x, y | f32 pixels per unit
//   SpriteAtlas  string tag | u32 count | count strings: sprite paths
//   Material     string shader | u32 count | per property: string name | u8 type | value, where
//                type 1 float: f32; 2 colour: 4 f32 (r, g, b, a); 3 vector: 4 f32; 4 texture: string path
//   Manifest     u32 count | per bundle: string name | 16 bytes hash | u32 count | that many dependency names
//   Opaque       string type name | the rest: the data, which the data-asset kind of
//                that name decodes when one is registered (DataAsset.h)
//   AnimatorController  u32 layer count | per layer: string name | f32 weight | u8 IK pass |
//                u32 state count | per state: string name | string clip | f32 length (s) |
//                u8 loop | f32 speed | u32 event count | per event: f32 time (s) |
//                string method | string parameter;
//                then u32 parameter count | per parameter: string name | u8 type (1 float,
//                3 int, 4 bool, 9 trigger) | f32 default float | i32 default int | u8 default bool
//                (floats finite)
// Referenced paths may name assets of other bundles; a reference that cannot
// be resolved loads as null. A payload must be consumed exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Hash128.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/Object.h"

namespace engine {

enum class AssetKind : uint8_t {
  Text = 1, Template = 2, Texture = 3, Sprite = 4, SpriteAtlas = 5, Material = 6, Manifest = 7, Opaque = 8,
  Scene = 9, AnimatorController = 10,
};
const char* AssetKindName(AssetKind kind);

// A bundle file that cannot be read or decoded, or an asset that cannot be written.
class BundleFileError : public Error {
 public:
  using Error::Error;
};

struct BundleEntry {
  AssetKind kind;
  std::string path;  // lower case
  std::string name;
  uint64_t offset;
  uint64_t length;
};

class BundleFile {
 public:
  static constexpr size_t kMaxPathBytes = 4096;

  // The header and index are checked here; payloads when they are decoded.
  // source names the bytes in error messages.
  static BundleFile Parse(std::vector<uint8_t> bytes, std::string source = "bundle");
  // IoError when the file cannot be read.
  static BundleFile Open(const std::string& file);

  const std::vector<BundleEntry>& Entries() const { return entries_; }
  // The entry at path in any letter case; null when there is none.
  const BundleEntry* Find(std::string_view path) const;
  std::span<const uint8_t> Payload(const BundleEntry& entry) const;

  // Resolves a path that a payload refers to, as an asset of the expected kind (null when there is none).
  using Resolver = std::function<std::shared_ptr<Object>(const std::string& path, AssetKind expected)>;
  // The asset at path as a new engine object; null when the bundle has none
  // there and for scenes, which are not assets. References resolve inside this
  // bundle, each referenced asset decoded once per call. A corrupt payload
  // raises BundleFileError.
  std::shared_ptr<Object> LoadAsset(std::string_view path) const;
  std::shared_ptr<Object> LoadAsset(std::string_view path, const Resolver& resolve) const;
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view path) const {
    return std::dynamic_pointer_cast<T>(LoadAsset(path));
  }

  // MD5 of the file's bytes: the bundle's version.
  Hash128 ContentHash() const { return Hash128::Compute(bytes_); }
  size_t SizeInBytes() const { return bytes_.size(); }

 private:
  std::shared_ptr<Object> Decode(const BundleEntry& entry, const Resolver& resolve) const;
  [[noreturn]] void Fail(const std::string& what) const;

  std::vector<uint8_t> bytes_;
  std::string source_;
  size_t dataStart_ = 0;
  std::vector<BundleEntry> entries_;
  std::unordered_map<std::string, size_t> byPath_;
};

// Collects assets and writes a bundle file. References between assets (a
// sprite's texture, an atlas's sprites, a material's textures) are written as
// the paths of the referenced objects, which must be in the bundle or declared
// external by the time the bytes are made.
class BundleWriter {
 public:
  // path as authored; it is stored lower-cased. The entry's name is the
  // asset's own, or the file name without extension when that is empty. An
  // empty or repeated path, or an object of no known kind, raises ArgumentError.
  void Add(std::string_view path, std::shared_ptr<Object> asset);
  void AddScene(std::string_view path, std::string json);
  // Where an object that this bundle's assets refer to lives in another bundle.
  void AddExternal(const Object& object, std::string_view path);
  size_t EntryCount() const { return entries_.size(); }

  std::vector<uint8_t> ToBytes() const;
  // Replaces the file atomically (File::WriteAllBytes); IoError when it cannot.
  void WriteFile(const std::string& file) const;

 private:
  struct Pending {
    AssetKind kind;
    std::string path;
    std::string name;
    std::shared_ptr<Object> asset;
    std::string raw;  // scenes
  };
  std::string AddPath(std::string_view path);

  std::vector<Pending> entries_;
  std::unordered_map<std::string, size_t> byPath_;
  std::unordered_map<const Object*, std::string> externals_;
};

}  // namespace engine
