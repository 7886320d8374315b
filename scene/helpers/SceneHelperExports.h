#pragma once

namespace KXW {
// The scene helpers' script exports (registered for every new script environment).
void ExportSceneHelpers();
}  // namespace KXW
