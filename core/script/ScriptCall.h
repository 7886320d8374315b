#pragma once
// Script calls named in assets as "Path.To.Func|parameter": the function's
// dotted path, then the text parameter (empty without one); pieces after a
// second "|" are ignored.
#include <string>
#include <string_view>

namespace KXW {

struct ScriptCall {
  std::string path;
  std::string parameter;

  static ScriptCall Parse(std::string_view text) {
    const size_t bar = text.find('|');
    ScriptCall call{std::string(text.substr(0, bar)), {}};
    if (bar != std::string_view::npos) call.parameter = std::string(text.substr(bar + 1, text.find('|', bar + 1) - bar - 1));
    return call;
  }
};

}  // namespace KXW
