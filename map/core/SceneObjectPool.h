#pragma once
// The map's two pools of scene objects: by asset path (the map view's
// reusable pool), and by template and LOD, cloning a hidden instance per key.
// Objects handed out belong to their users until they come back; the pools
// destroy only idle objects.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class SceneObjectPool {
 public:
  using CreateFunc = std::function<engine::SceneObject*(const std::string& path)>;

  explicit SceneObjectPool(CreateFunc createFunc) : mCreateFunc(std::move(createFunc)) {}
  SceneObjectPool(const SceneObjectPool&) = delete;
  SceneObjectPool& operator=(const SceneObjectPool&) = delete;

  // The most recently released object of the path, or a new one; a live
  // object comes placed (local position and scale, world rotation) and active.
  engine::SceneObject* Require(const std::string& path, const engine::Vector3& position, const engine::Vector3& scale,
                               const engine::Quaternion& rotation);
  // A live object goes idle: inactive and detached, keeping its local values.
  void Release(const std::string& path, engine::SceneObject* obj);
  bool HasCache(const std::string& path) const;
  void Clear(const std::string& path);
  void Clear();
  void OnDestroy() { Clear(); }

 private:
  using Idle = std::vector<engine::Ref<engine::SceneObject>>;
  // The idle list of a path; the last one asked is kept, since models ask for
  // the same path many times in a row (map nodes stay put until erased).
  Idle& IdleOf(const std::string& path);

  CreateFunc mCreateFunc;
  std::unordered_map<std::string, Idle> mObjects;
  const std::string* mLastPath = nullptr;
  Idle* mLastIdle = nullptr;
};

class OptimizedSceneObjectPool {
 public:
  using CreateFunc = std::function<engine::SceneObject*(int32_t modelTemplateID, int32_t lod)>;

  struct Pool {
    engine::Ref<engine::SceneObject> templateObject;  // hidden; cloned for every new object
    std::vector<engine::Ref<engine::SceneObject>> unusedObjects;
  };

  // setParent is kept and not consulted.
  OptimizedSceneObjectPool(CreateFunc createFunc, bool setParent)
      : mSetParent(setParent), mCreateFunc(std::move(createFunc)) {}
  OptimizedSceneObjectPool(const OptimizedSceneObjectPool&) = delete;
  OptimizedSceneObjectPool& operator=(const OptimizedSceneObjectPool&) = delete;

  static int64_t MakeKeyHelper(int32_t modelTemplateID, int32_t lod) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(modelTemplateID)) << 32) |
                                static_cast<uint64_t>(static_cast<int64_t>(lod)));
  }
  // An idle clone of the key, or a new clone of its hidden template; active.
  engine::SceneObject* Require(int32_t modelTemplateID, int32_t lod);
  // A live clone goes idle (inactive). Under a key never required it stays as that key's idle clone.
  void Release(int32_t modelTemplateID, int32_t lod, engine::SceneObject* obj);
  void Clear();
  void OnDestroy() { Clear(); }

 private:
  bool mSetParent;
  CreateFunc mCreateFunc;
  std::unordered_map<int64_t, Pool> mObjects;
};
