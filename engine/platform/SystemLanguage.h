#pragma once
// The engine's system-language values, in the engine's order.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class SystemLanguage : int {
  Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch, English, Estonian,
  Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic, Indonesian, Italian, Japanese, Korean,
  Latvian, Lithuanian, Norwegian, Polish, Portuguese, Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish,
  Swedish, Thai, Turkish, Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional, Unknown,
};

const char* SystemLanguageName(SystemLanguage language);
std::optional<SystemLanguage> SystemLanguageByName(std::string_view name);
// The language of a POSIX locale name ("zh_TW.UTF-8", "de", "C"): C and POSIX
// are English, a name of no known language Unknown.
SystemLanguage SystemLanguageOfLocale(std::string_view locale);
// The locale the desktop runs in: LC_ALL, else LC_MESSAGES, else LANG.
std::string DesktopLocale();

}  // namespace engine
