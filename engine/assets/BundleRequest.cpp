/*
 * Fetches one bundle, from the cache when this version is held there and over the web otherwise,
 * and checks the bytes against the expected hash before opening them. Prepare picks the route
 * once; then Send with repeated Poll calls, or a single SendAndWait, carries it on. Both routes
 * meet in Accept, and success or failure ends in Complete with result_ already set.
 */
#include "engine/assets/BundleRequest.h"

#include "engine/assets/BundleCache.h"
#include "engine/io/File.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {

std::shared_ptr<BundleRequest> BundleRequest::Get(std::string url, Hash128 hash, uint32_t) {
  return std::shared_ptr<BundleRequest>(new BundleRequest(std::move(url), hash));
}

// name_ is computed from url_ and hash_, so both must be declared before it in the class.
BundleRequest::BundleRequest(std::string url, Hash128 hash)
    : url_(std::move(url)), hash_(hash), name_(BundleCache::BundleNameOf(url_, hash_)) {}

BundleRequest::~BundleRequest() {
  if (web_ && !web_->IsDone()) web_->Abort();
}

void BundleRequest::Prepare() {
  if (sent_) return;
  sent_ = true;
  sendFrame_ = Time::FrameCount();
  if (BundleCache::IsVersionCached(name_, hash_)) {
    fromCache_ = true;  // read at the first poll of a later frame
    return;
  }
  // Only created here, not started, because Send and SendAndWait start it in different ways.
  web_ = WebRequest::Get(url_);
  web_->SetTimeout(timeout_);
}

void BundleRequest::Send() {
  if (sent_) return;
  Prepare();
  if (web_) web_->Send();
}

bool BundleRequest::SendAndWait(double timeoutSeconds) {
  Prepare();
  if (!IsDone()) {
    if (fromCache_) {
      // A blocking caller gets the cached file at once, without the wait for a later frame that
      // Poll keeps.
      ReadCache();
    } else {
      web_->SendAndWait(timeoutSeconds);
      FinishTransfer();
    }
  }
  return result_ == WebRequestResult::Success;
}

void BundleRequest::Abort() {
  if (web_ && !web_->IsDone()) web_->Abort();
  // Lets a transfer that the abort has ended be finished in this call instead of at the next poll.
  Poll();
}

void BundleRequest::Poll() {
  if (IsDone() || !sent_) return;
  if (fromCache_) {
    // Sent in frame 10, a cached bundle is read in frame 11 at the earliest.
    if (Time::FrameCount() > sendFrame_) ReadCache();
    return;
  }
  web_->Poll();
  if (web_->IsDone()) FinishTransfer();
}

float BundleRequest::DownloadProgress() const {
  if (IsDone()) return 1.0f;
  return web_ ? web_->DownloadProgress() : 0.0f;
}

void BundleRequest::ReadCache() {
  std::vector<uint8_t> bytes;
  try {
    bytes = File::ReadAllBytes(BundleCache::CachedFile(name_, hash_));
  } catch (const std::exception& e) {
    // The file was there when Prepare looked but may have gone or become unreadable since.
    return Fail(WebRequestResult::ConnectionError, std::string("cached bundle unreadable: ") + e.what());
  }
  responseCode_ = 200;
  Accept(std::move(bytes), false);
}

void BundleRequest::FinishTransfer() {
  if (IsDone()) return;
  responseCode_ = web_->ResponseCode();
  if (web_->Result() != WebRequestResult::Success) return Fail(web_->Result(), web_->Error());
  // Taken before web_ is released, since the request holds the data.
  std::vector<uint8_t> bytes = web_->Data();
  web_.reset();
  Accept(std::move(bytes), true);
}

// The order matters: only bytes that match the hash and open as a bundle reach the cache. store is
// false for bytes that came from there, and without a valid hash there is no version to file them
// under. bytes is moved into data_ last, after its other uses.
void BundleRequest::Accept(std::vector<uint8_t> bytes, bool store) {
  std::string error;
  if (!AssetBundle::IsVersion(bytes, hash_, &error)) {
    Log::Error("bundle " + url_ + " discarded: " + error);
    return Fail(WebRequestResult::ConnectionError, error);
  }
  bundle_ = AssetBundle::LoadFromMemory(bytes, name_, &error, hash_);
  if (!bundle_) return Fail(WebRequestResult::ConnectionError, "not a bundle: " + error);
  if (store && hash_.IsValid()) {
    try {
      BundleCache::Store(name_, hash_, bytes);
    } catch (const std::exception& e) {
      // Served all the same; a caller that needs the version kept (the update
      // download) asks the cache whether it holds it.
      Log::Warning(std::string("bundle cache: ") + e.what());
    }
  }
  data_ = std::move(bytes);
  result_ = WebRequestResult::Success;
  Complete();
}

// error is taken by value because web_, which may own the text, is released first.
void BundleRequest::Fail(WebRequestResult result, std::string error) {
  web_.reset();
  result_ = result;
  error_ = std::move(error);
  Complete();
}

}  // namespace engine
