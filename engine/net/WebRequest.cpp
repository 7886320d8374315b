/*
 * Runs HTTP requests through libcurl and answers file addresses from disk, turning both into one
 * result, error text, body and header list. Send prepares a transfer and attaches it to a
 * process-wide multi handle, which Update drives once or more per frame; SendAndWait drives a
 * private handle for a request not yet sent. Under the shared mutex, ended transfers are detached
 * and collected as outcomes. Only after the mutex is released does Finish apply them, because
 * completion may start further requests. Deadlines follow the engine clock, not curl's own timers.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

// Owns the curl resources of one request. curl keeps pointers to the two lists and to the error
// buffer instead of copying them, so they must live as long as the easy handle, which the
// destructor therefore frees first. The handle must be out of its multi before this object dies.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connectTo = nullptr;
  // Stays empty when curl has no detail to give; Conclude then falls back to the generic text for
  // the code.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool timedOut = false;
  bool tooLarge = false;  // the body passed the size limit
  bool redirectRefused = false;  // a credentialed request was sent to another origin
  bool shared = false;  // in the process-wide multi handle, else in SendAndWait's own

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
    if (connectTo) curl_slist_free_all(connectTo);
  }
};

namespace {

constexpr const char* kTimeoutText = "Request timeout";
constexpr const char* kTooLargeText = "Response body exceeds the size limit";
// Read again for each chunk received, so a changed limit also applies to transfers already
// running.
std::atomic<uint64_t> gMaxBodyBytes{WebRequests::kDefaultMaxBodyBytes};
constexpr const char* kAbortText = "Request aborted";
constexpr const char* kKeyExchangeGroups = "X25519:P-256:X448:P-521:P-384";
constexpr const char* kRedirectRefusedText = "Redirect to another host refused: the request carries credentials";

// A multi handle and the requests in it.
struct Multi {
  CURLM* handle = nullptr;
  // Keyed by easy handle because that is what curl's completion messages carry. The pointers do
  // not own: a request that dies while attached to the shared handle removes itself in its
  // destructor.
  std::map<CURL*, WebRequest*> active;
};

// The mutex guards the multi handle and its map, since a curl multi handle must not be used by two
// threads at once. frameWaitMs is atomic and needs no lock.
struct SharedState {
  std::mutex mutex;
  Multi multi;
  std::atomic<int> frameWaitMs{0};
};

// Read when a transfer is prepared, set from any thread.
struct TlsSettings {
  std::mutex mutex;
  std::string caBundle;
  std::map<std::string, std::string> connectTo;  // "host:port" -> "host:port:toHost:toPort"
};

TlsSettings& Tls() {
  static TlsSettings* t = new TlsSettings();  // never destroyed, like the multi handle
  return *t;
}

void GlobalInit() {
  static std::once_flag once;
  // curl's global setup has to come before other curl use; call_once makes concurrent first
  // callers wait until it is done.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SharedState& TheWebRequest() {
  static SharedState* s = [] {
    GlobalInit();
    auto* state = new SharedState();  // never destroyed: requests may end during exit
    state->multi.handle = curl_multi_init();
    return state;
  }();
  return *s;
}

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// An address as messages show it: without its query, which can carry tokens.
std::string AddressShown(const std::string& url) { return url.substr(0, url.find('?')); }

bool IsHttp(const std::string& url) {
  // Eight characters are the length of the longer prefix, so the rest of a long address is not
  // copied.
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

std::string SchemeOf(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

// Compares whole items without trimming blanks. Looking for "https" in "http,https" tries 0 to 4,
// then 5 to 10 and matches; had that failed, start would become 11, past the size of 10, and the
// loop would end.
bool ListHas(const std::string& list, const std::string& item) {
  if (item.empty()) return false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = std::min(list.find(',', start), list.size());
    if (list.compare(start, end - start, item) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Scheme, host and port of an address, lower case; relative to `base` when it is
// relative. Empty when it cannot be read.
std::string OriginOf(const char* base, const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return {};
  std::string origin;
  // Setting a second address on a handle that already holds one resolves it against the first,
  // which is how a relative redirect gets its host.
  if ((!base || curl_url_set(u, CURLUPART_URL, base, 0) == CURLUE_OK) &&
      curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* value = nullptr;
      // Asking for the default port makes an https address without a port compare equal to the
      // same one with :443. A part that is absent empties the whole origin.
      if (curl_url_get(u, part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
        origin.clear();
        break;
      }
      origin += value;
      origin += ' ';
      curl_free(value);
    }
  }
  curl_url_cleanup(u);
  std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  return origin;
}

// A deadline of 0 means none.
bool PastDeadline(int64_t deadlineNs) { return deadlineNs != 0 && Clock::MonotonicNs() >= deadlineNs; }

int64_t DeadlineAfter(double seconds) {
  // Written as a negation so that NaN, like zero and negative values, means no deadline. The cap
  // at 1e9 seconds keeps the product at 1e18 nanoseconds, within int64_t.
  if (!(seconds > 0)) return 0;
  return Clock::MonotonicNs() + static_cast<int64_t>(std::min(seconds, 1e9) * 1e9);
}

// Real time to wait for network activity before looking at the engine clock
// again: short on a stepped clock, up to the deadline on a real one.
int PollSliceMs(int64_t deadlineNs) {
  if (Clock::IsManual() || deadlineNs == 0) return 10;
  int64_t remainingMs = (deadlineNs - Clock::MonotonicNs()) / 1'000'000;
  // At least 1 ms, so that a remainder truncated to 0 does not turn the caller's loop into a busy
  // spin. With 250 ms left the slice is 100.
  return static_cast<int>(std::clamp<int64_t>(remainingMs, 1, 100));
}

}  // namespace

// What a finished transfer came to; filled under the multi's lock, applied after it.
struct Outcome {
  // Holds the request alive between leaving the lock and Finish, even if its other owners let go
  // meanwhile.
  std::shared_ptr<WebRequest> request;
  WebRequestResult result;
  std::string error;
};

// Callers that pass the shared Multi to Attach, Detach or Perform must hold its mutex; Apply must
// be called without it.
class WebRequestsImpl {
 public:
  static void Attach(Multi& m, WebRequest* r) {
    curl_multi_add_handle(m.handle, r->transfer_->easy);
    m.active[r->transfer_->easy] = r;
  }

  // Has to precede Finish, which destroys the transfer and with it the easy handle curl would
  // still be using.
  static void Detach(Multi& m, WebRequest* r) {
    curl_multi_remove_handle(m.handle, r->transfer_->easy);
    m.active.erase(r->transfer_->easy);
  }

  // Maps curl's verdict to a result. Codes of 400 and above are protocol errors although the
  // transfer itself succeeded. The flags are tested before curl's text because a callback that
  // stops a transfer shows up merely as a generic write or abort error.
  static void Conclude(WebRequest* r, CURLcode code, Outcome& out) {
    WebRequest::Transfer& t = *r->transfer_;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r->responseCode_ = status;
    if (code == CURLE_OK) {
      if (status >= 400) {
        out.result = WebRequestResult::ProtocolError;
        out.error = r->statusLine_.empty() ? "HTTP " + std::to_string(status) : r->statusLine_;
      } else {
        out.result = WebRequestResult::Success;
      }
    } else {
      out.result = WebRequestResult::ConnectionError;
      if (t.timedOut) out.error = kTimeoutText;
      else if (t.tooLarge) out.error = kTooLargeText;
      else if (t.redirectRefused) out.error = kRedirectRefusedText;
      else out.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
    }
  }

  // Performs once and collects what ended: finished transfers and expired deadlines.
  static std::vector<Outcome> Perform(Multi& m) {
    std::vector<Outcome> done;
    int running = 0;
    curl_multi_perform(m.handle, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m.handle, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = m.active.find(msg->easy_handle);
      if (it == m.active.end()) continue;
      WebRequest* r = it->second;
      // Empty when the last owner has gone and the destructor is waiting for the mutex; such a
      // request is detached but reports nothing.
      Outcome out{r->weak_from_this().lock(), WebRequestResult::ConnectionError, {}};
      // The message must be read before Detach, since removing the handle from the multi
      // invalidates it.
      Conclude(r, msg->data.result, out);
      Detach(m, r);
      if (out.request) done.push_back(std::move(out));
    }
    // Gathered first because Detach erases from the map being walked. This pass also catches
    // requests whose progress callback has not run since their deadline passed.
    std::vector<WebRequest*> expired;
    for (auto& [easy, r] : m.active) {
      if (PastDeadline(r->deadlineNs_)) expired.push_back(r);
    }
    for (WebRequest* r : expired) {
      Detach(m, r);
      if (auto keep = r->weak_from_this().lock()) done.push_back({keep, WebRequestResult::ConnectionError, kTimeoutText});
    }
    return done;
  }

  // Finish calls Complete, and a request sent or aborted from there would lock the shared mutex
  // again.
  static void Apply(std::vector<Outcome>& done) {
    for (Outcome& o : done) o.request->Finish(o.result, std::move(o.error));
  }

  static size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    // Checked before appending, so the stored body never exceeds the limit; a body of exactly the
    // limit passes.
    if (r->body_.size() + size * count > WebRequests::MaxBodyBytes()) {
      r->transfer_->tooLarge = true;
      return 0;  // curl ends the transfer
    }
    r->body_.insert(r->body_.end(), data, data + size * count);
    return size * count;
  }

  // Runs once per header line, including status lines and the blank line at the end, which has no
  // colon and is ignored. "Content-Type: text/html" is stored as the name and the value without
  // the leading blank.
  static size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (StartsWith(line, "HTTP/")) {
      r->statusLine_ = line;  // the last one counts: redirects and "100 Continue" come first
      // Drops the headers of an earlier answer, so those kept belong to the same answer as the
      // status line.
      r->responseHeaders_.clear();
    } else if (size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      r->responseHeaders_.emplace_back(line.substr(0, colon), line.substr(v));
      if (r->carriesCredentials_ && RedirectsElsewhere(r, line.substr(0, colon), line.substr(v))) {
        r->transfer_->redirectRefused = true;
        return 0;  // curl ends the transfer before it follows
      }
    }
    return size * count;
  }

  // Whether a header of the answer sends the request to another origin.
  static bool RedirectsElsewhere(WebRequest* r, const std::string& name, const std::string& value) {
    if (strcasecmp(name.c_str(), "Location") != 0) return false;
    long status = 0;
    curl_easy_getinfo(r->transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status > 399) return false;
    char* current = nullptr;
    // The address of the current hop, not the first one: after a redirect, a relative Location
    // refers to where the request is now.
    curl_easy_getinfo(r->transfer_->easy, CURLINFO_EFFECTIVE_URL, &current);
    const std::string here = OriginOf(nullptr, current ? current : r->url_);
    const std::string there = OriginOf(current ? current : r->url_.c_str(), value);
    // An origin that cannot be read counts as another one. So does the same host moving from http
    // to https, as scheme and port differ.
    return here.empty() || there != here;
  }

  // Also the time-out on the engine clock while curl is inside a transfer.
  static int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* r = static_cast<WebRequest*>(user);
    r->downloadTotal_ = dlTotal;
    r->downloadNow_ = dlNow;
    r->uploadTotal_ = ulTotal;
    r->uploadNow_ = ulNow;
    // A nonzero return makes curl abort the transfer; the flag lets Conclude report it as a
    // time-out.
    if (PastDeadline(r->deadlineNs_)) {
      r->transfer_->timedOut = true;
      return 1;
    }
    return 0;
  }

  static void Prepare(WebRequest* r) {
    // Built in a local and handed over at the end, so a failure on the way frees what was created
    // and leaves transfer_ unchanged.
    auto t = std::make_unique<WebRequest::Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) throw InvalidOperationError("cannot create a transfer for " + AddressShown(r->url_));
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, r->url_.c_str());
    const char* schemes = r->allowedSchemes_.empty() ? "http,https" : r->allowedSchemes_.c_str();
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, schemes);
    // Redirects are held to the same schemes as the first address, so an answer cannot lead curl
    // to another protocol.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
    // Keeps curl from using signals for time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    // The callbacks receive this raw pointer, so the request must outlive the attached transfer.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, r);
    // The key exchange in OpenSSL's own order, whatever a machine's openssl.cnf
    // puts first: a P-384 exchange costs the frame that waits for it several
    // times an X25519 one, and a boot opens about ten connections at once.
    curl_easy_setopt(e, CURLOPT_SSL_EC_CURVES, kKeyExchangeGroups);
    if (r->method_ == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // The size must be set before the copy: curl copies that many bytes, zero bytes included,
      // and would otherwise stop at the first one.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->requestBody_.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r->requestBody_.c_str());
      // No "Expect: 100-continue" round trip before the body.
      t->headers = curl_slist_append(t->headers, "Expect:");
    }
    for (const auto& [name, value] : r->headers_) {
      // curl sends a header with an empty value only when written as "Name;", while "Name:" would
      // remove the header.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    {
      TlsSettings& tls = Tls();
      std::lock_guard lock(tls.mutex);
      // curl copies the string, so the lock need not outlast this block.
      if (!tls.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, tls.caBundle.c_str());
      for (const auto& [key, entry] : tls.connectTo) t->connectTo = curl_slist_append(t->connectTo, entry.c_str());
    }
    if (t->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo);
    // Moving the pointer leaves the Transfer where it is, so the error buffer address given to
    // curl stays valid.
    r->transfer_ = std::move(t);
  }
};

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

// Detaches under the mutex, so no thread is inside Perform with this request while it goes. The
// members, including the easy handle, are destroyed after this body.
WebRequest::~WebRequest() {
  if (transfer_ && transfer_->shared) {
    auto& s = TheWebRequest();
    std::lock_guard lock(s.mutex);
    if (s.multi.active.count(transfer_->easy)) WebRequestsImpl::Detach(s.multi, this);
  }
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

// Joins escaped pairs: a = "1 2" and b = "&" become "a=1+2&b=%26".
std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += EscapeFormText(name) + "=" + EscapeFormText(value);
  }
  return Post(std::move(url), std::move(body), "application/x-www-form-urlencoded");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto r = std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "POST"));
  r->requestBody_ = std::move(body);
  // Stored like a caller's header, so SetRequestHeader with the same name replaces it.
  r->headers_.emplace_back("Content-Type", std::move(contentType));
  return r;
}

std::string WebRequest::EscapeFormText(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte, so a UTF-8 character becomes several escapes. '&' is 0x26, and its halves
  // 2 and 6 give "%26".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (sent_) throw InvalidOperationError("request headers of " + AddressShown(url_) + " are set after it was sent");
  // A line break in a name or value would start a new header line. The explicit length of 3 makes
  // the zero byte part of the searched set.
  auto hasBreak = [](const std::string& s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; };
  if (name.empty() || hasBreak(name) || hasBreak(value) || name.find(':') != std::string::npos) {
    throw ArgumentError("bad request header name or value for " + AddressShown(url_));
  }
  for (auto& [n, v] : headers_) {
    // Header names ignore case, so a second call replaces the value instead of sending the header
    // twice.
    if (strcasecmp(n.c_str(), name.c_str()) == 0) {
      v = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

// Takes a comma-separated list in lower case without blanks, because the lookup compares exactly
// with a lower-cased scheme. An empty list applies no check of its own and leaves http and https
// to curl. With a list set, a bare path is refused, having no scheme.
void WebRequest::SetAllowedSchemes(std::string schemes) {
  if (sent_) throw InvalidOperationError("the schemes of " + AddressShown(url_) + " are set after it was sent");
  allowedSchemes_ = std::move(schemes);
}

void WebRequest::SetCarriesCredentials(bool carries) {
  if (sent_) throw InvalidOperationError("the redirect policy of " + AddressShown(url_) +
                                         " is set after it was sent");
  // When set, WriteHeader ends the transfer at a redirect to another origin before curl follows
  // it.
  carriesCredentials_ = carries;
}

// A refusal finishes the request here, so the caller has nothing left to do but return.
bool WebRequest::SchemeRefused() {
  if (allowedSchemes_.empty() || ListHas(allowedSchemes_, SchemeOf(url_))) return false;
  std::string error = "scheme not allowed here (";
  error += allowedSchemes_;
  error += "): ";
  error += AddressShown(url_);
  Finish(WebRequestResult::ConnectionError, std::move(error));
  return true;
}

void WebRequest::Send() {
  if (sent_) {
    Log::Warning("web request sent twice: " + AddressShown(url_));
    return;
  }
  sent_ = true;
  deadlineNs_ = DeadlineAfter(timeoutSeconds_);
  // Comes before the file branches, so a scheme list also governs local addresses. File requests
  // and refusals finish before Send returns.
  if (SchemeRefused()) return;
  if (StartsWith(url_, "file://")) return SendFile(url_.substr(7));
  if (StartsWith(url_, "/")) return SendFile(url_);
  if (!IsHttp(url_)) return Finish(WebRequestResult::ConnectionError, "unsupported address: " + AddressShown(url_));
  WebRequestsImpl::Prepare(this);
  // Set before attaching, since the destructor, Abort and Poll consult it to decide whether the
  // shared handle is involved.
  transfer_->shared = true;
  auto& s = TheWebRequest();
  std::lock_guard lock(s.mutex);
  WebRequestsImpl::Attach(s.multi, this);
}

void WebRequest::SendFile(const std::string& path) {
  bool allowed = false;
  for (const std::string* root : {&Application::PackagePath(), &Application::PersistentDataPath()}) {
    if (!root->empty() && Path::IsInside(*root, path)) allowed = true;
  }
  if (!allowed) return Finish(WebRequestResult::ConnectionError, "address outside the package and data folders: " + url_);
  try {
    std::error_code ec;
    // The error_code form does not throw, so a file whose size cannot be read goes on to
    // ReadAllBytes, whose IoError becomes the message.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > WebRequests::MaxBodyBytes()) return Finish(WebRequestResult::ConnectionError, kTooLargeText);
    body_ = File::ReadAllBytes(path);
  } catch (const IoError& e) {
    return Finish(WebRequestResult::ConnectionError, e.what());
  }
  // Callers that test the status code see a file read as they would a successful HTTP answer.
  responseCode_ = 200;
  Finish(WebRequestResult::Success, {});
}

bool WebRequest::SendAndWait(double timeoutSeconds) {
  const int64_t waitDeadline = DeadlineAfter(timeoutSeconds);
  if (!sent_) {
    if (!IsHttp(url_) || (!allowedSchemes_.empty() && !ListHas(allowedSchemes_, SchemeOf(url_)))) {
      Send();  // files and bad addresses end at once
      return result_ == WebRequestResult::Success;
    }
    sent_ = true;
    deadlineNs_ = DeadlineAfter(timeoutSeconds_);
    // The earlier deadline wins: a 30 s request waited on for 5 s ends after 5 s, and one without
    // its own limit takes the wait's.
    if (waitDeadline != 0 && (deadlineNs_ == 0 || waitDeadline < deadlineNs_)) deadlineNs_ = waitDeadline;
    WebRequestsImpl::Prepare(this);
    GlobalInit();
    // A private handle keeps this wait from driving, or finishing, the requests that belong to the
    // frame loop.
    Multi own;
    own.handle = curl_multi_init();
    WebRequestsImpl::Attach(own, this);
    // Completion may drop the last outside owner, yet the loop still reads members afterwards.
    auto keepAlive = shared_from_this();
    while (!IsDone()) {
      std::vector<Outcome> done = WebRequestsImpl::Perform(own);
      WebRequestsImpl::Apply(done);
      if (IsDone()) break;
      curl_multi_poll(own.handle, nullptr, 0, PollSliceMs(deadlineNs_), nullptr);
    }
    curl_multi_cleanup(own.handle);
    return result_ == WebRequestResult::Success;
  }
  // Already in flight with the others: drive them all until this one ends.
  while (!IsDone()) {
    // Other requests may complete inside this call too, on the waiting thread.
    WebRequests::Update(PollSliceMs(waitDeadline));
    // Checked again because Update may have finished the request. The inner block releases the
    // mutex before Finish runs.
    if (!IsDone() && PastDeadline(waitDeadline)) {
      {
        auto& s = TheWebRequest();
        std::lock_guard lock(s.mutex);
        if (transfer_ && s.multi.active.count(transfer_->easy)) WebRequestsImpl::Detach(s.multi, this);
      }
      Finish(WebRequestResult::ConnectionError, kTimeoutText);
    }
  }
  return result_ == WebRequestResult::Success;
}

void WebRequest::Abort() {
  if (IsDone()) return;
  if (transfer_ && transfer_->shared) {
    auto& s = TheWebRequest();
    std::lock_guard lock(s.mutex);
    if (s.multi.active.count(transfer_->easy)) WebRequestsImpl::Detach(s.multi, this);
  }
  // Marks an unsent request as used, so a later Send warns and returns instead of starting it.
  sent_ = true;
  Finish(WebRequestResult::ConnectionError, kAbortText);
}

float WebRequest::UploadProgress() const {
  if (result_ == WebRequestResult::Success) return 1.0f;
  // The total is 0 until curl knows the size, so progress stays at 0 and the division is avoided.
  if (uploadTotal_ <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(uploadNow_) / static_cast<float>(uploadTotal_));
}

// Ignores case in the name and returns the first match when a header occurs more than once.
std::optional<std::string> WebRequest::GetResponseHeader(const std::string& name) const {
  for (const auto& [k, v] : responseHeaders_)
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  return std::nullopt;
}

float WebRequest::DownloadProgress() const {
  if (result_ == WebRequestResult::Success) return 1.0f;
  if (downloadTotal_ <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(downloadNow_) / static_cast<float>(downloadTotal_));
}

// Drives the whole shared handle, so other requests can finish here as well.
void WebRequest::Poll() {
  if (!IsDone() && transfer_ && transfer_->shared) WebRequests::Update();
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
  // The first result stands: a late outcome after an abort changes nothing.
  if (IsDone()) return;
  result_ = result;
  error_ = std::move(error);
  transfer_.reset();
  // Comes last, so whatever it runs sees the final result and error and a transfer already
  // released.
  Complete();
}

void WebRequests::Update(int waitMs) {
  auto& s = TheWebRequest();
  std::vector<Outcome> done;
  {
    std::lock_guard lock(s.mutex);
    // With nothing in flight it returns at once, whatever waitMs asks for.
    if (s.multi.active.empty()) return;
    // Returns early on network activity, so waitMs is an upper bound.
    if (waitMs > 0) curl_multi_poll(s.multi.handle, nullptr, 0, waitMs, nullptr);
    done = WebRequestsImpl::Perform(s.multi);
  }
  WebRequestsImpl::Apply(done);
}

size_t WebRequests::ActiveCount() {
  auto& s = TheWebRequest();
  std::lock_guard lock(s.mutex);
  return s.multi.active.size();
}

void WebRequests::InstallFrameHook() {
  Player::AddHook(Player::Hook::Input, [] {
    const int waitMs = TheWebRequest().frameWaitMs.load(std::memory_order_relaxed);
    if (waitMs <= 0) {
      Update();
      return;
    }
    // Until what is in flight has finished: answers then land in the same frame however slow the machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // The remainder is truncated to whole milliseconds, so the final round passes 0, performs
      // once without waiting and then leaves. Requests started by a completion count as active and
      // share the same budget.
      Update(static_cast<int>(std::max<int64_t>(left.count(), 0)));
      if (left.count() <= 0 || ActiveCount() == 0) return;
    }
  });
}

// 0, or a negative value raised to it, means one update per frame without waiting.
void WebRequests::SetFrameWait(int waitMs) { TheWebRequest().frameWaitMs = std::max(0, waitMs); }

void WebRequests::SetMaxBodyBytes(uint64_t bytes) { gMaxBodyBytes = bytes; }
uint64_t WebRequests::MaxBodyBytes() { return gMaxBodyBytes; }

void WebRequests::SetCaBundle(std::string pemFile) {
  TlsSettings& tls = Tls();
  std::lock_guard lock(tls.mutex);
  // Affects transfers prepared from now on; an empty path leaves curl's own default in place.
  tls.caBundle = std::move(pemFile);
}

std::string WebRequests::CaBundle() {
  TlsSettings& tls = Tls();
  std::lock_guard lock(tls.mutex);
  return tls.caBundle;
}

void WebRequests::MapHost(const std::string& host, int port, const std::string& toHost, int toPort) {
  std::string key = host + ":" + std::to_string(port);
  std::string entry = key + ":" + toHost + ":" + std::to_string(toPort);
  TlsSettings& tls = Tls();
  std::lock_guard lock(tls.mutex);
  // Keyed by host and port, so mapping the pair again replaces the entry. curl redirects just the
  // connection: the Host header and the certificate check keep the original name.
  tls.connectTo[key] = std::move(entry);
}

void WebRequests::ClearHostMappings() {
  TlsSettings& tls = Tls();
  std::lock_guard lock(tls.mutex);
  tls.connectTo.clear();
}

void WebRequests::ResetForTests() {
  SetCaBundle({});
  SetMaxBodyBytes(kDefaultMaxBodyBytes);
  ClearHostMappings();
  auto& s = TheWebRequest();
  s.frameWaitMs = 0;
  std::vector<std::shared_ptr<WebRequest>> aborted;
  {
    std::lock_guard lock(s.mutex);
    // Copied out first because Detach erases from the map.
    std::vector<WebRequest*> all;
    for (auto& [easy, r] : s.multi.active) all.push_back(r);
    for (WebRequest* r : all) {
      WebRequestsImpl::Detach(s.multi, r);
      if (auto keep = r->weak_from_this().lock()) aborted.push_back(keep);
    }
    // A new handle: the old one's kept-alive connections close with it.
    curl_multi_cleanup(s.multi.handle);
    s.multi.handle = curl_multi_init();
  }
  // Runs after the mutex is released, as completion may send again, then on the new handle.
  for (auto& r : aborted) r->Finish(WebRequestResult::ConnectionError, kAbortText);
}

namespace {
// Requests advance every frame from the first one on.
const StartupHook kFrameHook(StartupPhase::BeforeFirstScene, "WebRequests", [] { WebRequests::InstallFrameHook(); });
}  // namespace

}  // namespace engine
