// The Adjust proxy over the desktop Adjust kit: the configuration it starts
// the kit with, events and their callback parameters, the attribution merges
// (from a kit thread to the main thread) and the attribution file.
#include "platform/analytics/AdjustAnalyticsProxy.h"

#include <gtest/gtest.h>

#include "engine/io/File.h"
#include "platform/analytics/KitTesting.h"

namespace KXW {
namespace {

using AdjustKit::AdjustAttribution;
using Code = SDKAnalytics::ResultCode;
using Mode = SDKAnalytics::Mode;

// Each test gets a desktop kit of its own in the slot and a newly made proxy. The destructor
// undoes both, because the proxy's state is static and would otherwise reach the next test.
class AdjustTest : public testing::KitTest {
 protected:
  AdjustTest() {
    // Without a start attribution the kit reports nothing by itself at Init, so the tests decide
    // when a merge happens by calling Report.
    kit->SetStartAttribution(std::nullopt);
    AdjustKit::SetCurrent(kit);
    SDKAnalytics::Bootstrap();
    AdjustAnalyticsProxy::BootstrapInit();
  }
  ~AdjustTest() override {
    // Waits for the kit's thread first: a handler still running would meet state that is being
    // reset.
    kit->Join();
    AdjustKit::SetCurrent(nullptr);
    AdjustAnalyticsProxy::ResetForTests();
    SDKAnalytics::_inst = nullptr;
  }

  void Init(std::optional<std::vector<std::string>> extra, bool debug = false) {
    SDKAnalytics::Init(
        Mode::Adjust, [this](Code c, const std::string& m, const std::any& data) {
          // Code, message and data flag go into one string, so an expected "OK" also proves an
          // empty message and no data.
          answers.push_back((c == Code::OK ? "OK" : "Error") + m + (data.has_value() ? "+data" : ""));
        },
        "abcdef123456", "", "", debug, extra);
  }
  // The kit's report reaches the record at the host's next drain.
  void Report(const AdjustAttribution& a) {
    // Needs Init before it: a kit without a configuration drops the report.
    kit->ReportAttribution(a);
    // Join comes before the drain: the handler, on the kit's thread, must have queued the merge by
    // then, or SDKRunAction would find nothing to run.
    kit->Join();
    SDKMgr::SDKRunAction();
  }
  std::string File() { return engine::File::ReadAllText(AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath()); }
  bool FileExists() { return engine::File::Exists(AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath()); }

  std::shared_ptr<AdjustKit::DesktopAdjustKit> kit = std::make_shared<AdjustKit::DesktopAdjustKit>();
  std::vector<std::string> answers;
};

TEST_F(AdjustTest, StartsTheKitWithTheAppSecretOnlyFromFiveNumbers) {
  struct Case {
    std::optional<std::vector<std::string>> extra;
    bool secret;
  };
  // Six entries still give a secret, made from the first five. Four entries, or one that is not a
  // number, give none, and Init answers OK all the same.
  const Case cases[] = {
      {std::vector<std::string>{"1", "1000000001", "1000000002", "1000000003", "1000000004"}, true},
      {std::vector<std::string>{"1", "2", "3", "4", "5", "ignored"}, true},
      {std::vector<std::string>{"1", "2", "3", "4"}, false},
      {std::vector<std::string>{"1", "2", "x3", "4", "5"}, false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    // With the flag still set from the case before, Init would only answer OK and leave the fresh
    // kit unstarted.
    AdjustAnalyticsProxy::AdjustInited = false;
    auto fresh = std::make_shared<AdjustKit::DesktopAdjustKit>();
    fresh->SetStartAttribution(std::nullopt);
    AdjustKit::SetCurrent(fresh);
    answers.clear();
    Init(c.extra);
    EXPECT_EQ(answers, std::vector<std::string>{"OK"});
    const auto config = fresh->Config();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appSecret.has_value(), c.secret);
    if (c.extra && c.extra->size() == 6) {
      EXPECT_EQ(*config->appSecret, (std::array<int64_t, 5>{1, 2, 3, 4, 5}));
    }
    EXPECT_EQ(config->environment, AdjustKit::AdjustEnvironment::Production);
    EXPECT_EQ(config->logLevel, AdjustKit::AdjustLogLevel::Suppress);
    EXPECT_TRUE(config->allowSuppressLogLevel);
    EXPECT_TRUE(config->sendInBackground);
    EXPECT_EQ(config->receiverName, "Adjust");
  }
  // The kit's own line names the configuration, never the secret's parts.
  EXPECT_TRUE(Logged("Adjust (desktop kit): started, environment production, log level Suppress, app secret set"));
  // The first case passes this number as its second entry, so a secret written to the log would
  // show here.
  EXPECT_FALSE(AnyLogMentions("1000000001"));
  AdjustKit::SetCurrent(kit);
}

// The second Init answers OK without touching the kit, hence two answers but only one start among
// the calls.
TEST_F(AdjustTest, InitOnceInDebugAddsTheOpenUdid) {
  // Two identifiers separated by a comma; only the first becomes open_udid.
  NativeAnswers(nullptr, "udid-1,udid-2");
  Init(std::nullopt, true);
  Init(std::nullopt, true);
  EXPECT_EQ(answers, (std::vector<std::string>{"OK", "OK"}));
  const auto calls = kit->Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The order counts: the session parameter is added before the kit starts.
  EXPECT_EQ(calls[0], "addSessionCallbackParameter open_udid=udid-1");
  EXPECT_EQ(calls[1], "start sandbox Verbose no app secret");
  bool again = false;
  for (const std::string& m : d.TakeMessages()) again |= m == "InitAdjust Aready Init?";
  EXPECT_TRUE(again);
}

// Calls made before Init log an error and do not reach the kit, so the expected list further down
// begins with Init's own two calls.
TEST_F(AdjustTest, EventsCarryTheirParameterAsText) {
  SDKAnalytics::TraceEvent(Mode::Adjust, "early");
  EXPECT_TRUE(Logged("!AdjustInited TraceEventAdjust name: early Adjust not init?", engine::LogType::Error));
  EXPECT_EQ(SDKAnalytics::GetADID(Mode::Adjust), std::optional<std::string>(""));
  EXPECT_TRUE(Logged("!AdjustInited GetADID....", engine::LogType::Error));
  SDKAnalytics::AddSessionPartnerParameter(Mode::Adjust, "k", "v");
  EXPECT_TRUE(Logged("!AdjustInited AddSessionPartnerParameter key: k value: v", engine::LogType::Error));

  NativeAnswers(nullptr, "udid-7");  // the machine's own identifier differs on every machine
  Init(std::nullopt);
  SDKAnalytics::TraceEvent(Mode::Adjust, "tok001");
  SDKAnalytics::TraceEventI(Mode::Adjust, "tok002", "n", 12);
  // No parameter name: the event goes out as plain "track tok003" and the 12 is dropped.
  SDKAnalytics::TraceEventI(Mode::Adjust, "tok003", "", 12);
  // The value is -1099511627776, beyond 32 bits, so a narrowing on the way would change the text.
  SDKAnalytics::TraceEventL(Mode::Adjust, "tok004", "l", -(1LL << 40));
  SDKAnalytics::TraceEventD(Mode::Adjust, "tok005", "d", 1.5);
  SDKAnalytics::TraceEventS(Mode::Adjust, "tok006", "s", "text");
  std::vector<SDKAnalyticsParameter> list(3);
  list[0].ParameterName = "a", list[0].ValueI = 1;
  // Type 7 has no text form, so b is left out and the event arrives with a=1 c=z.
  list[1].ParameterName = "b", list[1].VType = 7;
  list[2].ParameterName = "c", list[2].VType = SDKAnalyticsParameter::P_TYPE_S, list[2].ValueS = "z";
  SDKAnalytics::TraceEventList(Mode::Adjust, "tok007", list);
  SDKAnalytics::AddSessionPartnerParameter(Mode::Adjust, "pk", "pv");
  SDKAnalytics::RemoveSessionCallbackParameter(Mode::Adjust, "ck");
  SDKAnalytics::ResetSessionPartnerParameters(Mode::Adjust);
  SDKMgr::OnAppPauseChange(true);
  const auto calls = kit->Calls();
  const std::vector<std::string> expected = {
      "addSessionCallbackParameter open_udid=udid-7", "start production Suppress no app secret", "track tok001", "track tok002 n=12", "track tok003",
      "track tok004 l=-1099511627776",  "track tok005 d=1.5", "track tok006 s=text", "track tok007 a=1 c=z",
      "addSessionPartnerParameter pk=pv", "removeSessionCallbackParameter ck", "resetSessionPartnerParameters"};
  // Needed before the iterator arithmetic below: begin() plus twelve must not pass the end of a
  // shorter list. Only these first twelve calls are compared, not what the pause may add after
  // them.
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);
}

TEST_F(AdjustTest, AttributionMergesAndTheFile) {
  // A saved record is read at Init.
  engine::File::WriteAllText(AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath(),
                             "ad1\nnet\nempty\ncamp\nempty\nempty\ntrk\ntt\n");
  Init(std::nullopt);
  EXPECT_EQ(AdjustAnalyticsProxy::mAdjustAttributionInfo.campaign, "camp");

  AdjustAttribution a;
  a.adid = "ad1", a.network = "net", a.campaign = "camp", a.trackerName = "trk", a.trackerToken = "tt";
  // With the file gone, its existence after a report tells whether the merge saved.
  engine::File::Delete(AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath());
  Report(a);  // the same values: no change, no file
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(Logged("Attribution changed", engine::LogType::Log));

  // One differing field is enough to write all eight lines; adgroup, absent from the report, stays
  // "empty".
  a.network = "net2";
  Report(a);
  EXPECT_EQ(File(), "ad1\nnet2\nempty\ncamp\nempty\nempty\ntrk\ntt\n");

  // An empty campaign empties the field without counting as a change.
  a.campaign = "";
  engine::File::Delete(AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath());
  Report(a);
  EXPECT_EQ(AdjustAnalyticsProxy::mAdjustAttributionInfo.campaign, "empty");
  EXPECT_FALSE(FileExists());

  // The report still has the empty campaign. The new creative is the change that saves, and the
  // file then also shows the campaign emptied one step earlier.
  a.creative = "cr";
  Report(a);
  EXPECT_EQ(File(), "ad1\nnet2\nempty\nempty\ncr\nempty\ntrk\ntt\n");
  EXPECT_EQ(SDKAnalytics::GetADID(Mode::Adjust), std::optional<std::string>("ad1"));
}

TEST_F(AdjustTest, ShortOrUnreadableFilesKeepTheRecord) {
  const std::string path = AdjustAnalyticsProxy::AdjustAttributionInfoRecordPath();
  // The empty text is one piece, and "a" to "g" with six line ends is seven; both are under the
  // eight needed.
  for (const char* text : {"", "a\nb\nc\nd\ne\nf\ng"}) {
    engine::File::WriteAllText(path, text);
    AdjustAnalyticsProxy::LoadAttribution();
    EXPECT_EQ(AdjustAnalyticsProxy::mAdjustAttributionInfo, AdjustAttributionInfo{});
  }
  // Seven line ends give eight pieces.
  engine::File::WriteAllText(path, "a\nb\nc\nd\ne\nf\ng\nh");
  AdjustAnalyticsProxy::LoadAttribution();
  EXPECT_EQ(AdjustAnalyticsProxy::mAdjustAttributionInfo.trackerToken, "h");
  // A folder where the file should be: logged, the record stays.
  engine::File::Delete(path);
  engine::Directory::Create(path);
  // Differs from the default, so the check after the failed save can tell a kept record from a
  // reset one.
  AdjustAnalyticsProxy::mAdjustAttributionInfo.adid = "kept";
  AdjustAnalyticsProxy::SaveAttribution();
  EXPECT_EQ(AdjustAnalyticsProxy::mAdjustAttributionInfo.adid, "kept");
  bool logged = false;
  // Finding the text at position 0 makes this a prefix test, whatever exception text follows.
  for (const std::string& m : d.TakeMessages()) logged |= m.rfind("SaveAttribution Exception: ", 0) == 0;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace KXW
