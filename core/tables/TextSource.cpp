/*
 * Keeps one replaceable loader function and passes asset requests on to it.
 */
#include "core/tables/TextSource.h"

#include <utility>

namespace KXW {
namespace {

// Built on first use, so it is ready even during static initialisation.
TextSource::Source& Current() {
  static TextSource::Source source;
  return source;
}

}  // namespace

std::optional<std::string> TextSource::LoadText(const std::string& assetPath) {
  const Source& source = Current();
  if (!source) return std::nullopt;
  return source(assetPath);
}

void TextSource::Set(Source source) { Current() = std::move(source); }

}  // namespace KXW
