#pragma once
// UTF-8 <-> UTF-16 helpers. The engine keeps text as UTF-8 std::string; where
// game code counts, indexes, slices or hashes characters it means UTF-16 code
// units, so it converts here. Invalid UTF-8 decodes as U+FFFD (one per maximal
// invalid subsequence); an unpaired surrogate encodes as U+FFFD.
//
// Namespace engine::text holds the whole text module.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Unicode white space as the scripts' runtime counts it (tab to CR, space,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool IsWhiteSpace(char32_t c);

// Decodes one code point at `pos` and advances `pos` past it (or past the
// maximal invalid subsequence, giving U+FFFD). `pos` must be < s.size().
char32_t DecodeUtf8(std::string_view s, std::size_t& pos);
// Appends the UTF-8 form; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Appends one or two UTF-16 units; invalid values become U+FFFD.
void AppendUtf16(std::u16string& out, char32_t cp);

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(char32_t cp);

// Number of UTF-16 code units of the (decoded) UTF-8 text.
std::size_t Utf16Length(std::string_view utf8);
// The UTF-16 unit at `index`, or 0 when the index is past the end.
char16_t Utf16At(std::string_view utf8, std::size_t index);
// The UTF-16 units [start, start + length) of the text, as UTF-8. A range
// that cuts a surrogate pair leaves a lone surrogate, which becomes U+FFFD.
// Start past the end gives the empty text; length is clipped to the end.
std::string Utf16Substring(std::string_view utf8, std::size_t start, std::size_t length = npos);
// The text with invalid sequences replaced by U+FFFD (a UTF-8 round trip).
std::string SanitizeUtf8(std::string_view utf8);

// Walks code points of UTF-8 text: `for (char32_t c : CodePoints(s))`.
class CodePoints {
 public:
  explicit CodePoints(std::string_view s) : s_(s) {}
  class iterator {
   public:
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(std::string_view s, std::size_t pos) : s_(s), pos_(pos) { Load(); }
    char32_t operator*() const { return cp_; }
    iterator& operator++() {
      pos_ = next_;
      Load();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return pos_ == o.pos_; }
    // Byte offset of the current code point.
    std::size_t Offset() const { return pos_; }

   private:
    void Load() {
      if (pos_ < s_.size()) {
        next_ = pos_;
        cp_ = DecodeUtf8(s_, next_);
      }
    }
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    char32_t cp_ = 0;
  };
  iterator begin() const { return iterator(s_, 0); }
  iterator end() const { return iterator(s_, s_.size()); }

 private:
  std::string_view s_;
};

}  // namespace engine::text
