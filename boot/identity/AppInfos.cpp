/*
 * Supplies the game's identity from the installed version, the build settings and the current
 * environment. A read of the entrance address or client key first asks CurrentEntranceType, then
 * fetches that type's entry from AppInfosSettings. The settings live in one process-wide state
 * object whose mutex each accessor takes. Nothing is cached in AppInfos, so a changed setting or
 * environment shows at the next read.
 */
#include "boot/identity/AppInfos.h"

#include <array>
#include <mutex>

#include "boot/identity/KXWBuildChannel.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"

namespace {

// Placeholders until a build sets its own, in the order of EntranceType: ".localhost"
// names resolve to loopback, so an unconfigured build sends nothing off the machine.
constexpr std::array<const char*, 3> kDefaultEntranceUrls = {
    "https://entrance.rustconvoys.localhost/entrance",
    "https://entrance-beta.rustconvoys.localhost/entrance",
    "https://entrance-dev.rustconvoys.localhost/entrance",
};
constexpr const char* kDefaultAzoUrl = "https://config.rustconvoys.localhost:10443/config";
constexpr std::array<const char*, 3> kDefaultClientKeys = {"GoldKeyAbc", "BetaKeyAbc", "DevKeyAbcd"};

struct AppInfosState {
  std::mutex mutex;
  std::array<std::string, 3> entranceUrls;
  std::string azoUrl;
  std::array<std::string, 3> clientKeys;
  AppInfosState() { Reset(); }
  // Expects the mutex to be held, except in the constructor, where no other thread can reach the
  // object yet.
  void Reset() {
    for (size_t i = 0; i < 3; ++i) {
      entranceUrls[i] = kDefaultEntranceUrls[i];
      clientKeys[i] = kDefaultClientKeys[i];
    }
    azoUrl = kDefaultAzoUrl;
  }
};

AppInfosState& TheAppInfos() {
  static AppInfosState s;
  return s;
}

// Keeps array access in bounds: a value outside the enum falls back to Gold's slot. A type cast
// from -1 becomes a huge size_t and so gives 0, as does 3.
size_t Index(AppInfos::EntranceType type) {
  auto i = static_cast<size_t>(type);
  return i < 3 ? i : 0;
}

}  // namespace

std::string AppInfos::version() const { return engine::Application::Version(); }
std::string AppInfos::bundleVersion() const { return engine::Application::Version(); }
std::string AppInfos::azoUrl() const { return AppInfosSettings::AzoUrl(); }
std::string AppInfos::clientKey() const { return AppInfosSettings::ClientKey(CurrentEntranceType()); }

std::string AppInfos::entranceUrl() const {
  engine::Log::Info("build channel: " + KXWBuildChannel::Channel());
  // Read once, so the logged name and the returned address belong to the same environment.
  EntranceType type = CurrentEntranceType();
  engine::Log::Info(engine::text::Format("entrance type: {0}", EntranceTypeName(type)));
  return AppInfosSettings::EntranceUrl(type);
}

AppInfos::EntranceType AppInfos::CurrentEntranceType() {
  // The function pointer is null until the developer tools install it, hence the test before the
  // call.
  return EnvironmentEntrance ? EnvironmentEntrance() : EntranceType::Gold;
}

const char* AppInfos::EntranceTypeName(EntranceType type) {
  switch (type) {
    case EntranceType::Beta: return "Beta";
    case EntranceType::Dev: return "Dev";
    // Out-of-range values are named Gold, matching the slot that Index picks for them.
    default: return "Gold";
  }
}

void AppInfos::CheckInstance() {
  // appInfo has no lock, so this belongs on the main thread.
  if (!appInfo) appInfo = std::make_shared<AppInfos>();
}

std::string AppInfosSettings::EntranceUrl(AppInfos::EntranceType type) {
  std::lock_guard lock(TheAppInfos().mutex);
  // Returns a copy made under the lock; a reference would let a setter change the text while the
  // caller reads it.
  return TheAppInfos().entranceUrls[Index(type)];
}
void AppInfosSettings::SetEntranceUrl(AppInfos::EntranceType type, std::string url) {
  std::lock_guard lock(TheAppInfos().mutex);
  TheAppInfos().entranceUrls[Index(type)] = std::move(url);
}
std::string AppInfosSettings::AzoUrl() {
  std::lock_guard lock(TheAppInfos().mutex);
  return TheAppInfos().azoUrl;
}
void AppInfosSettings::SetAzoUrl(std::string url) {
  std::lock_guard lock(TheAppInfos().mutex);
  TheAppInfos().azoUrl = std::move(url);
}
std::string AppInfosSettings::ClientKey(AppInfos::EntranceType type) {
  std::lock_guard lock(TheAppInfos().mutex);
  return TheAppInfos().clientKeys[Index(type)];
}
void AppInfosSettings::SetClientKey(AppInfos::EntranceType type, std::string key) {
  std::lock_guard lock(TheAppInfos().mutex);
  TheAppInfos().clientKeys[Index(type)] = std::move(key);
}
void AppInfosSettings::ResetForTests() {
  std::lock_guard lock(TheAppInfos().mutex);
  // The mutex is already held here, so Reset must not lock it again.
  TheAppInfos().Reset();
}
