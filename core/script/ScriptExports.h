#pragma once

namespace KXW {

// Exports the framework core's script-facing types (D, the dispatcher, the
// audio facade, LuaHelper, localisation, the word filter and emoji index,
// and the engine waits); once per process.
void ExportCoreScriptTypes();

}  // namespace KXW
