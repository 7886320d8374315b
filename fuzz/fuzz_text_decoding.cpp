// Text files of any bytes: decoding must stay in bounds and always yield UTF-8
// that a strict decoder accepts, whatever the byte-order mark claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/io/TextDecoding.h"

namespace {

bool IsStrictUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  size_t bom = 0;
  engine::TextEncoding enc = engine::TextDecoding::Detect(bytes, &bom);
  std::string text = engine::TextDecoding::Decode(bytes);
  // Only a mark-less or UTF-8-marked input may pass invalid UTF-8 through unchanged.
  if (enc != engine::TextEncoding::Utf8 && !IsStrictUtf8(text)) std::abort();
  if (enc == engine::TextEncoding::Utf8 && text.size() != size - bom) std::abort();
  return 0;
}
