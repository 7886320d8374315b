/*
 * Splits a resource version text at its semicolons and turns the dotted part into numbers that
 * compare field by field. DottedPart and HashPart return views into the caller's text, so that
 * text must outlive them.
 */
#include "boot/entrance/ResVersion.h"

#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"

namespace KXW {

ResVersion ResVersion::Parse(std::string_view dotted) {
  auto fields = engine::text::Split(dotted, '.');
  ResVersion v;
  if (fields.size() < 2) return v;
  v.major = engine::text::ToInt32(fields[0]);
  v.minor = engine::text::ToInt32(fields[1]);
  if (fields.size() > 2) v.patch = engine::text::ToInt32(fields[2]);
  return v;
}

std::string ResVersion::ToString() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// Without a semicolon find gives npos, which substr clamps to the text's length.
std::string_view DottedPart(std::string_view resVersion) { return resVersion.substr(0, resVersion.find(';')); }

// "1.4.2;0a1b;x" gives "0a1b"; "1.4.2;" gives an empty hash, not nullopt, which IsHashText then
// refuses.
std::optional<std::string_view> HashPart(std::string_view resVersion) {
  size_t first = resVersion.find(';');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = resVersion.substr(first + 1);
  return rest.substr(0, rest.find(';'));
}

bool IsHashText(std::string_view hash) {
  if (hash.empty()) return false;
  for (char c : hash) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace KXW
