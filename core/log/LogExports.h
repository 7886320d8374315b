#pragma once

namespace KXW::Debugger {

// Exports D to scripts; once per process, before environments are built.
void ExportLog();

}  // namespace KXW::Debugger
