#pragma once

namespace KXW {

// Exports the entrance client to scripts; once per process, before environments are built.
void ExportEntrance();

}  // namespace KXW
