/*
 * Keeps one entry per bundle name, with its hash and direct dependencies, and answers queries by
 * linear search. Unknown names give an empty hash or list, not an error.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <algorithm>

namespace engine {

void AssetBundleManifest::Add(Entry entry) {
  for (Entry& e : entries_)
    if (e.name == entry.name) {
      // Replacing in place keeps the bundle's position in the listing order.
      e = std::move(entry);
      return;
    }
  entries_.push_back(std::move(entry));
}

const AssetBundleManifest::Entry* AssetBundleManifest::Find(std::string_view bundle) const {
  for (const Entry& e : entries_)
    if (e.name == bundle) return &e;
  return nullptr;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_) names.push_back(e.name);
  return names;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
  const Entry* e = Find(bundle);
  return e ? e->hash : Hash128();
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  const Entry* e = Find(bundle);
  return e ? e->dependencies : std::vector<std::string>{};
}

// Walks breadth first: if A needs B and C, and B needs C, the result for A is B, C.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  std::vector<std::string> pending = GetDirectDependencies(bundle);
  for (size_t i = 0; i < pending.size(); ++i) {
    const std::string& name = pending[i];
    // Skipping the bundle itself and names already taken is what ends the walk on cyclic
    // dependencies.
    if (name == bundle || std::find(out.begin(), out.end(), name) != out.end()) continue;
    out.push_back(name);
    // push_back may invalidate name, so it must not be used inside this loop; the call reads it
    // once beforehand.
    for (const std::string& d : GetDirectDependencies(name)) pending.push_back(d);
  }
  return out;
}

}  // namespace engine
