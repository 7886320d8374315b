#pragma once

namespace KXW::Debugger {

// The console's script type: GmLuaUIShell.
void ExportConsole();

}  // namespace KXW::Debugger
