#pragma once

namespace KXW {
// The rendering components by type name, for scene descriptions.
void RegisterRenderingTypes();
}  // namespace KXW
