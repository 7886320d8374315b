/*
 * Routes login requests to the proxy of the chosen platform and holds the helpers those proxies
 * share. Init, Login, Logout and RefreshAccessToken go through Dispatch, which answers by itself
 * when there is no instance or when running in the editor. The proxies leave their results in
 * static Login::Proxy fields that the getters read, so all platforms share one current login.
 * Expiry checks and the saving, loading and clearing of fields sit in Proxy, working on the key
 * table each platform passes in. Bootstrap has to run before the first request.
 */
#include "platform/login/SDKLogin.h"

#include <charconv>
#include <cstdint>

#include "engine/io/Preferences.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using Login::Platform;
using Login::Proxy;

const engine::StartupHook kSDKLoginBootstrap(engine::StartupPhase::BeforeFirstScene, "SDKLogin", &SDKLogin::Bootstrap);

// The dispatch of the four requests: the log line, the instance and editor
// answers, then the platform's proxy; without one the request ends unanswered.
template <class F>
void Dispatch(const char* prefix, const char* editorText, Platform platform, const SDKLogin::LoginCallBack& cb,
              F call) {
  std::string line = prefix;
  line += Login::PlatformName(platform);
  D::Log(line);
  // CheckInst writes the error to the log; the caller learns of it through its own callback.
  if (!SDKLogin::CheckInst()) {
    SDKLogin::Error(cb, "SDKLogin Not Support!");
    return;
  }
  // The editor's OK comes without touching a proxy, so the shared fields keep their values.
  if (SDKInEditor()) {
    SDKLogin::Ok(cb, editorText);
    return;
  }
  if (Proxy* p = Proxy::P(platform)) call(*p);
}

}  // namespace

std::string Login::PlatformName(Platform p) {
  static const std::pair<Platform, const char*> kNames[] = {
      {Platform::Facebook, "Facebook"}, {Platform::GooglePlay, "GooglePlay"}, {Platform::GooglePlus, "GooglePlus"},
      {Platform::WeiXin, "WeiXin"},     {Platform::QQ, "QQ"},                 {Platform::WeiBo, "WeiBo"},
      {Platform::Anonymous, "Anonymous"}};
  return EnumName(p, kNames);
}

std::shared_ptr<SDKLogin> SDKLogin::_inst;

void SDKLogin::Bootstrap() {
  // On failure _inst is emptied, so CheckInst turns later requests into error answers.
  SDKMgr::Bootstrap(_inst, 1, "SDKLogin", [] {
    _inst = nullptr;
    D::Warning("SDKLogin Bootstrap Faild!");
  });
}

void SDKLogin::Init(Platform platform, const LoginCallBack& cb, const std::string& arg0, const std::string& arg1,
                    bool debugMode) {
  // The lambda may capture by reference because Dispatch either calls it before returning or not
  // at all.
  Dispatch("SDKLogin Init with platform: ", "Init Arrays Ok in Editor!", platform, cb,
           [&](Proxy& p) { p.Init(cb, arg0, arg1, debugMode); });
}

void SDKLogin::Login(Platform platform, const LoginCallBack& cb, bool force, const std::string& pers) {
  Dispatch("SDKLogin Login with platform: ", "Login Arrays Ok in Editor!", platform, cb,
           [&](Proxy& p) { p.Login(cb, force, pers); });
}

void SDKLogin::Logout(Platform platform, const LoginCallBack& cb) {
  Dispatch("SDKLogin Logout with platform: ", "Logout Arrays Ok in Editor!", platform, cb,
           [&](Proxy& p) { p.Logout(cb); });
}

void SDKLogin::RefreshAccessToken(Platform platform, const LoginCallBack& cb, bool force) {
  Dispatch("SDKLogin RefreshAccessToken with platform: ", "RefreshAccessToken Success!", platform, cb,
           [&](Proxy& p) { p.RefreshAccessToken(cb, force); });
}

std::string SDKLogin::GetUser(Platform platform) {
  // Uses the id last put into the shared field: 10001 gives "facebook:10001". Platforms other than
  // the two handled here get an empty name.
  if (platform == Platform::Facebook) {
    std::string user = "facebook:";
    user += Proxy::mUserId;
    return user;
  }
  if (platform == Platform::Anonymous) return AnonymousUserName;
  return "";
}

// The shared token is the password whatever platform is asked for; an anonymous Init puts
// AnonymousPassword there.
std::string SDKLogin::GetPassword(Platform) { return Proxy::mToken; }

// These getters return references to the shared fields, so the value behind one changes with the
// next login or load. Copy it to keep it.
const std::string& SDKLogin::Token() { return Proxy::mToken; }
const std::string& SDKLogin::IdToken() { return Proxy::mIdToken; }
const std::string& SDKLogin::ServerAuthCode() { return Proxy::mServerAuthCode; }
const std::string& SDKLogin::ExpiresTime() { return Proxy::mExpiresTime; }
const std::string& SDKLogin::RefreshToken() { return Proxy::mRefreshToken; }
const std::optional<std::string>& SDKLogin::AppLinkUrl() { return Proxy::mAppLinkUrl; }
const std::string& SDKLogin::Email() { return Proxy::mEmail; }
const std::string& SDKLogin::UserName() { return Proxy::mUserName; }
const std::string& SDKLogin::UserId() { return Proxy::mUserId; }
const std::string& SDKLogin::AvatarURL() { return Proxy::mAvatarURL; }
const std::string& SDKLogin::UserSex() { return Proxy::mUserSex; }
const std::string& SDKLogin::UserProfile() { return Proxy::mUserProfile; }

bool SDKLogin::CheckInst() {
  if (_inst) return true;
  D::Error("SDKLogin Not Support!");
  return false;
}

void SDKLogin::Ok(const LoginCallBack& cb, const std::string& msg) {
  // A null callback is allowed, and the answer is then dropped. The std::any is empty; a proxy
  // with data to hand over calls the callback itself.
  if (cb) cb(Login::ResultCode::OK, msg, std::any());
}

void SDKLogin::Error(const LoginCallBack& cb, const std::string& msg) {
  if (cb) cb(Login::ResultCode::Error, msg, std::any());
}

namespace Login {

void Proxy::DebugProxy(std::string_view msg, const D::Values& args) {
  if (sDebugModeProxy) D::Log(msg, args);
}

// std::any_cast on a pointer matches the exact type only, so an int32_t is not found as an int64_t
// and each needs its own line. An empty value or a null text gives "", and an unlisted type gives
// its type name.
std::string Proxy::ObjectToString(const std::any& obj) {
  if (!obj.has_value()) return "";
  if (const auto* s = std::any_cast<std::string>(&obj)) return *s;
  if (const auto* s = std::any_cast<const char*>(&obj)) return *s ? *s : "";
  if (const auto* b = std::any_cast<bool>(&obj)) return *b ? "True" : "False";
  if (const auto* i = std::any_cast<int32_t>(&obj)) return std::to_string(*i);
  if (const auto* i = std::any_cast<int64_t>(&obj)) return std::to_string(*i);
  if (const auto* d = std::any_cast<double>(&obj)) return engine::text::FormatArg(*d).ToString();
  return obj.type().name();
}

bool Proxy::IsTokenExpires() {
  if (mExpiresTime.empty()) return true;
  int64_t ticks = 0;
  const char* first = mExpiresTime.data();
  const char* last = first + mExpiresTime.size();
  auto [end, ec] = std::from_chars(first, last, ticks);
  // "123x" stops at the x and a number too large for int64_t sets ec; both count as expired, so a
  // damaged saved value leads to a new login instead of an accepted token.
  if (ec != std::errc() || end != last) return true;
  // A token that ends at this very tick is already expired. mExpiresTime has to be on the same
  // tick scale as LocalTicks.
  const bool expired = ticks <= engine::Clock::LocalTicks();
  std::string line = "IsTokenExpires ret = ";
  line += expired ? "True" : "False";
  D::Log(line);
  return expired;
}

// A null map, a missing key and an empty value all give "", so callers cannot tell them apart.
std::string Proxy::SafeGetString(const std::map<std::string, std::any>* map, const std::string& key) {
  if (!map) return "";
  auto it = map->find(key);
  if (it == map->end()) return "";
  return ObjectToString(it->second);
}

void Proxy::SaveFields(std::span<const SavedField> fields) {
  for (const auto& [key, field] : fields) engine::Preferences::SetString(key, *field);
  // One Save after the loop covers all the keys set above.
  engine::Preferences::Save();
}

void Proxy::LoadFields(std::span<const SavedField> fields) {
  // A key that was never saved empties its field, so no other platform's value stays behind in it.
  // Fields outside the table, such as mUserProfile, keep theirs.
  for (const auto& [key, field] : fields) *field = engine::Preferences::GetString(key, "");
}

void Proxy::ClearFields(std::span<const SavedField> fields) {
  // The keys stay, with empty values, and the fields in memory are left alone. A caller that wants
  // a field empty too clears it itself, as AMLoginProxy::Logout does with mToken.
  for (const auto& [key, field] : fields) engine::Preferences::SetString(key, "");
  engine::Preferences::Save();
}

void Proxy::ResetSharedForTests() {
  for (std::string* f : {&mToken, &mIdToken, &mServerAuthCode, &mExpiresTime, &mRefreshToken, &mEmail, &mUserName,
                         &mUserId, &mAvatarURL, &mUserSex, &mUserProfile})
    f->clear();
  // Reset rather than emptied, because an optional without a value differs from one holding an
  // empty address.
  mAppLinkUrl.reset();
  sDebugModeProxy = true;
}

}  // namespace Login
}  // namespace KXW
