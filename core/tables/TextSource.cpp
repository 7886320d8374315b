#include "core/tables/TextSource.h"

#include <utility>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/text/StringUtil.h"

namespace KXW {
namespace {

TextSource::Source& Current() {
  static TextSource::Source source;
  return source;
}

bool StaysInside(const std::string& relative) {
  if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos) return false;
  for (const auto& part : engine::text::Split(relative, '/')) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> TextSource::LoadText(const std::string& assetPath) {
  const Source& source = Current();
  if (!source) return std::nullopt;
  return source(assetPath);
}

void TextSource::Set(Source source) { Current() = std::move(source); }

TextSource::Source TextSource::FromFolder(std::string folder) {
  return [folder = std::move(folder)](const std::string& assetPath) -> std::optional<std::string> {
    if (!StaysInside(assetPath)) return std::nullopt;
    const std::string path = engine::Path::Combine(folder, assetPath);
    if (!engine::File::Exists(path)) return std::nullopt;
    try {
      return engine::File::ReadAllText(path);
    } catch (const engine::IoError&) {
      return std::nullopt;
    }
  };
}

}  // namespace KXW
