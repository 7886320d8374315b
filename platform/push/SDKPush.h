#pragma once
// The push facade: Init and the token and message handlers go to the push
// proxy of the mode (KXW::Push::Proxy). No push mode runs in the editor.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/lua/EventBinding.h"
#include "platform/host/ProxyRegistry.h"
#include "platform/host/SDKBase.h"

namespace KXW {

struct PushTokenReceivedEventArgs {
  std::any Token;  // the registration token the service issued (text)
};

struct PushMessageReceivedEventArgs {
  std::any Message;  // the message as the push kit hands it over
};

class SDKPush : public SDKBase {
 public:
  enum class Mode : int32_t { FM = 0 };
  enum class ResultCode : int32_t { OK = 1, Error = 2 };
  using InitCallBack = std::function<void(ResultCode code, const std::string& msg, const std::any& data)>;
  // A handler with its identity: removing one takes out its latest addition.
  using OnTokenReceived = engine::lua::Handler<void(const std::any& sender, const PushTokenReceivedEventArgs& args)>;
  using OnMessageReceived =
      engine::lua::Handler<void(const std::any& sender, const PushMessageReceivedEventArgs& args)>;

  static std::shared_ptr<SDKPush> _inst;
  static void Bootstrap();

  static void Init(Mode mode, const InitCallBack& cb, const std::string& arg0, const std::string& arg1,
                   bool debugMode);
  static void AddTokenReceived(Mode mode, const OnTokenReceived& handler);
  static void RemoveTokenReceived(Mode mode, const OnTokenReceived& handler);
  static void AddMessageReceived(Mode mode, const OnMessageReceived& handler);
  static void RemoveMessageReceived(Mode mode, const OnMessageReceived& handler);

  static bool CheckInst();
  static std::string ModeName(Mode mode);
};

namespace Push {

class Proxy : public ProxyRegistry<Proxy, SDKPush::Mode> {
 public:
  virtual void Init(const SDKPush::InitCallBack& cb, const std::string& arg0, const std::string& arg1,
                    bool debugMode) {
    (void)cb, (void)arg0, (void)arg1, (void)debugMode;
  }
  virtual void AddTokenReceived(const SDKPush::OnTokenReceived& handler) { (void)handler; }
  virtual void RemoveTokenReceived(const SDKPush::OnTokenReceived& handler) { (void)handler; }
  virtual void AddMessageReceived(const SDKPush::OnMessageReceived& handler) { (void)handler; }
  virtual void RemoveMessageReceived(const SDKPush::OnMessageReceived& handler) { (void)handler; }

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace Push
}  // namespace KXW
