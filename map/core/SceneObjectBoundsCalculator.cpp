/*
 * Measures the world box of an object's active parts from its renderers or, when it has mesh
 * colliders with a mesh, from those alone, and can flatten that box to the ground plane.
 */
#include "map/core/SceneObjectBoundsCalculator.h"

#include <functional>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/Utils.h"

namespace {

// Components of type T on active objects, in hierarchy order.
template <class T>
void EachActive(engine::SceneObject* root, const std::function<void(T&)>& f) {
  root->GetTransform()->VisitDepthFirst([&](const engine::Transform* t) {
    engine::SceneObject* o = t->GetSceneObject();
    if (!o->ActiveSelf()) return false;
    for (T* c : o->GetComponents<T>()) f(*c);
    return true;
  });
}

}  // namespace

engine::Bounds SceneObjectBoundsCalculator::CalculateBounds(engine::SceneObject* obj, bool resetTransform) {
  if (!obj) return {};
  engine::Transform* root = obj->GetTransform();
  const engine::Vector3 position = root->Position();
  const engine::Quaternion rotation = root->Rotation();
  const engine::Vector3 scale = root->LocalScale();
  // Resetting measures the object at the origin, unrotated and at unit scale; the saved placement
  // is put back before returning.
  if (resetTransform) {
    root->SetPositionAndRotation({0, 0, 0}, engine::Quaternion::Identity());
    root->SetLocalScale({1, 1, 1});
  }
  engine::Bounds result;
  bool first = true;
  // The first box replaces the default one instead of growing it; otherwise an object spanning x
  // 10 to 12 would measure 0 to 12.
  auto merge = [&](const engine::Bounds& b) {
    if (first) result = b;
    else result.Encapsulate(b);
    first = false;
  };
  EachActive<engine::Renderer>(obj, [&](engine::Renderer& r) { merge(r.WorldBounds()); });
  // Mesh colliders, when there are any, replace the renderers' box.
  first = true;
  // A collider without a mesh is skipped and leaves the renderers' box in place.
  EachActive<engine::MeshCollider>(obj, [&](engine::MeshCollider& c) {
    if (const auto& mesh = c.SharedMesh()) merge(KXW::Map::Utils::TransformBounds(mesh->bounds, *c.GetTransform()));
  });
  if (resetTransform) {
    root->SetPositionAndRotation(position, rotation);
    root->SetLocalScale(scale);
  }
  return result;
}

// The rect's y is world z: a box from (-1, 0, -2) to (3, 5, 2) gives {-1, -2, 4, 4}.
engine::Rect SceneObjectBoundsCalculator::CalculateRect(engine::SceneObject* obj, bool resetTransform) {
  const engine::Bounds b = CalculateBounds(obj, resetTransform);
  return {b.Min().x, b.Min().z, b.Size().x, b.Size().z};
}
