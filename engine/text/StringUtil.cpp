/*
 * Splitting, trimming, ASCII case mapping, replacing and joining work directly on UTF-8 bytes.
 * Only the white-space trimming decodes characters, through DecodeUtf8 and IsWhiteSpace; the rest
 * can compare bytes. Trimming returns views into the caller's text, whereas the other functions
 * that give text build new strings.
 */
#include "engine/text/StringUtil.h"

#include "engine/text/Utf.h"

namespace engine::text {
namespace {

// A scoped enum has no built-in &, hence the casts.
bool Has(SplitOptions options, SplitOptions flag) {
  return (static_cast<unsigned>(options) & static_cast<unsigned>(flag)) != 0;
}

// Trimming comes first, so a part of spaces counts as empty and is dropped when both flags are
// set.
void AddPart(std::vector<std::string>& parts, std::string_view part, SplitOptions options) {
  if (Has(options, SplitOptions::TrimEntries)) part = Trim(part);
  if (part.empty() && Has(options, SplitOptions::RemoveEmptyEntries)) return;
  parts.emplace_back(part);
}

// Bytes from 0x80 up are outside both letter ranges, so multi-byte characters pass through
// unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte length of the white space at the end of `s`.
std::size_t TrailingSpace(std::string_view s) {
  // Walks backwards one character at a time: step over continuation bytes to a possible lead byte,
  // then decode forwards from there.
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t pos = start;
    char32_t c = DecodeUtf8(s, pos);
    // The decoded character must end exactly at `end`. With a space followed by a stray 0x80,
    // decoding starts at the space and stops one byte short, so nothing is trimmed.
    if (pos != end || !IsWhiteSpace(c)) break;
    end = start;
  }
  return s.size() - end;
}

}  // namespace

std::vector<std::string> Split(std::string_view s, char separator, SplitOptions options) {
  return Split(s, std::string_view(&separator, 1), options);
}

std::vector<std::string> Split(std::string_view s, std::string_view separator, SplitOptions options) {
  std::vector<std::string> parts;
  // An empty separator would be found at `start` each time without moving on, and the loop would
  // never end.
  if (separator.empty()) {
    AddPart(parts, s, options);
    return parts;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(separator, start);
    if (at == std::string_view::npos) {
      // The text after the last separator is a part even when empty, so "1;2;" gives "1", "2" and
      // "".
      AddPart(parts, s.substr(start), options);
      return parts;
    }
    AddPart(parts, s.substr(start, at - start), options);
    start = at + separator.size();
  }
}

std::string_view TrimStart(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Decoding moves a copy, so `pos` still stands before the first character that is not space
    // when the loop breaks.
    std::size_t next = pos;
    if (!IsWhiteSpace(DecodeUtf8(s, next))) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view TrimEnd(std::string_view s) { return s.substr(0, s.size() - TrailingSpace(s)); }

std::string_view Trim(std::string_view s) { return TrimEnd(TrimStart(s)); }

std::string_view Trim(std::string_view s, std::string_view chars) {
  std::size_t b = s.find_first_not_of(chars);
  // Here all characters are to be trimmed or `s` is empty; going on would pass npos to substr,
  // which throws.
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string ToUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string Replace(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t start = 0;
  // The search resumes behind each match in the source, so inserted text is never searched: "aaa"
  // with "aa" to "b" gives "ba".
  for (std::size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(s, start, at - start);
    out += to;
  }
  out.append(s, start);
  return out;
}

std::string Join(std::string_view separator, const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace engine::text
