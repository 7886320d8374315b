#pragma once

namespace KXW {

// Exports KXW.ThreadMgr to scripts; once per process, before environments are built.
void ExportDispatch();

}  // namespace KXW
