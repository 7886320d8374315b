/*
 * Posts real notifications to a loopback HTTPS server and compares what arrives. The fixture maps
 * the host robot.test to that server, points the notifier at it and records each POST. Since
 * sending does not wait, a test calls Notify, then Drive to advance the requests to their end, and
 * only then reads Posts; One does the last two steps for a single post. The notifier's settings
 * are static, so they are reset on both sides of a test.
 */
#include "devtools/notifier/DingDingNotifier.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"
#include "tools/loopback/LoopbackHttpsServer.h"

namespace KXW {
namespace {

struct Posted {
  std::string method, path, query, contentType, body;
};

class DingDingNotifierTest : public ::testing::Test {
 protected:
  DingDingNotifierTest() {
    tls.Server().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a server thread while the test thread may be reading posted, so both
      // sides take the lock.
      std::lock_guard lock(mutex);
      // The query is cut from the raw target, so it is compared as sent and not after parameter
      // parsing.
      const size_t mark = req.target.find('?');
      posted.push_back({req.method, req.path, mark == std::string::npos ? "" : req.target.substr(mark + 1),
                        req.get_header_value("Content-Type"), req.body});
      res.set_content(R"({"errcode":0})", "application/json");
    });
    tls.Start();
    engine::WebRequests::SetCaBundle(tls.CaFile());
    // Lets the notifier use a plain https address on port 443 while the connection goes to the
    // port the loopback server listens on.
    engine::WebRequests::MapHost("robot.test", 443, "127.0.0.1", tls.Port());
    DingDingNotifier::ResetForTests();
    DingDingNotifier::Initialize("https://robot.test/robot/send?access_token=" + std::string(64, 'a'),
                                 "https://build.test/icon.png");
  }
  ~DingDingNotifierTest() override {
    DingDingNotifier::ResetForTests();
    engine::WebRequests::ResetForTests();
  }

  // Advances the requests in flight until every one has ended.
  void Drive() {
    // The bound turns a request that never ends into a failed assertion instead of a hang. That
    // assertion leaves only Drive; the calling test goes on.
    for (int i = 0; i < 3000 && engine::WebRequests::ActiveCount() > 0; ++i) engine::WebRequests::Update(10);
    ASSERT_EQ(engine::WebRequests::ActiveCount(), 0u);
  }
  std::vector<Posted> Posts() {
    std::lock_guard lock(mutex);
    return posted;
  }
  // On a wrong count it returns an empty Posted, so the caller's comparisons fail without an index
  // out of range.
  Posted One() {
    Drive();
    auto all = Posts();
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " posts";
      return {};
    }
    return all[0];
  }

  loopback::LoopbackHttpsServer tls{{"robot.test"}};
  std::mutex mutex;
  std::vector<Posted> posted;
};

TEST_F(DingDingNotifierTest, LinkMessageIsCompactWithKeysInOrder) {
  DingDingNotifier::Notify("Build", "apk ready", "https://build.test/a.apk");
  Posted p = One();
  EXPECT_EQ(p.method, "POST");
  EXPECT_EQ(p.path, "/robot/send");
  EXPECT_EQ(p.query, "access_token=" + std::string(64, 'a'));
  EXPECT_EQ(p.contentType, "application/json");
  EXPECT_EQ(p.body,
            R"({"msgtype":"link","link":{"text":"apk ready","title":"Build",)"
            R"("picUrl":"https://build.test/icon.png","messageUrl":"https://build.test/a.apk"}})");
}

TEST_F(DingDingNotifierTest, TextMessageHasOneSpaceAfterColonsAndComma) {
  DingDingNotifier::Notify("done");
  EXPECT_EQ(One().body, R"({"msgtype": "text", "text": {"content": "done"}})");
}

TEST_F(DingDingNotifierTest, DefaultTitleAndEscapedQuotes) {
  DingDingNotifier::Notify("say \"hi\"\n", "https://build.test/b");
  Posted p = One();
  auto json = nlohmann::ordered_json::parse(p.body);  // throws if the quote broke it
  EXPECT_EQ(json["link"]["title"], "打包");
  EXPECT_EQ(json["link"]["text"], "say \"hi\"\n");
  EXPECT_NE(p.body.find(R"("title":"打包")"), std::string::npos) << p.body;

  DingDingNotifier::Notify("a \"b\"");
  Drive();
  // Index 1, since posted still holds the link message sent above.
  EXPECT_EQ(Posts().at(1).body, R"({"msgtype": "text", "text": {"content": "a \"b\""}})");
}

TEST_F(DingDingNotifierTest, EmptyInitializeArgumentsKeepTheCurrentValues) {
  const std::string url = DingDingNotifier::DingDingUrl;
  DingDingNotifier::Initialize("", "https://build.test/new.png");
  EXPECT_EQ(DingDingNotifier::DingDingUrl, url);
  DingDingNotifier::Initialize("", "");
  EXPECT_EQ(DingDingNotifier::DingDingPic, "https://build.test/new.png");
  // The earlier address was kept, so this post still reaches the loopback server and shows the new
  // picture in use.
  DingDingNotifier::Notify("t", "m", "u");
  EXPECT_EQ(nlohmann::json::parse(One().body)["link"]["picUrl"], "https://build.test/new.png");
}

TEST_F(DingDingNotifierTest, PostsAreNotAwaitedAndFailuresAreSilent) {
  // Several posts in flight at once, each finishing on later updates.
  DingDingNotifier::PostNotify(R"({"a":1})");
  DingDingNotifier::PostNotify(R"({"a":2})");
  Drive();
  auto both = Posts();
  ASSERT_EQ(both.size(), 2u);
  // Arrival order is not fixed for posts in flight together, so the bodies are only required to
  // differ.
  EXPECT_NE(both[0].body, both[1].body);

  // Plain http is refused unless the test setting allows it; nothing is thrown.
  loopback::LoopbackHttpServer plain;
  plain.Server().set_keep_alive_max_count(1);  // closes at once, so the server stops without waiting
  std::atomic<int> plainPosts{0};
  plain.Server().Post(".*", [&](const httplib::Request&, httplib::Response&) { ++plainPosts; });
  plain.Start();
  DingDingNotifier::Initialize("http://127.0.0.1:" + std::to_string(plain.Port()) + "/robot/send?access_token=x", "");
  // The refusal is silent, so the proof is the server's count staying at 0 until AllowPlainHttp is
  // set.
  EXPECT_NO_THROW(DingDingNotifier::Notify("plain"));
  Drive();
  EXPECT_EQ(plainPosts, 0);
  DingDingNotifier::AllowPlainHttp = true;
  DingDingNotifier::Notify("plain");
  Drive();
  EXPECT_EQ(plainPosts, 1);
  // An unreachable robot is silent too.
  DingDingNotifier::Initialize("https://127.0.0.1:1/robot/send", "");
  EXPECT_NO_THROW(DingDingNotifier::Notify("nobody"));
  Drive();
  // Still the two posts from the start: nothing sent after the address changed came to the TLS
  // server.
  EXPECT_EQ(Posts().size(), 2u);
}

TEST(DingDingNotifierDefaults, NoAccessTokenIsBuiltIn) {
  DingDingNotifier::ResetForTests();
  const std::string url = DingDingNotifier::DingDingUrl;
  EXPECT_EQ(url.substr(0, 8), "https://");
  // 13 is the length of "access_token=", so an address ending there has no token after it.
  EXPECT_EQ(url.substr(url.size() - 13), "access_token=");
}

}  // namespace
}  // namespace KXW
