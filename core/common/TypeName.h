#pragma once
// Type names as the source spells them ("KXW::Clouds"), not the compiler's mangled form.
#include <string>
#include <typeinfo>

namespace KXW {

std::string ReadableTypeName(const std::type_info& type);

}  // namespace KXW
