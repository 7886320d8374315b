/*
 * Parses the JSON payloads of data assets and passes settings assets on to the type they name. All
 * settings types share the one data-asset kind "asset": Register installs it, and its decoder,
 * Decode, reads the type name, finds that type in a second table and hands it the fields object.
 */
#include "engine/assets/JsonDataAsset.h"

#include <unordered_map>

namespace engine::detail {

prefab::Json ParseDataAssetJson(std::span<const uint8_t> bytes) {
  // The last two arguments mean no callback and no exceptions, so malformed text comes back as a
  // discarded value and is reported below as a description error.
  prefab::Json j = prefab::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw prefab::DescriptionError("not JSON");
  if (!j.is_object()) throw prefab::DescriptionError("not a JSON object");
  return j;
}

// This must throw on every path: the field table uses its entry pointer right after the call, and
// that pointer is null here.
void UnknownDataAssetField(const std::string& typeName, const std::string& field) {
  throw prefab::DescriptionError("a " + typeName + " has no field " + field);
}

}  // namespace engine::detail

namespace engine {

namespace {
std::unordered_map<std::string, SettingsAssetTypes::Decoder>& SettingsTypes() {
  static std::unordered_map<std::string, SettingsAssetTypes::Decoder> types;
  return types;
}
}  // namespace

void SettingsAssetTypes::Register(const std::string& typeName, Decoder decoder) {
  // The check leaves an "asset" kind that is already registered in place, so further settings
  // types add to the inner table alone.
  if (!DataAssetKinds::Has("asset")) {
    DataAssetKinds::Register("asset", [](std::span<const uint8_t> bytes) { return Decode(bytes); });
  }
  // A second registration under the same name replaces the first.
  SettingsTypes()[typeName] = std::move(decoder);
}

std::shared_ptr<Object> SettingsAssetTypes::Decode(std::span<const uint8_t> bytes) {
  const prefab::Json j = detail::ParseDataAssetJson(bytes);
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) throw prefab::DescriptionError("a settings asset names no \"type\"");
  const std::string typeName = type->get<std::string>();
  auto it = SettingsTypes().find(typeName);
  if (it == SettingsTypes().end()) {
    std::string msg = "no settings asset type ";
    msg += typeName;
    throw prefab::DescriptionError(msg);
  }
  auto fields = j.find("fields");
  // Leaving the fields out is allowed: the type's decoder gets an empty object, so a type built
  // from a field table keeps its defaults.
  if (fields == j.end()) return it->second(prefab::Json::object());
  if (!fields->is_object()) throw prefab::DescriptionError("the \"fields\" of a settings asset are not an object");
  for (const auto& [key, value] : j.items()) {
    if (key != "type" && key != "fields") {
      std::string msg = "a settings asset has no key ";
      msg += key;
      throw prefab::DescriptionError(msg);
    }
  }
  return it->second(*fields);
}

}  // namespace engine
