#pragma once
// The anonymous login: every request succeeds at once; its token is the
// anonymous placeholder.
#include <string>

#include "platform/login/SDKLogin.h"

namespace KXW {

class AMLoginLogger {
 public:
  static inline bool enableLog = true;
  static void Log(const std::string& msg);
};

class AMLoginProxy : public Login::Proxy {
 public:
  AMLoginProxy();

  // Never destroyed: the proxy registry may be gone by then at exit.
  static inline AMLoginProxy* _inst = nullptr;
  static inline bool sDebugModeFB = true;

  static void BootstrapInit();

  void Init(const LoginCallBack& cb, const std::string& arg0, const std::string& arg1, bool debugMode) override;
  void Login(const LoginCallBack& cb, bool force, const std::string& pers) override;
  void Logout(const LoginCallBack& cb) override;
  void RefreshAccessToken(const LoginCallBack& cb, bool force) override;

  // The saved anonymous login in the preferences.
  static void ClearLoginDataAM();
  static void SaveLoginDataAM();
  static void LoadLoginDataAM();

  static void DebugFB(const std::string& msg);

  static void ResetForTests();
};

}  // namespace KXW
