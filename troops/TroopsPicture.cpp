/*
 * Draws every enabled, undestroyed troop in the scene on a map canvas as seen from above: world x
 * and z go in unchanged and height is dropped. The troops are first gathered from all scene roots,
 * then painted one by one: route, march root, visible units.
 */
#include "troops/TroopsPicture.h"

#include <array>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsFollow.h"

namespace {
constexpr std::array<uint8_t, 3> kRoute{255, 150, 40};
constexpr std::array<uint8_t, 3> kRoot{235, 40, 40};
constexpr std::array<uint8_t, 3> kUnit{255, 235, 90};
constexpr std::array<uint8_t, 3> kHero{90, 200, 255};
}  // namespace

void PaintTroops(const KXW::Map::MapTrace::Canvas& canvas) {
  std::vector<Troops*> troops;
  engine::SceneObject::VisitAllRoots([&troops](engine::SceneObject* root) {
    for (Troops* t : root->GetComponentsInChildren<Troops>()) troops.push_back(t);
  });
  for (Troops* t : troops) {
    if (t->m_isDestroyed || !t->IsActiveAndEnabled()) continue;
    // A troop without a route has no m_Poss. Starting at 1 draws nothing for an empty or one-point
    // route.
    if (const auto& route = t->m_Poss)
      for (size_t i = 1; i < route->size(); ++i)
        canvas.Line((*route)[i - 1].x, (*route)[i - 1].z, (*route)[i].x, (*route)[i].z, kRoute);
    const engine::Vector3 at = t->Root()->Position();
    canvas.Dot(at.x, at.z, 1, kRoot);
    if (TroopsDetail* detail = t->m_detail.Get())
      for (TroopsFollow* u : detail->Units()) {
        // Visible() is false for units hidden by their detail level or by ForceHide.
        if (!u->Visible()) continue;
        const engine::Vector3 p = u->Node()->Position();
        canvas.Dot(p.x, p.z, 0, u->IsHero() ? kHero : kUnit);
      }
  }
}
