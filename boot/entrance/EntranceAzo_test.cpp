/*
 * Runs the configuration-service routines against a local test server and checks them from
 * outside: which targets were requested and in what order, which entrance address was stored, what
 * was logged and what "error_code" holds. Some tests start at AzoReq and follow the path on;
 * others enter at NameReq, OnNameAck or AzoEntranceReq to isolate one step.
 */
#include <gtest/gtest.h>

#include "boot/entrance/Entrance.h"
#include "boot/entrance/EntranceTesting.h"

namespace KXW::testing {
namespace {

using Keys = Entrance::EntranceInfoKeys;

// The configuration-service path: configuration, locate, entrance.
class AzoTest : public EntranceTest {
 protected:
  // The text Entrance::ClientID builds from game id v7 and version 1.2.0, expected in every
  // request's query.
  const std::string clientId = "client_id=v7:1.2.0";
};

// Of the six members only "a" is usable: "b" and "c" fail the exact match with "gold", "d" is no
// object, "e" has an empty name and "f" has no servers.
TEST_F(AzoTest, ThePathFollowsGoldServersAndRepeatsABoundedNumberOfRounds) {
  // Bounds the repetition, so the expected list is two rounds of two requests.
  EntranceSettings::SetAzoMaxTries(2);
  server.Set("/config", {200, R"({
      "a": {"env": "gold", "servers": {"name": ")" + server.Url("/s1") + R"("}},
      "b": {"env": "beta", "servers": {"name": ")" + server.Url("/beta") + R"("}},
      "c": {"env": "Gold", "servers": {"name": ")" + server.Url("/upper") + R"("}},
      "d": 5,
      "e": {"env": "gold", "servers": {"name": ""}},
      "f": {"env": "gold"}})"});
  server.Set("/s1/locate", {200, R"({"schema": "https", "host": "127.0.0.1", "https_port": )" +
                                     std::to_string(server.Port()) + R"(, "path": "p"})"});

  Run(Entrance::AzoReq());

  // The discovered address speaks TLS, which the plain test server does not:
  // every entrance request fails and the path starts over, twice in all.
  const std::string locate = "/s1/locate?" + clientId + "&service=gateway";
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/config?" + clientId, locate, "/config?" + clientId, locate}));
  EXPECT_EQ(Entrance::EntranceAzoUrl(), "https://127.0.0.1:" + std::to_string(server.Port()) + "/p/client/config");
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "AzoReq: giving up after 2 tries"));
  // Giving up after the last round is only logged; it leaves "error_code" empty.
  EXPECT_EQ(Info(Keys::errorCode), "");
}

// A 503 and an empty 200 both move on to the next server. The first server with a readable answer
// ends the search even though its schema is unusable, so /never is not asked.
TEST_F(AzoTest, NameReqTriesTheNextServerAfterAFailure) {
  server.Set("/empty/locate", {200, ""});
  server.Set("/bad/locate", {503, "busy"});
  server.Set("/good/locate", {200, R"({"schema": "http", "host": "h", "https_port": 1, "path": ""})"});
  // A recognisable earlier address shows later that nothing replaced it.
  Entrance::SetEntranceAzoUrl("https://before/client/config");

  Run(Entrance::NameReq({server.Url("/bad"), server.Url("/empty"), server.Url("/good"), server.Url("/never")}));

  const std::string q = "/locate?" + clientId + "&service=gateway";
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/bad" + q, "/empty" + q, "/good" + q}));
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "Server Get Empty - " + server.Url("/empty" + q)));
  // Not https: ends silently.
  EXPECT_EQ(Entrance::EntranceAzoUrl(), "https://before/client/config");
}

// An empty queue is no network failure, so "error_code" stays empty as well.
TEST_F(AzoTest, NameReqWithNoServersEndsWithoutARequest) {
  Run(Entrance::NameReq({}));
  EXPECT_TRUE(server.Targets().empty());
  EXPECT_EQ(Info(Keys::errorCode), "");
}

TEST_F(AzoTest, LocateAnswersBuildTheEntranceAddress) {
  // The addresses point at a closed loopback port: the entrance request that
  // follows fails at once and, with one round allowed, the path ends.
  auto* closed = new TestServer();
  // Read while the server still exists; deleting it afterwards frees the port, so nothing answers
  // there.
  const std::string port = std::to_string(closed->Port());
  delete closed;
  const std::string host = R"("host": "127.0.0.1", )";
  // The first two cases show the port accepted as a number and as a string, and an empty path
  // adding no extra slash. The last nests 100000 levels, far over the parser's limit of 64, and so
  // counts as no JSON.
  struct Case {
    std::string answer;
    std::string url;  // empty: unchanged
  } cases[] = {
      {R"({"schema": "https", )" + host + R"("https_port": )" + port + R"(, "path": "v7"})",
       "https://127.0.0.1:" + port + "/v7/client/config"},
      {R"({"schema": "https", )" + host + R"("https_port": ")" + port + R"(", "path": ""})",
       "https://127.0.0.1:" + port + "/client/config"},
      {R"({"schema": "http", )" + host + R"("https_port": 1, "path": ""})", ""},
      {R"({"schema": "https", )" + host + R"("path": ""})", ""},
      {R"(["schema", "https"])", ""},
      {"not json", ""},
      {R"({"schema": )" + std::string(100000, '[') + std::string(100000, ']') + ", " + host +
           R"("https_port": 1, "path": ""})",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Set again for each case, because an earlier one may have replaced the address.
    Entrance::SetEntranceAzoUrl("https://before/client/config");
    EntranceSettings::SetAzoMaxTries(1);
    Run(Entrance::OnNameAck(c.answer));
    EXPECT_EQ(Entrance::EntranceAzoUrl(), c.url.empty() ? "https://before/client/config" : c.url);
  }
}

// Unlike EntranceReq, this request leaves its listeners registered, hence the count of 1 after the
// event was heard.
TEST_F(AzoTest, TheConfiguredEntranceAnswerIsStoredAndListenersStay) {
  server.Set("/client/config", {200, R"({"gate_addr": "via-config", "sign": "K"})"});
  Entrance::SetEntranceAzoUrl(server.Url("/client/config"));
  std::vector<bool> heard;
  Entrance::OnEntrance.Add([&heard](bool ok) { heard.push_back(ok); });

  Run(Entrance::AzoEntranceReq());

  EXPECT_EQ(server.Targets(),
            std::vector<std::string>{"/client/config?" + clientId + "&bundle_id=com.orvanta.rustconvoys.gplay"});
  EXPECT_EQ(Info("gate_addr"), "via-config");
  EXPECT_EQ(heard, std::vector<bool>{true});
  EXPECT_EQ(Entrance::OnEntrance.Count(), 1);
}

// A status of 500 and an empty 200 are treated alike.
TEST_F(AzoTest, AFailedConfigurationRequestEndsThePath) {
  for (TestServer::Answer answer : {TestServer::Answer{500, "x"}, TestServer::Answer{200, ""}}) {
    server.Set("/config", answer);
    // Cleared so that the check below sees the code written by this iteration and not the previous
    // one.
    Entrance::SetEntranceInfo(Keys::errorCode, "");
    Run(Entrance::AzoReq());
    EXPECT_TRUE(WasLogged(engine::LogType::Error, "AzoReq error: " + server.Url("/config?" + clientId)));
    EXPECT_EQ(Info(Keys::errorCode), "entrance network error");
  }
  // The address is logged on failure only: it carries query values.
  EXPECT_FALSE(WasLogged(engine::LogType::Log, "AzoReq: " + server.Url("/config")));
  // One request for each of the two runs: a failed configuration request is not repeated, whatever
  // number of rounds is allowed.
  EXPECT_EQ(server.Targets().size(), 2u);
}

// The answer is readable but yields an empty queue, so the single target is the configuration
// request itself.
TEST_F(AzoTest, AConfigurationWithoutGoldServersLocatesNothing) {
  server.Set("/config", {200, R"({"a": {"env": "beta", "servers": {"name": "x"}}})"});
  Run(Entrance::AzoReq());
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "No Server"));
  EXPECT_EQ(server.Targets().size(), 1u);
}

}  // namespace
}  // namespace KXW::testing
