#pragma once
// Regular expressions from scripts, matched over UTF-16 code units (PCRE2's
// 16-bit library), so that indices and '.' count units as the scripts do.
// Replacement texts refer to groups as $1, ${1} or ${name}; "$$" is a '$'.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Errors.h"

namespace KXW {

// A pattern that does not compile, or a match that fails inside the engine
// (match limit, bad replacement text).
class RegexError : public engine::ArgumentError {
 public:
  using engine::ArgumentError::ArgumentError;
};

// One match, in UTF-16 units of the input: the whole match and each capture
// group in order (an unmatched group has index -1 and length 0).
struct RegexMatch {
  struct Span {
    int index = -1;
    int length = 0;
  };
  int index = 0;
  int length = 0;
  std::vector<Span> groups;
};

class Regex {
 public:
  enum Options : unsigned {
    kNone = 0,
    kSingleline = 1,   // '.' matches line breaks too
    kAsciiClasses = 2  // \d, \w and \s match ASCII only
  };
  // Throws RegexError for a pattern that does not compile.
  explicit Regex(std::string_view pattern, unsigned options = kNone);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Number of capture groups, group 0 not counted.
  int GroupCount() const;
  // The first match: group 0 and every capture group in order, an unmatched
  // group as the empty text; nothing when there is no match.
  std::optional<std::vector<std::string>> Match(std::string_view input) const;
  // Every match in order, searching on after each; an empty match moves on by one unit.
  std::vector<RegexMatch> Matches(std::u16string_view input) const;
  // The same into `out`, reusing its storage.
  void Matches(std::u16string_view input, std::vector<RegexMatch>& out) const;
  // Every match replaced by `replacement`.
  std::string ReplaceAll(std::string_view input, std::string_view replacement) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace KXW
