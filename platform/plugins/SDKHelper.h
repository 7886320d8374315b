#pragma once
// The customer-support facade: each operation goes to the support proxy of
// Helpshift (KXW::Helper::Proxy); configuration texts reach it as maps read
// from a JSON object. Nothing runs in the editor.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/host/ProxyRegistry.h"
#include "platform/host/SDKBase.h"

namespace KXW {

class SDKHelper : public SDKBase {
 public:
  enum class Mode : int32_t { Helpshift = 0 };
  // A JSON object (texts to text, number, bool, list, map or null); nothing: no map.
  using ConfigMap = std::optional<nlohmann::ordered_json>;

  static std::shared_ptr<SDKHelper> _inst;
  static void Bootstrap();

  static void Init(Mode mode, const std::string& appkey, const std::string& domainName, const std::string& appid,
                   const std::string& configData, bool debugMode);
  static void Login(Mode mode, const std::string& userID, const std::string& userName, const std::string& userEmail);
  static void Logout(Mode mode);
  static void ShowFAQSection(Mode mode, const std::string& sectionPublishId, const std::string& configData);
  static void ShowSingleFAQ(Mode mode, const std::string& questionPublishId, const std::string& configData);
  static void ShowFAQs(Mode mode, const std::string& configData);
  static void ShowConversation(Mode mode, const std::string& configData);
  static void SetSDKLanguage(Mode mode, const std::string& locale);

  // JSON text as a map: no map for another JSON value, bad text or nesting
  // deeper than 64 (each logged), and for text that holds nothing.
  static ConfigMap StrToDict(const std::string& text);

  static bool CheckInst();
  static std::string ModeName(Mode mode);
};

namespace Helper {

class Proxy : public ProxyRegistry<Proxy, SDKHelper::Mode> {
 public:
  using ConfigMap = SDKHelper::ConfigMap;

  virtual void Init(const std::string& appkey, const std::string& domainName, const std::string& appid,
                    const ConfigMap& configData, bool debugMode) {
    (void)appkey, (void)domainName, (void)appid, (void)configData, (void)debugMode;
  }
  virtual void Login(const std::string& userID, const std::string& userName, const std::string& userEmail) {
    (void)userID, (void)userName, (void)userEmail;
  }
  virtual void Logout() {}
  virtual void ShowFAQSection(const std::string& sectionPublishId, const ConfigMap& configData) {
    (void)sectionPublishId, (void)configData;
  }
  virtual void ShowSingleFAQ(const std::string& questionPublishId, const ConfigMap& configData) {
    (void)questionPublishId, (void)configData;
  }
  virtual void ShowFAQs(const ConfigMap& configData) { (void)configData; }
  virtual void ShowConversation(const ConfigMap& configData) { (void)configData; }
  virtual void SetSDKLanguage(const std::string& locale) { (void)locale; }

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace Helper
}  // namespace KXW
