#pragma once
// Build notices to a DingTalk group robot through its webhook. The webhook
// address carries the robot's access token in its query, so it is
// configuration (Initialize or the settings below), never logged, and goes
// out over https only unless AllowPlainHttp is set (loopback tests).
#include <memory>
#include <string>
#include <vector>

namespace engine {
class WebRequest;
}

namespace KXW {

class DingDingNotifier {
 public:
  // Settings. The defaults name no real robot: the token is left empty.
  static constexpr const char* kDefaultUrl = "https://oapi.dingtalk.com/robot/send?access_token=";
  static constexpr const char* kDefaultPic =
      "https://build-host.invalid/Android_Dev/client/Assets/Res/AppIcon/Icon-1024.png";
  static inline std::string DingDingUrl = kDefaultUrl;
  static inline std::string DingDingPic = kDefaultPic;
  static inline bool AllowPlainHttp = false;

  // An empty argument keeps the current value.
  static void Initialize(const std::string& url, const std::string& pic);

  static void Notify(const std::string& title, const std::string& msg, const std::string& url);
  static void Notify(const std::string& msg, const std::string& url) { Notify("打包", msg, url); }
  static void Notify(const std::string& msg);

  // Starts a POST of the body to DingDingUrl; its answer is not looked at.
  static void PostNotify(const std::string& json);

  static std::string LinkBody(const std::string& title, const std::string& msg, const std::string& url);
  static std::string TextBody(const std::string& msg);

  static void ResetForTests();

 private:
  // Posts in flight, held so that they finish after the caller has gone on.
  static std::vector<std::shared_ptr<engine::WebRequest>>& Pending();
};

}  // namespace KXW
