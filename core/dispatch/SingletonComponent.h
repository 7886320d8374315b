#pragma once
// The base of scene components that exist once and are found through Instance.
#include <memory>
#include <string>

#include "engine/runtime/TypeName.h"

#include "engine/runtime/Log.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

template <typename T>
class SingletonComponent : public engine::Behaviour {
 public:
  // Logs when nothing was ever registered; a registered instance whose object
  // was destroyed since is still returned, without a message.
  static T* Instance() {
    if (!mInstance) {
      engine::Log::Error("SingletonComponent Object have no be init. type = " + TypeName());
      return nullptr;
    }
    return mInstance.get();
  }
  static void CleanInstance() { mInstance.reset(); }

  void Awake() override {
    // A later instance replaces an earlier one without a check.
    if (auto* go = GetSceneObject())
      if (T* first = go->template GetComponent<T>()) mInstance = std::shared_ptr<T>(first->shared_from_this(), first);
  }

 private:
  static std::string TypeName() { return engine::ReadableTypeName(typeid(T)); }

  // Held strongly: a destroyed instance stays readable until CleanInstance.
  static inline std::shared_ptr<T> mInstance;
};
