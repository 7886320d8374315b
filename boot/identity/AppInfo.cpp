/*
 * Forwards the static getters to the registered identity and installs the start-up hook that
 * registers AppInfos. Until that hook has run, reads give empty texts unless an identity was set
 * by hand.
 */
#include "boot/identity/AppInfo.h"

#include "boot/identity/AppInfos.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace {

// Beside the getters, so that every program that reads the identity also registers it.
const engine::StartupHook gRegisterAppInfos(engine::StartupPhase::BeforeFirstScene, "AppInfos.CheckInstance",
                                            &AppInfos::CheckInstance);

template <class Getter>
std::string Read(Getter getter) {
  // The member pointer names a virtual function, so the call reaches the registered object's
  // override, afresh at each read.
  return AppInfo::appInfo ? ((*AppInfo::appInfo).*getter)() : std::string();
}

}  // namespace

std::string AppInfo::GameID() { return Read(&AppInfo::gameID); }
std::string AppInfo::Version() { return Read(&AppInfo::version); }
std::string AppInfo::BundleID() { return Read(&AppInfo::bundleID); }
std::string AppInfo::BundleVersion() { return Read(&AppInfo::bundleVersion); }
std::string AppInfo::AzoUrl() { return Read(&AppInfo::azoUrl); }
std::string AppInfo::EntranceUrl() { return Read(&AppInfo::entranceUrl); }
std::string AppInfo::ClientKey() { return Read(&AppInfo::clientKey); }
