/*
 * Decodes a whole buffer to UTF-8 in two steps: Detect matches the leading bytes against a table
 * of byte-order marks, then Decode cuts the mark off and passes the rest to the UTF-16 or UTF-32
 * loop. Both loops build one code point at a time and write it through AppendUtf8, after replacing
 * whatever forms no character. A UTF-8 body is copied byte for byte.
 */
#include "engine/io/TextDecoding.h"

namespace engine {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// c is a Unicode scalar value.
void AppendUtf8(std::string& out, uint32_t c) {
  // The lead byte gives the length and each following byte carries six bits. U+20AC takes the
  // third branch and becomes E2 82 AC.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Shifts make the result independent of the machine's byte order and of p's alignment. The caller
// guarantees two readable bytes.
uint32_t Unit16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 8 | p[1]) : (uint32_t{p[1]} << 8 | p[0]);
}

uint32_t Unit32(const uint8_t* p, bool bigEndian) {
  // Widening before the shift matters: a plain byte would become a signed int, and 0x80 << 24 does
  // not fit in one.
  return bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

std::string DecodeUtf16(std::span<const uint8_t> b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  while (i + 2 <= b.size()) {
    uint32_t u = Unit16(&b[i], bigEndian);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 <= b.size()) {
        uint32_t low = Unit16(&b[i], bigEndian);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          // Each surrogate carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
          // 0x200 = U+1F600.
          AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      AppendUtf8(out, kReplacement);  // the next unit is read on its own
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  // A single odd byte is left over.
  if (i < b.size()) AppendUtf8(out, kReplacement);
  return out;
}

std::string DecodeUtf32(std::span<const uint8_t> b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  for (; i + 4 <= b.size(); i += 4) {
    uint32_t c = Unit32(&b[i], bigEndian);
    bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    AppendUtf8(out, valid ? c : kReplacement);
  }
  // One to three bytes are left over; together they give one replacement character.
  if (i < b.size()) AppendUtf8(out, kReplacement);
  return out;
}

bool StartsWith(std::span<const uint8_t> b, std::initializer_list<uint8_t> mark) {
  if (b.size() < mark.size()) return false;
  size_t i = 0;
  for (uint8_t m : mark) {
    if (b[i++] != m) return false;
  }
  return true;
}

}  // namespace

TextEncoding TextDecoding::Detect(std::span<const uint8_t> b, size_t* bomLength) {
  struct Mark {
    std::initializer_list<uint8_t> bytes;
    TextEncoding encoding;
  };
  // UTF-32 LE before UTF-16 LE: its mark starts with the other's.
  static const Mark marks[] = {
      {{0xFF, 0xFE, 0x00, 0x00}, TextEncoding::Utf32LE},
      {{0x00, 0x00, 0xFE, 0xFF}, TextEncoding::Utf32BE},
      {{0xEF, 0xBB, 0xBF}, TextEncoding::Utf8},
      {{0xFF, 0xFE}, TextEncoding::Utf16LE},
      {{0xFE, 0xFF}, TextEncoding::Utf16BE},
  };
  for (const Mark& m : marks) {
    if (StartsWith(b, m.bytes)) {
      if (bomLength) *bomLength = m.bytes.size();
      return m.encoding;
    }
  }
  if (bomLength) *bomLength = 0;
  return TextEncoding::Utf8;
}

std::string TextDecoding::Decode(std::span<const uint8_t> bytes) {
  size_t bom = 0;
  TextEncoding enc = Detect(bytes, &bom);
  // Detect reports a mark only when the buffer is long enough to hold it, so bom never exceeds the
  // size, even for empty input.
  auto body = bytes.subspan(bom);
  switch (enc) {
    case TextEncoding::Utf8: return std::string(body.begin(), body.end());
    case TextEncoding::Utf16LE: return DecodeUtf16(body, false);
    case TextEncoding::Utf16BE: return DecodeUtf16(body, true);
    case TextEncoding::Utf32LE: return DecodeUtf32(body, false);
    case TextEncoding::Utf32BE: return DecodeUtf32(body, true);
  }
  return {};
}

}  // namespace engine
