/*
 * Turns scene descriptions into live objects and live objects back into descriptions. Build works
 * in passes over the whole description: objects and their paths, then components, then field
 * values, and only then are the roots placed under a parent or in a scene. Describe goes the other
 * way, mapping the paths of all roots before it writes any fields. Both directions share the
 * "Root/Child" path form, through which references are stored. LoadPackageScene checks the name,
 * the file and its size before it parses and builds.
 */
#include "engine/prefab/Prefab.h"

#include <filesystem>
#include <memory>

#include "engine/io/File.h"
#include "engine/prefab/ComponentType.h"
#include "engine/prefab/FrameLogger.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::prefab {

namespace {

// A scene or template file larger than this is refused before it is read.
constexpr int64_t kMaxDescriptionBytes = 64 << 20;

// Points into the description, which must therefore outlive the build.
struct Made {
  const ObjectDescription* description;
  SceneObject* object;
  std::string path;
};

// Makes the object and then its children, depth first, so parents precede their children in
// `made`. Only the root's shared_ptr is used by the caller; the recursive calls drop theirs, the
// child being attached to its parent by then.
std::shared_ptr<SceneObject> MakeTree(const ObjectDescription& d, Transform* parent, const std::string& path,
                                      std::vector<Made>& made, ReferenceMap& refs) {
  auto o = SceneObject::CreateOutsideScenes(d.name);
  if (parent) o->GetTransform()->SetParent(parent, false);
  o->SetLayer(d.layer);
  o->SetTag(d.tag);
  Transform* t = o->GetTransform();
  const auto& p = d.transform.position;
  const auto& r = d.transform.rotation;
  const auto& s = d.transform.scale;
  t->SetLocalPosition(Vector3(p[0], p[1], p[2]));
  t->SetLocalRotation(Quaternion(r[0], r[1], r[2], r[3]));
  t->SetLocalScale(Vector3(s[0], s[1], s[2]));
  o->SetActive(d.active);
  refs.Add(path, o.get());
  made.push_back({&d, o.get(), path});
  for (const auto& child : d.children) MakeTree(child, t, path + "/" + child.name, made, refs);
  return o;
}

// `path` points into an element of `made`, so `made` must not grow once components are being
// added.
struct Added {
  Component* component;
  const ComponentDescription* description;
  const std::string* path;
};

void AddComponents(const Made& m, std::vector<Added>& added) {
  for (const auto& cd : m.description->components) {
    auto c = ComponentFactory::Make(cd.type);
    // An unknown type costs only this component; the loop goes on with the next.
    if (!c) {
      Log::Error(m.path + ": no component type named " + cd.type + "; left out");
      continue;
    }
    Component* placed = m.object->AddComponent(std::move(c));
    if (!placed) continue;
    if (!cd.enabled) {
      // Only a Behaviour can be switched off here; for other components "enabled": false has no
      // effect.
      if (auto* b = dynamic_cast<Behaviour*>(placed)) b->SetEnabled(false);
    }
    added.push_back({placed, &cd, &m.path});
  }
}

// Each field stands alone: a DescriptionError is logged and the next field is tried. The field's
// reader decodes into a temporary and calls the setter only on success, so a refused value leaves
// the component's own default.
void SetFields(const std::string& path, Component& c, const ComponentDescription& cd, const ReferenceMap& refs) {
  const ComponentTypeInfo* info = FindComponentType(cd.type);
  for (const auto& [name, value] : cd.fields.items()) {
    const ComponentTypeInfo::Field* field = info ? info->FindField(name) : nullptr;
    if (!field) {
      Log::Warning(path + ": " + cd.type + " has no field \"" + name + "\"; left out");
      continue;
    }
    try {
      field->read(c, value, refs);
    } catch (const DescriptionError& e) {
      Log::Warning(path + ": field \"" + name + "\" of " + cd.type + " " + e.what() + "; left out");
    }
  }
}

// `refs` must already hold the paths of all described roots, or references to objects not yet
// mapped would be written as null.
void DescribeTree(const SceneObject& o, const ReferenceMap& refs, ObjectDescription& out) {
  out.name = o.Name();
  out.active = o.ActiveSelf();
  out.layer = o.Layer();
  out.tag = o.Tag();
  const Transform* t = o.GetTransform();
  Vector3 p = t->LocalPosition(), s = t->LocalScale();
  Quaternion r = t->LocalRotation();
  out.transform = {{p.x, p.y, p.z}, {r.x, r.y, r.z, r.w}, {s.x, s.y, s.z}};
  const auto& components = o.Components();
  for (size_t i = 1; i < components.size(); ++i) {  // the transform comes first and is described above
    const Component& c = *components[i];
    if (c.IsDestroyed()) continue;
    const ComponentTypeInfo* info = FindComponentType(c);
    if (!info) {
      Log::Warning(o.Name() + ": " + c.TypeName() + " is not a registered component type; not described");
      continue;
    }
    ComponentDescription cd;
    cd.type = info->name;
    cd.enabled = c.IsEnabledSelf();
    for (const auto& field : info->fields) cd.fields[field.name] = field.write(c, refs);
    out.components.push_back(std::move(cd));
  }
  for (size_t i = 0; i < t->ChildCount(); ++i) {
    out.children.emplace_back();
    // The recursion is done with this element before the next emplace_back, which may move the
    // vector's contents.
    DescribeTree(*t->GetChild(i)->GetSceneObject(), refs, out.children.back());
  }
}

// Must join names just as MakeTree does, or written references would not resolve when the
// description is built.
void MapPaths(const SceneObject& o, const std::string& path, ReferenceMap& refs) {
  // The map stores non-const pointers; Describe only compares them and does not change the
  // objects.
  refs.Add(path, const_cast<SceneObject*>(&o));
  const Transform* t = o.GetTransform();
  for (size_t i = 0; i < t->ChildCount(); ++i) {
    const SceneObject& child = *t->GetChild(i)->GetSceneObject();
    MapPaths(child, path + "/" + child.Name(), refs);
  }
}

}  // namespace

// With both a parent and a scene given, the parent wins and the scene is ignored.
std::vector<SceneObject*> Builder::Build(const SceneDescription& description, Scene* scene, Transform* parent) {
  // Keeps the root objects alive until they are placed, as they belong to no scene yet.
  std::vector<std::shared_ptr<SceneObject>> roots;
  std::vector<Made> made;
  ReferenceMap refs;
  for (const auto& root : description.objects) roots.push_back(MakeTree(root, nullptr, root.name, made, refs));

  std::vector<Added> added;
  for (const auto& m : made) AddComponents(m, added);
  // After every component exists: references may point at any of them.
  for (const auto& a : added) SetFields(*a.path, *a.component, *a.description, refs);

  std::vector<SceneObject*> out;
  for (auto& root : roots) {
    if (parent) {
      root->GetTransform()->SetParent(parent, false);
    } else {
      SceneManager::MoveToScene(root.get(), scene ? scene : SceneManager::ActiveScene());
    }
    out.push_back(root.get());
  }
  return out;
}

SceneObject* Instantiate(const SceneDescription& templ, Transform* parent) {
  // The check comes before Build, so a refused template makes no objects, and front() has an
  // element to return.
  if (templ.objects.size() != 1) {
    Log::Error("a template has one root object, not " + std::to_string(templ.objects.size()));
    return nullptr;
  }
  return Builder::Build(templ, nullptr, parent).front();
}

SceneDescription Describe(const std::vector<const SceneObject*>& roots) {
  ReferenceMap refs;
  // A separate pass over all roots, so that a field in the first root can refer to an object in
  // the last.
  for (const SceneObject* root : roots) MapPaths(*root, root->Name(), refs);
  SceneDescription out;
  for (const SceneObject* root : roots) {
    out.objects.emplace_back();
    DescribeTree(*root, refs, out.objects.back());
  }
  return out;
}

std::string SceneFile(std::string_view packageDir, std::string_view sceneName) {
  // The explicit length 4 keeps the NUL and the colon in the set; as a plain C string it would end
  // after the backslash.
  if (sceneName.empty() || sceneName == "." || sceneName == ".." ||
      sceneName.find_first_of(std::string_view("/\\\0:", 4)) != std::string_view::npos) {
    return {};
  }
  return (std::filesystem::path(packageDir) / kScenesFolder / (std::string(sceneName) + kSceneExtension)).string();
}

bool LoadPackageScene(Scene& scene, const std::string& name) {
  std::string file = SceneFile(Application::PackagePath(), name);
  if (file.empty()) {
    Log::Error("\"" + name + "\" is not a scene name");
    return false;
  }
  if (!File::Exists(file)) {
    Log::Error("the package has no scene " + name + " (" + file + ")");
    return false;
  }
  try {
    if (File::Size(file) > kMaxDescriptionBytes) {
      Log::Error(file + " is larger than a scene may be");
      return false;
    }
    // Parse finishes before Build makes its first object, so a malformed file leaves the scene as
    // it was.
    Builder::Build(SceneDescription::Parse(File::ReadAllText(file)), &scene);
  } catch (const std::exception& e) {
    Log::Error(file + ": " + e.what());
    return false;
  }
  return true;
}

void InstallSceneLoader() {
  RegisterFrameLogger();
  Engine::SetSceneLoader(&LoadPackageScene);
}

}  // namespace engine::prefab
