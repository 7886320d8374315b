#pragma once
// The platform web services' tests: one loopback HTTPS server stands for every
// located service of the gold environment (each host name mapped to it), the
// locator started on it, and frames driven until the requests in flight end.
// A test answers a path with a handler; every request is recorded.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/routine/CoroutineMgr.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Player.h"
#include "engine/scene/SceneObject.h"
#include "platform/device/DeviceTesting.h"
#include "platform/services/Names.h"
#include "tools/loopback/LoopbackHttpsServer.h"

namespace KX::testing {

struct SeenRequest {
  std::string method;
  std::string host;  // the Host header
  std::string path;
  std::string query;  // as sent
  std::string body;
  httplib::Params form = {};  // a form POST's fields, in order
  bool operator==(const SeenRequest&) const = default;
};
inline void PrintTo(const SeenRequest& s, std::ostream* os) {
  *os << s.method << " " << s.host << " " << s.path << "?" << s.query << " [" << s.body << "]";
}

// What a loopback server was asked, recorded from its threads.
class RequestLog {
 public:
  void Add(const httplib::Request& req) {
    const size_t mark = req.target.find('?');
    SeenRequest s{req.method, req.get_header_value("Host"), req.path,
                  mark == std::string::npos ? std::string() : req.target.substr(mark + 1), req.body};
    if (req.get_header_value("Content-Type") == "application/x-www-form-urlencoded" && req.method == "POST")
      httplib::detail::parse_query_text(req.body, s.form);
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(s));
  }
  std::vector<SeenRequest> Requests(const std::string& path = {}) {
    std::lock_guard lock(mutex_);
    std::vector<SeenRequest> out;
    for (const SeenRequest& s : seen_)
      if (path.empty() || s.path == path) out.push_back(s);
    return out;
  }
  // The one request to the path.
  SeenRequest One(const std::string& path) {
    auto all = Requests(path);
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " requests to " << path;
      return {};
    }
    return all[0];
  }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// Runs frames without game time until every request in flight has ended
// and the routines waiting on them have gone on.
inline void DriveRequests(engine::Player& player) {
  for (int i = 0; i < 3000 && engine::WebRequests::ActiveCount() > 0; ++i) {
    engine::WebRequests::Update(10);
    player.Step(0);
  }
  ASSERT_EQ(engine::WebRequests::ActiveCount(), 0u);
  player.Step(0);
  player.Step(0);
}

struct Answer {
  Answer(int s = 200, std::string b = {}, std::string type = "application/json", httplib::Headers h = {})
      : status(s), body(std::move(b)), contentType(std::move(type)), headers(std::move(h)) {}
  int status;
  std::string body;
  std::string contentType;
  httplib::Headers headers;
};

class ServicesTest : public DeviceTest {
 protected:
  using Handler = std::function<Answer(const httplib::Request&)>;

  ServicesTest() {
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      log_.Add(req);
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(req.path);
        if (it != handlers_.end()) handler = it->second;
      }
      Answer a = handler ? handler(req) : Answer{404, "", "text/plain", {}};
      res.status = a.status;
      for (const auto& [k, v] : a.headers) res.set_header(k, v);
      res.set_content(a.body, a.contentType);
    };
    tls.Server().Get(".*", serve);
    tls.Server().Post(".*", serve);
    tls.Start();
    engine::WebRequests::SetCaBundle(tls.CaFile());
    for (const std::string& name : HostNames()) engine::WebRequests::MapHost(name, 443, "127.0.0.1", tls.Port());
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    player.Frame();
    Names::ResetForTests();
    Names::Init("azo", "1.2", Names::Env::gold, "azo:1.2", "game:mygame", data.Path() + "/Names/");
    Drive();
    ClearRequests();
  }
  ~ServicesTest() override {
    Names::ResetForTests();
    CoroutineMgr::ResetForTests();
    engine::WebRequests::ResetForTests();
  }

  static std::vector<std::string> HostNames() {
    std::vector<std::string> names = {"files.kxw.localhost"};
    for (const char* label : {"name", "auth2", "chat", "translate", "gateway"})
      names.push_back(std::string(label) + ".kxw.localhost");
    return names;
  }

  // The path's answers from now on.
  void Serve(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
  }
  void Serve(const std::string& path, Answer answer) {
    Serve(path, [answer](const httplib::Request&) { return answer; });
  }

  void Drive() { DriveRequests(player); }
  std::vector<SeenRequest> Requests(const std::string& path = {}) { return log_.Requests(path); }
  SeenRequest One(const std::string& path) { return log_.One(path); }
  void ClearRequests() { log_.ClearRequests(); }
  // Whether any log line so far holds the text.
  bool AnyLogHolds(const std::string& text) const {
    for (const auto& m : logged)
      if (m.message.find(text) != std::string::npos) return true;
    return false;
  }

  loopback::LoopbackHttpsServer tls{HostNames()};

 private:
  RequestLog log_;
  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
};

}  // namespace KX::testing
