/*
 * Routes static analytics calls to the proxy registered for the given mode. Event, session and
 * user calls go through Forward, which applies one gate: the instance must exist and, in the
 * editor, the mode must be able to run there. Init and GetADID repeat that gate by hand because
 * they owe the caller an answer when it is closed. Bootstrap has to run first, since CheckInst
 * refuses calls while _inst is null.
 */
#include "platform/analytics/SDKAnalytics.h"

#include "core/log/D.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/analytics/AnalyticsProxy.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using AnalyticsProxy = Analytics::Proxy;
using Mode = SDKAnalytics::Mode;

// CheckInst stands first so that a missing instance is logged and ends the test early. In the
// editor Firebase yields false and AWS yields true; outside it the mode makes no difference to the
// gate. Callers' lambdas capture their arguments by reference, so f must not be kept beyond the
// call.
template <class F>
void Forward(Mode mode, F f) {
  AnalyticsProxy::With(SDKAnalytics::CheckInst() && (!SDKInEditor() || SDKAnalytics::ModeSupportEditor(mode)), mode, f);
}

// Constructed during static initialisation, this object registers Bootstrap to run before the
// first scene, so no other code here has to call it.
const engine::StartupHook kSDKAnalyticsBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKAnalytics", &SDKAnalytics::Bootstrap);

}  // namespace

std::shared_ptr<SDKAnalytics> SDKAnalytics::_inst;

void SDKAnalytics::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 6, "SDKAnalytics", [] { D::Warning("SDKAnalytics Bootstrap Faild!"); });
}

// A mode added to the enum needs its own row here to be found by name.
std::string SDKAnalytics::ModeName(Mode mode) {
  static const std::pair<Mode, const char*> kNames[] = {{Mode::Firebase, "Firebase"}, {Mode::Facebook, "Facebook"},
                                                        {Mode::AWS, "AWS"},           {Mode::Kinesis, "Kinesis"},
                                                        {Mode::Adjust, "Adjust"},     {Mode::AppsFlyer, "AppsFlyer"}};
  return EnumName(mode, kNames);
}

// Logs on every failed call, not just the first, so a caller that polls without an instance
// repeats the error.
bool SDKAnalytics::CheckInst() {
  if (_inst) return true;
  D::Error("SDKAnalytics Not Support!");
  return false;
}

// In the editor, a mode that cannot run there gets OK on the caller's stack, before Init returns,
// and an empty cb is tolerated. Without an instance, or without a proxy for the mode, cb is not
// called. Otherwise the proxy takes over cb and decides when to answer.
void SDKAnalytics::Init(Mode mode, const InitCallBack& cb, const std::string& arg1, const std::string& arg2,
                        const std::string& arg3, bool debugMode,
                        const std::optional<std::vector<std::string>>& extraInitArgs) {
  D::Log("SDKAnalytics Init with mode: " + ModeName(mode) + " debugMode: " + (debugMode ? "True" : "False"));
  if (!CheckInst()) return;
  if (SDKInEditor() && !ModeSupportEditor(mode)) {
    if (cb) cb(ResultCode::OK, "", std::any());
    return;
  }
  if (AnalyticsProxy* p = AnalyticsProxy::P(mode)) p->Init(cb, arg1, arg2, arg3, debugMode, extraInitArgs);
}

void SDKAnalytics::TraceEvent(Mode mode, const std::string& name) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name); });
}
// The I, L, D and S names fix the value's type here, and that type selects the proxy's TraceEvent
// overload. A literal 3 passed to TraceEventL therefore travels as int64_t.
void SDKAnalytics::TraceEventI(Mode mode, const std::string& name, const std::string& parameterName, int32_t value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name, parameterName, value); });
}
void SDKAnalytics::TraceEventL(Mode mode, const std::string& name, const std::string& parameterName, int64_t value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name, parameterName, value); });
}
void SDKAnalytics::TraceEventD(Mode mode, const std::string& name, const std::string& parameterName, double value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name, parameterName, value); });
}
void SDKAnalytics::TraceEventS(Mode mode, const std::string& name, const std::string& parameterName,
                               const std::string& value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name, parameterName, value); });
}
void SDKAnalytics::TraceEventList(Mode mode, const std::string& name, const std::vector<SDKAnalyticsParameter>& value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.TraceEvent(name, value); });
}
// The Firebase proxy does not override the session parameter calls, so for that mode the base
// proxy's versions run.
void SDKAnalytics::AddSessionPartnerParameter(Mode mode, const std::string& key, const std::string& value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.AddSessionPartnerParameter(key, value); });
}
void SDKAnalytics::AddSessionCallbackParameter(Mode mode, const std::string& key, const std::string& value) {
  Forward(mode, [&](AnalyticsProxy& p) { p.AddSessionCallbackParameter(key, value); });
}
void SDKAnalytics::RemoveSessionPartnerParameter(Mode mode, const std::string& key) {
  Forward(mode, [&](AnalyticsProxy& p) { p.RemoveSessionPartnerParameter(key); });
}
void SDKAnalytics::RemoveSessionCallbackParameter(Mode mode, const std::string& key) {
  Forward(mode, [&](AnalyticsProxy& p) { p.RemoveSessionCallbackParameter(key); });
}
void SDKAnalytics::ResetSessionPartnerParameters(Mode mode) {
  Forward(mode, [](AnalyticsProxy& p) { p.ResetSessionPartnerParameters(); });
}
void SDKAnalytics::ResetSessionCallbackParameters(Mode mode) {
  Forward(mode, [](AnalyticsProxy& p) { p.ResetSessionCallbackParameters(); });
}
void SDKAnalytics::ResetAnalyticsData(Mode mode) {
  Forward(mode, [](AnalyticsProxy& p) { p.ResetAnalyticsData(); });
}
void SDKAnalytics::SetAnalyticsCollectionEnabled(Mode mode, bool enabled) {
  Forward(mode, [&](AnalyticsProxy& p) { p.SetAnalyticsCollectionEnabled(enabled); });
}
// TimeSpan counts seconds as a double, so 90 means a minute and a half and fractions survive.
void SDKAnalytics::SetMinimumSessionDuration(Mode mode, TimeSpan duration) {
  Forward(mode, [&](AnalyticsProxy& p) { p.SetMinimumSessionDuration(duration); });
}
void SDKAnalytics::SetSessionTimeoutDuration(Mode mode, TimeSpan duration) {
  Forward(mode, [&](AnalyticsProxy& p) { p.SetSessionTimeoutDuration(duration); });
}
void SDKAnalytics::SetUserId(Mode mode, const std::string& userId) {
  Forward(mode, [&](AnalyticsProxy& p) { p.SetUserId(userId); });
}
void SDKAnalytics::SetUserProperty(Mode mode, const std::string& name, const std::string& property) {
  Forward(mode, [&](AnalyticsProxy& p) { p.SetUserProperty(name, property); });
}

// Cannot use Forward, which returns nothing. An empty string means the gate was closed, while
// nullopt means no proxy is registered; callers should keep the two apart.
std::optional<std::string> SDKAnalytics::GetADID(Mode mode) {
  if (!CheckInst()) return std::string();
  if (SDKInEditor() && !ModeSupportEditor(mode)) return std::string();
  if (AnalyticsProxy* p = AnalyticsProxy::P(mode)) return p->GetADID();
  return std::nullopt;
}

// No mode is named here, so the editor exception for AWS and Kinesis does not apply: in the editor
// no proxy is updated.
void SDKAnalytics::SDKUpdate() {
  if (CheckInst() && !SDKInEditor()) AnalyticsProxy::SDKUpdate();
}

// Follows the same gate as SDKUpdate, so pause changes in the editor do not reach the proxies
// either.
void SDKAnalytics::SDKAppPauseChange(bool isPause) {
  if (CheckInst() && !SDKInEditor()) AnalyticsProxy::SDKAppPauseChange(isPause);
}

}  // namespace KXW
