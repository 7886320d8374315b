#pragma once

namespace KXW::Localization {

// Exports KXW.Localization.LocalizationMgr to scripts; once per process,
// before environments are built. Global-value functions a script registered
// are dropped when its environment closes.
void ExportLocalization();

}  // namespace KXW::Localization
