#pragma once
// Switches the sprite that sprite renderers show, by group and sprite index.
#include <memory>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace KXW::Act {

// The sprites one renderer can show.
struct ActorSpriteGroup {
  std::vector<std::shared_ptr<engine::Sprite>> m_Sprites;
  engine::Ref<engine::SpriteRenderer> m_SpriteRenderer;

  // An index outside the sprites changes nothing.
  void SetSprite(int spriteIdx);
};

class ActorSpriteAnim : public engine::Component {
 public:
  static constexpr const char* kTypeName = "KXW.Act.ActorSpriteAnim";
  std::vector<ActorSpriteGroup> m_SpriteGroups;

  // A group index outside the groups changes nothing.
  void SetSpriteGroup(int groupIdx, int spriteIdx);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ActorSpriteAnim>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& g : m_SpriteGroups) g.m_SpriteRenderer = map.Map(g.m_SpriteRenderer);
  }
};

}  // namespace KXW::Act
