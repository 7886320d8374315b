/*
 * Logs a user in through the current FacebookKit::Kit and reports the outcome to the caller's
 * callback. Login and RefreshAccessToken first load the saved fields and answer at once if the
 * token is unexpired and the call is not forced; otherwise they store the callback in
 * sLoginCallBackFB and ask the kit. A token from the kit goes into the shared Login::Proxy fields,
 * then GetProfileFB asks for the profile, and OnGetProfileCallback fills in the user, saves the
 * login and answers. Failures along that way go through Fail to the same stored callback.
 */
#include "platform/login/FBLoginProxy.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/StringUtil.h"
#include "platform/device/Foundation.h"
#include "platform/native/KXLogManager.h"

namespace KXW {
namespace {

using Login::Proxy;

const engine::StartupHook kFBLoginProxyBootstrap(engine::StartupPhase::BeforeFirstScene, "FBLoginProxy",
                                     &FBLoginProxy::BootstrapInit);

const Login::Proxy::SavedField kFBSaved[] = {
    {"login_FB_token", &Proxy::mToken},       {"login_FB_rtoken", &Proxy::mRefreshToken},
    {"login_FB_expires", &Proxy::mExpiresTime}, {"login_FB_uid", &Proxy::mUserId},
    {"login_FB_uname", &Proxy::mUserName},    {"login_FB_usex", &Proxy::mUserSex},
    {"login_FB_uavatar", &Proxy::mAvatarURL}};

FacebookKit::Kit& Kit() { return FacebookKit::Current(); }

// Needs sLoginCallBackFB to be set for the current request first; before that, the error would go
// to an earlier request's caller.
void Fail(const std::string& msg) { SDKLogin::Error(FBLoginProxy::sLoginCallBackFB, msg); }

// The kit's token as the shared fields hold it.
void TakeToken(const FacebookKit::AccessToken& token) {
  // Has to happen before GetProfileFB, since the profile answer builds the picture's address from
  // mToken. The expiry becomes decimal text because IsTokenExpires parses it back from the saved
  // preference.
  Proxy::mToken = token.TokenString;
  Proxy::mExpiresTime = std::to_string(token.ExpirationTime);
  Proxy::mUserProfile.clear();
}

// Keeps texts, truth values and numbers typed in the profile JSON. ReadGraphAnswer has already
// turned nested values into JSON text, so they stay strings here. Other types end as text: an
// int32_t 5 becomes "5".
nlohmann::json ToJson(const std::any& v) {
  if (const auto* s = std::any_cast<std::string>(&v)) return *s;
  if (const auto* b = std::any_cast<bool>(&v)) return *b;
  if (const auto* i = std::any_cast<int64_t>(&v)) return *i;
  if (const auto* d = std::any_cast<double>(&v)) return *d;
  return Proxy::ObjectToString(v);
}

}  // namespace

void FBLoginProxyLogger::Log(const std::string& msg) {
  if (!KX::Foundation::DebugLogEnable("FBLoginProxy")) return;
  std::string line = "FBLoginProxy : ";
  line += msg;
  engine::Log::Info(line);
  KX::KXLogManager::Log(line);
}

FBLoginProxy::FBLoginProxy() : Proxy(Login::Platform::Facebook) { Register(this); }

void FBLoginProxy::BootstrapInit() {
  DebugFB("BootstrapInit facebook");
  // The constructor registers the proxy, so a repeated bootstrap keeps the first instance instead
  // of registering a second.
  if (!_inst) _inst = new FBLoginProxy();
}

void FBLoginProxy::DebugFB(const std::string& msg) { FBLoginProxyLogger::Log(msg); }

void FBLoginProxy::Init(const LoginCallBack& cb, const std::string&, const std::string&, bool) {
  DebugFB("FB Init!");
  if (Kit().IsInitialized()) {
    SDKLogin::Ok(cb, "");
    return;
  }
  // The callback is captured by value because a kit may finish starting after this method has
  // returned.
  Kit().Init(
      [cb] {
        DebugFB("FB OnInitComplete!");
        const std::string appId = Kit().AppId();
        const std::string version = Kit().GraphApiVersion();
        DebugFB("FB.AppId: " + appId);
        DebugFB("FB.GraphApiVersion: " + version);
        SDKLogin::Ok(cb, "");
      },
      [](bool shown) { DebugFB(std::string("FB OnHideUnity: ") + (shown ? "True" : "False")); });
}

void FBLoginProxy::Login(const LoginCallBack& cb, bool force, const std::string& pers) {
  // The shared fields may hold another platform's login, so the saved Facebook one is loaded
  // before the expiry check. With nothing saved, mExpiresTime becomes empty, which counts as
  // expired and sends the login to the kit.
  LoadLoginDataFB();
  if (!IsTokenExpires() && !force) {
    DebugFB("LoginWithFB !IsTokenExpires() && !force");
    SDKLogin::Ok(cb, "");
    return;
  }
  sLoginCallBackFB = cb;
  // No value asks for the kit's default permissions, which differs from an empty list. "a;;b" is
  // passed on as "a", "" and "b".
  std::optional<std::vector<std::string>> permissions;
  if (!pers.empty()) {
    DebugFB("LoginWithFB pers: " + pers);
    permissions = engine::text::Split(pers, ';');
  }
  // A kit that was not started throws from the call itself; the catch turns that into an error
  // answer.
  try {
    Kit().LogInWithReadPermissions(permissions, [](const FacebookKit::LoginResult& result) {
      if (Kit().IsLoggedIn()) {
        DebugFB("FB Login Succeed");
        // A missing token is not an error yet; OnGetProfileCallback answers one if there is still
        // none.
        if (auto token = Kit().CurrentAccessToken()) TakeToken(*token);
        GetProfileFB();
      } else {
        DebugFB("FB Login Faild RawResult: " + result.RawResult);
        Fail(result.Error);
      }
    });
  } catch (const std::exception& e) {
    DebugFB(std::string("FB Login Exception: ") + e.what());
    Fail(e.what());
  }
}

void FBLoginProxy::RefreshAccessToken(const LoginCallBack& cb, bool force) {
  LoadLoginDataFB();
  if (!IsTokenExpires() && !force) {
    DebugFB("RefreshAccessTokenFB !IsTokenExpires() && !force");
    SDKLogin::Ok(cb, "");
    return;
  }
  sLoginCallBackFB = cb;
  try {
    Kit().RefreshCurrentAccessToken([](const FacebookKit::AccessTokenRefreshResult& result) {
      if (!Kit().IsLoggedIn()) {
        Fail(result.Error);
        return;
      }
      if (!result.Token) {
        // A logged-in user without a token: nothing to carry on with.
        Fail(result.Error.empty() ? std::string("RefreshCurrentAccessToken returned no access token") : result.Error);
        return;
      }
      mUserId = result.Token->UserId;
      TakeToken(*result.Token);
      DebugFB("FB RefreshCurrentAccessToken ExpirationTime: " + mExpiresTime);
      GetProfileFB();
    });
  } catch (const std::exception& e) {
    DebugFB(std::string("RefreshAccessTokenFB: ") + e.what());
    Fail(e.what());
  }
}

void FBLoginProxy::Logout(const LoginCallBack& cb) {
  if (Kit().IsLoggedIn()) Kit().LogOut();
  // Empties the saved keys but not the fields in memory, so SDKLogin::Token() returns the old
  // token until the next load.
  ClearLoginDataFB();
  SDKLogin::Ok(cb, "");
}

void FBLoginProxy::GetProfileFB() {
  Kit().API("/me?fields=first_name,last_name,email", FacebookKit::HttpMethod::GET, &OnGetProfileCallback, {});
}

void FBLoginProxy::OnGetProfileCallback(const FacebookKit::GraphResult& result) {
  DebugFB("OnGetProfileCallback RawResult: " + result.RawResult);
  if (!result.Error.empty()) {
    Fail(result.Error);
    return;
  }
  try {
    const auto token = Kit().CurrentAccessToken();
    if (!token) throw std::runtime_error("no current access token");
    mUserId = token->UserId;
    // The picture's address carries the token: it is never logged.
    mAvatarURL = Kit().GraphSecureBaseUrl() + mUserId + "/picture?access_token=" + mToken;
    DebugFB("FB UserId: " + mUserId);
    const auto* map = &result.ResultDictionary;
    const std::string first = SafeGetString(map, "first_name");
    const std::string last = SafeGetString(map, "last_name");
    DebugFB("FB Profile: first name: " + first);
    DebugFB("FB Profile: last name: " + last);
    const std::string id = SafeGetString(map, "id");
    const std::string email = SafeGetString(map, "email");
    DebugFB("FB Profile: id: " + id);
    DebugFB("FB Profile: email: " + email);
    mUserName = first + ":" + last;
    nlohmann::json profile = nlohmann::json::object();
    for (const auto& [k, v] : result.ResultDictionary) profile[k] = ToJson(v);
    mUserProfile = profile.dump();
    // Saving waits until token, user and profile are all there, so a failed profile request leaves
    // the saved login as it was.
    SaveLoginDataFB();
    // The data is an empty string, not the empty std::any that SDKLogin::Ok passes, so has_value()
    // tells this answer from one given out of the saved login.
    if (sLoginCallBackFB) sLoginCallBackFB(Login::ResultCode::OK, "", std::any(std::string()));
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void FBLoginProxy::FBGetAPPLinkUrl() {
  Kit().GetAppLink([](const FacebookKit::AppLinkResult& link) {
    DebugFB(link.RawResult);
    DebugFB("Ref: " + link.Ref);
    DebugFB("TargetUrl: " + link.TargetUrl);
    DebugFB("Url: " + link.Url);
    mAppLinkUrl = link.Url;
  });
}

void FBLoginProxy::SaveLoginDataFB() { SaveFields(kFBSaved); }

void FBLoginProxy::LoadLoginDataFB() { LoadFields(kFBSaved); }

void FBLoginProxy::ClearLoginDataFB() { ClearFields(kFBSaved); }

void FBLoginProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
  sLoginCallBackFB = nullptr;
}

}  // namespace KXW
