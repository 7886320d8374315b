/*
 * Passes account and set-up calls on to the native bindings and brings one answer back to a stored
 * handler. A request that expects an answer goes through Pending, which registers OnNativeResult
 * with the library and stores the handler in sResultHandler before the request leaves. The answer
 * returns through OnNativeResult, SDKMgr::RunOnMainThread and ResultHandlerCB, which calls the
 * handler and then clears it. ServicesInit, SetGameServerId and ExternalAuthorize check MayAct
 * alone and leave the handler untouched. Until _inst is set, MayAct refuses the call.
 */
#include "platform/native/SDKPlatformServices.h"

#include <span>

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/host/SDKMgr.h"
#include "platform/native/NativeBindings.h"

namespace KXW {
namespace {

// CheckInst goes first, so a missing instance is logged even in the editor, while an editor run
// with an instance is refused silently.
bool MayAct() {
  if (!SDKPlatformServices::CheckInst()) return false;
  const auto p = engine::Application::Platform();
  return p != engine::RuntimePlatform::WindowsEditor && p != engine::RuntimePlatform::OSXEditor;
}

// The library's thread: the texts are copied, the answer handed to the main thread.
void OnNativeResult(const char* requestId, const char* result) {
  // The any_cast must name exactly the pair type posted below, or it throws. A null text becomes
  // an empty one, since std::string cannot be built from null.
  SDKMgr::RunOnMainThread(
      [](const std::any& data) {
        const auto& answer = std::any_cast<const std::pair<std::string, std::string>&>(data);
        SDKPlatformServices::ResultHandlerCB(answer.first, answer.second);
      },
      std::pair<std::string, std::string>(requestId ? requestId : "", result ? result : ""));
}

// The pending handler, then the native callback, then the request.
template <class F>
void Pending(SDKPlatformServices::ResultHandler handler, F request) {
  // Refused before anything is stored: the new handler is dropped uncalled and an older one keeps
  // waiting.
  if (!MayAct()) return;
  // Looked up before anything changes: a missing library leaves the pending handler as it was.
  KX::Auth::SetResultHandler(&OnNativeResult);
  // Stored before the request goes out, so that an answer finds its handler. This replaces a
  // handler still waiting, which then gets no answer.
  SDKPlatformServices::sResultHandler = std::move(handler);
  // Runs before Pending returns, so the lambdas may hold the caller's strings by reference.
  request();
}

const engine::StartupHook kSDKPlatformServicesBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKPlatformServices",
                                     &SDKPlatformServices::Bootstrap);

}  // namespace

std::shared_ptr<SDKPlatformServices> SDKPlatformServices::_inst;
// Empty means that nobody waits. No lock guards it, so requests belong on the main thread, where
// ResultHandlerCB reads and clears it.
SDKPlatformServices::ResultHandler SDKPlatformServices::sResultHandler;

void SDKPlatformServices::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 8, "SDKPlatformServices", [] {
    engine::Log::Warning("SDKPlatformServices Bootstrap Faild!");
  });
  // CopyRes handles a failed write itself; this catches what its other steps throw, so that a
  // problem with the bundle does not escape the start-up hook.
  try {
    CopyRes();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("SDKPlatformServices Bootstrap Faild! ") + e.what());
  }
}

bool SDKPlatformServices::CheckInst() {
  if (_inst) return true;
  engine::Log::Error("SDKPlatformServices Not Support!");
  return false;
}

void SDKPlatformServices::CopyRes() {
  const std::string target = engine::Application::PersistentDataPath() + "/cacert.pem";
  // Presence alone decides: an existing file is kept whatever it contains, so a changed bundle in
  // the resources does not replace it.
  if (engine::File::Exists(target)) {
    engine::Log::Warning("cacert.pem aready Exists..");
    return;
  }
  const auto* pem = engine::Resources::Load<engine::TextAsset>("cacert.pem");
  if (!pem) {
    engine::Log::Error("CopyRes cacert.pem not find!!!!!!!!");
    return;
  }
  try {
    // Whole or not at all: a copy cut short would count as present at the next start.
    engine::File::WriteAllBytes(target, pem->Bytes());
    engine::Log::Info("CopyRes cacert.pem Success!!!!!!!!");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("CopyRes write cacert.pem faild!!!!!!!!! e: ") + e.what());
  }
}

void SDKPlatformServices::ServicesInit(const std::string& env, const std::string& dataCenter,
                                       const std::string& azoURL, const std::string& serviceList,
                                       const std::string& scopes, const std::string& clientId,
                                       const std::string& deviceId) {
  if (MayAct()) KX::Services::Init(env, dataCenter, azoURL, serviceList, scopes, clientId, deviceId);
}

void SDKPlatformServices::SetGameServerId(const std::string& gameServerId) {
  if (MayAct()) KX::Services::SetGameServerId(gameServerId);
}

void SDKPlatformServices::ExternalAuthorize(const std::string& user, const std::string& password,
                                            const std::string& accountId, const std::string& accessToken) {
  // Takes no handler and registers no callback; an answer to it reaches whichever handler is
  // waiting at that moment.
  if (MayAct()) KX::Auth::ExternalAuthorize(user, password, accountId, accessToken);
}

void SDKPlatformServices::Authorize(const std::string& clientId, const std::string& user, const std::string& password,
                                    const std::string& deviceId, ResultHandler handler) {
  Pending(std::move(handler), [&] { KX::Auth::Authorize(clientId, user, password, deviceId); });
}

void SDKPlatformServices::VerifyThirdParty(const std::string& clientId, const std::string& user,
                                           const std::string& password, const std::string& deviceId,
                                           ResultHandler handler) {
  Pending(std::move(handler), [&] { KX::Auth::VerifyThirdParty(clientId, user, password, deviceId); });
}

void SDKPlatformServices::PictureCode(ResultHandler handler) {
  Pending(std::move(handler), [] { KX::Auth::PictureCode(); });
}

void SDKPlatformServices::AuthorizeAnonymous(const std::string& clientId, const std::string& clientKey,
                                             const std::string& serial, const std::string& pictureCode,
                                             const std::string& deviceId, const std::string& user,
                                             const std::string& password, ResultHandler handler) {
  Pending(std::move(handler), [&] {
    KX::Auth::AuthorizeAnonymous(clientId, clientKey, serial, pictureCode, deviceId, user, password);
  });
}

// Works on a copy of the handler, because a request started inside it assigns sResultHandler and
// would otherwise destroy the function while it runs. The log line carries the request id but not
// the result text.
void SDKPlatformServices::ResultHandlerCB(const std::string& requestId, const std::string& result) {
  engine::Log::Info(std::string("SDKPlatformServices ResultHandlerCB ") + requestId + ", handler pending: " +
                    (sResultHandler ? "True" : "False"));
  if (!sResultHandler) return;
  // A request the handler starts stores its own handler, which is cleared here all the same.
  ResultHandler handler = sResultHandler;
  handler(requestId, result);
  sResultHandler = nullptr;
}

void SDKPlatformServices::ResetForTests() { sResultHandler = nullptr; }

}  // namespace KXW
