/*
 * Declares the static share operations, their result type and the base class for platform proxies.
 * An operation takes a platform and a callback; the platform selects the proxy, and the remaining
 * arguments, callback included, go to the Proxy method of the same name. Results come back as a
 * ResultCode with a message, not as a return value. The operations share _inst, which Bootstrap
 * sets up; while it is empty they answer Error, in the editor too.
 */
#pragma once
// The share facade: each operation names a platform and goes to the share
// proxy registered for it (KXW::Share::Proxy), which answers through the
// callback. In the editor every operation answers (OK, "{}") at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/ProxyRegistry.h"
#include "platform/host/SDKBase.h"

namespace KXW {

class SDKShare : public SDKBase {
 public:
  // Numbering starts at 1, so a zero-initialised value names no platform. The underlying type is
  // fixed, so an int32_t can be cast to Platform without matching a name.
  enum class Platform : int32_t { Facebook = 1, GooglePlay = 2, WeiXin = 3, QQ = 4, WeiBo = 5 };
  // Zero is neither result, so a zeroed code can't pass for OK.
  enum class ResultCode : int32_t { OK = 1, Error = 2 };
  using ShareCallBack = std::function<void(ResultCode code, const std::string& msg)>;

  // Non-empty means the operations may go ahead; CheckInst tests nothing else.
  static std::shared_ptr<SDKShare> _inst;
  static void Bootstrap();

  // The callback follows the platform directly here, but stands further back in operations such as
  // ShareText and Invite, so check its place when adding a call.
  static void Init(Platform platform, const ShareCallBack& cb, const std::string& arg0, const std::string& arg1,
                   bool debugMode);
  static void ShareText(Platform platform, const std::string& title, const std::string& description, bool flag,
                        const ShareCallBack& cb, const std::string& contentUrl, const std::string& imageWebUrl,
                        const std::string& userId);
  static void ShareLinkUrl(Platform platform, const std::string& title, const std::string& description,
                           const std::string& url, bool flag, const ShareCallBack& cb, const std::string& imageWebUrl,
                           const std::string& userId);
  static void ShareImage(Platform platform, const std::string& imagePath, bool flag, const ShareCallBack& cb,
                         const std::string& message, const std::string& userId);
  static void Request(Platform platform, const std::string& message, const ShareCallBack& cb,
                      const std::string& title, int32_t actionType, const std::string& objectId,
                      const std::string& listTo, const std::string& listFilters, const std::string& listExcludeIds,
                      int32_t maxRecipients, const std::string& data);
  static void Invite(Platform platform, const std::string& appUrl, const std::string& imageUrl,
                     const ShareCallBack& cb);
  static void GetFriendsList(Platform platform, const ShareCallBack& cb);
  static void DoAPI(Platform platform, const std::string& query, int32_t methodType, const ShareCallBack& cb,
                    const std::string& jsonData);

  // An empty callback is allowed and means that the caller wants no answer; calling an empty
  // std::function would throw std::bad_function_call. Proxies can answer through Ok and Error to
  // keep this guard.
  static void Ok(const ShareCallBack& cb, const std::string& msg) {
    if (cb) cb(ResultCode::OK, msg);
  }
  static void Error(const ShareCallBack& cb, const std::string& msg) {
    if (cb) cb(ResultCode::Error, msg);
  }

  // Logs an error each time it finds no instance, so it is not a silent test to be polled.
  static bool CheckInst();
  static std::string PlatformName(Platform platform);
};

namespace Share {

// Base for the proxy of one platform, with the registry keyed by Platform. The methods are not
// pure, so a proxy overrides just the operations it supports. The defaults ignore cb along with
// the rest, so an operation that is not overridden gives the caller no answer.
class Proxy : public ProxyRegistry<Proxy, SDKShare::Platform> {
 public:
  using ShareCallBack = SDKShare::ShareCallBack;

  // cb is a reference that may not outlive the call. An override that answers later, say after a
  // login screen closes, must keep its own copy, and the same holds for the strings.
  virtual void Init(const ShareCallBack& cb, const std::string& arg0, const std::string& arg1, bool debugMode) {
    (void)cb, (void)arg0, (void)arg1, (void)debugMode;
  }
  virtual void ShareText(const std::string& title, const std::string& description, bool flag, const ShareCallBack& cb,
                         const std::string& contentUrl, const std::string& imageWebUrl, const std::string& userId) {
    (void)title, (void)description, (void)flag, (void)cb, (void)contentUrl, (void)imageWebUrl, (void)userId;
  }
  virtual void ShareLinkUrl(const std::string& title, const std::string& description, const std::string& url,
                            bool flag, const ShareCallBack& cb, const std::string& imageWebUrl,
                            const std::string& userId) {
    (void)title, (void)description, (void)url, (void)flag, (void)cb, (void)imageWebUrl, (void)userId;
  }
  virtual void ShareImage(const std::string& imagePath, bool flag, const ShareCallBack& cb,
                          const std::string& message, const std::string& userId) {
    (void)imagePath, (void)flag, (void)cb, (void)message, (void)userId;
  }
  // An override must repeat this parameter list exactly; marking it override lets the compiler
  // catch a difference that would otherwise leave this empty default in use.
  virtual void Request(const std::string& message, const ShareCallBack& cb, const std::string& title,
                       int32_t actionType, const std::string& objectId, const std::string& listTo,
                       const std::string& listFilters, const std::string& listExcludeIds, int32_t maxRecipients,
                       const std::string& data) {
    (void)message, (void)cb, (void)title, (void)actionType, (void)objectId, (void)listTo, (void)listFilters,
        (void)listExcludeIds, (void)maxRecipients, (void)data;
  }
  virtual void Invite(const std::string& appUrl, const std::string& imageUrl, const ShareCallBack& cb) {
    (void)appUrl, (void)imageUrl, (void)cb;
  }
  virtual void GetFriendsList(const ShareCallBack& cb) { (void)cb; }
  // Once a proxy is reached, Run no longer answers, so an override has to report failure through
  // cb as well as success.
  virtual void DoAPI(const std::string& query, int32_t methodType, const ShareCallBack& cb,
                     const std::string& jsonData) {
    (void)query, (void)methodType, (void)cb, (void)jsonData;
  }

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace Share
}  // namespace KXW
