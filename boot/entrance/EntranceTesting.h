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
#include "tools/loopback/LoopbackHttpServer.h"

namespace KXW::testing {

// Answers by path, recording every request target; an answer may stall.
class TestServer : public loopback::LoopbackHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool stall = false;  // held until Release
  };

  TestServer() {
    Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    Start();
  }

  void Set(const std::string& path, Answer answer) {
    std::lock_guard lock(m_);
    answers_[path] = std::move(answer);
  }
  // The request targets (path and query) in arrival order.
  std::vector<std::string> Targets() {
    std::lock_guard lock(m_);
    return targets_;
  }

 private:
  void Serve(const httplib::Request& req, httplib::Response& res) {
    Answer a;
    {
      std::lock_guard lock(m_);
      targets_.push_back(req.target);
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      a = it->second;
    }
    if (a.stall) Stall();
    res.status = a.status;
    if (!a.body.empty()) res.set_content(a.body, "application/json");
  }

  std::mutex m_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> targets_;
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
