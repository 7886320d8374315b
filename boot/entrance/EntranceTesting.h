#pragma once
// For the entrance tests: a loopback HTTP server with answers set per path,
// and a fixture with the game's identity pointing at it, a data folder of its
// own and the entrance component. Include it from tests only.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot/entrance/Entrance.h"
#include "boot/identity/AppInfos.h"
#include "devtools/DevelopTools.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/RoutineRunner.h"

namespace KXW::testing {

class TestServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool stall = false;  // held until Release
  };

  TestServer() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TestServer() {
    Release();
    server_.stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Set(const std::string& path, Answer answer) {
    std::lock_guard lock(m_);
    answers_[path] = std::move(answer);
  }
  // The request targets (path and query) in arrival order.
  std::vector<std::string> Targets() {
    std::lock_guard lock(m_);
    return targets_;
  }
  void WaitForStalled(int n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return stalled_ >= n; });
  }
  void Release() {
    std::lock_guard lock(m_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  void Serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(m_);
    targets_.push_back(req.target);
    auto it = answers_.find(req.path);
    if (it == answers_.end()) {
      res.status = 404;
      return;
    }
    Answer a = it->second;
    if (a.stall) {
      ++stalled_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    }
    res.status = a.status;
    if (!a.body.empty()) res.set_content(a.body, "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> targets_;
  int stalled_ = 0;
  bool released_ = false;
};

class EntranceTest : public engine::testing::EngineTest {
 protected:
  EntranceTest() {
    Reset();
    engine::Application::SetPersistentDataPath(data.Path());
    engine::Application::SetPackagePath(data.Path() + "/package");
    engine::Application::SetVersion("1.2.0");
    AppInfosSettings::SetEntranceUrl(AppInfos::EntranceType::Gold, server.Url("/entrance"));
    AppInfosSettings::SetAzoUrl(server.Url("/config"));
    AppInfos::CheckInstance();
    Entrance::CheckInstance();
  }
  ~EntranceTest() override { Reset(); }

  static void Reset() {
    engine::WebRequests::ResetForTests();
    Entrance::ResetForTests();
    EntranceSettings::ResetForTests();
    AppInfo::appInfo.reset();
    AppInfosSettings::ResetForTests();
    DevelopTools::ResetForTests();
    engine::Preferences::ResetForTests();
  }

  std::string Info(const std::string& name) { return Entrance::GetEntranceInfo(name); }

  // Runs a routine on the entrance component to its end. Game time moves only
  // while no request is in flight, so waits pass and time-outs do not fire.
  void Run(engine::Routine routine) {
    auto handle = Entrance::entrance->StartCoroutine(std::move(routine));
    ASSERT_TRUE(handle);
    for (int i = 0; i < 5000 && !handle->IsDone(); ++i) {
      engine::WebRequests::Update(10);
      if (engine::WebRequests::ActiveCount() > 0) {
        player.Frame();
      } else {
        player.Step(0.25);
      }
    }
    ASSERT_TRUE(handle->IsDone()) << "the routine did not end";
    player.Frame();  // routines it started on the component finish their last step
  }

  engine::TempFolder data{"kxw-entrance"};
  TestServer server;
};

}  // namespace KXW::testing
