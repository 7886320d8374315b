#pragma once
// Alpha and input switches for everything below an object.
#include <memory>

#include "engine/scene/Behaviour.h"

namespace engine {

class CanvasGroup : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.CanvasGroup";

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The product of the enabled groups' alphas from this object up, stopping
  // after one that ignores its parents.
  static float EffectiveAlpha(const SceneObject* o);
  // Whether every enabled group from this object up, stopping after one that
  // ignores its parents, has the switch on (interactable or blocksRaycasts).
  static bool GroupsAllow(const SceneObject* o, bool CanvasGroup::*flag);

  std::shared_ptr<Component> Clone() const override { return CloneAs<CanvasGroup>(); }
};

}  // namespace engine
