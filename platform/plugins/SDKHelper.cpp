/*
 * Turns static customer-support calls into calls on the Helpshift proxy. Each operation logs
 * itself, then goes through Forward, which asks for an instance, a run outside the editor and the
 * mode Helpshift. Configuration arrives as text and is read by ToMap and StrToDict, so the proxy
 * gets either a parsed object or no map. Text that can't be read does not stop the operation; it
 * goes on without a map.
 */
#include "platform/plugins/SDKHelper.h"

#include "core/log/D.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/BoundedJson.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using HelperProxy = Helper::Proxy;
using Json = nlohmann::ordered_json;

// Configuration texts nested deeper (in containers) count as no JSON object,
// as answers elsewhere do.
constexpr int kMaxJsonDepth = 64;

// The mode is tested here and then replaced by the constant, so a value such as 3 cast to Mode
// makes the verdict false and can't select another proxy. CheckInst stands first, so a missing
// instance is logged whatever the mode.
template <class F>
void Forward(SDKHelper::Mode mode, F f) {
  const bool may = SDKHelper::CheckInst() && !SDKInEditor() && mode == SDKHelper::Mode::Helpshift;
  HelperProxy::With(may, SDKHelper::Mode::Helpshift, f);
}

// An empty string skips the parser; other text, blanks included, goes to StrToDict.
SDKHelper::ConfigMap ToMap(const std::string& configData) {
  if (configData.empty()) return std::nullopt;
  return SDKHelper::StrToDict(configData);
}

const engine::StartupHook kSDKHelperBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKHelper", &SDKHelper::Bootstrap);

}  // namespace

// The default constructor of shared_ptr is constexpr, so the pointer is already empty, not
// uninitialised, when the hook above is constructed.
std::shared_ptr<SDKHelper> SDKHelper::_inst;

void SDKHelper::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 4, "SDKHelper", [] { D::Warning("SDKHelper Bootstrap Faild!"); });
}

std::string SDKHelper::ModeName(Mode mode) {
  static const std::pair<Mode, const char*> kNames[] = {{Mode::Helpshift, "Helpshift"}};
  return EnumName(mode, kNames);
}

bool SDKHelper::CheckInst() {
  if (_inst) return true;
  D::Error("SDKHelper Not Support!");
  return false;
}

// Failures set error and meet at the one log line at the end, while success and blank text return
// early. For example, [1] parses but is logged as "the text holds a JSON array, not an object".
SDKHelper::ConfigMap SDKHelper::StrToDict(const std::string& text) {
  std::string error;
  try {
    bool tooDeep = false;
    Json doc = engine::text::ParseBoundedJson(text, kMaxJsonDepth, true, &tooDeep);
    // Tested before doc is looked at, so text nested too deep is reported for its depth and not
    // for whatever type doc has.
    if (tooDeep) {
      error = "nesting deeper than " + std::to_string(kMaxJsonDepth);
    } else if (doc.is_object()) {
      return doc;
    } else {
      error = std::string("the text holds a JSON ") + doc.type_name() + ", not an object";
    }
  } catch (const Json::parse_error& e) {
    // Text with nothing in it is no value at all, not an error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    // parse_error derives from Json::exception, so this handler must stay ahead of the general
    // one, or the test for blank text would not be reached.
    error = e.what();
  } catch (const Json::exception& e) {  // a number beyond the double range, and the like
    error = e.what();
  }
  D::Error("StrToDict Exception: " + error + " args: " + text);
  return std::nullopt;
}

// ToMap sits inside the lambda, so the text is parsed only if the lambda runs. Its result is a
// temporary that ends with the p.Init call; a proxy that needs the map later must copy it.
void SDKHelper::Init(Mode mode, const std::string& appkey, const std::string& domainName, const std::string& appid,
                     const std::string& configData, bool debugMode) {
  D::Log("SDKHelper Init with mode: " + ModeName(mode) + " debugMode: " + (debugMode ? "True" : "False"));
  Forward(mode, [&](HelperProxy& p) { p.Init(appkey, domainName, appid, ToMap(configData), debugMode); });
}

void SDKHelper::Login(Mode mode, const std::string& userID, const std::string& userName,
                      const std::string& userEmail) {
  D::Log("SDKHelper Login with mode: " + ModeName(mode) + " userID: " + userID + " userName: " + userName +
         " userEmail: " + userEmail);
  Forward(mode, [&](HelperProxy& p) { p.Login(userID, userName, userEmail); });
}

void SDKHelper::Logout(Mode mode) {
  D::Log("SDKHelper Logout with mode: " + ModeName(mode));
  Forward(mode, [](HelperProxy& p) { p.Logout(); });
}

void SDKHelper::ShowFAQSection(Mode mode, const std::string& sectionPublishId, const std::string& configData) {
  D::Log("ShowFAQSection mode: " + ModeName(mode));
  Forward(mode, [&](HelperProxy& p) { p.ShowFAQSection(sectionPublishId, ToMap(configData)); });
}

void SDKHelper::ShowSingleFAQ(Mode mode, const std::string& questionPublishId, const std::string& configData) {
  D::Log("ShowSingleFAQ mode: " + ModeName(mode));
  Forward(mode, [&](HelperProxy& p) { p.ShowSingleFAQ(questionPublishId, ToMap(configData)); });
}

// Parses ahead of Forward, so bad text is logged even in the editor or without an instance.
void SDKHelper::ShowFAQs(Mode mode, const std::string& configData) {
  D::Log("configData: " + configData);
  // Read once: the line shows what the proxy gets.
  const ConfigMap map = ToMap(configData);
  // No map prints null, while the text {} prints {}, so the log tells the two apart.
  D::Log("data: " + (map ? map->dump() : std::string("null")));
  D::Log("ShowFAQs mode: " + ModeName(mode));
  Forward(mode, [&](HelperProxy& p) { p.ShowFAQs(map); });
}

void SDKHelper::ShowConversation(Mode mode, const std::string& configData) {
  D::Log("ShowConversation mode: " + ModeName(mode));
  Forward(mode, [&](HelperProxy& p) { p.ShowConversation(ToMap(configData)); });
}

void SDKHelper::SetSDKLanguage(Mode mode, const std::string& locale) {
  D::Log("SetSDKLanguage mode: " + ModeName(mode) + " locale: " + locale);
  Forward(mode, [&](HelperProxy& p) { p.SetSDKLanguage(locale); });
}

}  // namespace KXW
