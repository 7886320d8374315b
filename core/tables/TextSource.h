#pragma once
// The text of a text asset by asset path, for the readers of text tables,
// language tables and word lists. The resource manager fills the slot when
// the engine starts; with the slot empty every asset is missing.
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
};

}  // namespace KXW
