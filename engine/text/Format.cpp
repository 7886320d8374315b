/*
 * Fills "{index,width:format}" placeholders from an argument list and appends the text to a
 * buffer. FormatTo scans the format once, copying literal runs and doubled braces, and hands each
 * placeholder's format part to the argument's AppendTo, which writes by the type it holds. Padding
 * is added afterwards, when the length of the written text is known. A malformed format throws
 * FormatError, and whatever was appended before that point stays in the caller's buffer.
 */
#include "engine/text/Format.h"

#include "engine/text/Utf.h"

namespace engine::text {
namespace {

// Beyond these the runtime refuses the placeholder; they also bound allocation.
constexpr int kIndexLimit = 1'000'000;
// The limit is tested after each digit, so a value is below 1,000,000 before it is multiplied by
// ten and cannot overflow an int.
constexpr int kWidthLimit = 1'000'000;

[[noreturn]] void Malformed(std::string_view format, std::size_t pos, const char* what) {
  throw FormatError(std::string("Input string was not in a correct format: ") + what + " at position " +
                    std::to_string(pos) + " in \"" + std::string(format) + "\"");
}

// Joins several lambdas into one callable whose overloads std::visit chooses from by the held
// type.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

// Numbers and callbacks receive the format part; bools and strings ignore it, and an empty
// argument or an unset callback writes nothing.
void FormatArg::AppendTo(FormatBuffer& out, std::string_view format) const {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](bool b) { out.append(BoolText(b)); },
                 [&](const Int& i) { AppendInt64(out, i.value, format, i.bits); },
                 [&](const UInt& u) { AppendUInt64(out, u.value, format, u.bits); },
                 [&](double d) { AppendDouble(out, d, format); },
                 [&](float f) { AppendFloat(out, f, format); },
                 [&](const std::string& s) { out.append(s); },
                 [&](std::string_view s) { out.append(s); },
                 [&](const Callback& cb) {
                   if (cb) out.append(cb(format));
                 },
             },
             value_);
}

std::string FormatArg::ToString(std::string_view format) const {
  FormatBuffer out;
  AppendTo(out, format);
  return out.str();
}

void FormatTo(FormatBuffer& out, std::string_view format, std::span<const FormatArg> args) {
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
      out.append(format.substr(pos, next - pos));
      pos = next;
      continue;
    }
    if (pos + 1 < len && format[pos + 1] == '{') {
      out.push_back('{');
      pos += 2;
      continue;
    }
    // Keeps the position of the opening brace, so most errors name where the placeholder begins
    // and not where reading stopped.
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
      // The first closing brace ends the part, so a format part cannot contain braces, not even
      // doubled ones.
      while (pos < len && format[pos] != '}') {
        if (format[pos] == '{') Malformed(format, pos, "'{' inside a format part");
        ++pos;
      }
      part = format.substr(partStart, pos - partStart);
    }
    if (pos >= len || format[pos] != '}') Malformed(format, start, "unterminated placeholder");
    ++pos;
    // The index is checked once the placeholder has parsed, so broken syntax is reported ahead of
    // a missing argument.
    if (static_cast<std::size_t>(index) >= args.size()) {
      throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the "
                        "argument list: {" + std::to_string(index) + "} with " + std::to_string(args.size()) +
                        " argument(s) in \"" + std::string(format) + "\"");
    }
    // The argument writes straight into the buffer; this mark separates its text from what was
    // there before, for measuring and for left padding.
    const std::size_t textStart = out.size();
    args[static_cast<std::size_t>(index)].AppendTo(out, part);
    if (width <= 0) continue;
    // Width counts UTF-16 units, not bytes, so an "é" of two UTF-8 bytes takes one place.
    const std::size_t units = Utf16Length(out.view().substr(textStart));
    if (units >= static_cast<std::size_t>(width)) continue;
    const std::size_t pad = static_cast<std::size_t>(width) - units;
    // With 42, "{0,-5}" gets three spaces after the digits; "{0,5}" has them inserted at
    // textStart, before the digits. Text already as wide as asked is left whole above.
    if (leftAlign) out.append(pad, ' ');
    else out.insert(textStart, pad, ' ');
  }
}

std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
  FormatBuffer out;
  FormatTo(out, format, args);
  return out.str();
}

}  // namespace engine::text
