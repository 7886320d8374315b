#pragma once
// Every user-visible text is looked up here: the supported languages, the
// current one (remembered in the preferences), one lazily loaded string table
// per language, and listeners told when the current language changes. Keys
// start with "LC_"; other texts go to the typed-text interpreter.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/collections/Event.h"

namespace KXW::Localization {

class LocalizationMgr {
 public:
  class LocalizationParse;
  // A script function giving a list of texts.
  using LuaFuncInvoke = std::function<std::vector<std::string>()>;
  using StringTable = std::unordered_map<std::string, std::string>;

  static inline std::string LL_DEFAULT = "en";
  static inline const std::string LL_PLAYERPREFS_KEY = "LOCALIZATION_LANGUAGE_PLAYER_SETTING";
  static inline const std::string LL_DEFAULT_ASSERT_PATH = "Res/i18n/";
  static inline const std::string LL_ASSETS_TYPE = "tsv";
  static inline std::string LL_ASSETS_PATH = "Res/i18n/";
  static inline const std::string LL_SIGN = "LC";
  // A language's id is its index.
  static inline std::vector<std::string> Languages = {"en", "cn", "de", "fr", "po", "vi", "ru", "sp", "it"};
  // Loaded tables under the code they were loaded with.
  static inline std::unordered_map<std::string, StringTable> mLocalizationDic;
  // -1 until resolved.
  static inline int32_t mLanguageID = -1;
  // (language code, language id), raised whenever the current id is set. The
  // code is empty for an id outside the list (the empty code means the current
  // language everywhere here). Listeners may be added and removed from any thread.
  static inline engine::Event<std::string, int32_t> ChaneLanguageEvent;

  // Codes are lowered; "zh", "es" and "pt" map to "cn", "sp" and "po", other
  // unlisted codes to "en". Touches neither a stored choice nor a resolved id.
  static void SetDefault(const std::string& language);
  // Resolved on first read from the stored code (or LL_DEFAULT).
  static int32_t LanguageID();
  static void SetLanguageID(int32_t value);
  // Stores the code and makes its id current.
  static void SetLocalizationLanguage(const std::string& language);
  // The current code; the first listed one while the id is outside the list.
  static std::string GetLocalizationLanguage();
  // The current code in upper case, empty while the id is outside the list.
  static std::string Language();

  static void Init(const std::string& assetPath);
  static std::string GetLanguageFileName(const std::string& language);
  // The language's table, loaded on first use and kept until Realse.
  static const StringTable& Load(const std::string& language);
  // The key's non-empty text, else the key itself.
  static std::string Get(const std::string& key, const std::string& language);
  static std::string GetUIString(const std::string& key, const std::string& language);
  static bool HasKeyByStrIndex(const std::string& key, const std::string& language);
  // Ids 1 and up name a language; 0 and ids outside the list mean the current one.
  static bool HasKey(const std::string& key, int32_t language);
  // "LC_" keys are looked up; other texts are interpreted as typed texts.
  static std::string Parse(const std::string& src, const std::string& language);
  // Parse in the current language; the language argument has no effect.
  static std::string GetText(const std::string& key, int32_t language);
  static void RegisterFunction(const std::string& globaData, LuaFuncInvoke function);
  // Forgets every loaded table.
  static void Realse();

  static void ResetForTests();

 private:
  static int32_t IndexOf(const std::string& code);
  static void ReadTable(const std::string& language, StringTable& table);
};

}  // namespace KXW::Localization
