/*
 * Finds the text for a key in the current or a named language. A lookup goes from Get to Load,
 * which settles the language code and reads that language's file the first time; a missing or
 * empty text gives back the key. The current language is an index into Languages, taken from the
 * preferences on first read and changed through SetLanguageID, which tells the listeners. Texts
 * without the LC_ prefix go on to LocalizationParse. The state is static, and nothing here locks
 * it.
 */
#include "core/l10n/LocalizationMgr.h"

#include <algorithm>

#include "core/l10n/LocalizationParse.h"
#include "core/log/D.h"
#include "core/tables/TextLines.h"
#include "core/tables/TextSource.h"
#include "engine/io/Preferences.h"
#include "engine/runtime/Log.h"
#include "engine/text/StringUtil.h"

namespace KXW::Localization {

// Listed codes are lower case, so the argument is lowered to match: "DE" gives 2, "xx" gives -1.
int32_t LocalizationMgr::IndexOf(const std::string& code) {
  const std::string lowered = engine::text::ToLowerAscii(code);
  auto it = std::find(Languages.begin(), Languages.end(), lowered);
  return it == Languages.end() ? -1 : static_cast<int32_t>(it - Languages.begin());
}

void LocalizationMgr::SetDefault(const std::string& language) {
  const std::string lowered = engine::text::ToLowerAscii(language);
  if (IndexOf(lowered) >= 0) {
    LL_DEFAULT = lowered;
  } else if (lowered == "zh") {
    LL_DEFAULT = "cn";
  } else if (lowered == "es") {
    LL_DEFAULT = "sp";
  } else if (lowered == "pt") {
    LL_DEFAULT = "po";
  } else {
    LL_DEFAULT = "en";
  }
}

int32_t LocalizationMgr::LanguageID() {
  // -1 stands both for an id not yet resolved and for a code outside the list, so with a stored
  // "xx" the lookup and its log line are repeated on each read.
  if (mLanguageID == -1) {
    const std::string stored = engine::Preferences::GetString(LL_PLAYERPREFS_KEY, LL_DEFAULT);
    mLanguageID = IndexOf(stored);
    engine::Log::Info("CurrentLanguage: " + stored + ", mLanguageID: " + std::to_string(mLanguageID));
  }
  return mLanguageID;
}

void LocalizationMgr::SetLanguageID(int32_t value) {
  // Set before the event, so a listener that asks for a listed language already gets the new one.
  mLanguageID = value;
  if (ChaneLanguageEvent.Empty()) return;
  const bool listed = value >= 0 && value < static_cast<int32_t>(Languages.size());
  ChaneLanguageEvent.Invoke(listed ? Languages[static_cast<size_t>(value)] : std::string(), value);
}

void LocalizationMgr::SetLocalizationLanguage(const std::string& language) {
  // Stored as passed, and before the event: an unlisted code makes the id -1, so a listener that
  // reads LanguageID goes back to the preferences and must find the new choice there.
  engine::Preferences::SetString(LL_PLAYERPREFS_KEY, language);
  SetLanguageID(IndexOf(language));
}

std::string LocalizationMgr::GetLocalizationLanguage() {
  const int32_t id = LanguageID();
  if (id >= 0 && id < static_cast<int32_t>(Languages.size())) return Languages[static_cast<size_t>(id)];
  return Languages.empty() ? std::string() : Languages[0];
}

std::string LocalizationMgr::Language() {
  const int32_t id = LanguageID();
  if (id < 0 || id >= static_cast<int32_t>(Languages.size())) return {};
  return engine::text::ToUpperAscii(Languages[static_cast<size_t>(id)]);
}

void LocalizationMgr::Init(const std::string& assetPath) {
  LL_ASSETS_PATH = assetPath.empty() ? LL_DEFAULT_ASSERT_PATH : assetPath;
  D::Log("LocalizationMgr Init");
  // The stored code goes in as written, not lowered. Tables already loaded are kept, so a new
  // folder counts only for codes loaded from now on.
  Load(engine::Preferences::GetString(LL_PLAYERPREFS_KEY, LL_DEFAULT));
  D::Log("LocalizationMgr Over");
}

std::string LocalizationMgr::GetLanguageFileName(const std::string& language) {
  return "Assets/" + LL_ASSETS_PATH + language + "." + LL_ASSETS_TYPE;
}

// The code serves as map key and file name without being lowered, so "EN" and "en" are separate
// entries. The returned reference stays valid while other languages load, because an unordered_map
// does not move its elements, but Realse ends it.
const LocalizationMgr::StringTable& LocalizationMgr::Load(const std::string& language) {
  const std::string code = language.empty() ? GetLocalizationLanguage() : language;
  auto [it, added] = mLocalizationDic.try_emplace(code);
  // Entered before reading, so a table that fails to load stays empty rather than being retried.
  if (added) ReadTable(code, it->second);
  return it->second;
}

void LocalizationMgr::ReadTable(const std::string& language, StringTable& table) {
  const std::string file = GetLanguageFileName(language);
  auto text = TextSource::LoadText(file);
  if (!text) return;
  const auto lines = SplitLines(*text);
  // Index 0 is the header line. The warnings print i + 1, which counts lines from 1.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      if (!line.empty()) D::Warning("[LocalizationMgr] {0} line {1} has no text: {2}", file, i + 1, line);
      continue;
    }
    const size_t end = line.find('\t', tab + 1);
    std::string key = LL_SIGN + "_" + std::string(line.substr(0, tab));
    // The text runs up to a second tab or the end of the line. With one-letter key A, text "one"
    // and a further field, tab is 1 and end is 5, so 5 - 1 - 1 = 3 characters are taken.
    std::string value(line.substr(tab + 1, end == std::string_view::npos ? std::string_view::npos : end - tab - 1));
    auto [slot, fresh] = table.insert_or_assign(std::move(key), std::move(value));
    // The later line wins. The name is read from slot, since key has been given up to std::move.
    if (!fresh) D::Warning("[LocalizationMgr] {0} line {1} repeats the key {2}", file, i + 1, slot->first);
  }
}

std::string LocalizationMgr::Get(const std::string& key, const std::string& language) {
  if (key.empty()) return key;
  const StringTable& table = Load(language);
  auto it = table.find(key);
  // An empty text counts as missing here, although HasKeyByStrIndex reports its key as present.
  return it != table.end() && !it->second.empty() ? it->second : key;
}

std::string LocalizationMgr::GetUIString(const std::string& key, const std::string& language) {
  return Get(key, language);
}

bool LocalizationMgr::HasKeyByStrIndex(const std::string& key, const std::string& language) {
  return Load(language).count(key) != 0;
}

bool LocalizationMgr::HasKey(const std::string& key, int32_t language) {
  if (Languages.empty()) return false;
  // Id 0 does not pick Languages[0]: like ids outside the list, it falls through to the current
  // language.
  if (language > 0 && language < static_cast<int32_t>(Languages.size())) {
    return HasKeyByStrIndex(key, Languages[static_cast<size_t>(language)]);
  }
  return HasKeyByStrIndex(key, GetLocalizationLanguage());
}

std::string LocalizationMgr::Parse(const std::string& src, const std::string& language) {
  if (src.rfind("LC_", 0) == 0) return Get(src, language);
  return LocalizationParse::InitParseLanguage(language)(src);
}

std::string LocalizationMgr::GetText(const std::string& key, int32_t /*language*/) { return Parse(key, ""); }

void LocalizationMgr::RegisterFunction(const std::string& globaData, LuaFuncInvoke function) {
  if (globaData.empty() || !function) {
    D::Error("[LocalizationMgr] RegisterFunction error： globaData or function is error");
    return;
  }
  LocalizationParse::RegisterFunction(globaData, std::move(function));
}

void LocalizationMgr::Realse() { mLocalizationDic.clear(); }

void LocalizationMgr::ResetForTests() {
  LL_DEFAULT = "en";
  LL_ASSETS_PATH = LL_DEFAULT_ASSERT_PATH;
  Languages = {"en", "cn", "de", "fr", "po", "vi", "ru", "sp", "it"};
  mLocalizationDic.clear();
  // Back to unresolved, so the next read consults the preferences again.
  mLanguageID = -1;
  ChaneLanguageEvent.RemoveAll();
  LocalizationParse::ParseLanguage.clear();
  LocalizationParse::mFunctionDic.Clear();
  LocalizationParse::mCaCheDic.Clear();
}

}  // namespace KXW::Localization
