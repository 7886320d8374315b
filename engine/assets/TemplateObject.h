#pragma once
// Templates as scene objects: a template asset's description built once into
// an object tree that lives outside every scene and never wakes. Instances are
// its clones (SceneObject::Instantiate), which wake where they are placed.
#include <memory>

#include "engine/assets/TemplateAsset.h"

namespace engine {

class SceneObject;

class TemplateObject {
 public:
  // The tree of a template asset; a description that cannot be read raises
  // prefab::DescriptionError, one without exactly one root ArgumentError.
  static std::shared_ptr<SceneObject> Build(const TemplateAsset& templ);
  // Whether o is the root of a built template (a scene object in no scene, without parent).
  static bool IsTemplate(const Object* o);
};

}  // namespace engine
