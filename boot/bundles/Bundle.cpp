#include "boot/bundles/Bundle.h"

#include <algorithm>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/runtime/Log.h"
#include "engine/text/StringUtil.h"

namespace AB {

using engine::text::ToLowerAscii;

namespace {

double gBlockingTimeout = Bundle::kDefaultBlockingTimeoutSeconds;

bool Visited(const std::string& name) {
  const auto& v = Bundles::CyclicDependsLoadedBundleName;
  return std::find(v.begin(), v.end(), name) != v.end();
}

// Where a bundle comes from: the package for a version it holds; otherwise
// the content-delivery network, which serves each version as
// "<name>_<hash>" (the versioned local layout keeps plain names).
std::string SourceOf(const std::string& name) {
  if (Bundles::IsInternal(name)) return Helper::GetInternalPath(name);
  std::string address = Helper::GetDataPath(ToLowerAscii(name));
  engine::Hash128 hash = Bundles::GetHash128(name);
  if (hash.IsValid() && !ResourceMgr::UseLocalCDN) address.append("_").append(hash.ToString());
  return address;
}

// Outside the package a bundle is used only in its catalogue version, whose
// hash checks the bytes: a name the catalogue gives no version is not fetched.
bool Fetchable(const std::string& name) {
  if (Bundles::IsInternal(name) || Bundles::GetHash128(name).IsValid()) return true;
  engine::Log::Error(name + " has no version in the catalogue to check it against; not fetched");
  return false;
}

}  // namespace

double Bundle::BlockingTimeoutSeconds() { return gBlockingTimeout; }
void Bundle::SetBlockingTimeoutSeconds(double seconds) { gBlockingTimeout = seconds > 0 ? seconds : kDefaultBlockingTimeoutSeconds; }

void Bundle::LoadDependencies(bool overFrames) {
  const std::vector<std::string>* deps = Bundles::GetBundleDependencies(ToLowerAscii(name));
  if (!deps) return;
  for (const std::string& dep : *deps) {
    // A name visited by this root load that has not finished its start is
    // a bundle on the way down to here: a cycle, cut. One that has finished
    // is a dependency shared with another path: recorded here as well, so
    // releasing that other path never releases what this bundle still uses.
    if (Visited(dep) && !Bundles::IsLoaded(dep)) {
      if (overFrames) engine::Log::Warning("Cyclic dependence " + name);
      continue;
    }
    dependencies.push_back(overFrames ? Bundles::LoadAsync(dep, false) : Bundles::Load(dep, false));
  }
}

void Bundle::Initialize() {
  std::string path = SourceOf(name);
  engine::Log::Info("Bundle Initialize path: " + path);
  if (Fetchable(name)) {
    auto request = engine::BundleRequest::Get(path, Bundles::GetHash128(name), 0);
    // The transfer runs inside the wait, bounded: no frame is needed to finish it.
    request->SendAndWait(BlockingTimeoutSeconds());
    bundle_ = request->GetAssetBundle();
  }
  if (!bundle_) {
    error_ = name + " LoadFromFile failed.";
    engine::Log::Error("Initialize error: " + error_);
  }
  LoadDependencies(false);
}

void Bundle::Unload() {
  if (--references < 0) engine::Log::Error("refCount < 0");
}

void Bundle::Dispose(bool unloadObjects) {
  engine::Log::Info("Unload " + name + " - " + (unloadObjects ? "True" : "False"));
  OnDispose(unloadObjects);
  for (const auto& dep : dependencies) dep->Unload();
  dependencies.clear();
}

void Bundle::OnDispose(bool unloadObjects) {
  if (bundle_) bundle_->Unload(unloadObjects);
  bundle_.reset();
}

std::shared_ptr<engine::Object> Bundle::LoadAsset(const std::string& assetName, const engine::AssetType& type) {
  if (!error().empty() || assetName.ends_with(engine::kSceneFileExtension)) return nullptr;
  auto b = assetBundle();
  return b ? b->LoadAsset(ToLowerAscii(assetName), type) : nullptr;
}

std::shared_ptr<engine::AssetBundleRequest> Bundle::LoadAssetAsync(const std::string& assetName,
                                                                   const engine::AssetType& type) {
  if (!error().empty() || assetName.ends_with(engine::kSceneFileExtension)) return nullptr;
  auto b = assetBundle();
  return b ? b->LoadAssetAsync(ToLowerAscii(assetName), type) : nullptr;
}

// ---- in the package, at once ----

// A package bundle is used in its catalogue version only, as a downloaded one
// is: the catalogue names the version the package holds.
void BundleInternal::Initialize() {
  const std::string path = Helper::GetInternalPath(name);
  std::string reason;
  bundle_ = engine::AssetBundle::LoadFromFile(path, &reason, Bundles::GetHash128(name));
  if (!bundle_) {
    error_ = name + " LoadFromFile failed.";
    engine::Log::Error("package bundle " + path + " does not load: " + reason);
  }
  LoadDependencies(false);
}

// ---- over frames ----

bool AsyncBundle::isDone() {
  if (!error().empty() || !HasRequest()) return true;
  for (const auto& dep : dependencies) {
    if (!dep->error().empty()) {
      error_ = std::string("Falied to load Dependencies ") + dep->ClassName() + " : " + dep->error();
      return true;
    }
    if (!dep->isDone()) return false;
  }
  return RequestDone();
}

float AsyncBundle::progress() {
  if (!error().empty()) return 1.0f;
  float sum = HasRequest() ? RequestProgress() : 1.0f;
  for (const auto& dep : dependencies) sum += dep->progress();
  return sum / static_cast<float>(dependencies.size() + 1);
}

std::shared_ptr<engine::AssetBundle> AsyncBundle::assetBundle() {
  if (!error().empty()) return nullptr;
  if (bundle_) return bundle_;
  if (!isDone() || ReportFailedRequest()) return nullptr;
  for (const auto& dep : dependencies)
    if (!dep->assetBundle()) return nullptr;
  bundle_ = TakeBundle();
  return bundle_;
}

bool AsyncBundle::Failed() {
  if (!isDone()) return false;
  return !error().empty() || (!bundle_ && RequestFailed());
}

void BundleAsync::Initialize() {
  std::string path = SourceOf(name);
  engine::Log::Info("BundleAsync Initialize path: " + path);
  if (path.empty() || !Fetchable(name)) {
    error_ = name + " LoadFromFileAsync falied.";
  } else {
    request_ = engine::BundleRequest::Get(path, Bundles::GetHash128(name), 0);
    request_->Send();
  }
  LoadDependencies(true);
}

bool BundleAsync::RequestDone() {
  request_->Poll();
  return request_->IsDone();
}

bool BundleAsync::ReportFailedRequest() {
  if (!request_ || request_->Error().empty()) return false;
  engine::Log::Error(name);
  engine::Log::Error(request_->Error() + ": " + request_->Url());
  return true;
}

bool BundleAsync::RequestFailed() const { return request_ && request_->IsDone() && !request_->GetAssetBundle(); }

std::shared_ptr<engine::AssetBundle> BundleAsync::TakeBundle() { return request_ ? request_->GetAssetBundle() : nullptr; }

void BundleAsync::OnDispose(bool unloadObjects) {
  if (request_ && !request_->IsDone()) request_->Abort();
  request_.reset();
  Bundle::OnDispose(unloadObjects);
}

void BundleInternalAsync::Initialize() {
  std::string path = Helper::GetInternalPath(ToLowerAscii(name));
  if (path.empty()) error_ = name + " LoadFromFileAsync falied.";
  else request_ = engine::AssetBundle::LoadFromFileAsync(path, Bundles::GetHash128(name));
  LoadDependencies(true);
}

bool BundleInternalAsync::RequestDone() {
  request_->Poll();
  if (request_->IsDone() && !request_->assetBundle() && !reported_) {
    reported_ = true;
    engine::Log::Error("package bundle " + request_->Path() + " does not load: " + request_->Error());
  }
  return request_->IsDone();
}

bool BundleInternalAsync::RequestFailed() const { return request_ && request_->IsDone() && !request_->assetBundle(); }

std::shared_ptr<engine::AssetBundle> BundleInternalAsync::TakeBundle() {
  return request_ ? request_->assetBundle() : nullptr;
}

void BundleInternalAsync::OnDispose(bool unloadObjects) {
  request_.reset();
  Bundle::OnDispose(unloadObjects);
}

}  // namespace AB
