// The asset layer's update side: the changed bundles downloaded into the
// bundle cache, a few at a time.
#include <algorithm>
#include <map>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/BundleRequest.h"
#include "engine/io/File.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"

namespace AB {

namespace {

using engine::Log;

// One update's counts, shared by the update routine and the report handlers
// of its downloads.
struct Upgrade {
  int64_t total = 0;
  int64_t done = 0;
  std::map<std::string, int64_t> bytes;  // the last report of each bundle
  int freeSlots = Assets::kMaxDownloads;
  Assets::UpgradeCallback progress;
  bool ended = false;

  void Report(const std::string& name, int64_t size, float fraction, bool finished) {
    if (ended) return;  // a late report must not follow the outcome
    if (finished) {
      bytes[name] = size;
      ++freeSlots;
    } else {
      bytes[name] = static_cast<int64_t>(std::max(fraction, 0.0f) * static_cast<float>(size));
    }
    done = 0;
    for (const auto& [n, b] : bytes) done += b;
    if (progress) progress(done, total);
  }
};

}  // namespace

engine::Routine Assets::UpgradeAssets(UpgradeCallback progress, UpgradeCallback end) {
  auto upgrade = std::make_shared<Upgrade>();
  upgrade->progress = std::move(progress);
  isNetworkError = false;
  // A copy: the list may be cleared or rebuilt while the downloads run.
  std::vector<BundleData> changed;
  for (const auto& [name, entry] : Bundles::GetChangedList()) {
    changed.push_back(entry);
    upgrade->total += entry.bundleSize;
  }
  if (upgrade->total > 0) {
    const int64_t start = engine::Clock::UtcTicks();
    for (const BundleData& entry : changed) {
      if (isNetworkError) break;
      --upgrade->freeSlots;
      ObtainNetwork(entry, [upgrade, size = entry.bundleSize](const std::string& name, float fraction, bool finished) {
        upgrade->Report(name, size, fraction, finished);
      });
      while (upgrade->freeSlots == 0 && !isNetworkError) co_yield engine::EndOfFrame();
    }
    while (upgrade->freeSlots < kMaxDownloads && !isNetworkError) co_yield engine::EndOfFrame();
    Bundles::ClearExpiredBundles();
    Log::Info("Upgrade Assets UseTime:" + std::to_string(engine::Clock::UtcTicks() - start));
    // A failed bundle may have reported all its bytes before its check
    // failed, or have none: the outcome must still read as a failure.
    if (isNetworkError) upgrade->done = std::min(upgrade->done, upgrade->total - 1);
  }
  upgrade->ended = true;
  if (end) end(upgrade->done, upgrade->total);
}

void Assets::ObtainNetwork(const BundleData& entry, ObtainReport report) {
  Instance().StartCoroutine(ObtainSync(entry, std::move(report)));
}

engine::Routine Assets::ObtainSync(BundleData entry, ObtainReport report) {
  const engine::Hash128 hash = entry.bundleHash128();
  std::string source;
  if (entry.bundleInPack) {
    source = Helper::GetInternalPath(entry.bundleName);
  } else {
    source = Helper::GetDataPath(entry.bundleName);
    if (!ResourceMgr::UseLocalCDN) (source += "_") += hash.ToString();
  }
  Log::Info("Obtain: " + source);
  // The name reaches a path and the hash is the only check of the bytes.
  if (!Helper::IsSafeBundleName(entry.bundleName) || !hash.IsValid()) {
    Log::Error("bundle entry " + entry.bundleName + " has no plain name or no valid hash");
    Log::Error("Obtain Bundle error: " + source);
    isNetworkError = true;
    co_return;
  }
  auto request = engine::BundleRequest::Get(source, hash, 0);
  request->Send();
  for (;;) {
    request->Poll();
    if (request->IsDone()) {
      if (request->Result() != engine::WebRequestResult::Success) {
        Log::Error("Obtain Bundle error: " + source);
        isNetworkError = true;
        co_return;
      }
      // The loading screen reads this copy at the next start, before any catalogue.
      const std::string logo = Helper::LogoLoadingTemplateName();
      if (entry.bundleName.find(logo) != std::string::npos) {
        try {
          engine::File::WriteAllBytes(engine::Application::PersistentDataPath() + "/" + logo, request->Data());
        } catch (const std::exception& e) {
          Log::Error(std::string("Obtain: ") + e.what());
        }
      }
      request.reset();
      if (report) report(entry.bundleName, 1.0f, true);
      co_return;
    }
    // Another download failed: this one is abandoned, and dropping the request stops its transfer.
    if (isNetworkError) co_return;
    if (report) report(entry.bundleName, request->DownloadProgress(), false);
    co_yield engine::EndOfFrame();
  }
}

}  // namespace AB
