#pragma once
// Web requests: HTTP(S) through libcurl's multi interface, advanced once per
// frame (WebRequests::Update, also run by every routine waiting on a request),
// with time-outs on the engine clock. "file://" addresses and plain absolute
// paths inside the package or data folder are read from disk by the same type.
// A request belongs to the thread that sends it. TLS peers are checked against
// the CA bundle setting (the system store unless set); the host mapping sends
// connections for a named host and port elsewhere while TLS still checks the
// named host, so tests reach any name on loopback without DNS.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/AsyncOperation.h"

namespace engine {

enum class WebRequestResult {
  InProgress,
  Success,
  ConnectionError,  // no answer: refused, unresolved, timed out, aborted, unreadable file
  ProtocolError,    // the server answered with an HTTP error status (400 and above)
};

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  static std::shared_ptr<WebRequest> Get(std::string url);
  // The fields URL-encoded as an HTML form, sent as "application/x-www-form-urlencoded".
  static std::shared_ptr<WebRequest> PostForm(std::string url, const Fields& fields);
  // The body sent as it is, with the given content type.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

  // HTML-form escaping: letters, digits and "*-._" stay, a space becomes "+",
  // every other byte is "%XX".
  static std::string EscapeFormText(const std::string& text);

  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Before Send. A name or value holding a line break is refused (ArgumentError).
  void SetRequestHeader(const std::string& name, const std::string& value);
  // Seconds of engine-clock time from Send until the request gives up; 0: none.
  void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }
  double Timeout() const { return timeoutSeconds_; }
  // Before Send: the schemes this request may use, comma-separated ("https",
  // "http,https"). Any other address, a file one included, and a redirect to
  // another scheme fail as a connection error. Unset: http, https and files.
  void SetAllowedSchemes(std::string schemes);
  // Before Send: a request that carries credentials (a password in its body, a
  // token in its query) follows a redirect only within its own scheme, host and
  // port; a redirect anywhere else ends it as a connection error, before
  // anything is sent there. Unset: every redirect is followed.
  void SetCarriesCredentials(bool carries);

  // Starts the request; it then advances with WebRequests::Update. Once only.
  void Send();
  // Sends (unless already sent) and performs the transfer on the calling thread
  // until it is done or `timeoutSeconds` of engine-clock time have passed (then it
  // fails as timed out). Needs no frame. True on success.
  bool SendAndWait(double timeoutSeconds);
  // Stops a request in flight; it ends as a connection error "Request aborted".
  void Abort();

  const std::string& Url() const { return url_; }
  const std::string& Method() const { return method_; }
  WebRequestResult Result() const { return result_; }
  bool IsNetworkError() const { return result_ == WebRequestResult::ConnectionError; }
  bool IsHttpError() const { return result_ == WebRequestResult::ProtocolError; }
  // 0 until a status line came (and for a failed file read); 200 for a file read.
  long ResponseCode() const { return responseCode_; }
  const std::vector<uint8_t>& Data() const { return body_; }
  std::string Text() const { return std::string(body_.begin(), body_.end()); }
  // The facility's own text for a failure; empty on success.
  const std::string& Error() const { return error_; }
  uint64_t DownloadedBytes() const { return body_.size(); }
  // 0 to 1; 0 while the size of the answer is unknown.
  float DownloadProgress() const;
  // 0 to 1 of the request body sent; 1 once the request succeeded.
  float UploadProgress() const;
  // The final answer's headers in arrival order (those of redirects and
  // interim answers dropped); a file read has none.
  const std::vector<std::pair<std::string, std::string>>& ResponseHeaders() const { return responseHeaders_; }
  // The first header of that name, any case; nullopt when there is none.
  std::optional<std::string> GetResponseHeader(const std::string& name) const;

  // AsyncOperation
  void Poll() override;
  float Progress() const override { return IsDone() ? 1.0f : DownloadProgress(); }

 private:
  friend class WebRequests;
  friend class WebRequestsImpl;
  struct Transfer;
  WebRequest(std::string url, std::string method);

  // Ends the request when its address's scheme is not allowed; true then.
  bool SchemeRefused();
  void SendFile(const std::string& path);
  void Finish(WebRequestResult result, std::string error);

  std::string url_;
  std::string method_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string requestBody_;
  double timeoutSeconds_ = 0;
  std::string allowedSchemes_;  // empty: http, https and files
  bool carriesCredentials_ = false;

  bool sent_ = false;
  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string statusLine_;
  std::vector<uint8_t> body_;
  std::string error_;
  int64_t downloadTotal_ = 0;
  int64_t downloadNow_ = 0;
  int64_t uploadTotal_ = 0;
  int64_t uploadNow_ = 0;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  int64_t deadlineNs_ = 0;  // 0: none
  std::unique_ptr<Transfer> transfer_;
};

// The process-wide set of requests in flight.
class WebRequests {
 public:
  // Advances every request in flight, without blocking; first waits up to
  // waitMs of real time for network activity when asked to.
  static void Update(int waitMs = 0);
  static size_t ActiveCount();
  // Adds Update to the frame loop's input phase (done by a start-up hook).
  static void InstallFrameHook();
  // How long the frame hook waits (real time) for the requests in flight to
  // finish; 0, the default, never waits. A stepped run sets it, so that
  // loopback answers beat engine-clock time-outs however fast frames run and
  // arrive in the same frames however slow the machine is.
  static void SetFrameWait(int waitMs);

  // A PEM file of the CA certificates that TLS peers must chain to; empty: the
  // system store. Applies to requests sent from then on.
  static void SetCaBundle(std::string pemFile);
  // The most bytes an answer body may have (file reads included); a longer
  // one ends its request as a connection error. 64 MiB unless set.
  static constexpr uint64_t kDefaultMaxBodyBytes = 64ull << 20;
  static void SetMaxBodyBytes(uint64_t bytes);
  static uint64_t MaxBodyBytes();
  static std::string CaBundle();
  // Connections for host:port go to toHost:toPort; TLS still checks host.
  // A second mapping of one host and port replaces the first.
  static void MapHost(const std::string& host, int port, const std::string& toHost, int toPort);
  static void ClearHostMappings();
  // Aborts every request in flight, closes the connections kept open and
  // clears the CA bundle and host mappings.
  static void ResetForTests();
};

}  // namespace engine
