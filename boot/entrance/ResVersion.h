#pragma once
// Resource versions: a dotted version, a semicolon and the content hash of the
// bundle catalogue ("1.4.2;0a1b..."). Texts come from the entrance answer and
// the preferences, so every form reads as something.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KXW {

struct ResVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t patch = 0;

  // Up to three decimal fields, major first. Fewer than two fields give 0.0.0;
  // a missing patch, and a field that is not a number, count as 0.
  static ResVersion Parse(std::string_view dotted);
  // "major.minor.patch"
  std::string ToString() const;

  friend auto operator<=>(const ResVersion&, const ResVersion&) = default;
};

// The text before the first ';' (all of it when there is none).
std::string_view DottedPart(std::string_view resVersion);
// The text between the first and the second ';'; nothing without a ';'.
std::optional<std::string_view> HashPart(std::string_view resVersion);
// Whether a hash part may become part of a file name: hexadecimal digits only.
bool IsHashText(std::string_view hash);

}  // namespace KXW
