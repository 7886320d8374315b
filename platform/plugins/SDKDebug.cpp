/*
 * Passes crash reports and their setup from static calls to the proxy of a mode. A startup hook
 * runs Bootstrap before the first scene, and Bootstrap hands the shared _inst to SDKMgr. Later
 * calls go through Forward, which tests _inst and the editor; while _inst is empty, its verdict is
 * false and CheckInst logs an error.
 */
#include "platform/plugins/SDKDebug.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using SDebugProxy = SDebug::Proxy;

// CheckInst comes first, so a missing instance is logged in the editor too. The lambdas passed as
// f capture their caller's arguments by reference, so f must run before that caller returns.
template <class F>
void Forward(SDKDebug::Mode mode, F f) {
  SDebugProxy::With(SDKDebug::CheckInst() && !SDKInEditor(), mode, f);
}

const engine::StartupHook kSDKDebugBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKDebug", &SDKDebug::Bootstrap);

}  // namespace

std::shared_ptr<SDKDebug> SDKDebug::_inst;

void SDKDebug::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 1, "SDKDebug", [] { engine::Log::Warning("SDKDebug Bootstrap Faild!"); });
}

std::string SDKDebug::ModeName(Mode mode) {
  static const std::pair<Mode, const char*> kNames[] = {{Mode::Bugly, "Bugly"}};
  return EnumName(mode, kNames);
}

bool SDKDebug::CheckInst() {
  if (_inst) return true;
  engine::Log::Error("SDKDebug Not Support!");
  return false;
}

void SDKDebug::Init(Mode mode, const std::string& appid, bool debugMode) {
  engine::Log::Info("SDKDebug Init with mode: " + ModeName(mode) + " debugMode: " + (debugMode ? "True" : "False"));
  Forward(mode, [&](SDebugProxy& p) { p.Init(appid, debugMode); });
}

void SDKDebug::ReportException(Mode mode, const std::string& errName, const std::string& errMsg,
                               const std::string& errStack) {
  Forward(mode, [&](SDebugProxy& p) { p.ReportException(errName, errMsg, errStack); });
}

void SDKDebug::ReportSystemException(Mode mode, const std::exception_ptr& e, const std::string& extraMsg) {
  Forward(mode, [&](SDebugProxy& p) { p.ReportSystemException(e, extraMsg); });
}

}  // namespace KXW
