#pragma once
// The bundle layer's static side. The catalogue: which bundle holds each
// asset, each bundle's version, dependencies and whether the package holds
// it, loaded by Initialize from the first location that answers. The loader:
// bundles by name with their dependencies and reference counts. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boot/bundles/Bundle.h"
#include "boot/bundles/BundleDatas.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/Hash128.h"
#include "engine/collections/Dictionary.h"
#include "engine/runtime/Routine.h"

namespace AB {

// Enumerations of the layer that its operations do not read.
enum class AssetType { LocalAsset = 0, LocalBundle = 1, RemoteBundle = 2 };
enum class LocationType { InPack = 1, InCache = 2, InNetwork = 4, OnlyNetwork = 8 };

class Bundles {
 public:
  // A catalogue location that does not answer within this time is given up.
  static constexpr double kCatalogueTimeoutSeconds = 15;
  static constexpr const char* kManifestAssetName = "AssetBundleManifest";

  // ---- catalogue ----

  // bundle name (as stored) -> entry
  static inline engine::Dictionary<std::string, BundleData> s_BundleDatas;
  // lower-cased asset path -> entry
  static inline engine::Dictionary<std::string, BundleName> s_BundleNames;
  // lower-cased atlas name -> lower-cased asset path of the atlas
  static inline engine::Dictionary<std::string, std::string> s_AtlasNames;
  // The changed and expired lists of an update.
  static inline engine::Dictionary<std::string, BundleData> s_ChangedBundles;
  static inline std::vector<BundleData> s_ExpiredBundles;

  // Loads the catalogue from the locations of the entrance client, then marks
  // the bundles whose version the package holds.
  static engine::Routine Initialize(bool fromServer, bool cached);

  // The entry of an asset path: the text-asset extension completed, then
  // lower-cased. Null when the catalogue lacks it; valid until the next Initialize.
  static const BundleName* GetBundleName(std::string_view assetPath);
  // The lower-cased path of the atlas with that name; empty when unknown.
  static std::string GetAtlasPath(std::string_view atlasName);
  // The catalogue has the name (exact case) and the package holds its version.
  static bool IsInternal(std::string_view bundleName);
  // The zero hash for a name the catalogue lacks.
  static engine::Hash128 GetHash128(std::string_view bundleName);
  // Null when the catalogue lacks the name or the entry has none.
  static const std::vector<std::string>* GetBundleDependencies(std::string_view bundleName);

  // ---- update ----

  // Builds the changed list from the newest catalogue of the entrance
  // locations against the package manifest and the bundle cache (a cached
  // copy counts only when whole; a damaged one is removed and changed), and
  // extends the expired list with the cached catalogue's versions the newest
  // drops. A server's catalogue that cannot be kept in the data folder fails
  // the list: its bundles would be of no use to the next start.
  static engine::Routine InitChangedList(bool remote, bool cached);
  static engine::Dictionary<std::string, BundleData>& GetChangedList() { return s_ChangedBundles; }
  // The last InitChangedList could read no catalogue or no package manifest:
  // its empty list then means "unknown", never "everything is current".
  static bool ChangedListFailed() { return s_ChangedListFailed; }
  // The last InitChangedList read the announced catalogue from the server and
  // the bundle cache holds versions of it: with an empty changed list, that
  // version is downloaded whole (by an earlier start that stopped before
  // recording it).
  static bool NewestFromCache() { return s_NewestFromCache; }
  // Whether the content of the recorded resource version is whole in the data
  // folder: its catalogue file is the catalogue of its hash, the hash file
  // holds a hash, and the cache gives whole every bundle of the catalogue
  // that the package does not hold. Each fault is one error line naming the
  // file; cached bundles that are not whole are removed, so the changed list
  // takes them in again.
  static engine::Routine CheckCachedVersion(bool& whole);
  static void ClearChangedList();
  static void InitExpiredList(const engine::Dictionary<std::string, BundleData>& newest,
                              const engine::Dictionary<std::string, BundleData>& cached);
  // Removes every expired version from the bundle cache and empties the list.
  static void ClearExpiredBundles();
  static inline bool s_ChangedListFailed = false;
  static inline bool s_NewestFromCache = false;

  // ---- loading ----

  // Loaded bundles not yet disposed, dependencies before their dependants.
  static inline std::vector<std::shared_ptr<Bundle>> bundles;
  // Names visited by the current root load.
  static inline std::vector<std::string> CyclicDependsLoadedBundleName;

  static std::shared_ptr<Bundle> Load(const std::string& name, bool root);
  static std::shared_ptr<Bundle> LoadAsync(const std::string& name, bool root);
  // Finds the loaded bundle or creates and starts it, and counts a reference. Never null.
  static std::shared_ptr<Bundle> LoadInternal(const std::string& name, bool overFrames, bool root);
  static void Unload(Bundle& bundle) { bundle.Unload(); }
  // Disposes and forgets every done bundle without references.
  static void Update();
  // Disposes and forgets every bundle whose name matches the regular expression.
  static void DisposeBundles(const std::string& pattern, bool unloadObjects);

  // Whether a bundle of that name has finished its start.
  static bool IsLoaded(std::string_view name);

  static void ResetForTests();

 private:
  static void AddCatalogue(const BundleDatas& catalogue);
  static void MarkPackageBundles(const engine::AssetBundleManifest& manifest);
  // The package's manifest into `manifest`; null (logged) when the package has none.
  static engine::Routine LoadPackageManifest(std::shared_ptr<engine::AssetBundleManifest>& manifest);
};

}  // namespace AB
