/*
 * Reduces a wall's box colliders to flat rectangles at Init and tests circles against them, while
 * SetVisible switches the renderers gathered in the same call.
 */
#include "map/camera/lod/CityWall.h"

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/Utils.h"

void CityWall::Init() {
  mRenderers.clear();
  // Renderers already disabled are left out, so SetVisible(true) does not switch them on.
  for (engine::Renderer* r : GetSceneObject()->GetComponentsInChildren<engine::Renderer>(false))
    if (r->Enabled()) mRenderers.emplace_back(r);
  for (engine::BoxCollider* box : GetSceneObject()->GetComponentsInChildren<engine::BoxCollider>(false)) {
    if (!box->Enabled()) continue;
    const engine::Transform* t = box->GetTransform();
    const engine::Vector3 scale = t->LossyScale();
    // A box 2 by 4 under a scale of 3 is stored as 6 by 12.
    mColliders.push_back({engine::Vector2(box->Size().x * scale.x, box->Size().z * scale.z), t->Position(),
                          engine::Quaternion::Inverse(t->Rotation())});
  }
}

void CityWall::Uninit() {
  mRenderers.clear();
  mColliders.clear();
  mIsVisible = true;
}

bool CityWall::IsCollideWithCircle(const engine::Vector3& center, float radius) const {
  for (const WallCollider& c : mColliders) {
    // Turning the offset into the box's frame makes the rectangle axis-aligned around the origin;
    // the height is then dropped.
    const engine::Vector3 p = c.worldToLocalRotation * (center - c.worldSpaceCenter);
    if (KXW::Map::Utils::IsRectCircleIntersected(engine::Vector2(0, 0), c.worldSpaceSize, engine::Vector2(p.x, p.z),
                                                 radius))
      return true;
  }
  return false;
}

void CityWall::SetVisible(bool visible) {
  mIsVisible = visible;
  for (auto& r : mRenderers)
    if (r) r->SetEnabled(visible);
}
