#pragma once
// The Facebook login: the kit's login and token refresh, the Graph API
// profile, and the saved login ("login_FB_*" preferences) that lets a later
// login with an unexpired token skip the trip to Facebook.
#include <string>

#include "platform/login/FacebookKit.h"
#include "platform/login/SDKLogin.h"

namespace KXW {

class FBLoginProxyLogger {
 public:
  // While Foundation.DebugLogEnable("FBLoginProxy") holds.
  static void Log(const std::string& msg);
};

class FBLoginProxy : public Login::Proxy {
 public:
  FBLoginProxy();

  // Never destroyed: the proxy registry may be gone by then at exit.
  static inline FBLoginProxy* _inst = nullptr;
  // The callback of the latest request that went to the kit; every later kit answer answers it.
  static inline LoginCallBack sLoginCallBackFB;

  static void BootstrapInit();

  void Init(const LoginCallBack& cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
  void Login(const LoginCallBack& cb, bool force, const std::string& pers) override;
  void Logout(const LoginCallBack& cb) override;
  void RefreshAccessToken(const LoginCallBack& cb, bool force) override;

  static void GetProfileFB();
  static void OnGetProfileCallback(const FacebookKit::GraphResult& result);
  static void FBGetAPPLinkUrl();
  static void SaveLoginDataFB();
  static void LoadLoginDataFB();
  static void ClearLoginDataFB();
  static void DebugFB(const std::string& msg);

  static void ResetForTests();
};

}  // namespace KXW
