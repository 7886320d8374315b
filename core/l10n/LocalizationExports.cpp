
/*
 * Makes LocalizationMgr usable from scripts. Most calls pass through thin lambdas that turn nil
 * texts into empty ones and fill in left-out arguments before they reach the C++ class. Functions
 * a script registers take a detour: their names are noted in a list, and when the host announces
 * that the environment is closing, the functions on it are removed again, while those registered
 * directly by C++ stay.
 */
#include <optional>
#include <string>
#include <vector>

#include "core/l10n/LocalizationParse.h"
#include "core/script/LuaHost.h"
#include "engine/lua/Class.h"

namespace KXW::Localization {
namespace {

using M = LocalizationMgr;
using Text = std::optional<std::string>;  // scripts may pass nil for a text

// Names whose functions came from the current environment.
std::vector<std::string>& ScriptFunctionNames() {
  // Built on first use, so it does not depend on the order in which static objects are set up.
  static std::vector<std::string> names;
  return names;
}

void RegisterFromScript(const Text& name, M::LuaFuncInvoke function) {
  const std::string key = name.value_or("");
  // Looked up before registering, so that a name is noted only if this call added it. A refused
  // registration (empty name or function) leaves nothing to note, and registering "level" twice
  // notes it once.
  const bool known = M::LocalizationParse::mFunctionDic.ContainsKey(key);
  M::RegisterFunction(key, std::move(function));
  if (!known && M::LocalizationParse::mFunctionDic.ContainsKey(key)) ScriptFunctionNames().push_back(key);
}

// The list is emptied as well, so the next environment starts with its own names.
void ForgetScriptFunctions() {
  for (const auto& name : ScriptFunctionNames()) M::LocalizationParse::mFunctionDic.Remove(name);
  ScriptFunctionNames().clear();
}

void ExportLocalization() {
  LuaHost::EnvClosing().Add(&ForgetScriptFunctions);
  // An empty language means the current one, so Get(key, nil) and Get(key) give scripts the same
  // text.
  const auto text = [](const Text& t) { return t.value_or(""); };
  // Constants are exposed through getters that return copies and have no setter. LanguageID has
  // one, so assigning to it in a script raises the change event. RegisterFunction goes to
  // RegisterFromScript, because a direct call to the C++ class would leave the name off the list.
  engine::lua::Class<M>("KXW.Localization.LocalizationMgr")
      .StaticField("LL_DEFAULT", &M::LL_DEFAULT)
      .StaticProperty("LL_PLAYERPREFS_KEY", [] { return M::LL_PLAYERPREFS_KEY; })
      .StaticProperty("LL_DEFAULT_ASSERT_PATH", [] { return M::LL_DEFAULT_ASSERT_PATH; })
      .StaticProperty("LL_ASSETS_TYPE", [] { return M::LL_ASSETS_TYPE; })
      .StaticField("LL_ASSETS_PATH", &M::LL_ASSETS_PATH)
      .StaticProperty("LL_SIGN", [] { return M::LL_SIGN; })
      .StaticField("Languages", &M::Languages)
      .StaticProperty("LanguageID", &M::LanguageID, &M::SetLanguageID)
      .StaticProperty("Language", &M::Language)
      .StaticEvent("ChaneLanguageEvent", &M::ChaneLanguageEvent)
      .Static("SetDefault", [text](const Text& l) { M::SetDefault(text(l)); })
      .Static("SetLocalizationLanguage", [text](const Text& l) { M::SetLocalizationLanguage(text(l)); })
      .Static("GetLocalizationLanguage", &M::GetLocalizationLanguage)
      .Static("Init", [text](const Text& path) { M::Init(text(path)); })
      .Static("Init", [] { M::Init(""); })
      .Static("GetLanguageFileName", [text](const Text& l) { return M::GetLanguageFileName(text(l)); })
      .Static("Load", [text](const Text& l) { return M::Load(text(l)); })
      .Static("Load", [] { return M::Load(""); })
      .Static("Get", [text](const Text& k, const Text& l) { return M::Get(text(k), text(l)); })
      .Static("Get", [text](const Text& k) { return M::Get(text(k), ""); })
      .Static("GetUIString", [text](const Text& k, const Text& l) { return M::GetUIString(text(k), text(l)); })
      .Static("GetUIString", [text](const Text& k) { return M::GetUIString(text(k), ""); })
      .Static("HasKeyByStrIndex", [text](const Text& k, const Text& l) { return M::HasKeyByStrIndex(text(k), text(l)); })
      .Static("HasKeyByStrIndex", [text](const Text& k) { return M::HasKeyByStrIndex(text(k), ""); })
      .Static("HasKey", [text](const Text& k, int32_t l) { return M::HasKey(text(k), l); })
      .Static("Parse", [text](const Text& s, const Text& l) { return M::Parse(text(s), text(l)); })
      .Static("Parse", [text](const Text& s) { return M::Parse(text(s), ""); })
      .Static("GetText", [text](const Text& k, int32_t l) { return M::GetText(text(k), l); })
      .Static("GetText", [text](const Text& k) { return M::GetText(text(k), 0); })
      .Static("RegisterFunction", &RegisterFromScript)
      .Static("Realse", &M::Realse);
}
// Constructed during static initialisation, which hands the export function over without a call to
// it in this code.
const engine::lua::Exports kLocalizationExports(&ExportLocalization);
}  // namespace

}  // namespace KXW::Localization
