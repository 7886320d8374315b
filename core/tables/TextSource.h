#pragma once
// The text of a text asset by asset path. The resource manager will serve
// these; until it does, whoever starts the game (or a test) sets the source.
#include <functional>
#include <optional>
#include <string>

namespace KXW {

class TextSource {
 public:
  using Source = std::function<std::optional<std::string>(const std::string& assetPath)>;

  // Nothing when no source is set or the asset is missing.
  static std::optional<std::string> LoadText(const std::string& assetPath);
  static void Set(Source source);

  // Raw files: an asset path names a file under `folder`. Paths that would
  // leave the folder ("..", absolute paths) give nothing.
  static Source FromFolder(std::string folder);
};

}  // namespace KXW
