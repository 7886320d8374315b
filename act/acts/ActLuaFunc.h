#pragma once
// Runs one script call, "lua_func(lua_args)". Texts a caller may have given
// become script source only in a safe shape: the function must be a path of
// identifiers written by the act's author, and arguments from outside must
// be a list of plain literals.
#include <string>
#include <string_view>

#include "act/Act.h"

namespace KXW::Act {

class ActLuaFunc : public Act {
 public:
  ActLuaFunc(ActSet& set, PropertiesParameter& para);
  bool Start() override;
  bool Update(const TimeDeltaInfo&) override { return true; }

  // Identifiers joined by ".", with at most one ":" before the last.
  static bool IsFunctionPath(std::string_view text);
  // Comma-separated numbers, quoted strings without escapes, true, false and nil (or nothing).
  static bool IsLiteralList(std::string_view text);

 private:
  std::string source_;  // empty: nothing runs
};

}  // namespace KXW::Act
