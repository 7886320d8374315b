#pragma once
// Bytes of a kind this layer does not know, with the name of their type; the
// module that knows the type decodes them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class OpaqueAsset : public Object {
 public:
  OpaqueAsset(std::string name, std::string typeName, std::vector<uint8_t> data)
      : Object(std::move(name)), typeName_(std::move(typeName)), data_(std::move(data)) {}
  const std::string& TypeName() const { return typeName_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::string typeName_;
  std::vector<uint8_t> data_;
};

}  // namespace engine
