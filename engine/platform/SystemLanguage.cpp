/*
 * Maps between language values, their names and POSIX locale strings. On a desktop the path runs
 * from DesktopLocale through SystemLanguageOfLocale to a value, while names serve text input and
 * output. Everything rests on two constant tables, and the name table is indexed by the enum's
 * numeric value.
 */
#include "engine/platform/SystemLanguage.h"

#include <cstdlib>
#include <utility>

namespace engine {
namespace {

// The order must match the enum exactly, since both lookups cast between index and value: English
// is 10 and so is its place here. A language inserted in only one of the two shifts all later
// names.
constexpr const char* kNames[] = {
    "Afrikaans",  "Arabic",     "Basque",        "Belarusian", "Bulgarian",  "Catalan",    "Chinese",
    "Czech",      "Danish",     "Dutch",         "English",    "Estonian",   "Faroese",    "Finnish",
    "French",     "German",     "Greek",         "Hebrew",     "Hungarian",  "Icelandic",  "Indonesian",
    "Italian",    "Japanese",   "Korean",        "Latvian",    "Lithuanian", "Norwegian",  "Polish",
    "Portuguese", "Romanian",   "Russian",       "SerboCroatian", "Slovak",  "Slovenian",  "Spanish",
    "Swedish",    "Thai",       "Turkish",       "Ukrainian",  "Vietnamese", "ChineseSimplified",
    "ChineseTraditional", "Unknown"};

// ISO 639-1 codes of the locale names, by language.
constexpr std::pair<const char*, SystemLanguage> kCodes[] = {
    {"af", SystemLanguage::Afrikaans}, {"ar", SystemLanguage::Arabic},      {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},     {"da", SystemLanguage::Danish},      {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},   {"et", SystemLanguage::Estonian},    {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},   {"fr", SystemLanguage::French},      {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},     {"he", SystemLanguage::Hebrew},      {"hu", SystemLanguage::Hungarian},
    {"is", SystemLanguage::Icelandic}, {"id", SystemLanguage::Indonesian},  {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},  {"ko", SystemLanguage::Korean},      {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian}, {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
    {"no", SystemLanguage::Norwegian}, {"pl", SystemLanguage::Polish},      {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},  {"ru", SystemLanguage::Russian},     {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian}, {"es", SystemLanguage::Spanish},     {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},      {"tr", SystemLanguage::Turkish},     {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese}};

}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
  const auto i = static_cast<size_t>(language);
  // A negative value becomes a huge size_t, so this one comparison covers both ends of the range.
  return i < std::size(kNames) ? kNames[i] : "Unknown";
}

std::optional<SystemLanguage> SystemLanguageByName(std::string_view name) {
  // The match is exact and case-sensitive. "Unknown" is itself in the table and yields a value,
  // whereas nullopt means that no such name exists.
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return static_cast<SystemLanguage>(i);
  return std::nullopt;
}

SystemLanguage SystemLanguageOfLocale(std::string_view locale) {
  // Cuts off encoding and modifier: "C.UTF-8" becomes "C" and "zh_TW.UTF-8" becomes "zh_TW".
  // Without a separator the whole string stays.
  const std::string_view tag = locale.substr(0, locale.find_first_of(".@"));
  if (tag.empty() || tag == "C" || tag == "POSIX") return SystemLanguage::English;
  const std::string_view lang = tag.substr(0, tag.find_first_of("_-"));
  // Chinese is settled here because the language code alone does not tell the script; kCodes has
  // no "zh" entry. The plain Chinese value is therefore never returned from a locale.
  if (lang == "zh") {
    // Skips "zh" and its separator, so "zh_TW" gives "TW". A bare "zh" has no region and ends up
    // as Simplified.
    const std::string_view region = tag.size() > 3 ? tag.substr(3) : std::string_view();
    if (region == "TW" || region == "HK" || region == "MO" || region == "Hant") return SystemLanguage::ChineseTraditional;
    return SystemLanguage::ChineseSimplified;
  }
  // Several codes may share a language, as "nb", "nn" and "no" do for Norwegian.
  for (const auto& [code, language] : kCodes)
    if (lang == code) return language;
  return SystemLanguage::Unknown;
}

std::string DesktopLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "C";
}

}  // namespace engine
