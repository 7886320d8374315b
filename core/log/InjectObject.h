#pragma once
// A hook that the instantiation of an engine object can be routed through: it
// notes the object in the engine log and hands it back unchanged.
#include <concepts>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/scene/Object.h"

namespace KXW::Inject {

class InjectObject {
 public:
  // An engine object's text form is its name; a missing one has the empty text.
  template <std::derived_from<engine::Object> T>
  static T* OnInstantiate(T* obj) {
    engine::Log::Info("InjectObject OnInstantiate " + (obj ? obj->Name() : std::string()));
    return obj;
  }
};

}  // namespace KXW::Inject
