/*
 * Turns the JSON payload of a sprite asset into a KXWSpriteAsset and finds its atlas texture on
 * demand. RegisterAssetKind gives the data-asset registry a loader that views the raw bytes as
 * text and passes them to Parse, which builds the groups and, through ReadFrame, their frames.
 * Absent keys take defaults, while a present value that cannot be converted ends in Bad, so a
 * caller gets a whole asset or an exception.
 */
#include "ui/framework/KXWSpriteAsset.h"

#include <nlohmann/json.hpp>

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Errors.h"

namespace {

using Json = nlohmann::json;

[[noreturn]] void Bad(const std::string& what) {
  std::string s = "sprite asset: ";
  s += what;
  throw engine::ArgumentError(s);
}

// A key set to null counts as present, so it is refused instead of taking the fallback. Number
// kinds convert into each other: an Id of 7.9 reads as 7.
template <class T>
T Get(const Json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const Json::exception&) {
    std::string s = "\"";
    s += key;
    s += "\" is of the wrong kind";
    Bad(s);
  }
}

engine::Vector2 Vec2(const Json& j) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) Bad("a 2-vector is [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

SpriteInfor ReadFrame(const Json& j) {
  if (!j.is_object()) Bad("a frame is an object");
  SpriteInfor f;
  f.Id = Get<int32_t>(j, "Id", 0);
  f.Name = Get<std::string>(j, "Name", "");
  f.Tag = Get<std::string>(j, "Tag", "");
  if (auto it = j.find("Pivot"); it != j.end()) f.Pivot = Vec2(*it);
  if (auto it = j.find("Uv"); it != j.end()) {
    // Iterating a JSON object would walk its values, so the kind is checked first. A list of any
    // length is accepted here.
    if (!it->is_array()) Bad("\"Uv\" is a list of 2-vectors");
    for (const Json& uv : *it) f.Uv.push_back(Vec2(uv));
  }
  return f;
}

}  // namespace

std::shared_ptr<engine::Texture2D> KXWSpriteAsset::TexSource() const {
  // A failed lookup leaves texSource_ null, so the next call tries again; a texture found or set
  // earlier is kept and the path is not consulted.
  if (!texSource_ && !texSourcePath_.empty())
    texSource_ = std::dynamic_pointer_cast<engine::Texture2D>(engine::prefab::AssetReferences::Resolve(texSourcePath_));
  return texSource_;
}

std::shared_ptr<KXWSpriteAsset> KXWSpriteAsset::Parse(std::string_view json) {
  // With exceptions off, broken JSON yields a discarded value, which is no object either, so the
  // next check covers both cases.
  Json j = Json::parse(json, nullptr, false);
  if (!j.is_object()) Bad("the payload is no JSON object");
  auto a = std::make_shared<KXWSpriteAsset>();
  a->Id = Get<int32_t>(j, "Id", 0);
  a->IsStatic = Get<bool>(j, "IsStatic", false);
  a->texSourcePath_ = Get<std::string>(j, "TexSource", "");
  if (auto it = j.find("ListSpriteGroup"); it != j.end()) {
    if (!it->is_array()) Bad("\"ListSpriteGroup\" is a list");
    for (const Json& g : *it) {
      if (!g.is_object()) Bad("a group is an object");
      SpriteInforGroup group;
      group.Tag = Get<std::string>(g, "Tag", "");
      group.Width = Get<float>(g, "Width", 1.0f);
      group.Size = Get<float>(g, "Size", 24.0f);
      group.XOffset = Get<int32_t>(g, "XOffset", 0);
      group.YOffset = Get<int32_t>(g, "YOffset", 0);
      if (auto f = g.find("ListSpriteInfor"); f != g.end()) {
        if (!f->is_array()) Bad("\"ListSpriteInfor\" is a list");
        for (const Json& frame : *f) group.ListSpriteInfor.push_back(ReadFrame(frame));
      }
      a->ListSpriteGroup.push_back(std::move(group));
    }
  }
  return a;
}

void KXWSpriteAsset::RegisterAssetKind() {
  engine::DataAssetKinds::Register(kKindName, [](std::span<const uint8_t> bytes) -> std::shared_ptr<engine::Object> {
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}
