#pragma once

namespace KXW {

// Exports the developer tools to scripts; once per process, before environments are built.
void ExportDevtools();

}  // namespace KXW
