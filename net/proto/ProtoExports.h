#pragma once

namespace KXW {

// Exports KXW.ProtoMgr to scripts; added to the binder's export list at start-up.
void ExportProto();

}  // namespace KXW
