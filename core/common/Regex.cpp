/*
 * Compiles patterns with PCRE2 and runs searches and replacements over UTF-16 text. UTF-8
 * arguments are converted on the way in and results on the way out, while Matches takes UTF-16
 * directly and reports positions in it. The compiled pattern is made once in the constructor and
 * only read afterwards; each search creates its own match data. Finding nothing is a normal
 * result, and other PCRE2 failures become RegexError.
 */
#include "core/common/Regex.h"

// Must come before the include: it makes the unsuffixed pcre2 names refer to the 16-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "engine/text/Utf.h"

namespace KXW {
namespace {

std::string ErrorText(int code) {
  PCRE2_UCHAR16 buffer[256];
  // The buffer size is counted in code units, not bytes. A negative result means no usable text,
  // so the bare number is reported.
  int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  if (n < 0) return "error " + std::to_string(code);
  return engine::text::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n)));
}

PCRE2_SPTR16 Units(const std::u16string& s) { return reinterpret_cast<PCRE2_SPTR16>(s.data()); }

// Owns the match block for one search, so it is also freed when a failed match throws. It is sized
// from the pattern and has room for every group.
struct MatchData {
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!data) throw RegexError("regular expression: out of memory");
  }
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* data;
};

}  // namespace

struct Regex::Impl {
  pcre2_code* code = nullptr;
  ~Impl() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, unsigned options) : impl_(std::make_unique<Impl>()) {
  const std::u16string p = engine::text::ToUtf16(pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Unicode classes for \w, \d and friends, but code units as characters.
  uint32_t flags = (options & kAsciiClasses) ? 0 : PCRE2_UCP;
  if (options & kSingleline) flags |= PCRE2_DOTALL;
  impl_->code = pcre2_compile(Units(p), p.size(), flags, &error, &offset, nullptr);
  // Throwing here skips ~Regex, but impl_ is already built and is destroyed with its null code,
  // which pcre2_code_free accepts. The offset counts UTF-16 units, not bytes of the UTF-8 pattern.
  if (!impl_->code) {
    throw RegexError("invalid regular expression '" + std::string(pattern) + "' at " + std::to_string(offset) + ": " +
                     ErrorText(error));
  }
}

Regex::~Regex() = default;

int Regex::GroupCount() const {
  uint32_t count = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
  return static_cast<int>(count);
}

std::optional<std::vector<std::string>> Regex::Match(std::string_view input) const {
  const std::u16string s = engine::text::ToUtf16(input);
  MatchData md(impl_->code);
  int rc = pcre2_match(impl_->code, Units(s), s.size(), 0, 0, md.data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) throw RegexError("regular expression match failed: " + ErrorText(rc));
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
  const int groups = GroupCount();
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(groups) + 1);
  // rc is one more than the highest group that was set, so entries from rc upwards must not be
  // read. They still get an empty text, which keeps group g at index g.
  for (int g = 0; g <= groups; ++g) {
    // Groups past rc did not take part; PCRE2 marks unset ones with PCRE2_UNSET.
    if (g >= rc || ov[2 * g] == PCRE2_UNSET) {
      out.emplace_back();
      continue;
    }
    out.push_back(engine::text::ToUtf8(std::u16string_view(s).substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
  }
  return out;
}

std::vector<RegexMatch> Regex::Matches(std::u16string_view input) const {
  std::vector<RegexMatch> out;
  Matches(input, out);
  return out;
}

// Overwrites the entries already in out and adds more only when they run out, so group vectors
// keep their storage between calls. The resize at the end drops entries left from a longer earlier
// result.
void Regex::Matches(std::u16string_view input, std::vector<RegexMatch>& out) const {
  size_t count = 0;
  const int groups = GroupCount();
  MatchData md(impl_->code);
  const auto* subject = reinterpret_cast<PCRE2_SPTR16>(input.data());
  PCRE2_SIZE start = 0;
  while (start <= input.size()) {
    int rc = pcre2_match(impl_->code, subject, input.size(), start, 0, md.data, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) throw RegexError("regular expression match failed: " + ErrorText(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    if (count == out.size()) out.emplace_back();
    RegexMatch& m = out[count++];
    m.index = static_cast<int>(ov[0]);
    m.length = static_cast<int>(ov[1] - ov[0]);
    m.groups.resize(static_cast<size_t>(groups));
    for (int g = 1; g <= groups; ++g) {
      RegexMatch::Span& span = m.groups[static_cast<size_t>(g - 1)];
      if (g >= rc || ov[2 * g] == PCRE2_UNSET) {
        span = {};
      } else {
        span = {static_cast<int>(ov[2 * g]), static_cast<int>(ov[2 * g + 1] - ov[2 * g])};
      }
    }
    // An empty match must move on by one unit or the search would repeat for ever. With "a*" on
    // "ba" the matches start at 0, 1 and 2; the last is empty at the end, start becomes 3 and the
    // loop stops.
    start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
  }
  out.resize(count);
}

std::string Regex::ReplaceAll(std::string_view input, std::string_view replacement) const {
  const std::u16string s = engine::text::ToUtf16(input);
  const std::u16string r = engine::text::ToUtf16(replacement);
  // The overflow option makes a call with too small a buffer report the length it needs, which the
  // second attempt relies on. Unset groups are replaced by empty text instead of raising an error.
  const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
  std::u16string out(s.size() + r.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Goes in as the buffer's capacity and comes back as the length written, or as the length
    // needed when the buffer was too small.
    PCRE2_SIZE length = out.size();
    int rc = pcre2_substitute(impl_->code, Units(s), s.size(), 0, options, nullptr, nullptr, Units(r), r.size(),
                              reinterpret_cast<PCRE2_UCHAR16*>(out.data()), &length);
    if (rc >= 0) {
      out.resize(length);
      return engine::text::ToUtf8(out);
    }
    if (rc != PCRE2_ERROR_NOMEMORY || attempt == 1) {
      throw RegexError("regular expression replace failed: " + ErrorText(rc));
    }
    // The first call told the length it needs.
    out.assign(length, u'\0');
  }
  return {};
}

}  // namespace KXW
