#pragma once
// Typed messages of the map's publish-and-subscribe channel. A concrete
// message names its type after its own class (without namespace); handlers
// register under that name.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/TypeName.h"

class IMapObjectData;

class GameMessage {
 public:
  virtual ~GameMessage() = default;
  virtual const std::string& type() const = 0;
};

namespace detail {
// The class name without its namespace.
inline std::string SimpleTypeName(std::string full) {
  size_t template_start = full.find('<');
  size_t scope = full.rfind("::", template_start);
  return scope == std::string::npos ? full : full.substr(scope + 2);
}
}  // namespace detail

template <class T>
class GameMessageTemplate : public GameMessage {
 public:
  GameMessageTemplate() : mType(staticType()) {}
  const std::string& type() const override { return mType; }
  static std::string staticType() { return ::detail::SimpleTypeName(engine::ReadableTypeName(typeid(T))); }

 protected:
  std::string mType;
};

// An object of an object layer moved, turned or was scaled.
class GMMapObjectTransformChange : public GameMessageTemplate<GMMapObjectTransformChange> {
 public:
  void Set(IMapObjectData* objectData, int32_t layer) {
    data = objectData;
    layerID = layer;
  }

  IMapObjectData* data = nullptr;
  int32_t layerID = 0;
};
