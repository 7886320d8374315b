#pragma once
// A scene-object template: the JSON description of an object tree, kept as
// text until the prefab module instantiates it.
#include <string>

#include "engine/scene/Object.h"

namespace engine {

// The extension of template files in asset paths.
inline constexpr std::string_view kTemplateFileExtension = ".prefab";
// The extension of scene files in asset paths; a scene in a bundle is used by
// loading the bundle, never as an asset.
inline constexpr std::string_view kSceneFileExtension = ".scene";

class TemplateAsset : public Object {
 public:
  TemplateAsset(std::string name, std::string json) : Object(std::move(name)), json_(std::move(json)) {}
  const std::string& Json() const { return json_; }

 private:
  std::string json_;
};

// Whether a loaded object is a template.
inline bool IsTemplate(const Object* o) { return dynamic_cast<const TemplateAsset*>(o) != nullptr; }

}  // namespace engine
