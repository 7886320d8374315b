#pragma once
// Turns the bytes of a text file into UTF-8, going by its byte-order mark.
#include <cstdint>
#include <span>
#include <string>

namespace engine {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

class TextDecoding {
 public:
  static constexpr uint8_t kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

  // The encoding its byte-order mark names (UTF-8 without one) and the mark's length.
  static TextEncoding Detect(std::span<const uint8_t> bytes, size_t* bomLength = nullptr);

  // The text as UTF-8 without its mark. UTF-8 without a mark is taken as it is;
  // UTF-16 and UTF-32 units that form no character (a lone surrogate, a value
  // beyond U+10FFFF, a cut-off unit at the end) become U+FFFD.
  static std::string Decode(std::span<const uint8_t> bytes);
};

}  // namespace engine
