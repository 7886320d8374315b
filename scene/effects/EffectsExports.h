#pragma once
// The presentation and effect helpers for scene descriptions and scripts.

namespace KXW {

void RegisterSceneEffectTypes();
// Once per process.
void ExportSceneEffects();

}  // namespace KXW
