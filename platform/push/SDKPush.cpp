/*
 * Hands static push calls to the proxy of the given mode. The startup hook runs Bootstrap, which
 * passes _inst to SDKMgr, and the calls below test _inst before they reach a proxy. The add and
 * remove calls share one path through Forward, while Init has its own because it must still answer
 * its callback in the editor.
 */
#include "platform/push/SDKPush.h"

#include "core/log/D.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using PushProxy = Push::Proxy;

// CheckInst comes first in the condition, so a missing instance is logged even in the editor.
template <class F>
void Forward(SDKPush::Mode mode, F f) {
  PushProxy::With(SDKPush::CheckInst() && !SDKInEditor(), mode, f);
}

const engine::StartupHook kSDKPushBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKPush", &SDKPush::Bootstrap);

}  // namespace

std::shared_ptr<SDKPush> SDKPush::_inst;

void SDKPush::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 5, "SDKPush", [] { D::Warning("SDKPush Bootstrap Faild!"); });
}

std::string SDKPush::ModeName(Mode mode) {
  static const std::pair<Mode, const char*> kNames[] = {{Mode::FM, "FM"}};
  return EnumName(mode, kNames);
}

bool SDKPush::CheckInst() {
  if (_inst) return true;
  D::Error("SDKPush Not Support!");
  return false;
}

void SDKPush::Init(Mode mode, const InitCallBack& cb, const std::string& arg0, const std::string& arg1,
                   bool debugMode) {
  D::Log("SDKPush Init with mode: " + ModeName(mode) + " debugMode: " + (debugMode ? "True" : "False"));
  if (!CheckInst()) return;
  if (SDKInEditor()) {
    // The callback runs before Init returns, with OK and an empty std::any, so callers must not
    // count on data here.
    if (cb) cb(ResultCode::OK, "", std::any());
    return;
  }
  // For a mode whose proxy pointer is null, Init ends here and cb is not called.
  if (PushProxy* p = PushProxy::P(mode)) p->Init(cb, arg0, arg1, debugMode);
}

void SDKPush::AddTokenReceived(Mode mode, const OnTokenReceived& handler) {
  D::Log("SDKPush AddTokenReceived with mode: " + ModeName(mode));
  Forward(mode, [&](PushProxy& p) { p.AddTokenReceived(handler); });
}

void SDKPush::RemoveTokenReceived(Mode mode, const OnTokenReceived& handler) {
  D::Log("SDKPush RemoveTokenReceived with mode: " + ModeName(mode));
  Forward(mode, [&](PushProxy& p) { p.RemoveTokenReceived(handler); });
}

void SDKPush::AddMessageReceived(Mode mode, const OnMessageReceived& handler) {
  D::Log("SDKPush AddMessageReceived with mode: " + ModeName(mode));
  Forward(mode, [&](PushProxy& p) { p.AddMessageReceived(handler); });
}

void SDKPush::RemoveMessageReceived(Mode mode, const OnMessageReceived& handler) {
  D::Log("SDKPush RemoveMessageReceived with mode: " + ModeName(mode));
  Forward(mode, [&](PushProxy& p) { p.RemoveMessageReceived(handler); });
}

}  // namespace KXW
