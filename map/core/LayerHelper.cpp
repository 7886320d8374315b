/*
 * Begin notes each object's layer in one static cache and Restore reads it back, so a pair of
 * calls must finish before another hierarchy begins.
 */
#include "map/core/LayerHelper.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

void LayerHelper::BeginSetLayerRecursively(engine::SceneObject* obj, int layer) {
  if (!obj) return;
  obj->GetTransform()->VisitDepthFirst([layer](const engine::Transform* t) {
    engine::SceneObject* o = t->GetSceneObject();
    mLayerCache[o->GetInstanceID()] = o->Layer();
    o->SetLayer(layer);
    return true;
  });
}

void LayerHelper::RestoreLayerRecursively(engine::SceneObject* obj) {
  if (obj) {
    obj->GetTransform()->VisitDepthFirst([](const engine::Transform* t) {
      engine::SceneObject* o = t->GetSceneObject();
      auto it = mLayerCache.find(o->GetInstanceID());
      o->SetLayer(it == mLayerCache.end() ? 0 : it->second);
      return true;
    });
  }
  // Runs for a null object too, so records from an earlier begin go as well.
  mLayerCache.clear();
}
