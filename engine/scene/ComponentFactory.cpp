/*
 * Keeps one table from type names to maker functions; its transparent comparator lets lookups take
 * a string_view without building a string, though an insert needs one.
 */
#include "engine/scene/ComponentFactory.h"

#include <map>

namespace engine {
namespace {

// A static inside the function, so the first registration finds it built even during static
// initialization.
std::map<std::string, ComponentFactory::Maker, std::less<>>& Makers() {
  static std::map<std::string, ComponentFactory::Maker, std::less<>> makers;
  return makers;
}

}  // namespace

void ComponentFactory::Register(std::string typeName, Maker maker) { Makers()[std::move(typeName)] = std::move(maker); }

std::shared_ptr<Component> ComponentFactory::Make(std::string_view typeName) {
  auto it = Makers().find(typeName);
  return it == Makers().end() ? nullptr : it->second();
}

bool ComponentFactory::Has(std::string_view typeName) { return Makers().find(typeName) != Makers().end(); }

void ComponentFactory::Unregister(std::string_view typeName) {
  auto it = Makers().find(typeName);
  if (it != Makers().end()) Makers().erase(it);
}

}  // namespace engine
