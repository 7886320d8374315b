/*
 * Keeps the static table from ids to config objects, and holds the map side check and the layer
 * search by name. SetID fills the table, FindObject reads it, and the destructor takes an object
 * out again, using the object's own count of entries to know when it is done.
 */
#include "map/core/VarnholtData.h"

#include <cstdio>

#include "engine/collections/Dictionary.h"

namespace KXW::Map::config {
namespace {

// Slots are reused, so a map load allocates only while the registry grows.
using IdRegistry = engine::Dictionary<int32_t, BaseObject*>;

// Allocated once and not deleted, so objects destroyed during static teardown can still reach it.
IdRegistry& Registry() {
  static auto* registry = new IdRegistry();
  return *registry;
}

}  // namespace

std::string MapData::CheckSide(float side) {
  if (side >= 0 && side <= kMaxSide) return "";  // false for NaN too
  char why[64];
  std::snprintf(why, sizeof why, "is %g, outside 0 to %g", static_cast<double>(side), static_cast<double>(kMaxSide));
  return why;
}

BaseObject::~BaseObject() {
  if (mRegistrations == 0) return;
  IdRegistry& registry = Registry();
  // The entry under mID may belong to an earlier holder and must then stay.
  BaseObject** held = registry.Find(mID);
  if (held && *held == this) {
    registry.Remove(mID);
    --mRegistrations;
  }
  if (mRegistrations == 0) return;
  // An object that was given several ids: rare, so a full pass.
  std::vector<int32_t> ids;
  for (const auto& [id, object] : registry) {
    if (object == this) ids.push_back(id);
  }
  // Removed after the walk, so that the table does not change while it is being iterated.
  for (int32_t id : ids) registry.Remove(id);
}

void BaseObject::SetID(int32_t id) {
  // Earlier entries stay: SetID(7) then SetID(9), both free, leaves two entries and a count of 2.
  if (Registry().TryAdd(id, this)) ++mRegistrations;
  mID = id;
}

BaseObject* BaseObject::FindObject(int32_t id) {
  BaseObject** held = Registry().Find(id);
  return held ? *held : nullptr;
}

void BaseObject::Clear() {
  // With a count of 0, objects that outlive the clearing skip the table in their destructor.
  for (auto& [id, object] : Registry()) object->mRegistrations = 0;
  Registry().Clear();
}

size_t BaseObject::RegisteredCount() { return static_cast<size_t>(Registry().Count()); }

MapLayerData* VarnholtData::GetMapLayerData(std::string_view name) const {
  for (const auto& layer : map.mapLayers) {
    if (layer && layer->name.find(name) != std::string::npos) return layer.get();
  }
  return nullptr;
}

}  // namespace KXW::Map::config
