#include "devtools/DevelopTools.h"

#include "core/log/D.h"
#include "devtools/DevtoolsExports.h"
#include "engine/lua/Class.h"
#include "engine/runtime/LaunchIntent.h"

namespace KXW {
namespace {

// Scripts reach the switches in every environment the host builds.
[[maybe_unused]] const bool gExported = (engine::lua::AddExports(&ExportDevtools), true);

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

DevelopTools::Env DevelopTools::E() {
  if (s_Env == Env::None) s_Env = Env::Gold;
  return s_Env;
}

std::optional<std::string> DevelopTools::GetIntentData() { return engine::LaunchIntent::Data(); }

void DevelopTools::ProcessStartupParms() {
  std::optional<std::string> data = GetIntentData();
  if (!data || data->empty()) return;
  const std::string& s = *data;
  if (Has(s, "env=dev")) {
    s_Env = Env::Dev;
  } else if (Has(s, "env=beta")) {
    s_Env = Env::Beta;
  }
  if (Has(s, "open_log=true")) D::ForceOpenLog = true;
  if (Has(s, "disable_update=true")) DisableUpdate = true;
  if (Has(s, "env=beta") && Has(s, "disable_guide=true")) DisableGuide = true;
}

void DevelopTools::SetDataFromIOSURL(const std::string& s) {
  if (s.empty()) return;
  mIOSURL = s;
  ProcessStartupParms();
}

void DevelopTools::ResetForTests() {
  s_Env = Env::None;
  DisableUpdate = false;
  DisableGuide = false;
  mIOSURL.clear();
}

}  // namespace KXW
