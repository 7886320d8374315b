#pragma once
// Whole blocks of data to and from the platform's file service: an upload
// sends a block Base64-encoded in a small JSON body and learns where the file
// can be fetched; a download fetches an address into memory. Each task runs as
// a routine on the main thread, one step a frame, and calls its listener at
// every progress change, when the request ends, and once more with the result.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KXW {

enum class DataCheckType : int32_t { NoCheck = 0, WeakCheck = 1, StrongCheck = 2 };

class DataUploadTask : public std::enable_shared_from_this<DataUploadTask> {
 public:
  using Listener = std::function<void(const std::shared_ptr<DataUploadTask>& task)>;

  DataUploadTask(std::string uploadAddress, std::optional<std::string> accessToken);

  // The shared token of the authorisation client; writing sets its fallback.
  std::optional<std::string> mAccessToken() const;
  void SetAccessToken(std::optional<std::string> token);

  std::string mUploadAddress;
  std::vector<uint8_t> TransferData;
  std::string DataMIME;
  std::string DirPrefix;
  std::string FileName;
  std::string Env;
  DataCheckType CheckType = DataCheckType::NoCheck;

  bool TaskCompleted = false;
  float UploadProgress = 0;
  std::optional<std::string> ErrorMessage;
  std::optional<std::string> DownloadURL;
  Listener mUploadListener;

  int32_t UploadedBytes() const;
  bool TaskSucceeded() const { return TaskCompleted && DownloadURL && !DownloadURL->empty(); }

  void Upload(Listener listener);

  // The request's address, query included.
  std::string RequestUrl() const;
  std::string RequestBody() const;
};

class DataDownloadTask : public std::enable_shared_from_this<DataDownloadTask> {
 public:
  using Listener = std::function<void(const std::shared_ptr<DataDownloadTask>& task)>;

  std::string FileURL;
  bool DownloadCompleted = false;
  float DownloadProgress = 0;
  int64_t DownloadedBytes = 0;
  std::optional<std::vector<uint8_t>> DownloadedData;
  std::optional<std::string> FileName;  // the whole "Content-Disposition"
  std::optional<std::string> DataMIME;  // "Content-Type"
  Listener mDownloadListener;

  int64_t ContentLength() const;
  bool DownloadSucceeded() const { return DownloadedData.has_value() && DataMIME && !DataMIME->empty(); }

  void Download(Listener listener);
};

// The upload answer as read.
struct ResponseJsonResultItem {
  int32_t code = 0;
  std::optional<std::string> visit_url;
};
struct ResponseJsonResult {
  std::optional<ResponseJsonResultItem> cn, en;
};
struct ResponseJson {
  std::optional<std::string> message;
  int32_t code = 0;
  std::optional<ResponseJsonResult> result;
};
// nullopt for an empty text or one that is no object of this shape.
std::optional<ResponseJson> ReadResponseJson(const std::string& text);

class DataTransferManager {
 public:
  static const std::shared_ptr<DataTransferManager>& SharedManager();

  std::string UploadAddress;
  std::string AccessToken;

  // Null, logged, without an upload address or a token.
  std::shared_ptr<DataUploadTask> CreateUploadTask();
  std::shared_ptr<DataDownloadTask> CreateDownloadTask();
};

void DataTransferLog(const std::string& msg);

}  // namespace KXW
