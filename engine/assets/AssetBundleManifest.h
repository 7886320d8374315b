#pragma once
// The manifest of a set of bundles: each bundle's name, content hash and the
// bundles it depends on, in the order the build wrote them.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Hash128.h"
#include "engine/scene/Object.h"

namespace engine {

class AssetBundleManifest : public Object {
 public:
  struct Entry {
    std::string name;
    Hash128 hash;
    std::vector<std::string> dependencies;
  };

  explicit AssetBundleManifest(std::string name = "AssetBundleManifest") : Object(std::move(name)) {}

  // Adding a name again replaces its entry.
  void Add(Entry entry);
  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<std::string> GetAllAssetBundles() const;
  // The zero hash for a bundle the manifest does not list.
  Hash128 GetAssetBundleHash(std::string_view bundle) const;
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Direct dependencies first, then theirs, each name once; cycles end there.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

 private:
  const Entry* Find(std::string_view bundle) const;
  std::vector<Entry> entries_;
};

}  // namespace engine
