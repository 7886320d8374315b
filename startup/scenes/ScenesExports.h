#pragma once

namespace KXW {

// Exports KXW.GameSceneMgr to scripts; added to the binder's export list at start-up.
void ExportScenes();

}  // namespace KXW
