/*
 * Turns a platform login into an account record by posting its user and password to the service,
 * then hands the fields of that record to the rest of the program. Login leads to Authorize;
 * ActionAuth takes the answer, which is kept in mJsonAuthResponses under its platform, and a
 * success moves mLastPlatform, by which the accessors without an argument choose their record.
 * Initalize comes first, since the form sends the udid and client key given there. BindAcoount
 * runs through BindAcoountAction to AcoountLink. The state is static, so the process has one
 * client.
 */
#pragma once
// The account authorisation client: a login of the login plug-in becomes an
// authorised account of the "auth2" service, kept per login platform; the
// binding flow links an anonymous account without characters to the Facebook
// login. Owns the process-wide access token the other platform web clients
// send. Main thread only: answers arrive there through the locator.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/login/SDKLogin.h"
#include "platform/native/NativeBindings.h"
#include "platform/services/Names.h"

namespace KXW {

class SDKAuth {
 public:
  using Platform = Login::Platform;
  using LoginCallBack = SDKLogin::LoginCallBack;
  using ResultHandler = std::function<void(const std::string& requestId, const std::string& result)>;

  // The virtual destructor makes the record polymorphic: the map holds base pointers, and a
  // dynamic_pointer_cast gets back to the anonymous record with its password.
  struct JsonAuthResponseBase {
    virtual ~JsonAuthResponseBase() = default;
    std::string access_token;
    std::string account_id_str;
    std::string account_id;
    std::string account_name;
    // Stays at -1 when the answer carries no expire_at.
    int32_t expire_at = -1;
  };
  struct JsonAuthResponse : JsonAuthResponseBase {
    std::vector<std::string> allowed_scopes;
  };
  struct JsonAuthResponseAnonymous : JsonAuthResponseBase {
    std::string account_password;
  };

  struct AccountItem {
    int32_t account_id = 0;
    std::string forbidden;
    std::string last_login;
    int32_t meta_info = 0;
    std::string server_id;
  };
  // An answer without a characters list, such as {}, counts as an account without characters, so
  // the binding goes on to the link.
  struct AccountsItem {
    std::vector<AccountItem> characters;
    bool hasAccount = false;
  };
  struct AccountLinkResItem {
    bool success = false;
  };

  // The readers of the services' answers; nullopt, with the reason in error,
  // for a text that is no object of the record's shape.
  static std::shared_ptr<JsonAuthResponseBase> ReadAuthResponse(const std::string& text, bool anonymous,
                                                                std::string& error);
  static std::optional<AccountsItem> ReadAccountsItem(const std::string& text);
  static std::optional<AccountLinkResItem> ReadAccountLinkResItem(const std::string& text, bool& isObject);

  // Carries the platform and the callback from the post to the answer, which arrives later; the
  // platform is the key under which the record is stored.
  class ActionAuth : public KX::Names::ActionClass {
   public:
    ActionAuth(Platform platform, LoginCallBack cb) : mPlatform(platform), mCB(std::move(cb)) {}
    void actionRequest(const std::optional<std::string>& answer) override;
    Platform mPlatform;
    LoginCallBack mCB;
  };
  class ActionFindAccount : public KX::Names::ActionClass {
   public:
    ActionFindAccount(AccountsItem item, LoginCallBack action)
        : mAccountItem(std::move(item)), mAction(std::move(action)) {}
    void actionRequest(const std::optional<std::string>& answer) override;
    AccountsItem mAccountItem;
    LoginCallBack mAction;
  };
  class ActionAccountLink : public KX::Names::ActionClass {
   public:
    explicit ActionAccountLink(LoginCallBack c) : cb(std::move(c)) {}
    void actionRequest(const std::optional<std::string>& answer) override;
    LoginCallBack cb;
  };

  // The native authorisation binding's request ids, and the platforms by name.
  static inline const char* const RequestIdAuthrize = KX::Auth::RequestIdAuthrize;
  static inline const char* const RequestIdAuthorizeAnonymous = KX::Auth::RequestIdAuthorizeAnonymous;
  static inline const char* const RequestIdVerifyThirdParty = KX::Auth::RequestIdVerifyThirdParty;
  static inline const char* const RequestIdAccountLink = KX::Auth::RequestIdAccountLink;
  static inline const char* const RequestIdAccountUnlink = KX::Auth::RequestIdAccountUnlink;
  static inline const char* const RequestIdPictureCode = KX::Auth::RequestIdPictureCode;
  static constexpr const char* Anonymous = "anonymous";
  static constexpr const char* Facebook = "facebook";
  static constexpr const char* GooglePlay = "googleplay";
  static constexpr const char* GooglePlus = "googleplus";
  static constexpr const char* WeiXin = "weixin";
  static constexpr const char* QQ = "qq";
  static constexpr const char* WeiBo = "weibo";
  static constexpr const char* GameCenter = "gamecenter";

  static inline std::string mClientKey;
  // A readable answer replaces the platform's entry even if its token is empty; malformed text, or
  // a token of the wrong type, leaves the old entry in place.
  static inline std::map<Platform, std::shared_ptr<JsonAuthResponseBase>> mJsonAuthResponses;
  // A failed authorisation leaves this as it was: after an anonymous success and a Facebook
  // failure, the accessors without an argument still give the anonymous account.
  static inline Platform mLastPlatform = static_cast<Platform>(0);
  static inline std::optional<std::vector<std::string>> mParams;

  static const std::optional<std::string>& TmpAccessToken() { return sTmpAccessToken; }
  static void SetTmpAccessToken(std::optional<std::string> token) { sTmpAccessToken = std::move(token); }

  static void Initalize(Platform platform, const LoginCallBack& cb, const std::string& udid,
                        const std::string& clientKey, bool isDebug);
  // cb hears of the platform login, authCB of the authorisation that follows it; cb may be null.
  static void Login(Platform platform, const LoginCallBack& cb, const LoginCallBack& authCB, bool force);
  static void RefreshAccessToken(Platform platform, const LoginCallBack& cb, const LoginCallBack& authCB, bool force);
  static bool Authorize(Platform platform, std::string user, const std::string& password,
                        const std::string& clientKey, const LoginCallBack& cb);
  static void WebRequstOnceByFoundation(Platform platform, const LoginCallBack& cb, const std::string& query);
  // Refreshes the platform's login, falling back to a full login if that fails, then authorises
  // and goes on to the character lookup.
  static void BindAcoount(Platform platform, const LoginCallBack& cb);
  static void BindAcoountAction(Platform platform, const LoginCallBack& cb);
  // Sends the token of the stored anonymous record together with the platform login's user and
  // password, so the anonymous authorisation has to come first.
  static void AcoountLink(Platform platform, const LoginCallBack& cb);
  static bool HandleJsonStructure(const std::string& answer, const AccountsItem& item);

  // For a platform without a record the string accessors return an empty string and log a line.
  static std::string AccessToken(Platform platform);
  static std::string AccountID(Platform platform);
  static std::string AccountName(Platform platform);
  static std::string AccountIDStr(Platform platform);
  static int32_t ExpireAt(Platform platform);
  // Of the last successful authorisation; the token falls back to TmpAccessToken.
  static std::optional<std::string> AccessToken();
  static std::string AccountID();
  static std::string AccountName();
  static std::string AccountIDStr();
  static int32_t ExpireAt();

  static std::string GetSDKLoginType(Platform platform);

  // Not offered by this client: false, logged.
  static bool AccountLink(const std::string& user, const std::string& password);
  static bool AccountUnlink(const std::string& user, const std::string& password);
  static bool PictureCode();

  static void ResetForTests();

 private:
  static inline std::optional<std::string> sTmpAccessToken;
};

}  // namespace KXW
