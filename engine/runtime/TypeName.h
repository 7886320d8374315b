#pragma once
// Type names as the source spells them ("KXW::Clouds"), not the compiler's mangled form.
#include <string>
#include <typeinfo>

namespace engine {

// The demangled text of a mangled name; the name itself when it is not one.
std::string Demangle(const char* mangled);
inline std::string ReadableTypeName(const std::type_info& type) { return Demangle(type.name()); }

}  // namespace engine
