/*
 * Expands numbered fields in a message in one pass from left to right. Plain characters are
 * copied, doubled braces become single ones, and each field is parsed completely before its value
 * is looked up, turned into text and padded. Malformed input throws, so a caller never receives
 * partly built text.
 */
#include "core/log/LogFormat.h"

#include <charconv>
#include <cstdlib>

namespace KXW::Debugger {
namespace {

std::string TextOf(const FormatArg& a) {
  struct V {
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(uint64_t u) const { return std::to_string(u); }
    // Gives the shortest text that reads back as the same double, so 0.1 stays "0.1" and 5.0
    // becomes "5"; 64 characters are enough for any value.
    std::string operator()(double d) const {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{}, a);
}

[[noreturn]] void Bad() { throw FormatError("Input string was not in a correct format."); }

}  // namespace

std::string FormatComposite(std::string_view f, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(f.size() + 16);
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    // A closing brace that ends a field is consumed further down, so one met here must be doubled:
    // "{{0}}" yields "{0}".
    if (c == '}') {
      if (i + 1 < f.size() && f[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      Bad();
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    size_t index = 0;
    bool digits = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      index = index * 10 + static_cast<size_t>(f[i] - '0');
      // Checked after each digit, so a long run of digits is rejected before the number can
      // overflow.
      if (index > 1'000'000) Bad();
      digits = true;
      ++i;
    }
    if (!digits) Bad();
    int width = 0;
    bool left = false;
    if (i < f.size() && f[i] == ',') {
      ++i;
      if (i < f.size() && f[i] == '-') {
        left = true;
        ++i;
      }
      bool w = false;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        width = width * 10 + (f[i] - '0');
        if (width > 1'000'000) Bad();
        w = true;
        ++i;
      }
      if (!w) Bad();
    }
    // Text after the colon is skipped and does not change the result.
    if (i < f.size() && f[i] == ':') {
      while (i < f.size() && f[i] != '}') ++i;
    }
    if (i >= f.size() || f[i] != '}') Bad();
    ++i;
    // Tested only after the closing brace, so "{5x}" is reported as a bad format and not as a bad
    // index.
    if (index >= args.size()) throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    std::string text = TextOf(args[index]);
    // The width is a minimum counted in bytes: 42 gives "  42" for "{0,4}" and "42  " for
    // "{0,-4}", and longer text is never cut.
    if (static_cast<int>(text.size()) < width) {
      std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace KXW::Debugger
