
/*
 * Publishes the identity getters, the entrance types and the build channel to scripts. The
 * identity properties go through OrNil, which runs the C++ getter at each read, so with AppInfos
 * registered a script's read of EntranceUrl also writes its two log lines.
 */
#include <optional>
#include <string>

#include "boot/identity/AppInfos.h"
#include "boot/identity/KXWBuildChannel.h"
#include "engine/lua/Class.h"

namespace {

// nil while no identity is registered.
template <std::string (*Getter)()>
std::optional<std::string> OrNil() {
  // Checked before calling the getter, whose empty text could not be told from a registered but
  // empty value.
  if (!AppInfo::appInfo) return std::nullopt;
  return Getter();
}

void ExportIdentity() {
  using engine::lua::Class;
  Class<AppInfo>("AppInfo")
      .StaticProperty("GameID", &OrNil<&AppInfo::GameID>)
      .StaticProperty("Version", &OrNil<&AppInfo::Version>)
      .StaticProperty("BundleID", &OrNil<&AppInfo::BundleID>)
      .StaticProperty("BundleVersion", &OrNil<&AppInfo::BundleVersion>)
      .StaticProperty("AzoUrl", &OrNil<&AppInfo::AzoUrl>)
      .StaticProperty("EntranceUrl", &OrNil<&AppInfo::EntranceUrl>)
      .StaticProperty("ClientKey", &OrNil<&AppInfo::ClientKey>);
  engine::lua::Enum<AppInfos::EntranceType>("AppInfos.EntranceType")
      .Value("Gold", AppInfos::EntranceType::Gold)
      .Value("Beta", AppInfos::EntranceType::Beta)
      .Value("Dev", AppInfos::EntranceType::Dev);
  Class<KXWBuildChannel>("KXWBuildChannel").StaticProperty("Channel", [] { return KXWBuildChannel::Channel(); });
}
// Being a static object, it hands over ExportIdentity during static initialisation.
const engine::lua::Exports kIdentityExports(&ExportIdentity);
}  // namespace
