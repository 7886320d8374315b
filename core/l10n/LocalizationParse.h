#pragma once
// Typed texts: small JSON objects whose "typ" names how to build a text (a
// key with arguments, grouped numbers, percentages, amounts with a unit
// word). A text that is no such spec, or one that fails anywhere, comes back
// unchanged; nothing is logged.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/l10n/LocalizationMgr.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Localization {

class LocalizationMgr::LocalizationParse {
 public:
  // Raised by the parse and format functions when a spec cannot be built;
  // Parse turns it into the unchanged input.
  class Failure : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  using Spec = nlohmann::json;
  using ParseFunction = std::string (*)(const Spec& dic);
  // Digit count at which a unit starts, and its word; ascending.
  using UnitTable = std::vector<std::pair<int, std::string>>;

  // The language of key lookups; empty means the current language.
  static inline std::string ParseLanguage;
  static inline engine::Dictionary<std::string, LuaFuncInvoke> mFunctionDic;
  static inline engine::Dictionary<std::string, std::string> mCaCheDic;
  static const engine::Dictionary<std::string, ParseFunction>& mParseFunctions();
  static const engine::Dictionary<std::string, UnitTable>& mIntUnitMappingDic();

  static std::function<std::string(const std::string&)> InitParseLanguage(const std::string& language);
  static std::string Parse(const std::string& str);

  static std::string ParseLC(const Spec& dic);
  static std::string ParsePlain(const Spec& dic);
  static std::string ParseVar(const Spec& dic);
  static std::string ParseInt(const Spec& dic);
  static std::string ParseFloat(const Spec& dic);
  static std::string ParsePercent(const Spec& dic);
  static std::string ParseIntUnit(const Spec& dic);
  static std::string ParseIntNoComma(const Spec& dic);
  static std::string ParseFloatNoComma(const Spec& dic);

  // "en" groups of 3 with ",", "cn" groups of 4 with a blank, others unchanged.
  static std::string FormatIntegerByLangguage(const std::string& language, const std::string& num);
  static std::string FormatFloatByLanguage(const std::string& language, float num, int16_t precision);
  static std::string FormatPercentByLanguage(const std::string& language, float num, int16_t precision);
  static std::string FormatIntUnitByLanguage(const std::string& language, int64_t num, int32_t precision);
  // `split` between groups of `digit` digits counted from the last digit.
  static std::string FormatInteger(const std::string& num, int digit, char16_t split);
  static std::string Reverse(const std::string& s);

  // A name is registered once.
  static void RegisterFunction(const std::string& globaldata, LuaFuncInvoke func);
};

}  // namespace KXW::Localization
