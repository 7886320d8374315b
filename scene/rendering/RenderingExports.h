#pragma once

namespace KXW {
// The rendering components by type name, for scene descriptions.
void RegisterRenderingTypes();
// The render tier's script exports (registered for every new script environment).
void ExportRendering();
}  // namespace KXW
