#pragma once
// The game's identity. Every per-environment value follows the start-up
// environment (DevelopTools::E) at each read, so a launch parameter read
// before the boot's requests is honoured.
#include <cstdint>
#include <string>

#include "boot/identity/AppInfo.h"

class AppInfos : public AppInfo {
 public:
  // The index of the entrance endpoint.
  enum class EntranceType : int32_t { Gold = 0, Beta = 1, Dev = 2 };

  static constexpr const char* kGameID = "v7";
  static constexpr const char* kBundleID = "com.orvanta.rustconvoys.gplay";

  std::string gameID() const override { return kGameID; }
  // Both the installed package's version as the platform reports it.
  std::string version() const override;
  std::string bundleID() const override { return kBundleID; }
  std::string bundleVersion() const override;
  std::string azoUrl() const override;
  // Writes the build channel and the entrance type to the engine log.
  std::string entranceUrl() const override;
  std::string clientKey() const override;

  // The environment's entrance type: Dev, Beta, else Gold.
  // The developer tools' environment (installed by them at start-up); Gold without them.
  static EntranceType CurrentEntranceType();
  static inline EntranceType (*EnvironmentEntrance)() = nullptr;
  static const char* EntranceTypeName(EntranceType type);

  // Start-up hook, before the first scene loads: registers an AppInfos unless
  // an identity is registered already.
  static void CheckInstance();
};

// The build's service endpoints and client keys. Plain settings, read at each
// use; the client keys are never logged.
class AppInfosSettings {
 public:
  static std::string EntranceUrl(AppInfos::EntranceType type);
  static void SetEntranceUrl(AppInfos::EntranceType type, std::string url);
  static std::string AzoUrl();
  static void SetAzoUrl(std::string url);
  static std::string ClientKey(AppInfos::EntranceType type);
  static void SetClientKey(AppInfos::EntranceType type, std::string key);
  static void ResetForTests();
};
