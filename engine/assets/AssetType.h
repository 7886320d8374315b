#pragma once
// The kind of engine object a load asks for: a C++ type, matched by the
// object's run-time type (derived types included). Object stands for any kind.
#include <string>
#include <typeinfo>

#include "engine/scene/Object.h"

namespace engine {

class AssetType {
 public:
  template <class T>
  static AssetType Of() {
    static_assert(std::is_base_of_v<Object, T>, "an asset type is an engine object type");
    return AssetType(&typeid(T), [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; });
  }
  static AssetType Any() { return Of<Object>(); }

  bool Matches(const Object* o) const { return o != nullptr && match_(o); }
  template <class T>
  bool Is() const {
    return *type_ == typeid(T);
  }
  bool IsAny() const { return Is<Object>(); }
  // The C++ type's name, for messages.
  std::string Name() const;

  friend bool operator==(const AssetType& a, const AssetType& b) { return *a.type_ == *b.type_; }

 private:
  using Match = bool (*)(const Object*);
  AssetType(const std::type_info* type, Match match) : type_(type), match_(match) {}
  const std::type_info* type_;
  Match match_;
};

}  // namespace engine
