// The Kinesis and Mobile Analytics proxies over our cloud client, against a
// loopback HTTPS stand-in of the identity, Kinesis and Mobile Analytics
// services that checks every signature.
#include "platform/analytics/CloudAnalyticsProxies.h"

#include <gtest/gtest.h>

#include "engine/runtime/Player.h"
#include "platform/analytics/KitTesting.h"
#include "platform/analytics/cloud/AwsCloudKit.h"
#include "platform/analytics/cloud/CloudTesting.h"

namespace KXW {
namespace {

using Cloud::testing::CloudServer;
using Code = SDKAnalytics::ResultCode;

// Runs both proxies against a local server. The members are built before the constructor body and
// destroyed after the destructor body, so the server is still up while the destructor waits for
// the kit to finish its requests.
class CloudProxiesTest : public testing::KitTest {
 protected:
  CloudProxiesTest() {
    // The kit goes in before the proxies are made, and SDKAnalytics is bootstrapped before the
    // proxies that register with it.
    Cloud::SetKit(kit);
    SDKAnalytics::Bootstrap();
    KinesisAnalyticsProxy::BootstrapInit();
    MobileAnalyticsProxy::BootstrapInit();
  }
  ~CloudProxiesTest() override {
    // Wait first: completions still running on the kit's thread read the static state that the
    // lines below clear.
    kit->WaitIdle();
    Cloud::SetKit(nullptr);
    KinesisAnalyticsProxy::ResetForTests();
    MobileAnalyticsProxy::ResetForTests();
    SDKAnalytics::_inst = nullptr;
    engine::WebRequests::ResetForTests();
  }

  // Turns each answer into one string: OK with an empty message gives "OK", and a failure with
  // message "x" gives "Error x". The callback captures this, so it must not outlive the fixture.
  SDKAnalytics::InitCallBack Record() {
    return [this](Code code, const std::string& msg, const std::any&) {
      answers.push_back((code == Code::OK ? "OK" : "Error") + (msg.empty() ? "" : " " + msg));
    };
  }

  // For Kinesis the region travels in the second string argument, where Mobile Analytics takes its
  // app id; the third is left empty.
  void InitKinesis(const std::string& region, bool debug = false) {
    SDKAnalytics::Init(SDKAnalytics::Mode::Kinesis, Record(), "us-east-1:pool", region, "", debug, std::nullopt);
  }

  std::shared_ptr<Cloud::AwsCloudKit> kit = std::make_shared<Cloud::AwsCloudKit>();
  CloudServer server{{"us-east-1", "eu-west-1"}};
  std::vector<std::string> answers;
};

TEST_F(CloudProxiesTest, KinesisEventsAreSignedRecordsOfTheStreamAndPartition) {
  // The first region is for the identity service and the second for the stream, which is why the
  // host expected below is in eu-west-1 while the identity calls go to us-east-1.
  InitKinesis("us-east-1;eu-west-1");
  EXPECT_EQ(answers, (std::vector<std::string>{"OK"}));
  EXPECT_EQ(KinesisAnalyticsProxy::KinesisCognitoIdentityRegion, "us-east-1");
  EXPECT_EQ(KinesisAnalyticsProxy::KinesisRegion, "eu-west-1");

  SDKAnalytics::TraceEvent(SDKAnalytics::Mode::Kinesis, "login");
  SDKAnalytics::TraceEventI(SDKAnalytics::Mode::Kinesis, "level", "P", 3);
  // The accented letter takes more than one byte in UTF-8, so this also checks that record data
  // arrives byte for byte.
  SDKAnalytics::TraceEventS(SDKAnalytics::Mode::Kinesis, "chat", "S", "héllo");
  SDKAnalytics::TraceEventD(SDKAnalytics::Mode::Kinesis, "gold", "D", 2.5);
  SDKAnalyticsParameter p;
  p.ParameterName = "x";
  SDKAnalytics::TraceEventList(SDKAnalytics::Mode::Kinesis, "list", {p});  // sends nothing
  kit->WaitIdle();

  // The server checks every signature, so an empty refusal list means that all the requests were
  // signed as it expects.
  EXPECT_EQ(server.Refusals(), std::vector<std::string>{});
  const auto records = server.Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].host, "kinesis.eu-west-1.amazonaws.com");
  // With no parameter the record goes to the default stream with empty data; the event name is the
  // partition key.
  EXPECT_EQ(records[0].stream, "default");
  EXPECT_EQ(records[0].partitionKey, "login");
  EXPECT_EQ(records[0].data, "");
  EXPECT_EQ(records[1].stream, "P");
  EXPECT_EQ(records[1].partitionKey, "level");
  EXPECT_EQ(records[1].data, "3");
  EXPECT_EQ(records[2].data, "héllo");
  EXPECT_EQ(records[3].data, "2.5");
  // The identity is asked for once: the pool's region, then credentials kept for the later records.
  const auto calls = server.Calls();
  // Stops the test here if the list is too short, since the next lines index into it.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "cognito-identity.us-east-1 GetId");
  EXPECT_EQ(calls[1], "cognito-identity.us-east-1 GetCredentialsForIdentity");
  // Two identity calls plus four records make six. A higher count would mean that credentials were
  // fetched again, or that the list event was sent.
  EXPECT_EQ(calls.size(), 6u);
  EXPECT_EQ(Lines(engine::LogType::Error), std::vector<std::string>{});
}

TEST_F(CloudProxiesTest, KinesisInitFailsOnBadArgumentsAndAnswersOnceReady) {
  struct Case {
    std::string pool, region;
    bool callback;
    std::string error;  // the engine error, empty: none
  };
  // Covers a region list with three parts, with and without a callback, then an empty pool, an
  // empty region and a second region that does not exist. The second row expects neither an answer
  // nor an engine error.
  const Case cases[] = {
      {"pool", "a;b;c", true, "regs == null || regs.Length != 2!"},
      {"pool", "a;b;c", false, ""},
      {"", "us-east-1", true, "Some Param is Null!"},
      {"pool", "", true, "Some Param is Null!"},
      {"pool", "us-east-1;EU", true, "No region is named \"EU\"!"},
  };
  for (const Case& c : cases) {
    answers.clear();
    // Errors pile up in the log across the cases, so a case that expects none compares the count
    // with the one taken here.
    const size_t before = Lines(engine::LogType::Error).size();
    SDKAnalytics::Init(SDKAnalytics::Mode::Kinesis, c.callback ? Record() : nullptr, c.pool, c.region, "", false,
                       std::nullopt);
    const auto errors = Lines(engine::LogType::Error);
    // The callback gets only the bare "Error" with no message; the reason is found in the engine
    // log.
    EXPECT_EQ(answers, c.callback ? std::vector<std::string>{"Error"} : std::vector<std::string>{}) << c.region;
    if (c.error.empty())
      EXPECT_EQ(errors.size(), before) << c.region;
    else
      EXPECT_EQ(errors.back(), c.error);
    // A client left behind by a failed case would make the next Init take the already-initialised
    // path and hide its own error.
    EXPECT_FALSE(KinesisAnalyticsProxy::KinesisClient);
  }
  // Without the host's object.
  SDKMgr::sSDKSceneObject = {};
  answers.clear();
  InitKinesis("us-east-1");
  EXPECT_EQ(answers, std::vector<std::string>{"Error"});
  EXPECT_TRUE(Logged("sSDKSceneObject is null", engine::LogType::Error));

  // An event before Init is dropped with an error naming it.
  SDKAnalytics::TraceEvent(SDKAnalytics::Mode::Kinesis, "early");
  EXPECT_TRUE(Logged("TraceEventKinesis name: early Kinesis not init?", engine::LogType::Error));

  // Puts the host object back, since the successful Inits below need it.
  SDKMgr::sSDKSceneObject = engine::Ref<engine::SceneObject>(host);
  answers.clear();
  InitKinesis("eu-west-1");
  // Asks for another region after a successful Init: the answer is still OK, but KinesisRegion
  // stays at eu-west-1.
  InitKinesis("us-east-1", true);
  EXPECT_EQ(answers, (std::vector<std::string>{"OK", "OK"}));
  EXPECT_EQ(KinesisAnalyticsProxy::KinesisRegion, "eu-west-1");
  EXPECT_TRUE(Logged("InitKinesis KinesisClient != null Aready Init?"));
}

TEST_F(CloudProxiesTest, KinesisFailuresReachTheLogFromTheCompletion) {
  InitKinesis("us-east-1");
  // The parameter name is the stream name, so this puts a record into a stream that the server
  // does not have. TraceEvent returns nothing, which leaves the log as the place where the failure
  // shows.
  SDKAnalytics::TraceEventS(SDKAnalytics::Mode::Kinesis, "ev", "missing", "v");
  kit->WaitIdle();
  EXPECT_TRUE(Logged("Faild put record with Exception: ResourceNotFoundException: Stream missing not found",
                     engine::LogType::Error));
}

TEST_F(CloudProxiesTest, KinesisDebugLogShowsAnswersButNoCredential) {
  InitKinesis("us-east-1", true);
  SDKAnalytics::TraceEventS(SDKAnalytics::Mode::Kinesis, "ev", "S", "v");
  kit->WaitIdle();
  EXPECT_TRUE(Logged("TraceEventKinesis name: ev value:v"));
  EXPECT_TRUE(Logged("Successfully put record with sequence number: 49600000000000000001"));
  EXPECT_TRUE(Logged("Successfully put record with sequence HttpStatusCode: OK"));
  EXPECT_TRUE(Logged("Received response (CognitoIdentity GetCredentialsForIdentity, 200)"));
  EXPECT_TRUE(Logged("\"ServiceName\":\"Kinesis\""));
  // Debug mode logs the credentials response too, so each of the three secret values is searched
  // for in all the log output.
  for (const std::string& secret : {CloudServer::kAccessKey, CloudServer::kSecretKey, CloudServer::kSessionToken})
    EXPECT_FALSE(AnyLogMentions(secret)) << secret;
}

TEST_F(CloudProxiesTest, MobileAnalyticsEventsCarryTheirAttributesAndGoOutInBatches) {
  SDKAnalytics::Init(SDKAnalytics::Mode::AWS, Record(), "us-east-1:pool", "app-1", "us-east-1", false, std::nullopt);
  EXPECT_EQ(answers, std::vector<std::string>{"OK"});
  EXPECT_EQ(MobileAnalyticsProxy::AnalyticsRegionAWS()->SystemName, "us-east-1");

  SDKAnalytics::TraceEvent(SDKAnalytics::Mode::AWS, "plain");
  // An empty parameter name drops the attribute but not the event, which arrives below with an
  // empty attribute object.
  SDKAnalytics::TraceEventS(SDKAnalytics::Mode::AWS, "noname", "", "dropped");
  SDKAnalytics::TraceEventI(SDKAnalytics::Mode::AWS, "level", "lv", 12);
  // Entry 0 keeps the default VType and is expected to be read as an integer. Entry 4 has a type
  // that matches none of the known ones, so five parameters give four attributes.
  std::vector<SDKAnalyticsParameter> list(5);
  list[0].ParameterName = "i", list[0].ValueI = 7;
  // 1 << 40 is 1099511627776, too large for 32 bits, so a value cut short on the way would show in
  // the comparison below.
  list[1].ParameterName = "l", list[1].VType = SDKAnalyticsParameter::P_TYPE_L, list[1].ValueL = 1LL << 40;
  list[2].ParameterName = "d", list[2].VType = SDKAnalyticsParameter::P_TYPE_D, list[2].ValueD = 0.25;
  list[3].ParameterName = "s", list[3].VType = SDKAnalyticsParameter::P_TYPE_S, list[3].ValueS = "t";
  list[4].ParameterName = "skip", list[4].VType = 9;
  SDKAnalytics::TraceEventList(SDKAnalytics::Mode::AWS, "many", list);
  // Waiting for idle does not push out a part-filled batch: the four events stay queued until
  // their time is up.
  kit->WaitIdle();
  EXPECT_TRUE(server.Events().empty());  // under the count, before the time

  // 10 s of game time after the first queued event.
  for (int i = 0; i < 11; ++i) player.Step(1.0);
  kit->WaitIdle();
  EXPECT_EQ(server.Refusals(), std::vector<std::string>{});
  const auto events = server.Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]["eventType"], "plain");
  EXPECT_EQ(events[0]["attributes"], nlohmann::json::object());
  EXPECT_EQ(events[1]["attributes"], nlohmann::json::object());
  EXPECT_EQ(events[2]["attributes"], (nlohmann::json{{"lv", "12"}}));
  EXPECT_EQ(events[3]["attributes"], (nlohmann::json{{"i", "7"}, {"l", "1099511627776"}, {"d", "0.25"}, {"s", "t"}}));
  EXPECT_EQ(events[3]["session"]["id"], events[0]["session"]["id"]);
  EXPECT_NE(server.LastClientContext().find("\"app_id\":\"app-1\""), std::string::npos);

  // A full batch leaves at once; so does what is queued when the application pauses.
  for (int i = 0; i < 20; ++i) SDKAnalytics::TraceEvent(SDKAnalytics::Mode::AWS, "burst");
  kit->WaitIdle();
  EXPECT_EQ(server.Events().size(), 24u);
  SDKAnalytics::TraceEvent(SDKAnalytics::Mode::AWS, "last");
  kit->Flush();
  kit->WaitIdle();
  EXPECT_EQ(server.Events().size(), 25u);
}

TEST_F(CloudProxiesTest, MobileAnalyticsBeforeInitAndAgain) {
  SDKAnalytics::TraceEvent(SDKAnalytics::Mode::AWS, "early");
  EXPECT_TRUE(Logged("TraceEventAWS name: early AWS not init?", engine::LogType::Error));
  // An empty app id fails Init and leaves no manager behind, so the next call can still succeed.
  SDKAnalytics::Init(SDKAnalytics::Mode::AWS, Record(), "pool", "", "us-east-1", false, std::nullopt);
  EXPECT_EQ(Lines(engine::LogType::Error).back(), "Some Param is Null!");
  SDKAnalytics::Init(SDKAnalytics::Mode::AWS, Record(), "pool", "app", "us-east-1", true, std::nullopt);
  SDKAnalytics::Init(SDKAnalytics::Mode::AWS, Record(), "pool", "app", "us-east-1", true, std::nullopt);
  EXPECT_EQ(answers, (std::vector<std::string>{"Error", "OK", "OK"}));
  bool again = false;
  // Looks through all the messages, since the second Init may log other lines around this one.
  for (const std::string& m : d.TakeMessages()) again |= m == "InitAWS AnalyticsManagerAWS != null Aready Init?";
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace KXW
