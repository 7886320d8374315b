#pragma once

namespace KXW {

// The plug-in host, the facades and their enumerations for scripts.
void ExportPlatform();

}  // namespace KXW
