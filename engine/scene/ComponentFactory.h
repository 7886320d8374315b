#pragma once
// Component types by their full type name, for templates, scripts and code
// that adds components by name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Component;

class ComponentFactory {
 public:
  using Maker = std::function<std::shared_ptr<Component>()>;
  // A later registration under the same name replaces the earlier one.
  static void Register(std::string typeName, Maker maker);
  template <class T>
  static void Register(std::string typeName) {
    Register(std::move(typeName), [] { return std::make_shared<T>(); });
  }
  // Null for an unknown name.
  static std::shared_ptr<Component> Make(std::string_view typeName);
  static bool Has(std::string_view typeName);
  static void Unregister(std::string_view typeName);
};

}  // namespace engine
