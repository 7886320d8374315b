/*
 * Keeps one TypeInfo for each C++ type in the process, found by std::type_index under a mutex.
 * InternType creates the entry on first request, so a type can be referred to before it is
 * exported, and ExportType later names that same entry. The slot functions find or add a member by
 * name and take no lock.
 */
#include "engine/lua/TypeInfo.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace engine::lua {

namespace {
struct Registry {
  std::mutex mutex;
  // Descriptions live as long as the process: closures point at them.
  std::unordered_map<std::type_index, TypeInfo*> byId;
  std::vector<TypeInfo*> exported;
};
Registry& TheRegistry() {
  // Never deleted, so code that runs during process exit can still reach it.
  static Registry* registry = new Registry();
  return *registry;
}

// A name seen before yields its existing entry, so names stay unique within a list. The reference
// points into the vector and is good only until the next entry is added to it.
template <class V>
auto& FindOrAdd(V& list, const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.name == name; });
  if (it != list.end()) return *it;
  list.push_back({});
  list.back().name = name;
  return list.back();
}
}  // namespace

Overloads*& TypeInfo::MethodSlot(const std::string& memberName) { return FindOrAdd(methods, memberName).call; }
Overloads*& TypeInfo::StaticSlot(const std::string& memberName) { return FindOrAdd(statics, memberName).call; }
TypeInfo::Property& TypeInfo::PropertySlot(const std::string& memberName) { return FindOrAdd(properties, memberName); }
TypeInfo::Property& TypeInfo::StaticPropertySlot(const std::string& memberName) {
  return FindOrAdd(staticProperties, memberName);
}

std::string TypeInfo::DisplayName() const { return name.empty() ? std::string(id.name()) : name; }

namespace detail {

TypeInfo* InternType(std::type_index id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byId.find(id);
  if (it != r.byId.end()) return it->second;
  auto* info = new TypeInfo(id);
  r.byId.emplace(id, info);
  return info;
}

TypeInfo* ExportType(std::type_index id, const std::string& name) {
  // Done before taking the lock: InternType locks the same mutex, which is not recursive.
  TypeInfo* info = InternType(id);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The first export wins: a later call with another name changes nothing. The order number equals
  // the type's position in the exported list.
  if (info->exportOrder < 0) {
    info->name = name;
    info->exportOrder = static_cast<int>(r.exported.size());
    r.exported.push_back(info);
  }
  return info;
}

std::vector<TypeInfo*> ExportedTypes() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Returns a copy, so the caller can walk it without holding the lock.
  return r.exported;
}

TypeInfo* FindType(std::type_index id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byId.find(id);
  return it == r.byId.end() ? nullptr : it->second;
}

}  // namespace detail
}  // namespace engine::lua
