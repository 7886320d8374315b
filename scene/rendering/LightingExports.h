#pragma once
// The lighting, shadow and 2D-unit components for scene descriptions and scripts.

namespace KXW {

void RegisterLightingTypes();

}  // namespace KXW
