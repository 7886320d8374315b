#pragma once

namespace KXW {

// Exports KXW.SDKWwiseMgr to scripts; once per process, before environments are built.
void ExportAudio();

}  // namespace KXW
