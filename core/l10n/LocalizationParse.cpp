/*
 * Turns a JSON object text into display text by looking up its "typ" in a table of builder
 * functions. Parse is the entry: it filters out texts that are no spec, calls the builder, and
 * hands the input back when something throws. The builders read members through the strict
 * converters at the top, which throw on a wrong type or range, and pass numbers to
 * language-dependent formatters. ParseLC goes back to the table for its arguments, so specs nest.
 * Two languages are in play: the static ParseLanguage, set before parsing, picks the key's
 * template, while number formats follow the manager's current language.
 */
#include "core/l10n/LocalizationParse.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/log/D.h"
#include "engine/text/Format.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/Parse.h"
#include "engine/text/Utf.h"

namespace KXW::Localization {
namespace {

using P = LocalizationMgr::LocalizationParse;
using Spec = P::Spec;

// The message goes no further than the catch-all in Parse, which drops it. [[noreturn]] lets
// ToInt64 and ParseIntNoComma end in this call without returning a value.
[[noreturn]] void Fail(const std::string& why) { throw P::Failure(why); }

// An absent member fails, but a JSON null counts as present and is left for the caller to judge.
// The reference points into dic and must not outlive it.
const Spec& Member(const Spec& dic, const char* name) {
  auto it = dic.find(name);
  if (it == dic.end()) Fail(std::string("no member ") + name);
  return *it;
}

// Numeric members convert as the scripts' runtime converts objects: a
// fraction rounds to the nearest integer (ties to even), a text is read as a
// number, a boolean is 1 or 0.
int64_t ToInt64(const Spec& v) {
  // is_number_integer is also true for unsigned values, and the JSON parser stores non-negative
  // integers as unsigned, so those are left to the range check below.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail("integer out of range");
    return static_cast<int64_t>(u);
  }
  if (v.is_number_float()) {
    const double r = std::nearbyint(v.get<double>());
    // The upper bound is exclusive because 2^63 is a double but no int64_t. Written as a negation,
    // the test also rejects NaN, which compares false.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) Fail("integer out of range");
    return static_cast<int64_t>(r);
  }
  if (v.is_string()) {
    int64_t out = 0;
    if (!engine::text::TryParseInt64(v.get_ref<const std::string&>(), out)) Fail("text is no integer");
    return out;
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  Fail("value is no number");
}

template <class T>
T ToInteger(const Spec& v) {
  // Checking in 64 bits before the cast makes a large value fail instead of wrapping: a precision
  // of 40000 is refused for int16_t.
  const int64_t n = ToInt64(v);
  if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) Fail("integer out of range");
  return static_cast<T>(n);
}

double ToDouble(const Spec& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    double out = 0;
    if (!engine::text::TryParseDouble(v.get_ref<const std::string&>(), out)) Fail("text is no number");
    return out;
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  Fail("value is no number");
}

// Builds the fixed-point format string: a precision of 2 gives "F2".
std::string Fixed(int32_t precision) {
  if (precision < 0) Fail("negative precision");
  std::string format = "F";
  return format += std::to_string(precision);
}

// Numbers follow the current language, not the language of key lookups.
std::string CurrentLanguage() {
  // An id outside the list fails, so number specs that need a language come back as their input.
  const int32_t id = LocalizationMgr::LanguageID();
  if (id < 0 || id >= static_cast<int32_t>(LocalizationMgr::Languages.size())) Fail("no current language");
  return LocalizationMgr::Languages[static_cast<size_t>(id)];
}

// Specs nest through "lc" arguments; a bound keeps hostile input off the stack's end.
constexpr int kMaxDepth = 64;
// Number of ParseLC calls now on the stack.
int gDepth = 0;
struct DepthGuard {
  DepthGuard() {
    // The 65th nested level is the first to fail. A constructor that throws gets no destructor
    // call, so the count is taken back here; otherwise a refused spec would leave it one too high
    // for later ones.
    if (++gDepth > kMaxDepth) {
      --gDepth;
      Fail("spec nested too deep");
    }
  }
  ~DepthGuard() { --gDepth; }
};

size_t DecimalDigits(int64_t num) {
  // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude 2^63 does
  // not fit the signed type.
  uint64_t magnitude = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
  size_t digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits;
}

// Digits before the point, without the sign: "-1000.00" gives 4.
size_t IntegerDigits(const std::string& fixed) {
  return static_cast<size_t>(std::count_if(fixed.begin(), std::find(fixed.begin(), fixed.end(), '.'),
                                           [](char c) { return c >= '0' && c <= '9'; }));
}

double PowerOfTen(int exponent) {
  double p = 1;
  for (int i = 0; i < exponent; ++i) p *= 10;
  return p;
}

}  // namespace

const engine::Dictionary<std::string, P::ParseFunction>& P::mParseFunctions() {
  // Built on the first call and not deleted, so references to the table stay valid until the
  // process ends.
  static const auto* table = [] {
    auto* t = new engine::Dictionary<std::string, ParseFunction>();
    t->Add("lc", &ParseLC);
    t->Add("plain", &ParsePlain);
    t->Add("int", &ParseInt);
    t->Add("var", &ParseVar);
    t->Add("float", &ParseFloat);
    t->Add("percent", &ParsePercent);
    t->Add("int_unit", &ParseIntUnit);
    t->Add("int_no_comma", &ParseIntNoComma);
    t->Add("float_no_comma", &ParseFloatNoComma);
    return t;
  }();
  return *table;
}

// A unit starts where the amount has that many digits, so 万 (10^4) starts at
// 5 digits and 兆 (10^12) at 13.
const engine::Dictionary<std::string, P::UnitTable>& P::mIntUnitMappingDic() {
  // Rows must ascend, because FormatIntUnitByLanguage takes the last one reached. It divides by
  // 10^(digits - 1), so {7, "M"} stands for 10^6. A language without a row makes its int_unit
  // specs fail.
  static const auto* table = [] {
    auto* t = new engine::Dictionary<std::string, UnitTable>();
    t->Add("cn", {{5, "万"}, {9, "亿"}, {13, "兆"}});
    t->Add("en", {{4, "K"}, {7, "M"}, {10, "B"}, {13, "T"}});
    t->Add("de", {{4, "Tsd."}, {7, "Mio."}, {10, "Md."}, {13, "Bio."}});
    t->Add("ru", {{4, "тыс"}, {7, "млн"}, {10, "млрд"}, {13, "трлн"}});
    t->Add("fr", {{4, "K"}, {7, "M"}, {10, "Md"}, {13, "B"}});
    t->Add("jp", {{5, "万"}, {9, "億"}, {13, "兆"}});
    t->Add("kr", {{5, "만"}, {9, "억"}, {13, "조"}});
    t->Add("sp", {{4, "K"}, {7, "M"}, {10, "Md"}, {13, "B"}});
    return t;
  }();
  return *table;
}

std::function<std::string(const std::string&)> P::InitParseLanguage(const std::string& language) {
  // The language goes into the shared static and is not bound to the returned function, so a later
  // call with another language also changes what functions returned earlier produce.
  ParseLanguage = language;
  return &Parse;
}

std::string P::Parse(const std::string& str) {
  // Plain prose is no JSON object: spare it the parser.
  const size_t first = str.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || str[first] != '{') return str;
  // With the last argument false, malformed JSON gives a discarded value instead of an exception.
  const Spec spec = Spec::parse(str, nullptr, false);
  if (spec.is_discarded() || !spec.is_object()) return str;
  try {
    auto typ = spec.find("typ");
    if (typ == spec.end()) return str;
    // A "typ" that is present but empty or no text yields an empty result, whereas a missing or
    // unregistered one yields the input.
    if (!typ->is_string() || typ->get_ref<const std::string&>().empty()) return {};
    const ParseFunction* fn = mParseFunctions().Find(typ->get_ref<const std::string&>());
    if (!fn) return str;
    return (*fn)(spec);
  } catch (...) {
    // Catches the JSON library's and the formatter's exceptions as well as Failure, so one bad
    // argument gives back the whole input and no partial text.
    return str;
  }
}

std::string P::ParseLC(const Spec& dic) {
  DepthGuard depth;
  const Spec& txt = Member(dic, "txt");
  if (!txt.is_string()) Fail("txt is no text");
  const std::string format = LocalizationMgr::Get(txt.get_ref<const std::string&>(), ParseLanguage);
  auto args = dic.find("args");
  // Without "args" the template skips formatting and keeps its placeholders, such as "{0} gold".
  // An empty list does go through Format.
  if (args == dic.end()) return format;
  if (!args->is_array()) Fail("args is no list");
  std::vector<engine::text::FormatArg> results;
  for (const Spec& arg : *args) {
    if (!arg.is_object()) Fail("argument is no spec");
    const Spec& typ = Member(arg, "typ");
    // Empties the result of this level alone: inside an outer "lc" it becomes an empty argument.
    // Arguments run in order, so a failure in an earlier one wins over this return.
    if (!typ.is_string() || typ.get_ref<const std::string&>().empty()) return {};
    const ParseFunction* fn = mParseFunctions().Find(typ.get_ref<const std::string&>());
    if (!fn) Fail("unregistered type word");
    // Calls the builder directly, not through Parse, so that a failure inside an argument reaches
    // the outermost Parse instead of inserting the argument's raw JSON.
    results.emplace_back((*fn)(arg));
  }
  return engine::text::Format(format, results);
}

std::string P::ParsePlain(const Spec& dic) {
  const Spec& txt = Member(dic, "txt");
  // A "txt" that is no text gives an empty string; only a missing one fails.
  return txt.is_string() ? txt.get<std::string>() : std::string();
}

std::string P::ParseVar(const Spec& dic) { return ParsePlain(dic); }

std::string P::ParseInt(const Spec& dic) {
  const int64_t val = ToInt64(Member(dic, "val"));
  return FormatIntegerByLangguage(CurrentLanguage(), std::to_string(val));
}

std::string P::ParseFloat(const Spec& dic) {
  // Narrowing to float leaves about seven significant digits.
  const auto val = static_cast<float>(ToDouble(Member(dic, "val")));
  const auto precision = ToInteger<int16_t>(Member(dic, "precision"));
  return FormatFloatByLanguage(CurrentLanguage(), val, precision);
}

std::string P::ParsePercent(const Spec& dic) {
  const auto val = static_cast<float>(ToDouble(Member(dic, "val")));
  const auto precision = ToInteger<int16_t>(Member(dic, "precision"));
  return FormatPercentByLanguage(CurrentLanguage(), val, precision);
}

std::string P::ParseIntUnit(const Spec& dic) {
  const int64_t val = ToInt64(Member(dic, "val"));
  const auto precision = ToInteger<int32_t>(Member(dic, "precision"));
  return FormatIntUnitByLanguage(CurrentLanguage(), val, precision);
}

std::string P::ParseIntNoComma(const Spec& dic) {
  const Spec& val = Member(dic, "val");
  // Tested before is_number_integer, which also matches unsigned values; this way amounts above
  // the int64_t maximum still print.
  if (val.is_number_unsigned()) return std::to_string(val.get<uint64_t>());
  if (val.is_number_integer()) return std::to_string(val.get<int64_t>());
  if (val.is_number_float()) return engine::text::FormatDouble(val.get<double>());
  if (val.is_string()) return val.get<std::string>();
  if (val.is_boolean()) return engine::text::BoolText(val.get<bool>());
  Fail("value has no text");
}

std::string P::ParseFloatNoComma(const Spec& dic) {
  const int64_t val = ToInt64(Member(dic, "val"));
  const auto precision = ToInteger<int32_t>(Member(dic, "precision"));
  // The integer division drops the remainder toward zero before formatting, so 25000 with
  // precision 2 gives "2.00".
  return engine::text::FormatInt64(val / 10000, Fixed(precision));
}

std::string P::FormatIntegerByLangguage(const std::string& language, const std::string& num) {
  if (language == "en") return FormatInteger(num, 3, u',');
  if (language == "cn") return FormatInteger(num, 4, u' ');
  return num;
}

std::string P::FormatFloatByLanguage(const std::string& language, float num, int16_t precision) {
  const std::string fixed = engine::text::FormatFloat(num, Fixed(precision));
  const size_t dot = fixed.find('.');
  // Precision 0 leaves no point and therefore fails here. Only the part before the point is
  // grouped: "1234.6" in "en" becomes "1,234" + "." + "6".
  if (dot == std::string::npos) Fail("fixed-point text without decimals");
  return FormatIntegerByLangguage(language, fixed.substr(0, dot)) + "." + fixed.substr(dot + 1);
}

std::string P::FormatPercentByLanguage(const std::string& language, float num, int16_t precision) {
  // No digit grouping here: 123.45 with precision 0 gives "12345%" in "en".
  std::string text = engine::text::FormatFloat(num * 100.0f, Fixed(precision));
  if (language == "en" || language == "cn") text += "%";
  return text;
}

// The unit is the largest one whose digit count the amount reaches; when
// rounding carries the shortened amount up to the next unit (999,999 as
// "1000 K"), the next unit takes it ("1 M").
std::string P::FormatIntUnitByLanguage(const std::string& language, int64_t num, int32_t precision) {
  const UnitTable* units = mIntUnitMappingDic().Find(language);
  if (!units) Fail("no unit table for " + language);
  const std::string format = Fixed(precision);
  const size_t digits = DecimalDigits(num);
  // The table's size marks "no unit reached"; such amounts are printed whole, still with the asked
  // decimals, as in "99.00".
  size_t unit = units->size();
  for (size_t i = 0; i < units->size(); ++i) {
    if (static_cast<size_t>((*units)[i].first) <= digits) unit = i;
  }
  if (unit == units->size()) return engine::text::FormatInt64(num, format);
  for (;;) {
    const int threshold = (*units)[unit].first;
    const std::string text = engine::text::FormatDouble(static_cast<double>(num) / PowerOfTen(threshold - 1), format);
    // 999999 in "en" with precision 0 has 6 digits and starts at K: 999.999 rounds to "1000",
    // whose 4 digits exceed 7 - 4 = 3, so M takes it as "1". The last unit cannot carry, which
    // ends the loop and lets it grow, as in "1000 T".
    const bool carried = unit + 1 < units->size() &&
                         IntegerDigits(text) > static_cast<size_t>((*units)[unit + 1].first - threshold);
    if (!carried) return text + " " + (*units)[unit].second;
    ++unit;
  }
}

std::string P::FormatInteger(const std::string& num, int digit, char16_t split) {
  // Also keeps the modulo below from dividing by zero.
  if (digit <= 0) return num;
  const std::string reversed = Reverse(num);
  std::string out;
  int run = 0;
  for (char c : reversed) {
    const bool isDigit = c >= '0' && c <= '9';
    // The separator goes in just before the digit that opens a new group, so none follows a sign:
    // "-100000" reversed is "000001-", becomes "000,001-" and ends as "-100,000".
    if (isDigit && run > 0 && run % digit == 0) engine::text::AppendUtf8(out, split);
    out += c;
    run = isDigit ? run + 1 : 0;
  }
  // Must reverse by characters, since a separator such as U+00A0 takes two bytes in UTF-8 and
  // would be torn by a byte-wise reversal.
  return Reverse(out);
}

// By characters: a surrogate pair stays one character.
std::string P::Reverse(const std::string& s) {
  std::u32string chars;
  for (char32_t c : engine::text::CodePoints(s)) chars.push_back(c);
  std::reverse(chars.begin(), chars.end());
  std::string out;
  for (char32_t c : chars) engine::text::AppendUtf8(out, c);
  return out;
}

void P::RegisterFunction(const std::string& globaldata, LuaFuncInvoke func) {
  // The first registration stays; a repeated one is dropped with a warning.
  if (!mFunctionDic.TryAdd(globaldata, std::move(func))) {
    D::Warning("[LocalizationMgr] RegisterFunction: {0} is registered already", globaldata);
  }
}

}  // namespace KXW::Localization
