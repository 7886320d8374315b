#pragma once
// For fuzz targets of settings assets: the input as the "fields" object of a
// record of the given type, decoded as a bundle would decode the ".asset";
// null when the load is refused.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/DataAsset.h"

namespace kxwfuzz {

inline std::shared_ptr<engine::Object> DecodeFields(const char* type, const uint8_t* data, size_t size) {
  std::string text = R"({"type": ")";
  text += type;
  text += R"(", "fields": )";
  text.append(reinterpret_cast<const char*>(data), size);
  text += "}";
  try {
    return engine::DataAssetKinds::Decode(
        "asset", "fuzz", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace kxwfuzz
