#include "engine/nrbf/TypeBinder.h"

namespace engine::nrbf {

std::string TypeBinder::StripLibraries(std::string_view name) {
  // Inside a generic argument "[Type, Library...]" everything from the first
  // comma at that argument's own level to its closing bracket is the library.
  std::string out;
  out.reserve(name.size());
  int depth = 0;
  bool skipping = false;
  int skipDepth = 0;
  for (char ch : name) {
    if (skipping) {
      if (ch == '[') ++depth;
      if (ch == ']') {
        if (depth == skipDepth) {
          skipping = false;
          out += ch;
        }
        --depth;
      }
      continue;
    }
    if (ch == '[') ++depth;
    if (ch == ']') --depth;
    if (ch == ',' && depth >= 2) {
      skipping = true;
      skipDepth = depth;
      continue;
    }
    out += ch;
  }
  return out;
}

const TypeBinder::Binding& TypeBinder::Find(const ClassObject& obj, std::type_index wanted) const {
  auto it = bindings_.find(StripLibraries(obj.typeName));
  if (it == bindings_.end()) throw FormatError("NRBF: no type is bound to " + obj.typeName);
  if (it->second.type != wanted) throw FormatError("NRBF: " + obj.typeName + " is not of the requested type");
  return it->second;
}

}  // namespace engine::nrbf
