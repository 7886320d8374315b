/*
 * Keeps the static tables of bundles and assets and the list of loaded bundles, and works out what
 * an update has to download. Initialize takes the first catalogue that can be read and then lets
 * the package's manifest decide which bundles the package really holds; the lookups and
 * LoadInternal answer from the result, so it has to run before them. A loaded bundle stays in the
 * list until Update, a dispose call or a new try after a failure removes it. InitChangedList and
 * CheckCachedVersion each read a catalogue of their own and compare it with package and bundle
 * cache, leaving the tables used for loading alone.
 */
#include "boot/bundles/Bundles.h"

#include <regex>

#include "boot/bundles/Helper.h"
#include "boot/entrance/Entrance.h"
#include "boot/entrance/ResVersion.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleRequest.h"
#include "engine/io/File.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Log.h"
#include "engine/text/StringUtil.h"

namespace AB {

using engine::text::ToLowerAscii;

// ---- catalogue ----

void Bundles::AddCatalogue(const BundleDatas& catalogue) {
  // A bundle that is already known is overwritten, whereas for asset paths below the first entry
  // stays and the later one is logged.
  for (const auto& [name, data] : catalogue.Datas) s_BundleDatas.Set(name, data);
  for (const auto& [path, entry] : catalogue.Names) {
    // Lookups ignore letter case, so paths are stored in lower case. "Assets/UI/A.png" and
    // "assets/ui/a.png" therefore collide, and the second is dropped.
    std::string key = ToLowerAscii(path);
    if (s_BundleNames.ContainsKey(key)) {
      engine::Log::Error(key + " AB.BundleName AB.BundleName");
      continue;
    }
    s_BundleNames.Add(key, entry);
    std::string atlas;
    if (!Helper::ConvertToAtlasName(key, atlas)) continue;
    std::string atlasKey = ToLowerAscii(atlas);
    if (const std::string* stored = s_AtlasNames.Find(atlasKey)) {
      engine::Log::Error(atlasKey + " - " + key + " : " + *stored);
      continue;
    }
    // The value is the lower-case asset path, which is what GetAtlasPath later returns.
    s_AtlasNames.Add(atlasKey, key);
  }
}

void Bundles::MarkPackageBundles(const engine::AssetBundleManifest& manifest) {
  for (auto& [name, data] : s_BundleDatas) {
    // A stored flag the package contradicts is cleared: an outdated package
    // bundle must never stand in for a changed version.
    engine::Hash128 held = manifest.GetAssetBundleHash(name);
    // The validity test keeps a bundle the manifest does not list from counting as held. The flag
    // is also set where the catalogue had it false but the package has this very version.
    data.bundleInPack = held.IsValid() && held == data.bundleHash128();
  }
}

engine::Routine Bundles::Initialize(bool fromServer, bool cached) {
  s_BundleDatas.Clear();
  s_BundleNames.Clear();
  s_AtlasNames.Clear();  // a new catalogue brings its own atlases
  // Locations are tried in the order given, and the first that yields a catalogue ends the loop.
  for (const std::string& location : KXW::Entrance::GetAssetBundles_size(fromServer, cached)) {
    engine::Log::Info("try init AMF from: " + location);
    auto request = engine::WebRequest::Get(location);
    request->SetTimeout(kCatalogueTimeoutSeconds);
    request->Send();
    co_await request;
    bool loaded = false;
    if (request->Result() == engine::WebRequestResult::Success) {
      try {
        AddCatalogue(BundleDatas::Deserialize(request->Data()));
        loaded = true;
      } catch (const CatalogueError& e) {
        engine::Log::Error(location + ": " + e.what());
      }
    }
    if (!loaded) {
      s_BundleDatas.Clear();
      s_BundleNames.Clear();
      continue;
    }
    // Saved only after it was decoded, so unreadable bytes are not kept, and only when it came
    // over the network.
    if (location.starts_with("http")) KXW::Entrance::SaveAssetBundleInfo(request->Data());
    break;
  }

  std::shared_ptr<engine::AssetBundleManifest> manifest;
  co_await LoadPackageManifest(manifest);
  // Without a manifest the flags stay as the catalogue stored them.
  if (manifest) MarkPackageBundles(*manifest);
}

// The result goes into the caller's variable, which must outlive the routine. It is reset first,
// so null afterwards means that no manifest could be loaded; the reason is logged as a warning.
engine::Routine Bundles::LoadPackageManifest(std::shared_ptr<engine::AssetBundleManifest>& manifest) {
  manifest.reset();
  const std::string manifestPath = Helper::GetInternalPath(Helper::BundleSaveName);
  engine::Log::Info("try init AssetBundleManifest from: " + manifestPath);
  auto request = engine::BundleRequest::Get(manifestPath);
  request->Send();
  co_await request;
  auto bundle = request->GetAssetBundle();
  if (!bundle) {
    engine::Log::Warning("Bundles AssetBundleManifest error: " + request->Error());
    co_return;
  }
  manifest = bundle->LoadAsset<engine::AssetBundleManifest>(kManifestAssetName);
  // The false leaves the manifest just taken from the bundle usable after the bundle itself is
  // closed.
  bundle->Unload(false);
  if (!manifest)
    engine::Log::Warning("Bundles AssetBundleManifest error: " + manifestPath + " holds no " + kManifestAssetName);
}

// Gives null for an unknown path. The pointer leads into the table, so it must not be kept across
// another Initialize, which clears it.
const BundleName* Bundles::GetBundleName(std::string_view assetPath) {
  std::string key = Helper::FixTextAssetExt(assetPath);
  return s_BundleNames.Find(ToLowerAscii(key));
}

std::string Bundles::GetAtlasPath(std::string_view atlasName) {
  const std::string* path = s_AtlasNames.Find(ToLowerAscii(atlasName));
  return path ? *path : std::string();
}

bool Bundles::IsInternal(std::string_view bundleName) {
  // Bundle names are looked up exactly as given, unlike asset paths, so callers must use the
  // catalogue's lower-case form. An unknown name counts as not in the package and is loaded as
  // remote.
  const BundleData* d = s_BundleDatas.Find(std::string(bundleName));
  return d && d->bundleInPack;
}

engine::Hash128 Bundles::GetHash128(std::string_view bundleName) {
  const BundleData* d = s_BundleDatas.Find(std::string(bundleName));
  return d ? d->bundleHash128() : engine::Hash128();
}

const std::vector<std::string>* Bundles::GetBundleDependencies(std::string_view bundleName) {
  const BundleData* d = s_BundleDatas.Find(std::string(bundleName));
  // Null covers both an unknown bundle and one whose list is absent; a bundle with an empty list
  // gives a pointer to that empty list.
  return d && d->bundleDependencies ? &*d->bundleDependencies : nullptr;
}

// ---- loading ----

std::shared_ptr<Bundle> Bundles::Load(const std::string& name, bool root) { return LoadInternal(name, false, root); }

std::shared_ptr<Bundle> Bundles::LoadAsync(const std::string& name, bool root) { return LoadInternal(name, true, root); }

std::shared_ptr<Bundle> Bundles::LoadInternal(const std::string& name, bool overFrames, bool root) {
  // The trail belongs to one tree of loads: a root load starts it anew, and loads with root false
  // add to it. If a needs b and c, and b needs c, it reads a, b, c, c.
  if (root) CyclicDependsLoadedBundleName.clear();
  CyclicDependsLoadedBundleName.push_back(name);
  std::shared_ptr<Bundle> bundle;
  // A bundle already in the list is reused whichever way it was first loaded, so overFrames
  // matters only when a new one is made.
  for (const auto& b : bundles) {
    if (b->name == name) {
      bundle = b;
      break;
    }
  }
  if (bundle && bundle->references < 1 && bundle->Failed()) {
    // Nothing holds a bundle that failed: this load tries its source again
    // rather than serving the failure for the rest of the process.
    bundle->Dispose(false);
    std::erase(bundles, bundle);
    bundle.reset();
  }
  if (!bundle) {
    if (IsInternal(name)) {
      bundle = overFrames ? std::shared_ptr<Bundle>(std::make_shared<BundleInternalAsync>(name))
                          : std::make_shared<BundleInternal>(name);
    } else {
      bundle = overFrames ? std::shared_ptr<Bundle>(std::make_shared<BundleAsync>(name)) : std::make_shared<Bundle>(name);
    }
    // Dependencies are loaded in here, before the bundle itself is listed, so they stand ahead of
    // it. Until then a dependency leading back to this bundle cannot find it in the list; only the
    // trail shows the cycle.
    bundle->Initialize();
    bundles.push_back(bundle);
  }
  // Runs for a reused bundle as well as a new one, so each call counts as one more reference to be
  // released.
  bundle->Load();
  return bundle;
}

bool Bundles::IsLoaded(std::string_view name) {
  for (const auto& b : bundles)
    if (b->name == name) return true;
  return false;
}

void Bundles::Update() {
  for (size_t i = 0; i < bundles.size();) {
    std::shared_ptr<Bundle> b = bundles[i];
    // A bundle that is still loading stays even when nothing refers to it; it goes in a later
    // call, once it is done.
    if (b->isDone() && b->references < 1) {
      b->Dispose(false);
      // The index stays put after an erase, because the next bundle has moved into this place.
      bundles.erase(bundles.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void Bundles::DisposeBundles(const std::string& pattern, bool unloadObjects) {
  // An empty expression would match every name and dispose the whole list.
  if (pattern.empty()) return;
  std::regex re;
  try {
    re = std::regex(pattern);
  } catch (const std::regex_error& e) {
    engine::Log::Error("DisposeBundles: bad pattern " + pattern + ": " + e.what());
    return;
  }
  for (size_t i = 0; i < bundles.size();) {
    std::shared_ptr<Bundle> b = bundles[i];
    // The pattern may match anywhere in the name: "a.ab" also takes "data.ab", so a single bundle
    // needs "^a\\.ab$" as a C++ literal. Neither references nor unfinished loads hold a matching
    // bundle back.
    if (std::regex_search(b->name, re)) {
      b->Dispose(unloadObjects);
      bundles.erase(bundles.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void Bundles::ResetForTests() {
  for (const auto& b : bundles) b->Dispose(false);
  bundles.clear();
  CyclicDependsLoadedBundleName.clear();
  s_BundleDatas.Clear();
  s_BundleNames.Clear();
  s_AtlasNames.Clear();
  s_ChangedBundles.Clear();
  s_ExpiredBundles.clear();
  s_ChangedListFailed = false;
  s_NewestFromCache = false;
}

// ---- update: the changed and expired lists ----

namespace {

using Table = engine::Dictionary<std::string, BundleData>;
using engine::Log;

// A catalogue from the network is the one the entrance announced only when
// its bytes have the hash part of "res_version".
bool IsAnnouncedCatalogue(const std::string& location, const std::vector<uint8_t>& bytes) {
  // The same part of the version that named the catalogue's address.
  const std::string version = KXW::Entrance::GetEntranceInfo("res_version");
  // The part is a view into the version text, so that text is kept in a variable for as long as
  // the part is used.
  const auto hashPart = KXW::HashPart(version);
  auto announced = engine::Hash128::TryParse(hashPart.value_or(std::string_view()));
  if (!announced) return true;  // a version without a hash names no catalogue to check against
  engine::Hash128 got = engine::Hash128::Compute(bytes);
  if (got == *announced) return true;
  Log::Error("catalogue " + location + " discarded: its content hash is " + got.ToString() + ", not " +
             announced->ToString());
  return false;
}

// The previously cached catalogue.
void CompareWithCachedCatalogue(const Table& newest) {
  const std::optional<std::string> file = KXW::Entrance::GetCachedAMFPath(false);
  if (!file || !engine::File::Exists(*file)) return;
  // Whatever fails in here is logged and costs only the list of expired bundles; the update itself
  // goes on.
  try {
    engine::Bytes bytes = engine::File::ReadAllBytes(*file);
    if (bytes.empty()) return;
    Bundles::InitExpiredList(newest, BundleDatas::Deserialize(bytes).Datas);
  } catch (const std::exception& e) {
    Log::Error("cached catalogue " + *file + ": " + e.what());
  }
}

}  // namespace

// Afterwards s_ChangedBundles holds what must be downloaded, unless s_ChangedListFailed is set; an
// empty list means "current" only when that flag is false.
engine::Routine Bundles::InitChangedList(bool remote, bool cached) {
  s_ChangedBundles.Clear();
  s_ChangedListFailed = false;
  s_NewestFromCache = false;
  Table newest;
  bool read = false;
  bool fromNetwork = false;
  const std::vector<std::string> locations = KXW::Entrance::GetAssetBundles_size(remote, cached);
  Log::Info("InitChangedList URIList: " + engine::text::Join(", ", locations));
  for (const std::string& location : locations) {
    Log::Info("try init AMF from: " + location);
    auto request = engine::WebRequest::Get(location);
    request->SetTimeout(kCatalogueTimeoutSeconds);
    request->Send();
    co_await request;
    newest.Clear();
    if (request->Result() != engine::WebRequestResult::Success) continue;
    fromNetwork = location.starts_with("http");
    // Only a catalogue from the network is held against the announced hash; after a mismatch the
    // next location is tried.
    if (fromNetwork && !IsAnnouncedCatalogue(location, request->Data())) continue;
    try {
      newest = BundleDatas::Deserialize(request->Data()).Datas;
    } catch (const CatalogueError& e) {
      Log::Error(location + ": " + e.what());
      continue;
    }
    if (fromNetwork) {
      // Done before the save below, so that the comparison reads the earlier catalogue and not the
      // one just fetched.
      if (cached) CompareWithCachedCatalogue(newest);
      // The version's content is whole only with its catalogue kept beside its bundles.
      if (!KXW::Entrance::SaveAssetBundleInfo(request->Data())) {
        // Ends the search instead of trying another location. With read still false the list is
        // marked as failed, and the emptied table keeps the loop below from adding anything.
        newest.Clear();
        break;
      }
    }
    read = true;
    break;
  }
  // Without a catalogue an empty list would read as "everything current".
  if (!read) s_ChangedListFailed = true;

  std::shared_ptr<engine::AssetBundleManifest> manifest;
  co_await LoadPackageManifest(manifest);
  if (!manifest) {
    // Without the manifest nobody can tell which versions the package already holds, so no list is
    // offered at all.
    s_ChangedListFailed = true;
    co_return;
  }
  for (const auto& [key, entry] : newest) {
    const engine::Hash128 hash = entry.bundleHash128();
    if (hash == manifest->GetAssetBundleHash(key)) continue;  // the package holds this version
    std::string fault;
    // fault stays empty when the cache simply lacks this version and is filled when a copy is
    // there but damaged; both lead to a download.
    if (engine::BundleCache::VerifyCachedVersion(entry.bundleName, hash, &fault)) {
      // Becomes true once a catalogue from the network names a bundle that the cache already holds
      // whole.
      s_NewestFromCache = fromNetwork;
      continue;
    }
    // A damaged copy goes, and the version is downloaded again.
    if (!fault.empty()) Log::Error("cached bundle " + entry.bundleName + " is not whole, downloaded again: " + fault);
    s_ChangedBundles.Set(key, entry);
  }
}

// Tells whether all bundles of the recorded version are at hand, in the package or whole in the
// cache. The answer starts as false and is set only at the very end, so each early return means
// "not whole". The caller's variable must outlive the routine.
engine::Routine Bundles::CheckCachedVersion(bool& whole) {
  whole = false;
  const std::optional<std::string> file = KXW::Entrance::GetCachedAMFPath(false);
  const std::string local = KXW::Entrance::GetEntranceInfo("local_res_version");
  auto recorded = engine::Hash128::TryParse(KXW::HashPart(local).value_or(std::string_view()));
  if (!file || !recorded) {
    Log::Error("the recorded resource version \"" + local + "\" names no catalogue");
    co_return;
  }
  BundleDatas catalogue;
  try {
    engine::Bytes bytes = engine::File::ReadAllBytes(*file);
    // The bytes are checked before they are decoded; the exception goes to the handler just below,
    // which logs it like a read failure.
    if (engine::Hash128::Compute(bytes) != *recorded) throw CatalogueError("its content hash is not its name's");
    catalogue = BundleDatas::Deserialize(bytes);
  } catch (const std::exception& e) {
    Log::Error("cached catalogue " + *file + " cannot be read: " + e.what());
    co_return;
  }
  const std::optional<std::string> hashText = KXW::Entrance::GetAssetBundleHash();
  if (!hashText || !engine::Hash128::TryParse(*hashText)) {
    Log::Error("the catalogue hash file " + KXW::Entrance::AssetBundleHashFile() + " holds no hash");
    co_return;
  }
  std::shared_ptr<engine::AssetBundleManifest> manifest;
  co_await LoadPackageManifest(manifest);
  bool all = true;
  for (const auto& [key, entry] : catalogue.Datas) {
    const engine::Hash128 hash = entry.bundleHash128();
    // Without the package's manifest the catalogue's own flags say what the package holds, as they do for loads.
    if (manifest ? hash == manifest->GetAssetBundleHash(key) : entry.bundleInPack) continue;
    std::string fault;
    if (engine::BundleCache::VerifyCachedVersion(entry.bundleName, hash, &fault)) continue;
    Log::Error("cached bundle " + entry.bundleName + " of " + local + " is not whole: " +
               (fault.empty() ? "not in the bundle cache" : fault));
    // The loop goes on after a bad bundle, so the log names each of them.
    all = false;
  }
  whole = all;
}

void Bundles::ClearChangedList() {
  s_ChangedBundles.Clear();
  s_ChangedListFailed = false;
}

// Picks the cached versions that the newest catalogue no longer uses. With a, b and c cached and a
// newest catalogue that has the same a, another b and no c, the old b and c are listed. The old
// entries are stored, since their hashes identify the copies to delete. Calls add to the list
// until ClearExpiredBundles empties it.
void Bundles::InitExpiredList(const Table& newest, const Table& cached) {
  for (const auto& [key, entry] : cached) {
    const BundleData* now = newest.Find(key);
    if (!now || now->bundleHash128() != entry.bundleHash128()) s_ExpiredBundles.push_back(entry);
  }
}

void Bundles::ClearExpiredBundles() {
  // Deletes by name and hash together, so a newer version of the same bundle stays in the cache.
  for (const BundleData& entry : s_ExpiredBundles) engine::BundleCache::ClearCachedVersion(entry.bundleName, entry.bundleHash128());
  s_ExpiredBundles.clear();
}

}  // namespace AB
