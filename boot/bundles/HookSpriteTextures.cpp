#include "boot/bundles/HookSpriteTextures.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace AB {

namespace {
// Content objects name the type, so it is known before the first scene loads.
const engine::StartupHook kRegisterHook(engine::StartupPhase::BeforeFirstScene, "HookSpriteTextures",
                                        [] { HookSpriteTextures::Register(); });
}  // namespace

void HookSpriteTextures::Register() { engine::prefab::ComponentType<HookSpriteTextures> type(kTypeName); }

void HookSpriteTextures::Awake() {
  textures.clear();
  for (engine::Image* image : GetComponentsInChildren<engine::Image>(true))
    if (image->sprite && image->sprite->Texture()) textures.push_back(image->sprite->Texture());
}

}  // namespace AB
