/*
 * Holds the process-wide tables of component types, by C++ type and by name, and the installed
 * functions that turn asset paths into objects and back. RegisterType fills the tables and the
 * FindComponentType overloads read them, all under one mutex; the lock covers the look-up, not
 * later use of the info they return.
 */
#include "engine/prefab/ComponentType.h"

#include <map>
#include <mutex>

namespace engine::prefab {

namespace {
// byType owns the infos and byName points into it, which works because a std::map keeps its
// elements in place as others are added.
struct Registry {
  std::mutex mutex;
  std::map<std::type_index, ComponentTypeInfo> byType;
  std::map<std::string, ComponentTypeInfo*, std::less<>> byName;
};
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

const char* KindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "a number";
  }
}
}  // namespace

namespace detail {

void BadValue(const char* expected, const Json& got) {
  throw DescriptionError(std::string("must be ") + expected + ", not " + KindOf(got));
}

ComponentTypeInfo& RegisterType(std::type_index type, const std::string& name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  ComponentTypeInfo& info = r.byType[type];
  // A type registered as "A" and then as "B" is no longer found under "A", and starts "B" with no
  // fields.
  if (info.name != name) {
    if (!info.name.empty()) r.byName.erase(info.name);
    info.name = name;
    info.fields.clear();
  }
  r.byName[name] = &info;
  return info;
}

}  // namespace detail

namespace {
struct InstalledReferences {
  AssetReferences::Resolver resolve;
  AssetReferences::PathFinder pathOf;
};
InstalledReferences& Installed() {
  static InstalledReferences installed;
  return installed;
}
}  // namespace

void AssetReferences::Install(Resolver resolve, PathFinder pathOf) {
  Installed() = {std::move(resolve), std::move(pathOf)};
}

std::shared_ptr<Object> AssetReferences::Resolve(const std::string& path) {
  return Installed().resolve ? Installed().resolve(path) : nullptr;
}

std::string AssetReferences::PathOf(const Object& asset) {
  return Installed().pathOf ? Installed().pathOf(asset) : std::string();
}

void ReferenceMap::Add(std::string path, SceneObject* object) {
  // Copies the path, so it must come before the next line moves it away.
  byObject_.emplace(object, path);
  byPath_.emplace(std::move(path), object);  // the first of same-named siblings keeps the path
}

SceneObject* ReferenceMap::Resolve(std::string_view path) const {
  auto it = byPath_.find(path);
  return it == byPath_.end() ? nullptr : it->second;
}

std::string ReferenceMap::PathOf(const SceneObject* object) const {
  auto it = byObject_.find(object);
  if (it == byObject_.end()) return {};
  // Of two siblings at "Root/Gun", the second gets an empty path here, not one that leads to the
  // first.
  return Resolve(it->second) == object ? it->second : std::string();
}

const ComponentTypeInfo::Field* ComponentTypeInfo::FindField(std::string_view fieldName) const {
  for (const auto& f : fields) {
    if (f.name == fieldName) return &f;
  }
  return nullptr;
}

const ComponentTypeInfo* FindComponentType(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

const ComponentTypeInfo* FindComponentType(const Component& c) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // typeid gives the object's dynamic type, so a subclass of a registered type needs its own
  // registration.
  auto it = r.byType.find(typeid(c));
  return it == r.byType.end() ? nullptr : &it->second;
}

}  // namespace engine::prefab
