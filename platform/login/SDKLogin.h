#pragma once
// The login plug-in: the one entry to the players' login providers. Each
// provider is a login proxy keyed by its platform; every proxy writes the one
// shared set of identity fields that the plug-in reads.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/log/D.h"
#include "platform/host/ProxyRegistry.h"
#include "platform/host/SDKBase.h"

namespace KXW {
namespace Login {

enum class Platform : int32_t {
  Facebook = 1,
  GooglePlay = 2,
  GooglePlus = 3,
  WeiXin = 4,
  QQ = 5,
  WeiBo = 6,
  Anonymous = 7,
};

enum class ResultCode : int32_t { OK = 1, Error = 2 };

std::string PlatformName(Platform p);

}  // namespace Login

class SDKLogin : public SDKBase {
 public:
  using LoginCallBack = std::function<void(Login::ResultCode code, const std::string& msg, const std::any& data)>;

  static std::shared_ptr<SDKLogin> _inst;
  static constexpr const char* AnonymousUserName = "anonymous";
  // The anonymous placeholder token; a setting rather than a constant so a
  // build can change it.
  static inline std::string AnonymousPassword = "907185";

  static void Bootstrap();

  static void Init(Login::Platform platform, const LoginCallBack& cb, const std::string& arg0,
                   const std::string& arg1, bool debugMode);
  static void Login(Login::Platform platform, const LoginCallBack& cb, bool force, const std::string& pers);
  static void Logout(Login::Platform platform, const LoginCallBack& cb);
  static void RefreshAccessToken(Login::Platform platform, const LoginCallBack& cb, bool force);

  static std::string GetUser(Login::Platform platform);
  static std::string GetPassword(Login::Platform platform);

  static const std::string& Token();
  static const std::string& IdToken();
  static const std::string& ServerAuthCode();
  static const std::string& ExpiresTime();
  static const std::string& RefreshToken();
  static const std::optional<std::string>& AppLinkUrl();
  static const std::string& Email();
  static const std::string& UserName();
  static const std::string& UserId();
  static const std::string& AvatarURL();
  static const std::string& UserSex();
  static const std::string& UserProfile();

  static bool CheckInst();
  static void Ok(const LoginCallBack& cb, const std::string& msg);
  static void Error(const LoginCallBack& cb, const std::string& msg);
};

namespace Login {

class Proxy : public ProxyRegistry<Proxy, Platform> {
 public:
  using LoginCallBack = SDKLogin::LoginCallBack;

  virtual void Init(const LoginCallBack& cb, const std::string& arg0, const std::string& arg1, bool debugMode) {
    (void)cb, (void)arg0, (void)arg1, (void)debugMode;
  }
  virtual void Login(const LoginCallBack& cb, bool force, const std::string& pers) {
    (void)cb, (void)force, (void)pers;
  }
  virtual void Logout(const LoginCallBack& cb) { (void)cb; }
  virtual void RefreshAccessToken(const LoginCallBack& cb, bool force) { (void)cb, (void)force; }

  static inline bool sDebugModeProxy = true;

  // The identity of the current login, one set for every platform.
  static inline std::string mToken;
  static inline std::string mIdToken;
  static inline std::string mServerAuthCode;
  static inline std::string mExpiresTime;  // decimal 100-ns ticks since 0001-01-01
  static inline std::string mRefreshToken;
  static inline std::optional<std::string> mAppLinkUrl;  // absent until an app link is fetched
  static inline std::string mEmail;
  static inline std::string mUserName;
  static inline std::string mUserId;
  static inline std::string mAvatarURL;
  static inline std::string mUserSex;
  static inline std::string mUserProfile;

  // With arguments msg is a composite format ("{0}"); without, it is written as it is.
  static void DebugProxy(std::string_view msg, const D::Values& args = {});
  template <class... A>
    requires(sizeof...(A) > 0)
  static void DebugProxy(std::string_view msg, const A&... args) {
    DebugProxy(msg, D::Values{engine::text::FormatArg(args)...});
  }
  static std::string ObjectToString(const std::any& obj);
  static bool IsTokenExpires();
  static std::string SafeGetString(const std::map<std::string, std::any>* map, const std::string& key);

  // A provider's saved login: a preference key per shared field. Save and
  // Clear write the preferences to storage.
  using SavedField = std::pair<const char*, std::string*>;
  static void SaveFields(std::span<const SavedField> fields);
  static void LoadFields(std::span<const SavedField> fields);
  static void ClearFields(std::span<const SavedField> fields);

  // For tests: every shared field back to its start value.
  static void ResetSharedForTests();

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace Login
}  // namespace KXW
