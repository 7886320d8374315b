#include "map/core/VarnholtData.h"

#include <unordered_map>

namespace KXW::Map::config {
namespace {

std::unordered_map<int32_t, BaseObject*>& Registry() {
  static auto* registry = new std::unordered_map<int32_t, BaseObject*>();
  return *registry;
}

}  // namespace

BaseObject::~BaseObject() {
  if (mRegistrations == 0) return;
  auto& registry = Registry();
  auto it = registry.find(mID);
  if (it != registry.end() && it->second == this) {
    registry.erase(it);
    --mRegistrations;
  }
  // An object that was given several ids: rare, so a full pass.
  for (auto i = registry.begin(); mRegistrations > 0 && i != registry.end();) {
    if (i->second == this) {
      i = registry.erase(i);
      --mRegistrations;
    } else {
      ++i;
    }
  }
}

void BaseObject::SetID(int32_t id) {
  if (Registry().try_emplace(id, this).second) ++mRegistrations;
  mID = id;
}

BaseObject* BaseObject::FindObject(int32_t id) {
  auto& registry = Registry();
  auto it = registry.find(id);
  return it == registry.end() ? nullptr : it->second;
}

void BaseObject::Clear() {
  for (auto& [id, object] : Registry()) object->mRegistrations = 0;
  Registry().clear();
}

size_t BaseObject::RegisteredCount() { return Registry().size(); }

MapLayerData* VarnholtData::GetMapLayerData(std::string_view name) const {
  for (const auto& layer : map.mapLayers) {
    if (layer && layer->name.find(name) != std::string::npos) return layer.get();
  }
  return nullptr;
}

}  // namespace KXW::Map::config
