#pragma once
// A hook that the instantiation of an engine object can be routed through: it
// notes the object in the engine log and hands it back unchanged.
#include <concepts>
#include <string>

#include "engine/runtime/Log.h"

namespace KXW::Inject {

template <class T>
concept HasTextForm = requires(const T& v) {
  { v.ToString() } -> std::convertible_to<std::string>;
};

class InjectObject {
 public:
  template <HasTextForm T>
  static T* OnInstantiate(T* obj) {
    // A missing object has the empty text form.
    engine::Log::Info("InjectObject OnInstantiate " + (obj ? std::string(obj->ToString()) : std::string()));
    return obj;
  }
};

}  // namespace KXW::Inject
