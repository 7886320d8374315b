/*
 * Reads a stream into UTF-8 text and cuts text into lines.
 */
#include "core/tables/TextLines.h"

#include <cstdint>

#include "core/common/Stream.h"
#include "engine/io/TextDecoding.h"
#include "engine/text/Utf.h"

namespace KXW {

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // Without this skip "a\r\nb" would give an empty line between a and b.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::optional<std::string> ReadStreamText(Stream& stream) {
  if (!stream.CanRead()) return std::nullopt;
  // Collected whole before decoding, since a character may straddle two reads.
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  while (size_t n = stream.Read(buffer)) bytes.insert(bytes.end(), buffer, buffer + n);
  return engine::text::SanitizeUtf8(engine::TextDecoding::Decode(bytes));
}

}  // namespace KXW
