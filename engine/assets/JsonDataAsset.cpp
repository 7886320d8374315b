#include "engine/assets/JsonDataAsset.h"

namespace engine::detail {

prefab::Json ParseDataAssetJson(std::span<const uint8_t> bytes) {
  prefab::Json j = prefab::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw prefab::DescriptionError("not JSON");
  if (!j.is_object()) throw prefab::DescriptionError("not a JSON object");
  return j;
}

void UnknownDataAssetField(const std::string& typeName, const std::string& field) {
  throw prefab::DescriptionError("a " + typeName + " has no field " + field);
}

}  // namespace engine::detail
