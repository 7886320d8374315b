#include "engine/assets/TemplateObject.h"

#include "engine/prefab/Prefab.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {

std::shared_ptr<SceneObject> TemplateObject::Build(const TemplateAsset& templ) {
  prefab::SceneDescription description = prefab::SceneDescription::Parse(templ.Json());
  if (description.objects.size() != 1)
    throw ArgumentError("the template " + templ.Name() + " has " + std::to_string(description.objects.size()) +
                        " root objects, not one");
  // Built under a holder outside the scenes, then taken off it: unparented,
  // an object stays where it was, in no scene.
  std::shared_ptr<SceneObject> holder = SceneObject::CreateOutsideScenes(templ.Name());
  SceneObject* built = prefab::Builder::Build(description, nullptr, holder->GetTransform()).front();
  auto root = std::static_pointer_cast<SceneObject>(built->shared_from_this());
  root->GetTransform()->SetParent(nullptr, false);
  return root;
}

bool TemplateObject::IsTemplate(const Object* o) {
  auto* so = dynamic_cast<const SceneObject*>(o);
  return Object::IsAlive(so) && so->GetScene() == nullptr && so->GetTransform()->Parent() == nullptr;
}

}  // namespace engine
