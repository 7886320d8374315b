#pragma once
// The dynamic type of an object reached through a pointer, an iterator or a call. typeid on such an
// expression is evaluated, as meant, but draws clang's side-effect warning; on a named reference it does not.
#include <typeinfo>

namespace engine {

template <class T>
const std::type_info& DynamicType(const T& object) {
  return typeid(object);
}

}  // namespace engine
