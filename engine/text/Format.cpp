#include "engine/text/Format.h"

#include "engine/text/Utf.h"

namespace engine::text {
namespace {

// Beyond these the runtime refuses the placeholder; they also bound allocation.
constexpr int kIndexLimit = 1'000'000;
constexpr int kWidthLimit = 1'000'000;

[[noreturn]] void Malformed(std::string_view format, std::size_t pos, const char* what) {
  throw FormatError(std::string("Input string was not in a correct format: ") + what + " at position " +
                    std::to_string(pos) + " in \"" + std::string(format) + "\"");
}

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

std::string FormatArg::ToString(std::string_view format) const {
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string(); },
                        [](bool b) { return std::string(BoolText(b)); },
                        [&](const Int& i) { return FormatInt64(i.value, format, i.bits); },
                        [&](const UInt& u) { return FormatUInt64(u.value, format, u.bits); },
                        [&](double d) { return FormatDouble(d, format); },
                        [&](float f) { return FormatFloat(f, format); },
                        [](const std::string& s) { return s; },
                        [&](const Callback& cb) { return cb ? cb(format) : std::string(); },
                    },
                    value_);
}

std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t pos = 0;
  const std::size_t len = format.size();
  while (pos < len) {
    char ch = format[pos];
    if (ch == '}') {
      if (pos + 1 < len && format[pos + 1] == '}') {
        out.push_back('}');
        pos += 2;
        continue;
      }
      Malformed(format, pos, "unmatched '}'");
    }
    if (ch != '{') {
      std::size_t next = format.find_first_of("{}", pos);
      if (next == std::string_view::npos) next = len;
      out.append(format, pos, next - pos);
      pos = next;
      continue;
    }
    if (pos + 1 < len && format[pos + 1] == '{') {
      out.push_back('{');
      pos += 2;
      continue;
    }
    const std::size_t start = pos++;
    // index
    if (pos >= len || format[pos] < '0' || format[pos] > '9') Malformed(format, start, "placeholder without index");
    int index = 0;
    while (pos < len && format[pos] >= '0' && format[pos] <= '9') {
      index = index * 10 + (format[pos++] - '0');
      if (index >= kIndexLimit) Malformed(format, start, "placeholder index too large");
    }
    while (pos < len && format[pos] == ' ') ++pos;
    // width
    bool leftAlign = false;
    int width = 0;
    if (pos < len && format[pos] == ',') {
      ++pos;
      while (pos < len && format[pos] == ' ') ++pos;
      if (pos < len && format[pos] == '-') {
        leftAlign = true;
        ++pos;
      }
      if (pos >= len || format[pos] < '0' || format[pos] > '9') Malformed(format, start, "placeholder width is not a number");
      while (pos < len && format[pos] >= '0' && format[pos] <= '9') {
        width = width * 10 + (format[pos++] - '0');
        if (width >= kWidthLimit) Malformed(format, start, "placeholder width too large");
      }
      while (pos < len && format[pos] == ' ') ++pos;
    }
    // format part
    std::string_view part;
    if (pos < len && format[pos] == ':') {
      std::size_t partStart = ++pos;
      while (pos < len && format[pos] != '}') {
        if (format[pos] == '{') Malformed(format, pos, "'{' inside a format part");
        ++pos;
      }
      part = format.substr(partStart, pos - partStart);
    }
    if (pos >= len || format[pos] != '}') Malformed(format, start, "unterminated placeholder");
    ++pos;
    if (static_cast<std::size_t>(index) >= args.size()) {
      throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the "
                        "argument list: {" + std::to_string(index) + "} with " + std::to_string(args.size()) +
                        " argument(s) in \"" + std::string(format) + "\"");
    }
    std::string text = args[static_cast<std::size_t>(index)].ToString(part);
    std::size_t units = width > 0 ? Utf16Length(text) : 0;
    std::size_t pad = units < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - units : 0;
    if (!leftAlign) out.append(pad, ' ');
    out += text;
    if (leftAlign) out.append(pad, ' ');
  }
  return out;
}

}  // namespace engine::text
