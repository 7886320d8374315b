/*
 * Turns mangled type names readable through the C++ ABI demangler, copying its malloc'd buffer
 * before freeing it.
 */
#include "engine/runtime/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

std::string Demangle(const char* mangled) {
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : mangled;
  std::free(readable);
  return name;
}

}  // namespace engine
