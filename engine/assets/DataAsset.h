#pragma once
// Data-asset kinds: a decoder registered under a type name turns the bytes of
// an opaque bundle entry of that type into a typed object when it loads, so
// typed loads and references get the object itself. A bundle decodes each
// entry once and shares the object; a data asset's wake hook runs once, right
// after decoding. A decoder reports bad bytes by throwing.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

// The base of typed data assets that want the wake hook.
class DataAsset : public Object {
 public:
  using Object::Object;
  // Runs once when the asset has been decoded, before anyone gets it.
  virtual void Awake() {}
};

class DataAssetKinds {
 public:
  using Decoder = std::function<std::shared_ptr<Object>(std::span<const uint8_t> bytes)>;

  // A later registration under the same name replaces the earlier one.
  static void Register(const std::string& typeName, Decoder decoder);
  static bool Has(std::string_view typeName);
  // In registration order.
  static std::vector<std::string> TypeNames();

  // The decoded object under the asset's name, woken; throws what the decoder
  // throws, and ArgumentError for an unknown kind or a decoder that gives null.
  static std::shared_ptr<Object> Decode(std::string_view typeName, const std::string& name,
                                        std::span<const uint8_t> bytes);
};

}  // namespace engine
