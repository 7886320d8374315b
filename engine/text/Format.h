#pragma once
// Composite formatting in the scripts' runtime style:
//   Format("{0} has {1,5:N0} gold ({2:P1})", {name, gold, share})
// A placeholder is "{index[,width][:format]}": a negative width aligns left,
// the width counts UTF-16 units; "{{" and "}}" stand for single braces.
// A placeholder index beyond the arguments, a non-numeric index or width, or
// an unbalanced brace throws FormatError; so does an invalid number format.
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/text/NumberFormat.h"
#include "engine/text/TextError.h"
#include "engine/text/Utf.h"

namespace engine::text {

// One typed argument. Booleans print "True"/"False"; integers and floating
// values take the number formats of NumberFormat.h; texts ignore the format
// part; a null argument prints as nothing. A callback argument receives the
// format part (possibly empty) and returns its own text (vectors, colours,
// script values).
class FormatArg {
 public:
  using Callback = std::function<std::string(std::string_view format)>;
  struct Int {
    int64_t value;
    int bits;
  };
  struct UInt {
    uint64_t value;
    int bits;
  };

  FormatArg() = default;  // null
  FormatArg(std::nullptr_t) {}
  FormatArg(bool v) : value_(v) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, char32_t>)
  FormatArg(T v) {
    if constexpr (std::is_signed_v<T>) value_ = Int{static_cast<int64_t>(v), static_cast<int>(sizeof(T) * 8)};
    else value_ = UInt{static_cast<uint64_t>(v), static_cast<int>(sizeof(T) * 8)};
  }
  FormatArg(char c) : value_(std::string(1, c)) {}
  FormatArg(char16_t c) : value_(ToUtf8(c)) {}  // a lone surrogate prints as U+FFFD
  FormatArg(char32_t c) : value_(ToUtf8(c)) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(v) {}
  FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
  FormatArg(std::string s) : value_(std::move(s)) {}
  FormatArg(std::string_view s) : value_(std::string(s)) {}
  template <typename F>
    requires std::is_invocable_r_v<std::string, const F&, std::string_view>
  FormatArg(F callback) : value_(Callback(std::move(callback))) {}

  // An argument that reads a text in place instead of copying it: for a call
  // that the text outlives.
  template <typename T>
  static FormatArg View(const T& v) {
    if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, std::string_view>) {
      FormatArg a;
      a.value_ = v ? std::string_view(v) : std::string_view();
      return a;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::nullptr_t>) {
      FormatArg a;
      a.value_ = std::string_view(v);
      return a;
    } else {
      return FormatArg(v);
    }
  }

  // The argument's text for a format part.
  std::string ToString(std::string_view format = {}) const;
  void AppendTo(FormatBuffer& out, std::string_view format = {}) const;
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }

 private:
  std::variant<std::monostate, bool, Int, UInt, double, float, std::string, std::string_view, Callback> value_;
};

// Appends to `out`: no heap memory while the result stays within the buffer's
// inline room, unless a callback argument takes some.
void FormatTo(FormatBuffer& out, std::string_view format, std::span<const FormatArg> args);
std::string Format(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
  requires(sizeof...(Args) > 0 && (!std::same_as<std::decay_t<Args>, std::vector<FormatArg>> && ...))
void FormatTo(FormatBuffer& out, std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg::View(args)...};
  FormatTo(out, format, std::span<const FormatArg>(list));
}

template <typename... Args>
  requires(sizeof...(Args) > 0 && (!std::same_as<std::decay_t<Args>, std::vector<FormatArg>> && ...))
std::string Format(std::string_view format, const Args&... args) {
  FormatBuffer out;
  FormatTo(out, format, args...);
  return out.str();
}

// "True" / "False".
inline const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace engine::text
