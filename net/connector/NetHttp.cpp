/*
 * Sends POST requests as routines. Both public overloads start a DoPost routine, and each DoPost
 * only packs a factory for its request and passes it to one shared coroutine that builds, sends,
 * awaits and reports. The factory runs inside that coroutine, so a throw while building ends in
 * the same callback as a failed transfer.
 */
#include "net/connector/NetHttp.h"

#include <exception>
#include <memory>
#include <optional>

#include "core/routine/CoroutineMgr.h"
#include "engine/net/WebRequest.h"

namespace KXW {
namespace {

// A request the routine owns: a routine stopped while it is in flight aborts it.
struct RequestGuard {
  std::shared_ptr<engine::WebRequest> request;
  // Runs when the coroutine's frame is destroyed. The request is still null if the factory threw,
  // and a finished request needs no abort.
  ~RequestGuard() {
    if (request && !request->IsDone()) request->Abort();
  }
};

void Report(const NetHttp::ErrorCallback& cb, const std::string& error) {
  if (cb) cb(error);
}

// Builds, sends and awaits a request; every failure, setting it up included,
// reaches the callback.
engine::Routine SendAndReport(std::function<std::shared_ptr<engine::WebRequest>()> make,
                              NetHttp::ErrorCallback errorCallback) {
  RequestGuard guard;
  std::optional<std::string> setupError;
  try {
    guard.request = make();
    // Read once for each request, so a later change of Timeout leaves this one as it was.
    guard.request->SetTimeout(NetHttp::Timeout.load());
    guard.request->Send();
  } catch (const std::exception& e) {
    // Copied as a string because the exception's text does not outlive the handler; the report is
    // made after the handler has ended.
    setupError = e.what();
  }
  if (setupError) {
    Report(errorCallback, *setupError);
    co_return;
  }
  // The routine waits here until the request is done; the error checks below have no meaning
  // earlier.
  co_yield guard.request;
  if (guard.request->IsHttpError() || guard.request->IsNetworkError()) Report(errorCallback, guard.request->Error());
}

}  // namespace

void NetHttp::Post(const std::string& url, const Fields& fields, ErrorCallback errorCallback) {
  CoroutineMgr::StartCoroutine(DoPost(url, fields, std::move(errorCallback)));
}

void NetHttp::Post(const std::string& url, const std::string& jsonData, const Fields& headers,
                   ErrorCallback errorCallback) {
  CoroutineMgr::StartCoroutine(DoPost(url, jsonData, headers, std::move(errorCallback)));
}

// Taken by value and moved into the factory, since the routine can outlive the strings of the
// caller.
engine::Routine NetHttp::DoPost(std::string url, Fields fields, ErrorCallback errorCallback) {
  return SendAndReport(
      [url = std::move(url), fields = std::move(fields)] {
        return engine::WebRequest::PostForm(url, engine::WebRequest::Fields(fields.begin(), fields.end()));
      },
      std::move(errorCallback));
}

engine::Routine NetHttp::DoPost(std::string url, std::string jsonData, Fields headers, ErrorCallback errorCallback) {
  return SendAndReport(
      [url = std::move(url), jsonData = std::move(jsonData), headers = std::move(headers)] {
        // The text is form-escaped to match the form content type: {"k": 1} goes out as
        // %7B%22k%22%3A+1%7D.
        auto request = engine::WebRequest::Post(url, engine::WebRequest::EscapeFormText(jsonData),
                                                "application/x-www-form-urlencoded");
        for (const auto& [name, value] : headers) request->SetRequestHeader(name, value);
        return request;
      },
      std::move(errorCallback));
}

}  // namespace KXW
