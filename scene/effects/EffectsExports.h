#pragma once
// The presentation and effect helpers for scene descriptions and scripts.

namespace KXW {

void RegisterSceneEffectTypes();

}  // namespace KXW
