/*
 * Exercises the POST routines against a real HTTP server on the loopback address. Each test starts
 * a post, then pumps the web requests and the player's frames until the routine manager is empty,
 * and compares what the server recorded with the errors the callback collected. The timeout test
 * moves the engine clock by hand instead of waiting.
 */
#include "net/connector/NetHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/routine/CoroutineMgr.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"

#include "tools/loopback/LoopbackHttpServer.h"

namespace KXW {
namespace {

// The loopback server of these tests: it records what it was posted, and
// "/stall" answers only when released.
class PostServer : public loopback::LoopbackHttpServer {
 public:
  PostServer() {
    // The server runs its handlers on threads of its own, so what they record is written under the
    // lock.
    Server().Post("/ok", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      lastType = req.get_header_value("Content-Type");
      lastToken = req.get_header_value("X-Token");
      lastBody = req.body;
      ++posts;
      res.set_content("ignored", "text/plain");
    });
    Server().Post("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    Server().Post("/stall", [this](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(m_);
        ++stalled;
      }
      // Blocks outside the inner scope, with the lock already released; otherwise Stalled() would
      // hang for as long as the answer is held back.
      Stall();
      res.set_content("late", "text/plain");
    });
    Start();
  }
  // Stopped here and not left to the base class: the handlers use this class's members, which are
  // gone by the time a base destructor runs.
  ~PostServer() { Stop(); }
  int Stalled() {
    std::lock_guard lock(m_);
    return stalled;
  }

  std::mutex m_;
  std::string lastType, lastToken, lastBody;
  int posts = 0;
  int stalled = 0;
};

struct NetHttpTest : engine::testing::EngineTest {
  PostServer server;
  std::vector<std::string> errors;
  NetHttp::ErrorCallback onError = [this](const std::string& e) { errors.push_back(e); };

  // The manager is a component, so it is put on a scene object and given one frame before a test
  // posts anything.
  void SetUp() override {
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    player.Frame();
  }
  void TearDown() override {
    CoroutineMgr::ResetForTests();
    engine::WebRequests::ResetForTests();
    // Timeout is shared by the whole process, so the shortened value of one test must not reach
    // the next.
    NetHttp::Timeout = 30.0;
  }
  // Frames until every routine has ended, waiting on network activity, not on time.
  void RunToEnd() {
    // The cap on the rounds turns a routine that never ends into a failed assertion below, not a
    // hang.
    for (int i = 0; i < 3000 && CoroutineMgr::Count() > 0; ++i) {
      engine::WebRequests::Update(10);
      player.Frame();
    }
    ASSERT_EQ(CoroutineMgr::Count(), 0u);
  }
};

TEST_F(NetHttpTest, FormAndTextPostsReachTheServerAndSuccessCallsNothing) {
  // The fields are given out of order on purpose: the map sorts them by key, so a comes before b.
  // The body also shows the escaping, with & as %26 and the space as a plus sign.
  NetHttp::Post(server.Url("/ok"), {{"b", "2 3"}, {"a", "&"}}, onError);
  RunToEnd();
  EXPECT_EQ(server.lastType, "application/x-www-form-urlencoded");
  EXPECT_EQ(server.lastBody, "a=%26&b=2+3");

  NetHttp::Post(server.Url("/ok"), std::string("{\"k\": 1}"), {{"X-Token", "t1"}}, onError);
  RunToEnd();
  EXPECT_EQ(server.lastType, "application/x-www-form-urlencoded");
  EXPECT_EQ(server.lastToken, "t1");
  EXPECT_EQ(server.lastBody, "%7B%22k%22%3A+1%7D");
  EXPECT_EQ(server.posts, 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(NetHttpTest, EveryFailureReachesTheCallbackOnce) {
  NetHttp::Post(server.Url("/fail"), NetHttp::Fields{}, onError);
  RunToEnd();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0].empty());

  // Nothing is expected to listen on this port, so the connection itself fails. That covers the
  // network error, where the case above covers the HTTP status.
  NetHttp::Post("http://127.0.0.1:1/", NetHttp::Fields{}, onError);
  RunToEnd();
  EXPECT_EQ(errors.size(), 2u);

  // A header the request refuses is a failure too, not a lost report.
  NetHttp::Post(server.Url("/ok"), std::string("x"), {{"X-Bad", "a\r\nb"}}, onError);
  RunToEnd();
  EXPECT_EQ(errors.size(), 3u);
  // The refused header throws while the request is being built, before Send, so the server never
  // sees that post.
  EXPECT_EQ(server.posts, 0);

  // Without a callback a failure is silent.
  NetHttp::Post(server.Url("/fail"), NetHttp::Fields{}, nullptr);
  RunToEnd();
  EXPECT_EQ(errors.size(), 3u);
}

TEST_F(NetHttpTest, AStalledPostTimesOutOnTheEngineClock) {
  NetHttp::Timeout = 5.0;
  NetHttp::Post(server.Url("/stall"), NetHttp::Fields{{"a", "1"}}, onError);
  // Waits until the server holds the request, so that the time measured below is spent waiting for
  // the answer and not for the connection.
  for (int i = 0; i < 3000 && server.Stalled() == 0; ++i) engine::WebRequests::Update(10);
  ASSERT_EQ(server.Stalled(), 1);
  // 4.9 seconds is just short of the limit of 5.0, and another 0.2 makes 5.1, just past it.
  engine::Clock::AdvanceSeconds(4.9);
  player.Frame();
  EXPECT_TRUE(errors.empty());
  engine::Clock::AdvanceSeconds(0.2);
  RunToEnd();
  EXPECT_EQ(errors, std::vector<std::string>{"Request timeout"});
}

}  // namespace
}  // namespace KXW
