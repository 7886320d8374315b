/*
 * Forwards analytics calls to the Adjust kit and keeps the last attribution in a file. A startup
 * hook makes the single instance, which registers itself; Init then configures and starts the kit,
 * and until it has done so event and parameter calls log an error and go no further. Attribution
 * takes another path: the kit's callback posts it to the main thread, where it is merged into the
 * static record and saved if a field changed. Init loads the saved record before it starts the
 * kit.
 */
#include "platform/analytics/AdjustAnalyticsProxy.h"

#include "core/log/D.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "platform/analytics/ParameterText.h"
#include "platform/device/Foundation.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using AdjustKit::AdjustAttribution;
using Analytics::ValueText;

const engine::StartupHook kAdjustAnalyticsProxyBootstrap(engine::StartupPhase::BeforeFirstScene, "AdjustAnalyticsProxy",
                                     &AdjustAnalyticsProxy::BootstrapInit);

// The record's fields beside the kit's, in the file's order.
using Field = std::pair<std::string AdjustAttributionInfo::*, std::optional<std::string> AdjustAttribution::*>;
// The row order is also the file format: SaveAttribution writes one line per row, and
// LoadAttribution assigns lines by position. A moved or inserted row would load existing files
// into the wrong fields, and the 8 in LoadAttribution must match the number of rows.
const Field kFields[] = {
    {&AdjustAttributionInfo::adid, &AdjustAttribution::adid},
    {&AdjustAttributionInfo::network, &AdjustAttribution::network},
    {&AdjustAttributionInfo::adgroup, &AdjustAttribution::adgroup},
    {&AdjustAttributionInfo::campaign, &AdjustAttribution::campaign},
    {&AdjustAttributionInfo::creative, &AdjustAttribution::creative},
    {&AdjustAttributionInfo::clickLabel, &AdjustAttribution::clickLabel},
    {&AdjustAttributionInfo::trackerName, &AdjustAttribution::trackerName},
    {&AdjustAttributionInfo::trackerToken, &AdjustAttribution::trackerToken},
};

// Logs the error of an operation before Init; true when the kit may be called.
bool Inited(const std::string& error) {
  if (AdjustAnalyticsProxy::AdjustInited) return true;
  engine::Log::Error(error);
  return false;
}

std::string NotInited(const std::string& name) {
  std::string line = "!AdjustInited TraceEventAdjust name: ";
  line += name + " Adjust not init?";
  return line;
}

}  // namespace

AdjustAnalyticsProxy::AdjustAnalyticsProxy() : Proxy(SDKAnalytics::Mode::Adjust) { Register(this); }

void AdjustAnalyticsProxy::BootstrapInit() {
  if (!_inst) _inst = new AdjustAnalyticsProxy();
}

std::string AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath() {
  return engine::Path::Combine(engine::Application::PersistentDataPath(), kAttributionFileName);
}

void AdjustAnalyticsProxy::DebugAdjust(const std::string& msg) {
  if (sAdjustDebugMode) D::Log(msg);
}

void AdjustAnalyticsProxy::Init(const InitCallBack& cb, const std::string& appToken, const std::string&,
                                const std::string&, bool debugMode,
                                const std::optional<std::vector<std::string>>& extraInitArgs) {
  // Set before the check below, so a repeated Init can still turn the debug log on or off.
  sAdjustDebugMode = debugMode;
  auto answer = [&] {
    if (cb) cb(SDKAnalytics::ResultCode::OK, "", std::any());
  };
  // A second Init answers OK, so its caller isn't left waiting, but the new token and arguments
  // are not used.
  if (AdjustInited) {
    DebugAdjust("InitAdjust Aready Init?");
    answer();
    return;
  }
  using namespace AdjustKit;
  AdjustConfig config(appToken, debugMode ? AdjustEnvironment::Sandbox : AdjustEnvironment::Production, !debugMode);
  // Fewer than five entries skip this step without a message, and entries after the fifth are
  // ignored. The loop stops at the first entry that isn't a number and leaves the later parts
  // unset, so the secret is set from all five or not at all; Init goes on either way.
  if (extraInitArgs && extraInitArgs->size() >= 5) {
    int64_t parts[5];
    bool parsed = true;
    for (size_t i = 0; i < 5 && parsed; ++i) parsed = engine::text::TryParseInt64((*extraInitArgs)[i], parts[i]);
    // The entries are secret: the message names no value.
    if (parsed)
      config.setAppSecret(parts[0], parts[1], parts[2], parts[3], parts[4]);
    else
      DebugAdjust("InitAdjust setAppSecret Exception: Input string was not in a correct format.");
  }
  config.logLevel = debugMode ? AdjustLogLevel::Verbose : AdjustLogLevel::Suppress;
  config.sendInBackground = true;
  config.attributionChangedDelegate = &AttributionChangedDelegate;
  config.receiverName = "Adjust";
  // Loaded before the start, so an attribution that arrives later is compared with the saved
  // values, and equal ones don't cause another write.
  LoadAttribution();
  const std::vector<std::string> uuids = KX::Foundation::OpenUUIDs();
  // Calls the kit directly, because AddSessionCallbackParameter would refuse while AdjustInited is
  // still false.
  if (!uuids.empty()) AdjustKit::Current().addSessionCallbackParameter("open_udid", uuids[0]);
  AdjustKit::Current().start(config, SDKMgr::sSDKSceneObject.Get());
  // Set only after the start has returned, so an exception from a step above leaves the proxy
  // refusing calls.
  AdjustInited = true;
  answer();
}

void AdjustAnalyticsProxy::TraceEventAdjust(const std::string& name, const std::string& parameterName,
                                            const std::string& parameterValue) {
  if (!Inited(NotInited(name))) return;
  AdjustKit::AdjustEvent event(name);
  // An empty parameter name means an event without parameters, which is how the one-argument
  // TraceEvent uses this; a value given with an empty name is dropped.
  if (!parameterName.empty()) event.addCallbackParameter(parameterName, parameterValue);
  AdjustKit::Current().trackEvent(event);
}

void AdjustAnalyticsProxy::TraceEvent(const std::string& name) { TraceEventAdjust(name, "", ""); }
void AdjustAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int32_t value) {
  TraceEventAdjust(name, parameterName, ValueText(value));
}
void AdjustAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int64_t value) {
  TraceEventAdjust(name, parameterName, ValueText(value));
}
void AdjustAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, double value) {
  TraceEventAdjust(name, parameterName, ValueText(value));
}
void AdjustAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName,
                                      const std::string& value) {
  TraceEventAdjust(name, parameterName, value);
}

void AdjustAnalyticsProxy::TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) {
  if (!Inited(NotInited(name))) return;
  AdjustKit::AdjustEvent event(name);
  // A parameter without a text form is left out and the event still goes with the others; an empty
  // list sends the bare event.
  for (const SDKAnalyticsParameter& p : value)
    if (auto text = Analytics::ParameterText(p)) event.addCallbackParameter(p.ParameterName, *text);
  AdjustKit::Current().trackEvent(event);
}

void AdjustAnalyticsProxy::AddSessionPartnerParameter(const std::string& key, const std::string& value) {
  if (Inited("!AdjustInited AddSessionPartnerParameter key: " + key + " value: " + value))
    AdjustKit::Current().addSessionPartnerParameter(key, value);
}
void AdjustAnalyticsProxy::AddSessionCallbackParameter(const std::string& key, const std::string& value) {
  if (Inited("!AdjustInited AddSessionCallbackParameter key: " + key + " value: " + value))
    AdjustKit::Current().addSessionCallbackParameter(key, value);
}
void AdjustAnalyticsProxy::RemoveSessionPartnerParameter(const std::string& key) {
  if (Inited("!AdjustInited RemoveSessionPartnerParameter key: " + key))
    AdjustKit::Current().removeSessionPartnerParameter(key);
}
void AdjustAnalyticsProxy::RemoveSessionCallbackParameter(const std::string& key) {
  if (Inited("!AdjustInited RemoveSessionCallbackParameter key: " + key))
    AdjustKit::Current().removeSessionCallbackParameter(key);
}
void AdjustAnalyticsProxy::ResetSessionPartnerParameters() {
  if (Inited("!AdjustInited ResetSessionPartnerParameters....")) AdjustKit::Current().resetSessionPartnerParameters();
}
void AdjustAnalyticsProxy::ResetSessionCallbackParameters() {
  if (Inited("!AdjustInited ResetSessionCallbackParameters....")) AdjustKit::Current().resetSessionCallbackParameters();
}

std::string AdjustAnalyticsProxy::GetADID() {
  if (!Inited("!AdjustInited GetADID....")) return "";
  return AdjustKit::Current().getAdid();
}

void AdjustAnalyticsProxy::OnAppPauseChange(bool isPause) {
  // Returns without the error that the methods above log, and the skipped change is not passed on
  // after Init.
  if (!AdjustInited) return;
  if (isPause)
    AdjustKit::Current().onPause();
  else
    AdjustKit::Current().onResume();
}

void AdjustAnalyticsProxy::AttributionChangedDelegate(const AdjustAttribution& attribution) {
  engine::Log::Info("Attribution changed");
  // Captured by value, since the reference may no longer be valid when the main thread runs the
  // lambda. The record has no lock, so the merge is posted and not done here.
  SDKMgr::RunOnMainThread([attribution](const std::any&) { MergeAttribution(attribution); });
}

void AdjustAnalyticsProxy::MergeAttribution(const AdjustAttribution& attribution) {
  bool changed = false;
  for (const auto& [kept, given] : kFields) {
    const std::optional<std::string>& v = attribution.*given;
    std::string& field = mAdjustAttributionInfo.*kept;
    if (!v || v->empty()) {
      // A missing or empty value is kept as the word "empty" and does not by itself count as a
      // change; only a new non-empty value leads to a save.
      field = "empty";
    } else if (*v != field) {
      field = *v;
      changed = true;
    }
  }
  if (changed) SaveAttribution();
}

void AdjustAnalyticsProxy::SaveAttribution() {
  try {
    std::string content;
    // Each value ends with a newline, so splitting may yield a blank ninth piece; that is why the
    // reader asks for at least eight and not exactly eight.
    for (const auto& [kept, given] : kFields) content += mAdjustAttributionInfo.*kept + "\n";
    DebugAdjust("SaveAttribution content: " + content);
    engine::File::WriteAllText(AdjustAttributionInfoRecordPath(), content);
  } catch (const std::exception& e) {
    DebugAdjust(std::string("SaveAttribution Exception: ") + e.what());
  }
}

void AdjustAnalyticsProxy::LoadAttribution() {
  try {
    const std::string path = AdjustAttributionInfoRecordPath();
    if (!engine::File::Exists(path)) return;
    const std::string text = engine::File::ReadAllText(path);
    if (text.empty()) return;
    const std::vector<std::string> pieces = engine::text::Split(text, '\n');
    // A short file is ignored as a whole before any field is assigned, so the record is not left
    // half filled.
    if (pieces.size() < 8) return;
    DebugAdjust("LoadAttribution content: " + text);
    for (size_t i = 0; i < 8; ++i) mAdjustAttributionInfo.*kFields[i].first = pieces[i];
  } catch (const std::exception& e) {
    DebugAdjust(std::string("LoadAttribution Exception: ") + e.what());
  }
}

// Leaves the attribution file on disk alone, so a later Init can load it again. Debug mode goes to
// true, so DebugAdjust logs until an Init says otherwise.
void AdjustAnalyticsProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
  sAdjustDebugMode = true;
  AdjustInited = false;
  mAdjustAttributionInfo = {};
}

}  // namespace KXW
