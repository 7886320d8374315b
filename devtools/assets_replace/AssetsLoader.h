#pragma once
// The tool's file cache: plain files in "ARCache" under the writable data
// directory, one per pushed file name, and the decoders over them. Failures
// are answered to the tools and give null or nothing.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "devtools/assets_replace/NetPacker.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"

namespace engine {
class AssetBundle;
}

namespace KXW::AssetsReplace {

class AssetsLoader {
 public:
  static constexpr const char* DataCacheDir = "ARCache";

  // Creates the folder when missing; no trailing "/".
  static std::string CacheDir();
  // Whether the name is a plain file name, the only kind that reaches the folder.
  static bool IsPlainFileName(const std::string& name);
  // The part after the last directory separator.
  static std::string FileNamePart(const std::string& name);

  // False (answered as an error) when the write fails.
  static bool WriteData(const std::string& path, std::span<const uint8_t> bytes, size_t offset, size_t count);
  static std::optional<Bytes> ReadData(const std::string& path);
  static std::optional<Bytes> LoadDataFromFile(const std::string& name);
  static void WriteText(const std::string& path, const std::string& text);
  static std::string ReadText(const std::string& path);
  static std::string LoadTextFromFile(const std::string& name);
  static std::shared_ptr<engine::Texture2D> LoadTextureFromFile(const std::string& name);
  static std::shared_ptr<engine::Sprite> LoadSpriteFromFile(const std::string& name);
  static std::shared_ptr<engine::AssetBundle> LoadBundle(const std::string& name);

  static void RequestFile(const std::string& name);
  static void ClearCache();
};

}  // namespace KXW::AssetsReplace
