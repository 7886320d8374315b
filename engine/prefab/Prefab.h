#pragma once
// Scene objects from descriptions and back: template instantiation, scene
// loading by name from the package, and describing live objects.
#include <string>
#include <string_view>
#include <vector>

#include "engine/prefab/SceneDescription.h"

namespace engine {
class Scene;
class SceneObject;
class Transform;
}  // namespace engine

namespace engine::prefab {

// File extensions of scene and template descriptions.
inline constexpr const char* kSceneExtension = ".scene";
inline constexpr const char* kTemplateExtension = ".prefab";
// The package folder that holds its scenes: <package>/Scenes/<name>.scene.
inline constexpr const char* kScenesFolder = "Scenes";

// Builds the objects of a description. Every object is made, its components
// added and their fields set before any of them wakes. Components of unknown
// types and fields that cannot be set are logged and left out.
class Builder {
 public:
  // The roots, placed under `parent` or, without one, as roots of `scene`
  // (the active scene when null). They wake as their new place allows.
  static std::vector<SceneObject*> Build(const SceneDescription& description, Scene* scene = nullptr,
                                         Transform* parent = nullptr);
};

// Instantiates a template: a description with exactly one root object.
// Null (and logged) when it has another number of roots.
SceneObject* Instantiate(const SceneDescription& templ, Transform* parent = nullptr);

// The description of live objects (each with its subtree), in the format
// Build reads: references between them become paths.
SceneDescription Describe(const std::vector<const SceneObject*>& roots);

// The package file of a scene; empty when the name cannot be a scene name
// (empty, a path, or "." / "..").
std::string SceneFile(std::string_view packageDir, std::string_view sceneName);
// Loads the package's scene `name` into `scene` (the engine's scene loader).
// False, logged, when the file is missing or unreadable.
bool LoadPackageScene(Scene& scene, const std::string& name);
// Makes LoadPackageScene the engine's scene loader and registers the
// engine's own component types.
void InstallSceneLoader();

}  // namespace engine::prefab
