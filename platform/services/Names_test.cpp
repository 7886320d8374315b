/*
 * Runs the name locator against one loopback HTTPS server and checks where a service resolves to,
 * what is sent, logged and cached, and when the batch lookup repeats. The fixture maps the host
 * names to that server, whose handler records a request and answers a lookup from the status and
 * body the test has set. A test sets the answer, calls Init, which starts a lookup, then Drive,
 * which finishes pending requests, and compares table, requests and log. The locator's state is
 * static, so the fixture resets it before and after a test.
 */
#include "platform/services/Names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "core/routine/CoroutineMgr.h"
#include "engine/io/File.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "platform/device/DeviceTesting.h"
#include "platform/services/PlatformWeb.h"
#include "platform/services/ServicesTesting.h"
#include "tools/loopback/LoopbackHttpsServer.h"

namespace KX {
namespace {

using engine::LogType;

// The loopback server is built with this list and the fixture maps the same names to its port, so
// a new host must be added here before a test can reach it. The list has 16 names: the moved host
// and five labels in three domains.
std::vector<std::string> ServerNames() {
  std::vector<std::string> names = {"moved.example.localhost"};
  for (const char* domain : {"kxw.localhost", "beta.kxw.localhost", "dev.kxw.localhost"}) {
    for (const char* label : {"name", "auth2", "chat", "translate", "gateway"}) {
      names.push_back(std::string(label) + "." + domain);
    }
  }
  return names;
}

using Seen = testing::SeenRequest;

// Collects what the locator hands over.
struct Collect : Names::ActionClass {
  // One element per call, so a test can tell a failed request, which adds nullopt, from no call at
  // all.
  std::vector<std::optional<std::string>> answers;
  void actionRequest(const std::optional<std::string>& answer) override { answers.push_back(answer); }
};

// One loopback HTTPS server stands for the name service and every located
// service; each host name of the three environments is mapped to it.
class NamesTest : public testing::DeviceTest {
 protected:
  NamesTest() {
    auto record = [this](const httplib::Request& req, httplib::Response& res) {
      // Recording comes before the branches, so a lookup that is stalled and not answered still
      // counts in Requests.
      requests.Add(req);
      std::unique_lock lock(mutex);
      if (req.path == "/batchlocate" && stallBatch) {
        // Stall blocks this server thread; with the mutex still held it would also block SetBatch
        // and the handling of other requests.
        lock.unlock();
        tls.Stall();
        res.status = 500;
      } else if (req.path == "/batchlocate") {
        res.status = batchStatus;
        res.set_content(batchAnswer, "application/json");
      } else if (req.path == "/missing") {
        res.status = 404;
      } else {
        res.set_content("answer " + req.path, "text/plain");
      }
    };
    tls.Server().Get(".*", record);
    tls.Server().Post(".*", record);
    // The mapping below reads the server's port, so the server is started first.
    tls.Start();
    engine::WebRequests::SetCaBundle(tls.CaFile());
    for (const std::string& name : ServerNames()) engine::WebRequests::MapHost(name, 443, "127.0.0.1", tls.Port());
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    player.Frame();
    Names::ResetForTests();
    // The locator logs under the class name Foundation, and the tests look for those lines.
    Foundation::SetDebugLogEnableWithClassName("Foundation", true);
    savePath = data.Path() + "/Names/";
  }
  ~NamesTest() override {
    Names::ResetForTests();
    CoroutineMgr::ResetForTests();
    engine::WebRequests::ResetForTests();
  }

  // The ids are fixed so that tests can write out the expected query and attributes. A second call
  // within a test stands for the next start of the game, with the cache file still in place.
  void Init(Names::Env env = Names::Env::gold) {
    Names::Init("azo", "1.2", env, "azo:1.2", "game:mygame", savePath);
  }
  void Drive() { testing::DriveRequests(player); }
  // The handler reads both values under the same mutex, so a lookup cannot get a new status with
  // an old body.
  void SetBatch(int status, std::string answer) {
    std::lock_guard lock(mutex);
    batchStatus = status;
    batchAnswer = std::move(answer);
  }
  std::vector<Seen> Requests(const std::string& path = {}) { return requests.Requests(path); }
  Seen One(const std::string& path) { return requests.One(path); }
  void ClearRequests() { requests.ClearRequests(); }
  // Needs a table filled by Init. at() throws for a service the table lacks, which fails the test.
  Names::NameResponseItem Entry(const std::string& name) { return Names::mNameResponses->at(name); }
  std::string CacheFile() { return savePath + "/pfName.txt"; }

  // The game time of each batch request sent while stepping `seconds` in steps of `step`.
  std::vector<double> BatchSendTimes(double seconds, double step) {
    // A request still active after a step is a new lookup, because the previous one was driven to
    // its end before stepping on. The count check proves that it was exactly one batch request. A
    // time can be late by up to one step: a send due at 10 s may be seen at 10.5 s with steps of
    // 0.5.
    std::vector<double> times;
    size_t count = Requests("/batchlocate").size();
    for (double t = 0; t < seconds; t += step) {
      player.Step(step);
      if (engine::WebRequests::ActiveCount() == 0) continue;
      times.push_back(engine::Time::GameTimeAsDouble());
      Drive();
      EXPECT_EQ(Requests("/batchlocate").size(), ++count);
    }
    return times;
  }

  loopback::LoopbackHttpsServer tls{ServerNames()};
  testing::RequestLog requests;
  std::mutex mutex;
  int batchStatus = 500;
  std::atomic<bool> stallBatch{false};
  std::string batchAnswer;
  std::string savePath;
};

// Covers the kinds of entry the tests tell apart: auth2 moves and has lists, gateway lacks
// https_port, chat and translate are absent, and extra is not a service of the locator.
const char* kMovedAnswer = R"({"servers":{
  "auth2":{"schema":"https|http","host":"moved.example.localhost","https_port":443,"path":"/a|/b"},
  "gateway":{"schema":"https","host":"gateway.kxw.localhost","path":""},
  "extra":{"schema":"https","host":"x"}}, "other":1})";

TEST_F(NamesTest, DefaultsPerEnvironmentAndTheUrlForms) {
  struct Case {
    Names::Env env;
    const char* domain;
  };
  // Each pass must replace the table of the one before. dev comes last, so the requests after the
  // loop go to gateway.dev.kxw.localhost.
  for (const Case& c : {Case{Names::Env::gold, "kxw.localhost"}, Case{Names::Env::beta, "beta.kxw.localhost"},
                        Case{Names::Env::dev, "dev.kxw.localhost"}}) {
    ClearRequests();
    Init(c.env);  // no cache file yet; the name service fails
    EXPECT_TRUE(WasLogged(LogType::Error, "pfName.txt"));
    // Checked before Drive, while no lookup has been answered, so these are the built-in entries.
    for (const char* service : {"auth2", "chat", "translate", "gateway"}) {
      const Names::NameResponseItem expected{{"https"}, std::string(service) + "." + c.domain, 443, {""}};
      EXPECT_EQ(Entry(service), expected) << service;
    }
    Drive();
    const Seen batch = One("/batchlocate");
    EXPECT_EQ(batch.host, std::string("name.") + c.domain);
    EXPECT_EQ(batch.query, "client_id=azo:1.2&services=auth2,chat,translate,gateway&user=game:mygame");
  }
  auto handler = std::make_shared<Collect>();
  // The URL puts its own slash before the path, so /characters arrives as //characters. The body
  // argument does not reach the server: the recorded GET has an empty body.
  EXPECT_TRUE(Names::PfRequest("gateway", "/characters", handler, "a=1", "body", "header"));
  EXPECT_TRUE(WasLogged(LogType::Log, "PfRequest url https://gateway.dev.kxw.localhost:443//characters"));
  Drive();
  EXPECT_EQ(One("//characters"), (Seen{"GET", "gateway.dev.kxw.localhost", "//characters", "a=1", ""}));
  ASSERT_EQ(handler->answers.size(), 1u);
  EXPECT_EQ(handler->answers[0], "answer //characters");
  // A failed request hands over nothing; an unknown service sends nothing.
  EXPECT_TRUE(Names::PfRequest("gateway", "missing", handler, "", "", ""));
  Drive();
  ASSERT_EQ(handler->answers.size(), 2u);
  EXPECT_EQ(handler->answers[1], std::nullopt);
  EXPECT_TRUE(WasLogged(LogType::Log, "Get Name Compoent: Error "));
  EXPECT_FALSE(Names::PfRequest("nope", "x", handler, "", "", ""));
  EXPECT_FALSE(Names::PfRequestPost("nope", "x", handler, {"user"}, "", "", ""));
  EXPECT_TRUE(WasLogged(LogType::Log, "PfRequest error:  unkown servernope"));
  EXPECT_EQ(engine::WebRequests::ActiveCount(), 0u);
  // A request without a handler still goes out.
  EXPECT_TRUE(Names::PfRequest("chat", "x", nullptr, "", "", ""));
  Drive();
  EXPECT_EQ(Requests("/x").size(), 1u);
  EXPECT_EQ(handler->answers.size(), 2u);
}

TEST_F(NamesTest, ParametersAndFormPostsWithoutValuesInTheLog) {
  Init();
  Drive();
  EXPECT_EQ(Names::GetAttribute("scope"), "auth,pay,message");
  EXPECT_EQ(Names::GetAttribute("client_id"), "azo:1.2");
  EXPECT_EQ(Names::GetAttribute("user"), "game:mygame");
  EXPECT_EQ(Names::GetAttribute("game_id"), "azo");
  EXPECT_EQ(Names::GetAttribute("device_id"), engine::Device::Facts().deviceUniqueIdentifier);
  EXPECT_EQ(Names::GetAttribute("never-set"), "");
  Names::SetAttribute("password", "SECRET-PASSWORD");
  Names::SetAttribute("access_token", "SECRET-TOKEN");
  // The space, colon and ampersand exercise the form encoding: u d&1 is posted as u+d%261 and
  // decoded back by the server.
  Names::SetAttribute("user", "anonymous:u d&1");
  auto handler = std::make_shared<Collect>();
  // client_key has no value, and its field is posted empty rather than left out. The query
  // argument is not sent; the recorded query is empty.
  ASSERT_TRUE(Names::PfRequestPost("auth2", "/authorize", handler, {"user", "password", "client_key", "access_token"},
                                   "q=SECRET-QUERY", "", ""));
  ASSERT_TRUE(Names::PfRequest("gateway", "/characters", handler, "access_token=SECRET-TOKEN&x=1", "", ""));
  Drive();
  EXPECT_EQ(One("//authorize"),
            (Seen{"POST", "auth2.kxw.localhost", "//authorize", "",
                  "user=anonymous%3Au+d%261&password=SECRET-PASSWORD&client_key=&access_token=SECRET-TOKEN",
                  {{"user", "anonymous:u d&1"}, {"password", "SECRET-PASSWORD"}, {"client_key", ""},
                   {"access_token", "SECRET-TOKEN"}}}));
  EXPECT_EQ(handler->answers.size(), 2u);
  EXPECT_TRUE(WasLogged(LogType::Log, "PfRequestPost field client_key"));
  EXPECT_TRUE(WasLogged(LogType::Log, "WebRequstPostPF Post url: send: https://auth2.kxw.localhost:443//authorize"));
  // The log may name a field or show the URL without its query, but not a value from the
  // attributes, the form or either query.
  for (const auto& m : logged) EXPECT_EQ(m.message.find("SECRET"), std::string::npos) << m.message;
  // A second Init starts over.
  Init();
  EXPECT_EQ(Names::GetAttribute("password"), "");
}

TEST_F(NamesTest, AnAnswerMovesEntriesIsCachedAndAppliedAtTheNextInit) {
  SetBatch(200, kMovedAnswer);
  Init();
  Drive();
  EXPECT_EQ(Entry("auth2"), (Names::NameResponseItem{{"https", "http"}, "moved.example.localhost", 443, {"/a", "/b"}}));
  // An accepted entry replaces the default as a whole: the missing https_port becomes -1 instead
  // of falling back to 443, and the URL below shows that port as it stands.
  EXPECT_EQ(Entry("gateway"), (Names::NameResponseItem{{"https"}, "gateway.kxw.localhost", -1, {""}}));
  EXPECT_EQ(Entry("chat").host, "chat.kxw.localhost");  // absent from the answer
  EXPECT_EQ(Names::mNameResponses->count("extra"), 0u);
  auto handler = std::make_shared<Collect>();
  Names::PfRequestPost("auth2", "/authorize", handler, {}, "", "", "");
  Drive();
  EXPECT_EQ(One("//authorize").host, "moved.example.localhost");
  Names::PfRequest("gateway", "", handler, "", "", "");
  EXPECT_TRUE(WasLogged(LogType::Log, "PfRequest url https://gateway.kxw.localhost:-1/"));
  // The write runs on the shared pool, so the file is read only after this wait. It holds the
  // answer as received, unknown members included, plus a newline.
  Names::WaitForCacheWrites();
  EXPECT_EQ(engine::File::ReadAllText(CacheFile()), std::string(kMovedAnswer) + "\n");

  // The next start has the cached entry before the name service answers.
  SetBatch(500, "");
  Init();
  // Checked before Drive, so the moved host can only have come from the cache file.
  EXPECT_EQ(Entry("auth2").host, "moved.example.localhost");
  Drive();
  EXPECT_EQ(Entry("auth2").host, "moved.example.localhost");
}

TEST_F(NamesTest, RefusedEntriesAndAnswersThatDoNotParseChangeNothing) {
  Names::NameResponseItem before{{"https"}, "auth2.kxw.localhost", 443, {""}};
  struct Case {
    const char* answer;
    bool parses;
    bool moved;  // auth2 replaced by "moved.example.localhost"
    bool plainHttp = false;
  };
  // Parsing and moving are separate results: an empty servers object parses and changes nothing.
  // The first schema decides, so ftp|https is refused although https follows. A host that holds a
  // path, user or port, starts with a dash or is empty is refused, while a port of the wrong type
  // does not stop the move.
  const Case cases[] = {
      {"not json", false, false},
      {"[1,2]", false, false},
      {R"({"other":{}})", false, false},
      {R"({"servers":[]})", false, false},
      {R"({"servers":{}})", true, false},
      {R"({"servers":{"auth2":{"host":"moved.example.localhost"}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https"}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"http","host":"moved.example.localhost"}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"http","host":"moved.example.localhost"}}})", true, true, true},
      {R"({"servers":{"auth2":{"schema":"ftp|https","host":"moved.example.localhost"}}})", true, false, true},
      {R"({"servers":{"auth2":{"schema":"https","host":"evil.test/steal?x="}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https","host":"user@evil.test"}}})", true, false, true},
      {R"({"servers":{"auth2":{"schema":"https","host":"evil.test:8443"}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https","host":""}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https","host":"-bad.test"}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https","host":5}}})", true, false},
      {R"({"servers":{"auth2":{"schema":"https","host":"moved.example.localhost","https_port":"443"}}})", true, true},
  };
  for (const Case& c : cases) {
    PlatformWeb::AllowPlainHttp = c.plainHttp;
    // A fresh table per case keeps one case's move out of the next. It holds auth2 alone, so the
    // size check shows that no service is added.
    Names::NameTable table{{"auth2", before}};
    EXPECT_EQ(Names::HandleJsonStructure(c.answer, table), c.parses) << c.answer;
    EXPECT_EQ(table.at("auth2").host, c.moved ? "moved.example.localhost" : "auth2.kxw.localhost") << c.answer;
    EXPECT_EQ(table.size(), 1u) << c.answer;
  }
  // The setting is static, and the altered cache below is refused only while plain http is off.
  PlatformWeb::AllowPlainHttp = false;

  // A useless answer leaves the cached one in place; a tampered cache is refused too.
  SetBatch(200, kMovedAnswer);
  Init();
  Drive();
  Names::WaitForCacheWrites();
  SetBatch(200, "<html>maintenance</html>");
  Init();
  Drive();
  Names::WaitForCacheWrites();
  EXPECT_EQ(engine::File::ReadAllText(CacheFile()), std::string(kMovedAnswer) + "\n");
  EXPECT_EQ(Entry("auth2").host, "moved.example.localhost");
  engine::File::WriteAllText(CacheFile(), R"({"servers":{"auth2":{"schema":"http","host":"evil.test"}}})");
  SetBatch(500, "");
  Init();
  // Cached text passes the same checks as an answer from the network. Its http schema is refused,
  // so auth2 has its full default again.
  EXPECT_EQ(Entry("auth2"), before);
  EXPECT_TRUE(WasLogged(LogType::Error, "refused the located entry for auth2"));
}

TEST_F(NamesTest, TheLogShowsAnAnswerWithoutItsSecretsAndAnUnreadableOneByItsLength) {
  struct Case {
    std::string answer;
    std::string shown;
  };
  // The brackets match, so it is the nesting that makes this text unreadable; twice 100000
  // brackets give the 200000 bytes shown.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // The second text lacks its closing brace, so it is withheld whole and only its 39 bytes are
  // told. The third is complete, and its token is masked in spite of the capitals in the key.
  const Case cases[] = {
      {deep, "(unreadable answer of 200000 bytes, withheld)"},
      {R"({"servers":{},"Access_Token":"SECRET-1")", "(unreadable answer of 39 bytes, withheld)"},
      {R"({"servers":{},"Access_Token":"SECRET-2"})", R"({"servers":{},"Access_Token":"***"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    logged.clear();
    SetBatch(200, c.answer);
    Init();
    Drive();
    EXPECT_TRUE(WasLogged(LogType::Log, "Foundation : Get Name: receive: " + c.shown));
    for (const auto& m : logged) {
      EXPECT_LT(m.message.size(), 200u);
      EXPECT_EQ(m.message.find("SECRET"), std::string::npos) << m.message;
    }
  }
}

TEST_F(NamesTest, AFailingCacheWriteIsLoggedAndTheLocatorGoesOn) {
  // A plain file in the folder's place makes both reading and writing pfName.txt below it fail.
  engine::File::WriteAllText(data.Path() + "/blocker", "a file where the folder should be");
  savePath = data.Path() + "/blocker";
  SetBatch(200, kMovedAnswer);
  Init();
  Drive();
  Names::WaitForCacheWrites();
  EXPECT_GE(CountLogged(LogType::Error), 2u);  // the read and the write
  // The answer reaches the table in memory even when it cannot be cached.
  EXPECT_EQ(Entry("auth2").host, "moved.example.localhost");
  auto handler = std::make_shared<Collect>();
  EXPECT_TRUE(Names::PfRequest("auth2", "x", handler, "", "", ""));
  Drive();
  EXPECT_EQ(handler->answers.size(), 1u);
}

TEST_F(NamesTest, TheLookupScheduleOnGameTime) {
  Init();
  Drive();  // the first send, at 0
  std::vector<double> times = {0};
  for (double t : BatchSendTimes(2100, 0.5)) times.push_back(t);
  std::vector<double> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  // After the four delays the chain waits refreshTime and begins again at 10. The sends fall near
  // 10, 40, 100, 280, 2080 and 2090 s, and the next, near 2120, lies beyond the 2100 s stepped.
  // The tolerance covers one step of 0.5 s.
  const std::vector<double> expected = {10, 30, 60, 180, 1800, 10};
  ASSERT_EQ(gaps.size(), expected.size());
  for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expected[i], 0.51) << i;
  EXPECT_TRUE(WasLogged(LogType::Log, "can not connect Name server"));
  for (const auto& m : logged) EXPECT_EQ(m.message.find("client_id"), std::string::npos) << m.message;
}

TEST_F(NamesTest, ASuccessRefreshesAfterHalfAnHourThenFailuresRetry) {
  SetBatch(200, kMovedAnswer);
  Init();
  Drive();
  SetBatch(500, "");
  std::vector<double> times = {0};
  for (double t : BatchSendTimes(1880, 0.5)) times.push_back(t);
  // The first send at 0, then about 1800, 1810 and 1840 s; the following delay of 60 s would lead
  // to 1900, past the 1880 s stepped.
  ASSERT_EQ(times.size(), 4u);
  EXPECT_NEAR(times[1], 1800, 0.51);
  EXPECT_NEAR(times[2] - times[1], 10, 0.51);
  EXPECT_NEAR(times[3] - times[2], 30, 0.51);
  EXPECT_EQ(Entry("auth2").host, "moved.example.localhost");  // failures keep what was located
}

TEST_F(NamesTest, ASilentNameServiceTimesOutAndTheChainGoesOn) {
  stallBatch = true;
  Init();
  // The lookup gives up after 30 s and the first retry waits 10 s more, so the second send is due
  // near 40 s and 45 steps of one second reach it.
  for (int second = 0; second < 45; ++second) {
    player.Step(1);
    engine::WebRequests::Update(10);
  }
  EXPECT_TRUE(WasLogged(LogType::Log, "Get Name Compoent: send: error in translating "));
  // No more game time is stepped here; the loop lets the second request arrive, and its bound
  // makes a lost one fail the test instead of hanging it.
  for (int i = 0; i < 3000 && Requests("/batchlocate").size() < 2; ++i) engine::WebRequests::Update(10);
  EXPECT_EQ(Requests("/batchlocate").size(), 2u);
  engine::WebRequests::ResetForTests();
  tls.Release();
}

}  // namespace
}  // namespace KX
