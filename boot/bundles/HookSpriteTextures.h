#pragma once
// Placed in content objects: holds the textures of the sprites that the UI
// images of its hierarchy show, for as long as the object lives.
#include <memory>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/scene/Behaviour.h"

namespace AB {

class HookSpriteTextures : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "HookSpriteTextures";
  std::vector<std::shared_ptr<engine::Texture2D>> textures;

  // With the component factory, for templates and scenes.
  static void Register();

  void Awake() override;
  void OnDestroy() override { textures.clear(); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<HookSpriteTextures>(); }
};

}  // namespace AB
