// The entrance client's requests: each a routine that waits for its answer.
#include <memory>
#include <string>

#include "boot/entrance/Entrance.h"
#include "boot/entrance/EntranceAnswer.h"
#include "boot/identity/AppInfo.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/text/Format.h"

namespace KXW {
namespace {

using Keys = Entrance::EntranceInfoKeys;
using engine::Log;

// An empty body is a failure even with status 200. Error() may then be empty, leaving an error
// code of just "error:".
bool Failed(const engine::WebRequest& r) { return r.IsNetworkError() || r.IsHttpError() || r.Data().empty(); }

std::shared_ptr<engine::WebRequest> SendGet(const std::string& url, double timeoutSeconds) {
  auto request = engine::WebRequest::Get(url);
  request->SetTimeout(timeoutSeconds);
  request->Send();
  return request;
}

// Logs why a request of the configuration-service path gave nothing.
void LogEmptyOrFailed(const engine::WebRequest& r, const char* emptyPrefix, const std::string& url) {
  // An empty answer has no error text of its own, so the address is logged instead.
  if (r.IsNetworkError() || r.IsHttpError()) {
    Log::Error(r.Error());
  } else {
    Log::Error(emptyPrefix + url);
  }
}

// Each step of the configuration-service path runs as a routine of its own on
// the component; the caller waits for it to end.
engine::WaitValue RunStep(engine::Routine step) {
  // The component can be gone by the time a step is due; the path then ends with a log line.
  Entrance* e = Entrance::entrance.Get();
  if (!e) {
    Log::Error("Entrance: no component to run the configuration-service path on");
    return nullptr;
  }
  return e->StartCoroutine(std::move(step));
}

}  // namespace

// Clears the error code and opening time first, so values of an earlier request can't pass for
// this one's. Other entries stay until an answer replaces them.
engine::Routine Entrance::EntranceReq() {
  SetEntranceInfo(Keys::errorCode, "");
  SetEntranceInfo(Keys::serverOpenTime, "");
  const std::string url = EntranceRequestAddress();
  Log::Info("EntranceReq: " + url);
  auto request = SendGet(url, kEntranceTimeoutSeconds);
  co_yield request;
  if (Failed(*request)) {
    Log::Error("EntranceReq network error: " + request->Error() + ", response: " + ForLog(request->Text()));
    SetEntranceInfo(Keys::errorCode, "error:" + request->Error());
    OnEntrance.Invoke(false);
  } else {
    OnEntranceAck(request->Text());
  }
  // Listeners are dropped after success and failure alike, so they must be added again before each
  // request.
  OnEntrance.RemoveAll();
}

// First step of a chain: server list, then a locate request per server, then the entrance request
// at the address found. Only a failure of that last request starts over here with a higher
// attempt.
engine::Routine Entrance::AzoReq(int attempt) {
  const std::string url = AppInfo::AzoUrl() + "?" + ClientID();
  auto request = SendGet(url, kAzoTimeoutSeconds);
  co_yield request;
  if (Failed(*request)) {
    Log::Error("AzoReq error: " + url);
    SetEntranceInfo(Keys::errorCode, "entrance network error");
    co_return;
  }
  co_yield RunStep(OnAzoAck(request->Text(), attempt));
}

engine::Routine Entrance::OnAzoAck(std::string reply, int attempt) {
  Log::Info(reply);
  // An unreadable reply ends the path here; a readable but empty list is logged and ends in
  // NameReq.
  auto queue = ReadAzoServers(reply);
  if (!queue) {
    Log::Error(reply);
    co_return;
  }
  if (queue->empty()) Log::Error("No Server");
  co_yield RunStep(NameReq(std::move(*queue), attempt));
}

// Tries the servers in order. With A and B, a failing A is removed, the delay passes and B is
// asked; if B fails too, the empty queue ends the path. The queue is passed by value so it
// survives the suspensions.
engine::Routine Entrance::NameReq(std::deque<std::string> queue, int attempt) {
  if (queue.empty()) co_return;
  const std::string base = queue.front();
  queue.pop_front();
  const std::string url = engine::text::Format("{0}/locate?{1}&service=gateway", base, ClientID());
  Log::Info(url);
  auto request = SendGet(url, kAzoTimeoutSeconds);
  co_yield request;
  if (!Failed(*request)) {
    co_yield RunStep(OnNameAck(request->Text(), attempt));
    co_return;
  }
  LogEmptyOrFailed(*request, "Server Get Empty - ", url);
  co_yield engine::Seconds(kAzoRetryDelaySeconds);
  co_yield RunStep(NameReq(std::move(queue), attempt));
}

engine::Routine Entrance::OnNameAck(std::string reply, int attempt) {
  Log::Info(reply);
  LocatedEntrance located = ReadLocatedEntrance(reply);
  if (!located.isObject) {
    Log::Error(reply);
    co_return;
  }
  if (!located.url) co_return;
  // Must come before the next step, which reads the address back through EntranceAzoUrl().
  SetEntranceAzoUrl(*located.url);
  co_yield RunStep(AzoEntranceReq(attempt));
}

engine::Routine Entrance::AzoEntranceReq(int attempt) {
  const std::string url = engine::text::Format("{0}?{1}&{2}", EntranceAzoUrl(), ClientID(), BundleID());
  Log::Info(url);
  auto request = SendGet(url, kAzoTimeoutSeconds);
  co_yield request;
  if (!Failed(*request)) {
    OnEntranceAck(request->Text());
    co_return;
  }
  LogEmptyOrFailed(*request, "Entrance Get Empty - ", url);
  // With a maximum of 3, attempts 1 and 2 start over from the server list and attempt 3 gives up.
  if (attempt >= EntranceSettings::AzoMaxTries()) {
    Log::Error("AzoReq: giving up after " + std::to_string(attempt) + " tries");
    co_return;
  }
  co_yield engine::Seconds(kAzoRetryDelaySeconds);
  co_yield RunStep(AzoReq(attempt + 1));
}

}  // namespace KXW
