#pragma once
// The facts about the game that only the game knows. The framework reads them
// through the static getters; the game's identity (AppInfos) registers itself
// before the first scene loads.
#include <memory>
#include <string>

class AppInfo {
 public:
  virtual ~AppInfo() = default;

  virtual std::string gameID() const = 0;
  virtual std::string version() const = 0;
  virtual std::string bundleID() const = 0;
  virtual std::string bundleVersion() const = 0;
  // The configuration-service address.
  virtual std::string azoUrl() const = 0;
  // The entrance service address of the running environment.
  virtual std::string entranceUrl() const = 0;
  // The configuration-service client key of the running environment.
  virtual std::string clientKey() const = 0;

  // The registered identity; none until registered. Main thread.
  static inline std::shared_ptr<AppInfo> appInfo;

  // The registered identity's value; the empty text while none is registered.
  static std::string GameID();
  static std::string Version();
  static std::string BundleID();
  static std::string BundleVersion();
  static std::string AzoUrl();
  static std::string EntranceUrl();
  static std::string ClientKey();
};
