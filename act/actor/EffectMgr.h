#pragma once
// Effect objects loaded by asset path and handed out by an id that only
// grows, with a root object for effects that outlives scene loads (the
// registry itself does not parent effects under it). Main thread only.
#include <map>
#include <string>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class EffectMgr {
 public:
  static inline engine::Ref<engine::SceneObject> EffectRoot;

  // The folder has no effect; the id sequence goes on.
  static void Init(const std::string& effectFolder);
  // The new instance's id and the instance in effectObj, or -1 and null.
  static int LoadEffect(const std::string& assetPath, engine::SceneObject*& effectObj);
  static engine::SceneObject* GetEffect(int id);
  static void DestroyEffect(int id);

  static void ResetForTests();

 private:
  static inline int32_t _effectIdIndex = 0;
  static inline std::map<int, engine::Ref<engine::SceneObject>> _effectObjects;
};
