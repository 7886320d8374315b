#pragma once
// The Facebook client kit as the Facebook login proxy uses it. The kit itself
// is closed; DesktopFacebookKit stands in for it on this machine: its login
// and token refresh give the answers set on it, and its Graph API requests go
// to the Graph API over HTTPS through the engine's web requests. Every handler
// runs on the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KXW::FacebookKit {

struct AccessToken {
  std::string TokenString;
  int64_t ExpirationTime = 0;  // 100-ns ticks since 0001-01-01
  std::string UserId;
};

struct LoginResult {
  std::string RawResult;
  std::string Error;
};

struct AccessTokenRefreshResult {
  std::string RawResult;
  std::string Error;
  std::optional<AccessToken> Token;
};

struct GraphResult {
  std::string RawResult;
  std::string Error;  // empty on success
  std::map<std::string, std::any> ResultDictionary;
};

struct AppLinkResult {
  std::string RawResult;
  std::string Ref;
  std::string TargetUrl;
  std::string Url;
};

enum class HttpMethod { GET, POST, DELETE };

// A call the kit refuses (before it was started, for one).
class FacebookException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Kit {
 public:
  virtual ~Kit() = default;
  virtual bool IsInitialized() = 0;
  virtual void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) = 0;
  virtual std::string AppId() = 0;
  virtual std::string GraphApiVersion() = 0;
  // Nothing: the kit's default permissions.
  virtual void LogInWithReadPermissions(const std::optional<std::vector<std::string>>& permissions,
                                        std::function<void(const LoginResult&)> handler) = 0;
  virtual bool IsLoggedIn() = 0;
  virtual std::optional<AccessToken> CurrentAccessToken() = 0;
  virtual void RefreshCurrentAccessToken(std::function<void(const AccessTokenRefreshResult&)> handler) = 0;
  virtual void LogOut() = 0;
  virtual void API(const std::string& query, HttpMethod method, std::function<void(const GraphResult&)> handler,
                   const std::map<std::string, std::string>& formData) = 0;
  virtual void GetAppLink(std::function<void(const AppLinkResult&)> handler) = 0;
  // The Graph API's secure base address, ending in "/".
  virtual std::string GraphSecureBaseUrl() = 0;
};

class DesktopFacebookKit : public Kit {
 public:
  static inline const char* const kGraphBase = "https://graph.facebook.com/";

  bool IsInitialized() override { return initialized_; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) override;
  std::string AppId() override { return appId_; }
  std::string GraphApiVersion() override { return graphVersion_; }
  void LogInWithReadPermissions(const std::optional<std::vector<std::string>>& permissions,
                                std::function<void(const LoginResult&)> handler) override;
  bool IsLoggedIn() override { return current_.has_value(); }
  std::optional<AccessToken> CurrentAccessToken() override { return current_; }
  void RefreshCurrentAccessToken(std::function<void(const AccessTokenRefreshResult&)> handler) override;
  void LogOut() override;
  // GET only: the query under the version's path, with the current token.
  void API(const std::string& query, HttpMethod method, std::function<void(const GraphResult&)> handler,
           const std::map<std::string, std::string>& formData) override;
  void GetAppLink(std::function<void(const AppLinkResult&)> handler) override;
  std::string GraphSecureBaseUrl() override { return kGraphBase; }

  // The answers from now on: a login or refresh gives the token, or fails
  // with the error text when there is none.
  void SetLoginAnswer(std::optional<AccessToken> token, std::string error = "User cancelled login");
  void SetRefreshAnswer(std::optional<AccessToken> token, std::string error = "No active access token");
  void SetAppLink(AppLinkResult link) { appLink_ = std::move(link); }

  // What it was asked, one line per call ("init", "login email;public_profile",
  // "login default", "refresh", "logout", "api /me?fields=...").
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  void NeedInit(const char* what) const;

  bool initialized_ = false;
  std::string appId_ = "desktop";
  std::string graphVersion_ = "v17.0";
  std::optional<AccessToken> current_;
  std::optional<AccessToken> loginToken_;
  std::string loginError_ = "User cancelled login";
  std::optional<AccessToken> refreshToken_;
  std::string refreshError_ = "No active access token";
  AppLinkResult appLink_;
  std::vector<std::string> calls_;
};

// The Graph API's answer text as the kit hands it on: the members of a JSON
// object (texts, numbers, truth values; other values as their JSON text), or
// the error's message. Reads outside bytes: bounded, never throws.
GraphResult ReadGraphAnswer(const std::string& text, long status);

Kit& Current();
void SetCurrent(std::shared_ptr<Kit> kit);

}  // namespace KXW::FacebookKit
