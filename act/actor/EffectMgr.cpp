/*
 * Loads effect objects through the resource manager and keeps references to them in a static map
 * keyed by id. A load enters the map only after it has succeeded, and lookups and destruction both
 * go through that entry. Init starts with an empty map and a new root.
 */
#include "act/actor/EffectMgr.h"

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/scene/Scene.h"

void EffectMgr::Init(const std::string& effectFolder) {
  (void)effectFolder;
  _effectObjects.clear();
  engine::SceneObject* root = engine::SceneObject::Create("EffectRoot");
  engine::SceneManager::DontDestroyOnLoad(root);
  EffectRoot = engine::Ref<engine::SceneObject>(root);
}

int EffectMgr::LoadEffect(const std::string& assetPath, engine::SceneObject*& effectObj) {
  effectObj = ResourceMgr::LoadResource<engine::SceneObject>(assetPath).get();
  if (!effectObj) {
    D::Error("[EffectMgr] Failed to load effect resource '" + assetPath + "'");
    return -1;
  }
  // Taken only after the null check, so a failed load uses up no id.
  const int id = _effectIdIndex++;
  std::string name;
  name.reserve(assetPath.size() + 8);
  // Turns slashes into dots and lowers A to Z: "Fx/Big.prefab" with id 3 is named
  // "fx.big.prefab_3".
  for (char c : assetPath) name += c == '/' ? '.' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  name += '_';
  name += std::to_string(id);
  effectObj->SetName(std::move(name));
  _effectObjects[id] = engine::Ref<engine::SceneObject>(effectObj);
  return id;
}

engine::SceneObject* EffectMgr::GetEffect(int id) {
  auto it = _effectObjects.find(id);
  return it == _effectObjects.end() ? nullptr : it->second.Get();
}

void EffectMgr::DestroyEffect(int id) {
  auto it = _effectObjects.find(id);
  if (it == _effectObjects.end()) return;
  // Destroyed before the erase, which would invalidate the iterator.
  engine::Object::Destroy(it->second.Get());
  _effectObjects.erase(it);
}

void EffectMgr::ResetForTests() {
  EffectRoot.Reset();
  _effectIdIndex = 0;
  _effectObjects.clear();
}
