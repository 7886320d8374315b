/*
 * Routes share operations to the proxy of a platform, and answers the caller itself when there is
 * no instance or the program runs in the editor. Each operation packs its arguments into a lambda
 * and gives it to Run, which logs, makes both tests and only then turns to the proxy. Bootstrap,
 * run by a startup hook before the first scene, has to set _inst before operations can get past
 * the first test.
 */
#include "platform/plugins/SDKShare.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using ShareProxy = Share::Proxy;

// Logs the operation's line, then answers or hands it to the platform's proxy.
template <class F>
void Run(const char* op, SDKShare::Platform platform, const SDKShare::ShareCallBack& cb, F f) {
  engine::Log::Info(std::string("SDKShare ") + op + " with platform: " + SDKShare::PlatformName(platform));
  // Comes ahead of the editor test, so without an instance the editor gets Error as well, not OK.
  // The same text goes to the log, through CheckInst, and to the callback.
  if (!SDKShare::CheckInst()) {
    SDKShare::Error(cb, "SDKShare Not Support!");
    return;
  }
  // The callback runs inside the caller's own call here, so whoever starts an operation must be
  // ready for the answer before that call returns.
  if (SDKInEditor()) {
    SDKShare::Ok(cb, "{}");
    return;
  }
  // The verdict is a plain true because the returns above have dealt with both other cases. Run
  // does not call cb from here on; answering is left to the proxy method that f invokes.
  ShareProxy::With(true, platform, f);
}

const engine::StartupHook kSDKShareBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKShare", &SDKShare::Bootstrap);

}  // namespace

std::shared_ptr<SDKShare> SDKShare::_inst;

void SDKShare::Bootstrap() {
  SDKMgr::Bootstrap(_inst, 8, "SDKShare", [] { engine::Log::Warning("SDKShare Bootstrap Faild!"); });
}

std::string SDKShare::PlatformName(Platform platform) {
  // A platform added to the enum needs a row here to be logged by its name. The table plays no
  // part in choosing the proxy.
  static const std::pair<Platform, const char*> kNames[] = {{Platform::Facebook, "Facebook"},
                                                            {Platform::GooglePlay, "GooglePlay"},
                                                            {Platform::WeiXin, "WeiXin"},
                                                            {Platform::QQ, "QQ"},
                                                            {Platform::WeiBo, "WeiBo"}};
  return EnumName(platform, kNames);
}

bool SDKShare::CheckInst() {
  if (_inst) return true;
  engine::Log::Error("SDKShare Not Support!");
  return false;
}

// cb is passed on twice: Run uses it for its own answers, and the lambda hands it to the proxy.
// Run returns after answering, so one call never takes both ways.
void SDKShare::Init(Platform platform, const ShareCallBack& cb, const std::string& arg0, const std::string& arg1,
                    bool debugMode) {
  Run("Init", platform, cb, [&](ShareProxy& p) { p.Init(cb, arg0, arg1, debugMode); });
}

void SDKShare::ShareText(Platform platform, const std::string& title, const std::string& description, bool flag,
                         const ShareCallBack& cb, const std::string& contentUrl, const std::string& imageWebUrl,
                         const std::string& userId) {
  Run("ShareText", platform, cb,
      [&](ShareProxy& p) { p.ShareText(title, description, flag, cb, contentUrl, imageWebUrl, userId); });
}

void SDKShare::ShareLinkUrl(Platform platform, const std::string& title, const std::string& description,
                            const std::string& url, bool flag, const ShareCallBack& cb,
                            const std::string& imageWebUrl, const std::string& userId) {
  Run("ShareLinkUrl", platform, cb,
      [&](ShareProxy& p) { p.ShareLinkUrl(title, description, url, flag, cb, imageWebUrl, userId); });
}

void SDKShare::ShareImage(Platform platform, const std::string& imagePath, bool flag, const ShareCallBack& cb,
                          const std::string& message, const std::string& userId) {
  Run("ShareImage", platform, cb, [&](ShareProxy& p) { p.ShareImage(imagePath, flag, cb, message, userId); });
}

// Most of these arguments are strings, so the compiler can't notice two that are swapped; the
// order in the lambda must match Proxy::Request. The numbers pass through without a range check.
void SDKShare::Request(Platform platform, const std::string& message, const ShareCallBack& cb,
                       const std::string& title, int32_t actionType, const std::string& objectId,
                       const std::string& listTo, const std::string& listFilters, const std::string& listExcludeIds,
                       int32_t maxRecipients, const std::string& data) {
  Run("Request", platform, cb, [&](ShareProxy& p) {
    p.Request(message, cb, title, actionType, objectId, listTo, listFilters, listExcludeIds, maxRecipients, data);
  });
}

void SDKShare::Invite(Platform platform, const std::string& appUrl, const std::string& imageUrl,
                      const ShareCallBack& cb) {
  Run("Invite", platform, cb, [&](ShareProxy& p) { p.Invite(appUrl, imageUrl, cb); });
}

void SDKShare::GetFriendsList(Platform platform, const ShareCallBack& cb) {
  Run("GetFriendsList", platform, cb, [&](ShareProxy& p) { p.GetFriendsList(cb); });
}

// query, methodType and jsonData are neither parsed nor checked here; the proxy gets them as the
// caller gave them.
void SDKShare::DoAPI(Platform platform, const std::string& query, int32_t methodType, const ShareCallBack& cb,
                     const std::string& jsonData) {
  Run("DoAPI", platform, cb, [&](ShareProxy& p) { p.DoAPI(query, methodType, cb, jsonData); });
}

}  // namespace KXW
