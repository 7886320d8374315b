/*
 * Combines the enabled groups found on an object and its transform parents, nearest first: alphas
 * multiply, while a single switch that is off refuses at once. A null object gives 1 and true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/SceneObject.h"

namespace engine {

float CanvasGroup::EffectiveAlpha(const SceneObject* o) {
  float alpha = 1.0f;
  for (const Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent()) {
    for (CanvasGroup* g : t->GetSceneObject()->GetComponents<CanvasGroup>()) {
      if (!g->Enabled()) continue;
      alpha *= g->alpha;
      if (g->ignoreParentGroups) return alpha;
    }
  }
  return alpha;
}

bool CanvasGroup::GroupsAllow(const SceneObject* o, bool CanvasGroup::*flag) {
  for (const Transform* t = o ? o->GetTransform() : nullptr; t; t = t->Parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->GetSceneObject()->GetComponents<CanvasGroup>()) {
      if (!g->Enabled()) continue;
      if (!(g->*flag)) return false;
      // The object's other groups are still checked before the walk stops.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return true;
}

}  // namespace engine
