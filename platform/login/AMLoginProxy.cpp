/*
 * Answers each login request itself, at once and with OK. A startup hook creates the instance,
 * whose constructor registers it for Login::Platform::Anonymous, and SDKLogin then routes requests
 * to it. Its token lives in the static Login::Proxy fields that the other platforms use too.
 */
#include "platform/login/AMLoginProxy.h"

#include <utility>

#include "engine/runtime/StartupHooks.h"

namespace KXW {
namespace {

const engine::StartupHook kAMLoginProxyBootstrap(engine::StartupPhase::BeforeFirstScene, "AMLoginProxy",
                                     &AMLoginProxy::BootstrapInit);

// The fields are the same ones Facebook saves; the login_AM_ prefix keeps this saved copy apart.
const Login::Proxy::SavedField kAMSaved[] = {
    {"login_AM_token", &Login::Proxy::mToken},     {"login_AM_rtoken", &Login::Proxy::mRefreshToken},
    {"login_AM_expires", &Login::Proxy::mExpiresTime}, {"login_AM_uid", &Login::Proxy::mUserId},
    {"login_AM_uname", &Login::Proxy::mUserName},  {"login_AM_usex", &Login::Proxy::mUserSex},
    {"login_AM_uavatar", &Login::Proxy::mAvatarURL}};

}  // namespace

void AMLoginLogger::Log(const std::string& msg) {
  if (enableLog) D::Log(msg);
}

AMLoginProxy::AMLoginProxy() : Proxy(Login::Platform::Anonymous) { Register(this); }

void AMLoginProxy::BootstrapInit() {
  if (!_inst) _inst = new AMLoginProxy();
}

void AMLoginProxy::Init(const LoginCallBack& cb, const std::string&, const std::string&, bool) {
  // SDKLogin::GetPassword returns mToken, so Init has to come before the password is read. After a
  // Logout, Login does not put it back.
  mToken = SDKLogin::AnonymousPassword;
  SDKLogin::Ok(cb, "");
}

void AMLoginProxy::Login(const LoginCallBack& cb, bool, const std::string&) { SDKLogin::Ok(cb, ""); }

void AMLoginProxy::Logout(const LoginCallBack& cb) {
  ClearLoginDataAM();
  mToken.clear();
  SDKLogin::Ok(cb, "");
}

void AMLoginProxy::RefreshAccessToken(const LoginCallBack& cb, bool) { SDKLogin::Ok(cb, ""); }

void AMLoginProxy::ClearLoginDataAM() { ClearFields(kAMSaved); }

void AMLoginProxy::SaveLoginDataAM() { SaveFields(kAMSaved); }

void AMLoginProxy::LoadLoginDataAM() { LoadFields(kAMSaved); }

void AMLoginProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
}

void AMLoginProxy::DebugFB(const std::string& msg) {
  if (sDebugModeFB) AMLoginLogger::Log(msg);
}

}  // namespace KXW
