/*
 * Hands out scene objects and takes them back for reuse, in one pool keyed by asset path and one
 * keyed by a packed template and LOD pair. Release appends an object to its key's idle list and
 * Require takes from the end, turning to the create function or a clone of the key's template when
 * the list yields nothing. The path pool caches its last lookup, which the Clear overloads must
 * reset along with the map.
 */
#include "map/core/SceneObjectPool.h"

#include "engine/scene/Transform.h"
#include "map/core/Utils.h"

using engine::SceneObject;

SceneObject* SceneObjectPool::Require(const std::string& path, const engine::Vector3& position,
                                      const engine::Vector3& scale, const engine::Quaternion& rotation) {
  SceneObject* obj = nullptr;
  Idle& idle = IdleOf(path);
  if (!idle.empty()) {
    // An entry whose reference gives null is dropped here and a new object is made, without trying
    // the older entries.
    engine::Ref<SceneObject> last = std::move(idle.back());
    idle.pop_back();
    obj = last.Get();
  }
  if (!obj) obj = mCreateFunc ? mCreateFunc(path) : nullptr;
  if (!engine::Object::IsAlive(obj)) return obj;
  engine::Transform* t = obj->GetTransform();
  t->SetLocalPosition(position);
  t->SetLocalScale(scale);
  t->SetRotation(rotation);
  obj->SetActive(true);
  return obj;
}

void SceneObjectPool::Release(const std::string& path, SceneObject* obj) {
  if (!engine::Object::IsAlive(obj)) return;
  // Release an object once per Require: the list is not searched for duplicates, and two entries
  // would hand the same object to two users.
  IdleOf(path).emplace_back(obj);
  obj->SetActive(false);
  obj->GetTransform()->SetParent(nullptr, false);
}

SceneObjectPool::Idle& SceneObjectPool::IdleOf(const std::string& path) {
  if (mLastPath && *mLastPath == path) return *mLastIdle;
  // Adds an empty list for an unknown path, so a path being present does not mean it has idle
  // objects; HasCache tests both.
  auto& entry = *mObjects.try_emplace(path).first;
  mLastPath = &entry.first;
  mLastIdle = &entry.second;
  return entry.second;
}

bool SceneObjectPool::HasCache(const std::string& path) const {
  auto it = mObjects.find(path);
  return it != mObjects.end() && !it->second.empty();
}

void SceneObjectPool::Clear(const std::string& path) {
  auto it = mObjects.find(path);
  if (it == mObjects.end()) return;
  for (const auto& o : it->second) KXW::Map::Utils::DestroySceneObject(o.Get());
  // Must come before the erase: the cached pair points into this node, and IdleOf would otherwise
  // follow dangling pointers.
  if (mLastIdle == &it->second) {
    mLastPath = nullptr;
    mLastIdle = nullptr;
  }
  mObjects.erase(it);
}

void SceneObjectPool::Clear() {
  for (auto& [path, idle] : mObjects) {
    for (const auto& o : idle) KXW::Map::Utils::DestroySceneObject(o.Get());
  }
  mObjects.clear();
  mLastPath = nullptr;
  mLastIdle = nullptr;
}

SceneObject* OptimizedSceneObjectPool::Require(int32_t modelTemplateID, int32_t lod) {
  const int64_t key = MakeKeyHelper(modelTemplateID, lod);
  auto it = mObjects.find(key);
  if (it != mObjects.end() && !it->second.unusedObjects.empty()) {
    engine::Ref<SceneObject> last = std::move(it->second.unusedObjects.back());
    it->second.unusedObjects.pop_back();
    if (SceneObject* o = last.Get()) {
      o->SetActive(true);
      return o;
    }
  }
  if (it == mObjects.end()) {
    Pool pool;
    SceneObject* t = mCreateFunc ? mCreateFunc(modelTemplateID, lod) : nullptr;
    if (engine::Object::IsAlive(t)) t->SetActive(false);
    pool.templateObject = t;
    it = mObjects.emplace(key, std::move(pool)).first;
  }
  Pool& pool = it->second;
  if (!pool.templateObject) pool.templateObject = mCreateFunc ? mCreateFunc(modelTemplateID, lod) : nullptr;
  SceneObject* source = pool.templateObject.Get();
  if (!source) return nullptr;
  SceneObject* clone = SceneObject::Instantiate(source);
  if (engine::Object::IsAlive(clone)) clone->SetActive(true);
  return clone;
}

void OptimizedSceneObjectPool::Release(int32_t modelTemplateID, int32_t lod, SceneObject* obj) {
  if (!engine::Object::IsAlive(obj)) return;
  // For a new key this makes a pool without a template; Require fills that in once the idle list
  // yields nothing.
  mObjects[MakeKeyHelper(modelTemplateID, lod)].unusedObjects.emplace_back(obj);
  obj->SetActive(false);
}

void OptimizedSceneObjectPool::Clear() {
  for (auto& [key, pool] : mObjects) {
    for (const auto& o : pool.unusedObjects) KXW::Map::Utils::DestroySceneObject(o.Get());
    KXW::Map::Utils::DestroySceneObject(pool.templateObject.Get());
  }
  mObjects.clear();
}
