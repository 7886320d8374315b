#pragma once
// The plug-in of the native platform services: it places the certificate
// bundle "cacert.pem" in the data folder and offers scripts the set-up and
// the account-authorisation requests. One script handler waits for an
// answer at a time; answers come from the library's threads and reach it on
// the main thread, in order, at the host's drain. Nothing runs in the editor.
#include <functional>
#include <memory>
#include <string>

#include "platform/host/SDKBase.h"

namespace KXW {

class SDKPlatformServices : public SDKBase {
 public:
  using ResultHandler = std::function<void(const std::string& requestId, const std::string& result)>;

  static std::shared_ptr<SDKPlatformServices> _inst;
  static void Bootstrap();

  static void ServicesInit(const std::string& env, const std::string& dataCenter, const std::string& azoURL,
                           const std::string& serviceList, const std::string& scopes, const std::string& clientId,
                           const std::string& deviceId);
  static void SetGameServerId(const std::string& gameServerId);
  static void ExternalAuthorize(const std::string& user, const std::string& password, const std::string& accountId,
                                const std::string& accessToken);
  static void Authorize(const std::string& clientId, const std::string& user, const std::string& password,
                        const std::string& deviceId, ResultHandler handler);
  static void VerifyThirdParty(const std::string& clientId, const std::string& user, const std::string& password,
                               const std::string& deviceId, ResultHandler handler);
  static void PictureCode(ResultHandler handler);
  static void AuthorizeAnonymous(const std::string& clientId, const std::string& clientKey, const std::string& serial,
                                 const std::string& pictureCode, const std::string& deviceId, const std::string& user,
                                 const std::string& password, ResultHandler handler);

  static bool CheckInst();
  static void CopyRes();
  // The answer on the main thread.
  static void ResultHandlerCB(const std::string& requestId, const std::string& result);
  static bool HasPendingHandler() { return static_cast<bool>(sResultHandler); }
  static void ResetForTests();

  // The one script handler waiting for an answer.
  static ResultHandler sResultHandler;
};

}  // namespace KXW
