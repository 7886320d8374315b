/*
 * Shows a sprite chosen by group and sprite index, each index checked where it is used.
 */
#include "act/actor/ActorSpriteAnim.h"

#include "core/log/D.h"

namespace KXW::Act {

void ActorSpriteGroup::SetSprite(int spriteIdx) {
  engine::SpriteRenderer* renderer = m_SpriteRenderer.Get();
  D::Assert(renderer != nullptr, "");
  // The renderer is tested again because a failed assert is logged and the call goes on.
  if (!renderer || spriteIdx < 0 || spriteIdx >= static_cast<int>(m_Sprites.size())) return;
  renderer->sprite = m_Sprites[static_cast<size_t>(spriteIdx)];
}

void ActorSpriteAnim::SetSpriteGroup(int groupIdx, int spriteIdx) {
  if (groupIdx < 0 || groupIdx >= static_cast<int>(m_SpriteGroups.size())) return;
  m_SpriteGroups[static_cast<size_t>(groupIdx)].SetSprite(spriteIdx);
}

}  // namespace KXW::Act
