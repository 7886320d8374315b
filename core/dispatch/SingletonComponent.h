#pragma once
// The base of scene components that exist once and are found through Instance.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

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
  // The type as its source names it ("KXW::Clouds"), not the compiler's mangled form.
  static std::string TypeName() {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : typeid(T).name();
    std::free(readable);
    return name;
  }

  // Held strongly: a destroyed instance stays readable until CleanInstance.
  static inline std::shared_ptr<T> mInstance;
};
