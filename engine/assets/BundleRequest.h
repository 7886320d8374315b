#pragma once
// The engine's bundle request: a bundle by address, optionally of one version
// (its content hash). A cached version is read from the bundle cache; any
// other is fetched (http, https, or a file of the package or data folder)
// and, for a version, accepted only when the MD5 of its bytes is that hash;
// then it is stored in the cache. Without a version nothing is cached. The
// request advances when polled (routines waiting on it poll it every frame);
// SendAndWait performs it on the spot with a time-out. Sent, a cached
// version is read at the first poll of a later frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Hash128.h"
#include "engine/net/WebRequest.h"

namespace engine {

class BundleRequest : public AsyncOperation {
 public:
  // crc is accepted for the callers' form and not checked: the hash is.
  static std::shared_ptr<BundleRequest> Get(std::string url, Hash128 hash = {}, uint32_t crc = 0);

  ~BundleRequest() override;

  // Seconds of engine-clock time a download may take; 0: no limit. Before Send.
  void SetTimeout(double seconds) { timeout_ = seconds; }
  void Send();
  // Sends unless sent and finishes the request before returning, within
  // timeoutSeconds of engine-clock time (0: the request's own limit). True on success.
  bool SendAndWait(double timeoutSeconds);
  // Stops a download in flight; the request ends as a connection error.
  void Abort();

  const std::string& Url() const { return url_; }
  const Hash128& Hash() const { return hash_; }
  // The name the cache keeps the version under.
  const std::string& BundleName() const { return name_; }
  bool FromCache() const { return fromCache_; }

  WebRequestResult Result() const { return result_; }
  // A failed transfer, or bytes that are not the version asked for or no bundle.
  bool IsNetworkError() const { return result_ == WebRequestResult::ConnectionError; }
  bool IsHttpError() const { return result_ == WebRequestResult::ProtocolError; }
  long ResponseCode() const { return responseCode_; }
  const std::string& Error() const { return error_; }
  // The bundle file's bytes once done well.
  const std::vector<uint8_t>& Data() const { return data_; }
  // The loaded bundle once done well; the same object at every call.
  const std::shared_ptr<AssetBundle>& GetAssetBundle() const { return bundle_; }

  float DownloadProgress() const;
  void Poll() override;
  float Progress() const override { return IsDone() ? 1.0f : DownloadProgress(); }

 private:
  BundleRequest(std::string url, Hash128 hash);
  void Prepare();
  void ReadCache();
  void Accept(std::vector<uint8_t> bytes, bool store);
  void FinishTransfer();
  void Fail(WebRequestResult result, std::string error);

  std::string url_;
  Hash128 hash_;
  std::string name_;
  double timeout_ = 0;
  bool sent_ = false;
  int sendFrame_ = 0;
  bool fromCache_ = false;
  std::shared_ptr<WebRequest> web_;
  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::vector<uint8_t> data_;
  std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace engine
