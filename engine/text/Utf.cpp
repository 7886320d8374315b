/*
 * Conversion between UTF-8, UTF-16 and code points that never fails: malformed input turns into
 * the replacement character and decoding goes on. DecodeUtf8 is the single place that judges UTF-8
 * bytes, and the Append functions are the encoders, with the bulk conversions writing their output
 * directly for speed. The Utf16 functions at the end let callers use UTF-16 positions on UTF-8
 * text, walking it from the start on each call.
 */
#include "engine/text/Utf.h"

namespace engine::text {

// The two early returns settle ASCII without reaching the switch. The range U+2000 to U+200A is
// tested in the default branch.
bool IsWhiteSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// `pos` must be below s.size(), since the first byte is read without a check. Each call moves
// `pos` by at least one byte, so loops over any input end.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so the two-byte range begins at 0xC2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte or an impossible lead byte is consumed alone.
    ++pos;
    return kReplacementChar;
  }
  std::size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    // Text that ends inside a sequence gives one replacement for the whole fragment, and `pos`
    // ends at the size.
    if (i >= s.size()) {
      pos = i;
      return kReplacementChar;
    }
    unsigned char b = byte(i);
    unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
    if (b < l || b > h) {
      pos = i;  // the offending byte starts the next sequence
      return kReplacementChar;
    }
    // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Replacing invalid values first means the branches below see only encodable ones, so the last
  // branch ends at U+10FFFF.
  if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The offset leaves 20 bits, ten for each half. U+1F600 becomes 0xF600, giving 0xD83D and
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Both conversions write into storage sized for the longest result and run
// ASCII through a plain copy: texts are mostly ASCII, and these run per frame.
std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');  // never more units than bytes
  char16_t* w = out.data();
  const std::size_t n = utf8.size();
  for (std::size_t pos = 0; pos < n;) {
    std::size_t end = pos;
    while (end < n && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
    for (std::size_t k = pos; k < end; ++k) *w++ = static_cast<char16_t>(utf8[k]);
    pos = end;
    // Text ending in an ASCII run leaves here, because DecodeUtf8 must not be called at the end.
    if (pos == n) break;
    char32_t cp = DecodeUtf8(utf8, pos);
    if (IsSurrogate(cp) || cp > 0x10FFFF) cp = kReplacementChar;
    if (cp < 0x10000) {
      *w++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  // Cuts the string down from the worst-case size to the units really written.
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out(3 * utf16.size(), '\0');  // a unit gives at most 3 bytes, a pair 4
  char* w = out.data();
  const std::size_t n = utf16.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t end = i;
    while (end < n && utf16[end] < 0x80) ++end;
    for (std::size_t k = i; k < end; ++k) *w++ = static_cast<char>(utf16[k]);
    i = end;
    if (i == n) break;
    char32_t c = utf16[i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end counts
    // as lone.
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(utf16[i + 1])) {
      // Reverses the split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of `i` then skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacementChar;  // a lone surrogate
    }
    // No one-byte case is needed, as the run above has already taken everything below 0x80.
    if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
    } else {
      if (c < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
      } else {
        *w++ = static_cast<char>(0xF0 | (c >> 18));
        *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      }
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

std::string ToUtf8(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char32_t c : CodePoints(utf8)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

// Runs in time proportional to `index`. Past the end it returns 0, which a caller cannot tell from
// a U+0000 in the text.
char16_t Utf16At(std::string_view utf8, std::size_t index) {
  std::size_t unit = 0;
  for (char32_t c : CodePoints(utf8)) {
    if (c >= 0x10000) {
      if (index == unit) return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      if (index == unit + 1) return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      unit += 2;
    } else {
      if (index == unit) return static_cast<char16_t>(c);
      ++unit;
    }
  }
  return 0;
}

std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length) {
  std::string out;
  // start + length could wrap for a very large length, so such a request is clamped to "up to the
  // end".
  std::size_t end = length > npos - start ? npos : start + length;
  std::size_t unit = 0;
  for (char32_t c : CodePoints(utf8)) {
    if (unit >= end) break;
    if (c >= 0x10000) {
      // Tells which halves of the pair lie in [start, end). For "a" followed by U+1F600, start 2
      // and length 1 select the second half alone, which UTF-8 cannot express, so a replacement
      // character is written.
      bool first = unit >= start, second = unit + 1 >= start && unit + 1 < end;
      if (first && second) AppendUtf8(out, c);
      else if (first || second) AppendUtf8(out, kReplacementChar);  // half a pair
      unit += 2;
    } else {
      if (unit >= start) AppendUtf8(out, c);
      ++unit;
    }
  }
  return out;
}

// Decoding and encoding again leaves valid text unchanged and replaces malformed sequences. The
// reserved size is only a first guess, since a replacement can be longer than the bytes it stands
// for.
std::string SanitizeUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : CodePoints(utf8)) AppendUtf8(out, c);
  return out;
}

}  // namespace engine::text
