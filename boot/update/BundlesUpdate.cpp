// The bundle layer's update side: the changed and expired lists.
#include "boot/bundles/Bundles.h"
#include "boot/entrance/Entrance.h"
#include "boot/entrance/ResVersion.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleCache.h"
#include "engine/io/File.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Log.h"
#include "engine/text/StringUtil.h"

namespace AB {

namespace {

using Table = engine::Dictionary<std::string, BundleData>;
using engine::Log;

// A catalogue from the network is the one the entrance announced only when
// its bytes have the hash part of "res_version".
bool IsAnnouncedCatalogue(const std::string& location, const std::vector<uint8_t>& bytes) {
  // The same part of the version that named the catalogue's address.
  const std::string version = KXW::Entrance::GetEntranceInfo("res_version");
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
  try {
    engine::Bytes bytes = engine::File::ReadAllBytes(*file);
    if (bytes.empty()) return;
    Bundles::InitExpiredList(newest, BundleDatas::Deserialize(bytes).Datas);
  } catch (const std::exception& e) {
    Log::Error("cached catalogue " + *file + ": " + e.what());
  }
}

}  // namespace

engine::Routine Bundles::InitChangedList(bool remote, bool cached) {
  s_ChangedBundles.Clear();
  s_ChangedListFailed = false;
  Table newest;
  bool read = false;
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
    const bool fromNetwork = location.starts_with("http");
    if (fromNetwork && !IsAnnouncedCatalogue(location, request->Data())) continue;
    try {
      newest = BundleDatas::Deserialize(request->Data()).Datas;
    } catch (const CatalogueError& e) {
      Log::Error(location + ": " + e.what());
      continue;
    }
    if (fromNetwork) {
      if (cached) CompareWithCachedCatalogue(newest);
      KXW::Entrance::SaveAssetBundleInfo(request->Data());
    }
    read = true;
    break;
  }
  // Without a catalogue an empty list would read as "everything current".
  if (!read) s_ChangedListFailed = true;

  std::shared_ptr<engine::AssetBundleManifest> manifest;
  co_await LoadPackageManifest(manifest);
  if (!manifest) {
    s_ChangedListFailed = true;
    co_return;
  }
  for (const auto& [key, entry] : newest) {
    const engine::Hash128 hash = entry.bundleHash128();
    if (hash == manifest->GetAssetBundleHash(key)) continue;  // the package holds this version
    if (engine::BundleCache::IsVersionCached(entry.bundleName, hash)) continue;
    s_ChangedBundles.Set(key, entry);
  }
}

void Bundles::ClearChangedList() {
  s_ChangedBundles.Clear();
  s_ChangedListFailed = false;
}

void Bundles::InitExpiredList(const Table& newest, const Table& cached) {
  for (const auto& [key, entry] : cached) {
    const BundleData* now = newest.Find(key);
    if (!now || now->bundleHash128() != entry.bundleHash128()) s_ExpiredBundles.push_back(entry);
  }
}

void Bundles::ClearExpiredBundles() {
  for (const BundleData& entry : s_ExpiredBundles) engine::BundleCache::ClearCachedVersion(entry.bundleName, entry.bundleHash128());
  s_ExpiredBundles.clear();
}

}  // namespace AB
