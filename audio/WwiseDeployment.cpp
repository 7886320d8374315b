/*
 * Adds and removes components on scene objects by type name. Both operations first resolve the
 * name to a registered type, then look for a live component of that type, so an add does not
 * create a second one and a remove reports whether it found anything.
 */
#include "audio/SDKWwiseMgr.h"
#include "engine/runtime/DynamicType.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/TypeName.h"
#include "engine/scene/ComponentFactory.h"

namespace KXW::Wwise {

namespace {

// The integration's own types first, then any registered type of that plain name.
std::string ResolveType(const std::string& typeName) {
  // For "AkGameObj" this tries "AK.Wwise.AkGameObj" and then "AkGameObj". An empty result means
  // neither is registered.
  for (const std::string& full : {"AK.Wwise." + typeName, typeName})
    if (engine::ComponentFactory::Has(full)) return full;
  return {};
}

// The component of that registered type on the object, found by its run-time type.
engine::Component* Find(engine::SceneObject* o, const std::string& type) {
  // A throwaway instance reveals the run-time type behind the name. The comparison is exact, so a
  // component of a derived class does not match, and one already being destroyed is passed over.
  auto probe = engine::ComponentFactory::Make(type);
  if (!probe || !o) return nullptr;
  const std::type_info& want = engine::DynamicType(*probe);
  for (const auto& c : o->Components())
    if (c && !c->IsDestroyed() && !c->IsBeingDestroyed() && engine::DynamicType(*c) == want) return c.get();
  return nullptr;
}

std::string TargetText(const GameObj& go) {
  auto o = go.Target();
  return o ? o->Name() + " (SceneObject)" : "null";
}

}  // namespace

engine::Ref<engine::Component> WwiseDeployment::AddComponent(const GameObj& go, const std::string& typeName,
                                                             bool debugMode) {
  const std::string type = ResolveType(typeName);
  if (debugMode)
    engine::Log::Info("=========================Wwise-AddComponent=======type:" + type + ",typeName:" + typeName +
                      ",gameObject:" + TargetText(go) + ":");
  if (type.empty()) return {};
  engine::SceneObject* o = go.Get();
  // Find accepts a null object and returns null for it, which is why the check on o can follow.
  if (engine::Component* have = Find(o, type)) {
    if (debugMode) engine::Log::Info("已增加指定组件无需再次增加:");
    return engine::Ref<engine::Component>(have);
  }
  if (!o) return {};
  // Reached only with a registered type, a present object and no live component of that type on
  // it.
  return engine::Ref<engine::Component>(o->AddComponent(type));
}

bool WwiseDeployment::RemoveComponent(const GameObj& go, const std::string& typeName, bool debugMode) {
  const std::string type = ResolveType(typeName);
  if (debugMode)
    engine::Log::Info("=========================Wwise-RemoveComponent=======type:" + type + ",typeName:" + typeName +
                      ",gameObject:" + TargetText(go) + ":");
  if (type.empty()) return false;
  // A missing object and a missing component look the same here: both end in false.
  engine::Component* have = Find(go.Get(), type);
  if (!have) {
    if (debugMode) engine::Log::Info("已删除指定组件无需再次删除:");
    return false;
  }
  if (debugMode) engine::Log::Info("删除指定组件");
  engine::Object::Destroy(have);
  return true;
}

}  // namespace KXW::Wwise
