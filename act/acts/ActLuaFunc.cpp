/*
 * Builds a line of script source from two properties and runs it once. The constructor decides: it
 * checks where each text came from and what shape it has, and leaves source_ empty when a check
 * fails. Start then executes source_ or does nothing, and finishes the act either way. The helpers
 * are small hand-written scanners that accept a text only if they can read it to its end.
 */
#include "act/acts/ActLuaFunc.h"

#include <cctype>
#include <exception>

#include "act/ActSet.h"
#include "core/log/D.h"
#include "core/script/LuaMgr.h"

namespace KXW::Act {

namespace {

// The cast matters because the character functions are undefined for negative values, which a
// plain char can hold for non-ASCII text.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Needs a digit before or after the point, so "5." and ".5" pass while "." and "1e" fail. A
// hexadecimal "0x10" fails too, since reading stops at the "x".
bool IsNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool exponent = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, exponent = true;
    if (!exponent) return false;
  }
  return i == s.size();
}

// The quote itself may not occur inside, so 'a'b' is refused, while the other kind of quote may.
bool IsQuoted(std::string_view s) {
  if (s.size() < 2 || (s.front() != '"' && s.front() != '\'') || s.back() != s.front()) return false;
  for (char c : s.substr(1, s.size() - 2))
    if (c == s.front() || c == '\\' || c == '\n' || c == '\r') return false;
  return true;
}

// A static property of that name makes the value the author's, whatever else is given. Without act
// data the answer is false.
bool IsExternal(const PropertiesParameter& para, const std::string& name) {
  const ActData* data = para.CurrentRefActData;
  return data && !data->StaticProperties.ContainsKey(name) &&
         (data->ExternalProperties.ContainsKey(name) || data->DynamicProperties.ContainsKey(name));
}

}  // namespace

bool ActLuaFunc::IsFunctionPath(std::string_view text) {
  bool colon = false;
  size_t i = 0;
  // Each round reads one identifier and one separator: "a.b:c" takes "a.", "b:" and then "c",
  // which ends the text. A trailing separator fails because the next round finds no identifier.
  while (true) {
    if (i >= text.size() || !IsIdentifierStart(text[i])) return false;
    while (i < text.size() && IsIdentifierChar(text[i])) ++i;
    if (i == text.size()) return true;
    if (colon) return false;  // the method name after ":" is the last
    if (text[i] == ':') colon = true;
    else if (text[i] != '.') return false;
    ++i;
  }
}

bool ActLuaFunc::IsLiteralList(std::string_view text) {
  if (Trim(text).empty()) return true;
  // Quoted strings hold no commas' meaning: split outside quotes only.
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // An imagined comma after the end sends the last item through the same check. It also makes
    // "1," fail, since the item after the real comma is empty.
    const char c = i < text.size() ? text[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
      if (i < text.size()) continue;
      return false;  // an open quote at the end
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c != ',') continue;
    const std::string_view item = Trim(text.substr(start, i - start));
    if (!(IsNumber(item) || IsQuoted(item) || item == "true" || item == "false" || item == "nil")) return false;
    start = i + 1;
  }
  return true;
}

ActLuaFunc::ActLuaFunc(ActSet& set, PropertiesParameter& para) : Act(set, para) {
  const bool externalFunc = IsExternal(para, "lua_func");
  const bool externalArgs = IsExternal(para, "lua_args");
  const std::string func = para.GetProperty<std::string>("lua_func", "");
  const std::string args = para.GetProperty<std::string>("lua_args", "");
  if (func.empty()) return;
  if (externalFunc || !IsFunctionPath(func)) {
    D::Error("[ActLuaFunc] '{0}' in '{1}' is not a function of the act set; nothing runs.", func,
             set.ActSetDataName());
    return;
  }
  // Only arguments from outside are held to literals; the author's own may be any expression.
  if (externalArgs && !IsLiteralList(args)) {
    D::Error("[ActLuaFunc] Arguments '{0}' of {1} in '{2}' are not plain values; nothing runs.", args, func,
             set.ActSetDataName());
    return;
  }
  source_ = func;
  source_ += "(";
  source_ += args;
  source_ += ")";
}

bool ActLuaFunc::Start() {
  if (source_.empty()) return true;
  try {
    LuaMgr::DoString(source_);
  } catch (const std::exception& e) {
    // The set goes on: the call's failure is the script's.
    D::Error("[ActLuaFunc] " + source_ + ": " + e.what());
  }
  return true;
}

}  // namespace KXW::Act
