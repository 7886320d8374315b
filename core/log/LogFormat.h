/*
 * Reduces values of many types to one small variant, which FormatComposite then reads by index.
 */
#pragma once
// Composite formatting for log messages: "{0}", "{1,-8}", "{{", "}}".
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace KXW::Debugger {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FormatArg = std::variant<bool, int64_t, uint64_t, double, std::string>;

// bool is tested first because it also counts as an unsigned integer and would otherwise print as
// 1 instead of True.
template <class T>
FormatArg MakeFormatArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return FormatArg(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return FormatArg(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return FormatArg(static_cast<uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatArg(static_cast<double>(v));
  } else {
    // Copies the text, so the argument does not depend on the source's lifetime; a null character
    // pointer is not allowed.
    return FormatArg(std::string(std::string_view(v)));
  }
}

// Throws FormatError for an index beyond the values or an unbalanced brace.
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

}  // namespace KXW::Debugger
