#pragma once
// Small string helpers on UTF-8 text. Trim and white space follow Unicode
// white space (see IsWhiteSpace); case mapping is invariant and ASCII only.
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

enum class SplitOptions : unsigned {
  None = 0,
  RemoveEmptyEntries = 1,
  TrimEntries = 2,  // trimmed before the empty test
};
constexpr SplitOptions operator|(SplitOptions a, SplitOptions b) {
  return static_cast<SplitOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Empty parts are kept unless removed: "a;;b" gives three parts, "" one.
std::vector<std::string> Split(std::string_view s, char separator, SplitOptions options = SplitOptions::None);
// A multi-byte separator (a whole UTF-8 character or a longer text); an
// empty separator gives the text as one part.
std::vector<std::string> Split(std::string_view s, std::string_view separator,
                               SplitOptions options = SplitOptions::None);

// The result views into `s`.
std::string_view Trim(std::string_view s);
std::string_view TrimStart(std::string_view s);
std::string_view TrimEnd(std::string_view s);
// Trims any of the given ASCII characters.
std::string_view Trim(std::string_view s, std::string_view chars);

std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Every occurrence of `from` (not empty) replaced, left to right.
std::string Replace(std::string_view s, std::string_view from, std::string_view to);
std::string Join(std::string_view separator, const std::vector<std::string>& parts);
inline bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace engine::text
