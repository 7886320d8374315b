/*
 * Turns a filled-in task into one web request and follows it with a coroutine that copies progress
 * and result into the task's public fields. A DataTransferManager creates the tasks; Upload or
 * Download checks the input, stores the listener and starts the routine, which calls that listener
 * without a null test. The routine holds a shared_ptr to its task, so the caller may drop its own.
 * The access token is not kept in the task but goes through SDKAuth, so upload tasks share it.
 */
#include "platform/services/DataTransferManager.h"

#include <cmath>
#include <limits>

#include "core/routine/CoroutineMgr.h"
#include "engine/net/WebRequest.h"
#include "engine/text/Base64.h"
#include "engine/text/BoundedJson.h"
#include "platform/services/PlatformWeb.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/ServiceLog.h"

namespace KXW {
namespace {

using Json = nlohmann::ordered_json;

// The smallest positive float. It lets Changed ignore equal values and keeps ContentLength from
// dividing by zero.
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

// The text becomes the check_type value of the upload query. A value outside the enum leaves the
// switch and also reads as "NoCheck".
const char* CheckTypeName(DataCheckType t) {
  switch (t) {
    case DataCheckType::WeakCheck: return "WeakCheck";
    case DataCheckType::StrongCheck: return "StrongCheck";
    case DataCheckType::NoCheck: break;
  }
  return "NoCheck";
}

// Going from 0.25 to 0.5 counts as a change and 0.5 to 0.5 does not, so the listener stays quiet
// on frames without progress.
bool Changed(float now, float before) { return std::fabs(now - before) > kSmallest; }

// The request under the platform's scheme policy: the upload's query carries
// the access token, and a download must not read local files. No time-out.
std::shared_ptr<engine::WebRequest> Sent(std::shared_ptr<engine::WebRequest> request, bool carriesCredentials) {
  KX::PlatformWeb::Guard(request, 0, carriesCredentials)->Send();
  return request;
}

// A missing or non-object entry gives nullopt, but a field of the wrong type inside an object just
// keeps its default: {"code":"7"} yields code 0 and no visit_url.
std::optional<ResponseJsonResultItem> ReadItem(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_object()) return std::nullopt;
  ResponseJsonResultItem item;
  if (auto c = it->find("code"); c != it->end() && c->is_number_integer()) item.code = c->get<int32_t>();
  if (auto u = it->find("visit_url"); u != it->end() && u->is_string()) item.visit_url = u->get<std::string>();
  return item;
}

// Header values that can hold a session's secrets stay out of the log.
bool SecretHeader(const std::string& name) {
  // HTTP header names ignore case, so "Set-Cookie" has to match too. The cast to unsigned char is
  // needed because tolower is undefined for negative char values.
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "set-cookie" || lower == "authorization";
}

// The task is taken by value, so the coroutine frame keeps it alive across the yields.
engine::Routine UploadRoutine(std::shared_ptr<DataUploadTask> task) {
  // Clearing the results of an earlier run lets the same task be uploaded again without showing an
  // old DownloadURL.
  task->TaskCompleted = false;
  task->UploadProgress = 0;
  task->ErrorMessage.reset();
  task->DownloadURL.reset();
  const std::string url = task->RequestUrl();
  std::string shown = "data upload request: ";
  // The query holds the access token, so the log gets the part before '?'.
  shown += url.substr(0, url.find('?'));
  DataTransferLog(shown);
  auto request =
      Sent(engine::WebRequest::Post(url, task->RequestBody(), "application/x-www-form-urlencoded"), true);
  while (!request->IsDone()) {
    if (Changed(request->UploadProgress(), task->UploadProgress)) {
      task->UploadProgress = request->UploadProgress();
      task->mUploadListener(task);
    }
    co_yield nullptr;
  }
  // Progress may have moved since the last poll, so it is read once more. This call still shows
  // TaskCompleted false; the listener sees it true at the last call below.
  task->UploadProgress = request->UploadProgress();
  task->mUploadListener(task);
  // Set before the answer is read, but no yield or listener call lies between, so a listener that
  // finds the flag true also finds the final DownloadURL.
  task->TaskCompleted = true;
  if (request->IsNetworkError() || request->IsHttpError()) {
    DataTransferLog("data upload network error");
  } else {
    const std::string text = request->Text();
    DataTransferLog("data upload receive: " + text);
    auto answer = ReadResponseJson(text);
    // The file's address is taken from the "en" entry. An answer with just "cn" leaves DownloadURL
    // unset, and TaskSucceeded then returns false although the task has completed.
    if (answer && answer->result && answer->result->en && answer->result->en->visit_url &&
        !answer->result->en->visit_url->empty())
      task->DownloadURL = answer->result->en->visit_url;
  }
  task->mUploadListener(task);
}

engine::Routine DownloadRoutine(std::shared_ptr<DataDownloadTask> task) {
  task->DownloadCompleted = false;
  task->DownloadProgress = 0;
  task->DownloadedBytes = 0;
  task->DownloadedData.reset();
  task->FileName.reset();
  task->DataMIME.reset();
  // A signed address keeps its signature in the query: the log shows what comes before it.
  DataTransferLog("data download request: " + task->FileURL.substr(0, task->FileURL.find('?')));
  auto request = Sent(engine::WebRequest::Get(task->FileURL), false);
  while (!request->IsDone()) {
    if (Changed(request->DownloadProgress(), task->DownloadProgress)) {
      task->DownloadProgress = request->DownloadProgress();
      task->DownloadedBytes = static_cast<int64_t>(request->DownloadedBytes());
      task->mDownloadListener(task);
    }
    co_yield nullptr;
  }
  task->DownloadProgress = request->DownloadProgress();
  task->DownloadedBytes = static_cast<int64_t>(request->DownloadedBytes());
  task->mDownloadListener(task);
  std::string code = "data download response code: ";
  code += std::to_string(request->ResponseCode());
  DataTransferLog(code);
  // Just 200 counts: another success code such as 204 leaves DownloadedData empty, so
  // DownloadSucceeded returns false.
  if (request->ResponseCode() == 200 && request->Result() == engine::WebRequestResult::Success) {
    DataTransferLog("data download response header: {");
    for (const auto& [name, value] : request->ResponseHeaders()) {
      std::string line = "    " + name;
      line += ": ";
      line += SecretHeader(name) ? std::string("***") : value;
      DataTransferLog(line);
    }
    DataTransferLog("}");
    task->DownloadedData = request->Data();
    task->FileName = request->GetResponseHeader("Content-Disposition");
    task->DataMIME = request->GetResponseHeader("Content-Type");
  }
  // Set after the data and headers are stored, so the listener's last call finds the whole result
  // in place.
  task->DownloadCompleted = true;
  task->mDownloadListener(task);
}

}  // namespace

void DataTransferLog(const std::string& msg) { ServiceLog("DataTransferManager", msg); }

// An object with missing fields is still accepted: "{}" gives code 0 with no message and no
// result, so callers must test each optional.
std::optional<ResponseJson> ReadResponseJson(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const Json doc = engine::text::ParseBoundedJson(text, 16, false);
  if (!doc.is_object()) return std::nullopt;
  ResponseJson r;
  if (auto m = doc.find("message"); m != doc.end() && m->is_string()) r.message = m->get<std::string>();
  if (auto c = doc.find("code"); c != doc.end() && c->is_number_integer()) r.code = c->get<int32_t>();
  if (auto res = doc.find("result"); res != doc.end() && res->is_object()) {
    ResponseJsonResult result;
    result.cn = ReadItem(*res, "cn");
    result.en = ReadItem(*res, "en");
    r.result = std::move(result);
  }
  return r;
}

// The token goes to SDKAuth as the shared fallback, so creating a task changes it for other users
// of SDKAuth as well.
DataUploadTask::DataUploadTask(std::string uploadAddress, std::optional<std::string> accessToken)
    : mUploadAddress(std::move(uploadAddress)) {
  SetAccessToken(std::move(accessToken));
}

// Reading and writing use different SDKAuth calls, so the value just set need not be the one read
// back: a stored authorisation token can win over it.
std::optional<std::string> DataUploadTask::mAccessToken() const { return SDKAuth::AccessToken(); }
void DataUploadTask::SetAccessToken(std::optional<std::string> token) { SDKAuth::SetTmpAccessToken(std::move(token)); }

// An estimate from the progress fraction, in bytes of TransferData and not of the longer Base64
// body: 1000 bytes at 0.5 give 500.
int32_t DataUploadTask::UploadedBytes() const {
  return static_cast<int32_t>(static_cast<float>(TransferData.size()) * UploadProgress);
}

// The token and the MIME type are form-escaped, so "auth tok" becomes "auth+tok" and "image/png"
// becomes "image%2Fpng". Env, DirPrefix and FileName are appended as given, so "a/b.png" keeps its
// slash and callers must pass text that already fits a query.
std::string DataUploadTask::RequestUrl() const {
  using engine::WebRequest;
  std::string url = mUploadAddress;
  url += "?check_type=";
  url += CheckTypeName(CheckType);
  url += "&access_token=";
  url += WebRequest::EscapeFormText(mAccessToken().value_or(""));
  url += "&env=" + Env;
  url += "&data_mime=";
  url += WebRequest::EscapeFormText(DataMIME);
  url += "&dir_prefix=" + DirPrefix;
  url += "&file_name=" + FileName;
  return url;
}

// Base64 text contains no quote or backslash, so it can stand in the JSON string unescaped. The
// bytes of "hi!" give {"content":"aGkh"}.
std::string DataUploadTask::RequestBody() const {
  std::string body = R"({"content":")";
  body += engine::text::EncodeBase64(TransferData);
  body += R"("})";
  return body;
}

// A refused call is just logged: the listener is not called and the task's fields stay as they
// were.
void DataUploadTask::Upload(Listener listener) {
  if (Env.empty()) {
    DataTransferLog("env is empty");
    return;
  }
  if (!listener) {
    DataTransferLog("data upload listener is null");
    return;
  }
  mUploadListener = std::move(listener);
  // shared_from_this needs a task owned by a shared_ptr, as CreateUploadTask makes it; on a plain
  // object it throws.
  CoroutineMgr::StartCoroutine(UploadRoutine(shared_from_this()));
}

// Derives the full size from the part received: 250 bytes at progress 0.25 give 1000. Zero means
// that no progress is known yet.
int64_t DataDownloadTask::ContentLength() const {
  if (DownloadProgress <= kSmallest) return 0;
  return static_cast<int64_t>(static_cast<double>(DownloadedBytes) / DownloadProgress);
}

void DataDownloadTask::Download(Listener listener) {
  if (FileURL.empty()) {
    DataTransferLog("file url is empty");
    return;
  }
  if (!listener) {
    DataTransferLog("data download listener is null");
    return;
  }
  mDownloadListener = std::move(listener);
  CoroutineMgr::StartCoroutine(DownloadRoutine(shared_from_this()));
}

// Built at the first call and shared from then on. Separate managers can still be created, each
// with its own address and token.
const std::shared_ptr<DataTransferManager>& DataTransferManager::SharedManager() {
  static const std::shared_ptr<DataTransferManager> manager = std::make_shared<DataTransferManager>();
  return manager;
}

// The address is copied into the task, so a later change to UploadAddress affects new tasks only.
std::shared_ptr<DataUploadTask> DataTransferManager::CreateUploadTask() {
  if (UploadAddress.empty()) {
    DataTransferLog("upload address is empty");
    return nullptr;
  }
  if (AccessToken.empty()) {
    DataTransferLog("access token is empty");
    return nullptr;
  }
  return std::make_shared<DataUploadTask>(UploadAddress, AccessToken);
}

// Nothing is checked here; an empty FileURL is refused when Download is called.
std::shared_ptr<DataDownloadTask> DataTransferManager::CreateDownloadTask() {
  return std::make_shared<DataDownloadTask>();
}

}  // namespace KXW
