// The facades over their proxies: in the editor, on a device without a
// proxy, and on a device with a test proxy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/DCapture.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "platform/analytics/AnalyticsProxy.h"
#include "platform/host/SDKMgr.h"
#include "platform/plugins/SDKDebug.h"
#include "platform/plugins/SDKHelper.h"
#include "platform/plugins/SDKShare.h"
#include "platform/push/SDKPush.h"

namespace KXW {
namespace {

using engine::LogType;
using Mode = SDKAnalytics::Mode;

// The order counts: the share test uses the value as an index into its expected results, and
// traces print it as 0, 1 or 2.
enum class Where { Editor, DeviceWithoutProxy, DeviceWithProxy };

// Starts the five facades afresh for each test. Tests that do not call InEditor expect to run as
// on a device.
class FacadeTest : public engine::testing::EngineTest {
 protected:
  FacadeTest() {
    // Clears the manager first, so that plug-ins registered by an earlier test are not still
    // listed when the facades register.
    SDKMgr::ResetForTests();
    SDKAnalytics::Bootstrap();
    SDKPush::Bootstrap();
    SDKShare::Bootstrap();
    SDKHelper::Bootstrap();
    SDKDebug::Bootstrap();
  }
  ~FacadeTest() override {
    SDKAnalytics::_inst = nullptr;
    SDKPush::_inst = nullptr;
    SDKShare::_inst = nullptr;
    SDKHelper::_inst = nullptr;
    SDKDebug::_inst = nullptr;
    SDKMgr::ResetForTests();
  }
  // Sets the editor flag and the platform together, so that code asking for either one gets the
  // same answer.
  static void InEditor(bool on) {
    engine::Application::SetIsEditor(on);
    engine::Application::SetPlatform(on ? engine::RuntimePlatform::WindowsEditor : engine::RuntimePlatform::Android);
  }

  testing::DCapture d;
  // Proxies write here through a pointer. As a fixture member it outlives the proxies, which are
  // locals of the tests.
  std::vector<std::string> calls;
};

// ---- analytics ----

class TestAnalyticsProxy : public Analytics::Proxy {
 public:
  // Registers itself on construction, so a test puts a proxy in place merely by declaring one.
  TestAnalyticsProxy(Mode m, std::vector<std::string>* calls) : Proxy(m), calls_(calls) { Register(this); }
  void Init(const InitCallBack& cb, const std::string& arg1, const std::string&, const std::string&, bool,
            const std::optional<std::vector<std::string>>& extra) override {
    // Records the first argument and the number of extra entries; a missing list counts as 0.
    calls_->push_back("Init " + arg1 + " " + std::to_string(extra ? extra->size() : 0));
    // Answers within the call, so a test can check the results straight after Init.
    if (cb) cb(SDKAnalytics::ResultCode::OK, "proxy", std::any());
  }
  void TraceEvent(const std::string& name) override { calls_->push_back("TraceEvent " + name); }
  void TraceEvent(const std::string& name, const std::string& p, int64_t v) override {
    // A different prefix from the one-argument overload shows which of the two the facade chose.
    calls_->push_back("TraceEventL " + name + " " + p + " " + std::to_string(v));
  }
  std::string GetADID() override { return "adid-1"; }
  void Update() override { calls_->push_back("Update"); }
  void OnAppPauseChange(bool p) override { calls_->push_back(p ? "pause" : "resume"); }

 private:
  std::vector<std::string>* calls_;
};

// Runs the same calls for each row and compares what the callback and the proxy saw. In the
// editor, Adjust is answered by the facade with code 1 and no message though a proxy is
// registered, while Kinesis still goes to its proxy. On a device without a proxy nothing is
// answered.
TEST_F(FacadeTest, AnalyticsByWhereItRuns) {
  struct Case {
    Where where;
    Mode mode;
    std::vector<std::string> initResults;  // what the callback got
    std::vector<std::string> proxyCalls;
    std::optional<std::string> adid;
  };
  const std::vector<Case> cases = {
      {Where::Editor, Mode::Adjust, {"1:"}, {}, ""},
      {Where::Editor, Mode::Kinesis, {"1:proxy"}, {"Init tok 5", "TraceEvent ev", "TraceEventL ev p 12"}, "adid-1"},
      {Where::DeviceWithoutProxy, Mode::Adjust, {}, {}, std::nullopt},
      {Where::DeviceWithProxy, Mode::Adjust, {"1:proxy"}, {"Init tok 5", "TraceEvent ev", "TraceEventL ev p 12"},
       "adid-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.where));
    InEditor(c.where == Where::Editor);
    calls.clear();
    // Lives for one round, so the proxy is gone before the next. The first and last rows both use
    // Adjust, and a second registration for a mode is refused.
    std::optional<TestAnalyticsProxy> proxy;
    if (c.where != Where::DeviceWithoutProxy) proxy.emplace(c.mode, &calls);
    std::vector<std::string> results;
    SDKAnalytics::Init(
        c.mode,
        [&](SDKAnalytics::ResultCode code, const std::string& msg, const std::any& data) {
          EXPECT_FALSE(data.has_value());
          results.push_back(std::to_string(static_cast<int>(code)) + ":" + msg);
        },
        "tok", "", "", false, std::vector<std::string>{"1", "2", "3", "4", "5"});
    SDKAnalytics::TraceEvent(c.mode, "ev");
    SDKAnalytics::TraceEventL(c.mode, "ev", "p", 12);
    EXPECT_EQ(results, c.initResults);
    EXPECT_EQ(calls, c.proxyCalls);
    // Compares optionals, so an empty id from the editor and no id at all on a device without a
    // proxy count as different results.
    EXPECT_EQ(SDKAnalytics::GetADID(c.mode), c.adid);
  }
  auto lines = d.TakeMessages();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "SDKAnalytics Init with mode: Adjust debugMode: False");
}

TEST_F(FacadeTest, AnalyticsProxiesAreDrivenOnADeviceOnly) {
  TestAnalyticsProxy firebase(Mode::Firebase, &calls);
  TestAnalyticsProxy kinesis(Mode::Kinesis, &calls);
  SDKMgr::Update();
  SDKMgr::AppPauseChange(true);
  // Grouped by event, not by proxy: both proxies get Update before either gets the pause.
  EXPECT_EQ(calls, (std::vector<std::string>{"Update", "Update", "pause", "pause"}));
  calls.clear();
  InEditor(true);
  SDKMgr::Update();
  SDKMgr::AppPauseChange(false);
  EXPECT_TRUE(calls.empty());  // not even the editor's modes
}

TEST_F(FacadeTest, AnalyticsSecondProxyForAModeIsRefused) {
  TestAnalyticsProxy first(Mode::Adjust, &calls);
  std::vector<std::string> other;
  // The throw comes from Register inside the constructor, so the base part of the second proxy is
  // still destroyed. That clean-up must not remove the first proxy from the registry, which the
  // checks below confirm.
  EXPECT_THROW(TestAnalyticsProxy second(Mode::Adjust, &other), engine::ArgumentError);
  EXPECT_EQ(Analytics::Proxy::P(Mode::Adjust), &first);
  SDKAnalytics::TraceEvent(Mode::Adjust, "ev");
  EXPECT_EQ(calls, std::vector<std::string>{"TraceEvent ev"});
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(Analytics::Proxy::Proxies().size(), 1u);
}

// A registered proxy does not help without the plug-in instance: no call reaches it and the Init
// callback stays silent. GetADID gives an empty text here, not the missing value of a device
// without a proxy.
TEST_F(FacadeTest, AnalyticsWithoutThePlugin) {
  SDKAnalytics::_inst = nullptr;
  TestAnalyticsProxy adjust(Mode::Adjust, &calls);
  bool called = false;
  SDKAnalytics::Init(Mode::Adjust, [&](auto, auto&, auto&) { called = true; }, "", "", "", true, std::nullopt);
  SDKAnalytics::TraceEvent(Mode::Adjust, "ev");
  EXPECT_EQ(SDKAnalytics::GetADID(Mode::Adjust), "");
  EXPECT_FALSE(called);
  EXPECT_TRUE(calls.empty());
  auto records = d.Take();
  // One line announcing Init plus one error for each of the three calls: 1 + 3 = 4.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].message, "SDKAnalytics Init with mode: Adjust debugMode: True");
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(records[i].message, "SDKAnalytics Not Support!");
    EXPECT_EQ(records[i].type, Debugger::KDBLogType::Error);
  }
  // A value outside the named modes is written as its number.
  EXPECT_EQ(SDKAnalytics::ModeName(static_cast<Mode>(9)), "9");
  SDKAnalyticsParameter p;
  EXPECT_EQ(p.VType, SDKAnalyticsParameter::P_TYPE_I);
  EXPECT_TRUE(p.ParameterName.empty() && p.ValueS.empty());
}

// ---- push ----

class TestPushProxy : public Push::Proxy {
 public:
  explicit TestPushProxy(std::vector<std::string>* calls) : Proxy(SDKPush::Mode::FM), calls_(calls) { Register(this); }
  // Answers with an error, so the test can see that the facade passes a failure on unchanged.
  void Init(const SDKPush::InitCallBack& cb, const std::string& arg0, const std::string&, bool) override {
    calls_->push_back("Init " + arg0);
    cb(SDKPush::ResultCode::Error, "no service", std::any());
  }
  void AddTokenReceived(const SDKPush::OnTokenReceived& h) override {
    calls_->push_back("AddTokenReceived");
    // Delivers a token at once to the handler just added, which turns each registration into one
    // visible token.
    h.fn(std::any(), PushTokenReceivedEventArgs{std::string("token-1")});
  }

 private:
  std::vector<std::string>* calls_;
};

// Checks the same calls in the three places. The editor answers Init itself with code 1 and an
// empty message, a device without a proxy answers nothing, and with a proxy its own answer comes
// through.
TEST_F(FacadeTest, PushByWhereItRuns) {
  for (Where where : {Where::Editor, Where::DeviceWithoutProxy, Where::DeviceWithProxy}) {
    SCOPED_TRACE(static_cast<int>(where));
    InEditor(where == Where::Editor);
    calls.clear();
    std::optional<TestPushProxy> proxy;
    if (where == Where::DeviceWithProxy) proxy.emplace(&calls);
    std::vector<std::string> results;
    SDKPush::Init(SDKPush::Mode::FM,
                  [&](SDKPush::ResultCode code, const std::string& msg, const std::any&) {
                    results.push_back(std::to_string(static_cast<int>(code)) + ":" + msg);
                  },
                  "a0", "a1", false);
    std::vector<std::string> tokens;
    auto handler = [&](const std::any&, const PushTokenReceivedEventArgs& e) {
      tokens.push_back(std::any_cast<std::string>(e.Token));
    };
    SDKPush::AddTokenReceived(SDKPush::Mode::FM, {handler, {}});
    // The same handler added twice is passed on twice, so with a proxy two tokens arrive.
    SDKPush::AddTokenReceived(SDKPush::Mode::FM, {handler, {}});
    const auto lines = d.TakeMessages();
    // One line for Init and two for AddTokenReceived, in all three places: the calls are logged
    // whether or not a proxy exists. Taking the messages empties the capture for the next round.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "SDKPush AddTokenReceived with mode: FM");
    switch (where) {
      case Where::Editor:
        EXPECT_EQ(results, std::vector<std::string>{"1:"});
        EXPECT_TRUE(tokens.empty());
        break;
      case Where::DeviceWithoutProxy:
        EXPECT_TRUE(results.empty());
        EXPECT_TRUE(tokens.empty());
        break;
      case Where::DeviceWithProxy:
        EXPECT_EQ(results, std::vector<std::string>{"2:no service"});
        EXPECT_EQ(calls, (std::vector<std::string>{"Init a0", "AddTokenReceived", "AddTokenReceived"}));
        EXPECT_EQ(tokens, (std::vector<std::string>{"token-1", "token-1"}));
        break;
    }
  }
}

// ---- share ----

class TestShareProxy : public Share::Proxy {
 public:
  explicit TestShareProxy(std::vector<std::string>* calls)
      : Proxy(SDKShare::Platform::Facebook), calls_(calls) {
    Register(this);
  }
  void ShareText(const std::string& title, const std::string& description, bool flag, const ShareCallBack& cb,
                 const std::string& contentUrl, const std::string& imageWebUrl, const std::string& userId) override {
    // Joins the arguments in order, with the flag as 1 or 0, so that a swapped pair would show.
    calls_->push_back(title + "|" + description + "|" + (flag ? "1" : "0") + "|" + contentUrl + "|" + imageWebUrl +
                      "|" + userId);
    cb(SDKShare::ResultCode::OK, "shared");
  }

 private:
  std::vector<std::string>* calls_;
};

TEST_F(FacadeTest, ShareByWhereItRuns) {
  for (Where where : {Where::Editor, Where::DeviceWithoutProxy, Where::DeviceWithProxy}) {
    SCOPED_TRACE(static_cast<int>(where));
    InEditor(where == Where::Editor);
    calls.clear();
    std::optional<TestShareProxy> proxy;
    if (where == Where::DeviceWithProxy) proxy.emplace(&calls);
    std::vector<std::string> results;
    auto cb = [&](SDKShare::ResultCode code, const std::string& msg) {
      results.push_back(std::to_string(static_cast<int>(code)) + ":" + msg);
    };
    SDKShare::ShareText(SDKShare::Platform::Facebook, "t", "d", true, cb, "c", "i", "u");
    // Indexed by Where: the editor answers with code 1 and "{}", a device without a proxy stays
    // silent, and the proxy's own text comes last.
    const std::vector<std::string> expected[] = {{"1:{}"}, {}, {"1:shared"}};
    EXPECT_EQ(results, expected[static_cast<int>(where)]);
    EXPECT_EQ(calls, where == Where::DeviceWithProxy ? std::vector<std::string>{"t|d|1|c|i|u"}
                                                     : std::vector<std::string>{});
  }
  EXPECT_TRUE(WasLogged(LogType::Log, "SDKShare ShareText with platform: Facebook"));
}

// Unlike analytics, sharing without its plug-in does answer the callback, with code 2 and the same
// text that is logged as an error.
TEST_F(FacadeTest, ShareWithoutThePluginAnswersError) {
  SDKShare::_inst = nullptr;
  std::vector<std::string> results;
  SDKShare::GetFriendsList(SDKShare::Platform::QQ, [&](SDKShare::ResultCode code, const std::string& msg) {
    results.push_back(std::to_string(static_cast<int>(code)) + ":" + msg);
  });
  EXPECT_EQ(results, std::vector<std::string>{"2:SDKShare Not Support!"});
  EXPECT_TRUE(WasLogged(LogType::Log, "SDKShare GetFriendsList with platform: QQ"));
  EXPECT_TRUE(WasLogged(LogType::Error, "SDKShare Not Support!"));
  SDKShare::DoAPI(SDKShare::Platform::WeiBo, "q", 1, nullptr, "{}");  // no callback: nothing to answer
}

// ---- customer support ----

class TestHelperProxy : public Helper::Proxy {
 public:
  explicit TestHelperProxy(std::vector<std::string>* calls) : Proxy(SDKHelper::Mode::Helpshift), calls_(calls) {
    Register(this);
  }
  void Login(const std::string& id, const std::string&, const std::string&) override { calls_->push_back("Login " + id); }
  // Writes "none" for a missing map, to keep it apart from an empty one.
  void ShowFAQs(const ConfigMap& m) override { calls_->push_back("ShowFAQs " + (m ? m->dump() : "none")); }
  void ShowFAQSection(const std::string& id, const ConfigMap& m) override {
    calls_->push_back("ShowFAQSection " + id + " " + (m ? m->dump() : "none"));
  }

 private:
  std::vector<std::string>* calls_;
};

// Follows configuration text from the facade through parsing to the proxy, and checks both the
// debug lines and what the proxy received.
TEST_F(FacadeTest, HelperHandsParsedMapsToItsProxy) {
  TestHelperProxy proxy(&calls);
  // Empty text gives no map and no error: the log shows "data: null" and the proxy is still
  // called.
  SDKHelper::ShowFAQs(SDKHelper::Mode::Helpshift, "");
  EXPECT_EQ(d.TakeMessages(),
            (std::vector<std::string>{"configData: ", "data: null", "ShowFAQs mode: Helpshift"}));
  SDKHelper::ShowFAQs(SDKHelper::Mode::Helpshift, R"({"b":1,"a":[true,null]})");
  // "b" stays in front of "a", so the parsed map keeps the order of the text and does not sort its
  // keys.
  EXPECT_EQ(d.TakeMessages()[1], R"(data: {"b":1,"a":[true,null]})");
  // Valid JSON but not an object. An error is logged with the text, and the proxy is called all
  // the same, without a map.
  SDKHelper::ShowFAQSection(SDKHelper::Mode::Helpshift, "s1", "[1,2]");
  auto records = d.Take();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, "ShowFAQSection mode: Helpshift");
  EXPECT_EQ(records[1].type, Debugger::KDBLogType::Error);
  EXPECT_EQ(records[1].message.rfind("StrToDict Exception: ", 0), 0u);
  EXPECT_NE(records[1].message.find(" args: [1,2]"), std::string::npos);

  // No proxy exists for this mode, so the call is logged, with the mode as a number, and goes no
  // further.
  SDKHelper::Login(static_cast<SDKHelper::Mode>(2), "id", "name", "mail");
  EXPECT_EQ(d.TakeMessages(),
            std::vector<std::string>{"SDKHelper Login with mode: 2 userID: id userName: name userEmail: mail"});
  InEditor(true);
  SDKHelper::Login(SDKHelper::Mode::Helpshift, "id2", "", "");
  // Neither Login is in the list: the first had no proxy for its mode, the second ran in the
  // editor.
  EXPECT_EQ(calls, (std::vector<std::string>{"ShowFAQs none", R"(ShowFAQs {"b":1,"a":[true,null]})",
                                             "ShowFAQSection s1 none"}));
}

TEST(StrToDictTest, OnlyObjectsWithinTheDepthAreMaps) {
  testing::DCapture d;
  // 63 arrays around one object make 64 levels; the case below wraps them in another object, which
  // makes 65 and is refused. Its neighbour puts 63 arrays in an object, 64 levels, and is
  // accepted.
  const std::string inner64 = std::string(63, '[') + "{}" + std::string(63, ']');
  struct Case {
    std::string text;
    bool map;
    bool errorLine;
  };
  // Blank text is the one kind that gives no map without an error line. Numbers beyond the double
  // range are errors, at the top level as well as inside an object.
  const Case cases[] = {
      {R"({"lang":"en","n":2.5,"tags":["a"],"m":{"x":null}})", true, false},
      {"[1,2]", false, true},
      {"42", false, true},
      {"10e27150", false, true},              // beyond the double range
      {"{\"n\":-1e999}", false, true},
      {"\"text\"", false, true},
      {"{\"a\":", false, true},
      {"", false, false},
      {"  \n", false, false},
      {"{\"a\":" + inner64 + "}", false, true},  // 65 levels
      {"{\"a\":" + std::string(63, '[') + "1" + std::string(63, ']') + "}", true, false},  // 64
  };
  for (const Case& c : cases) {
    // Shortened so that the deeply nested cases do not flood a failure message.
    SCOPED_TRACE(c.text.substr(0, 40));
    auto m = SDKHelper::StrToDict(c.text);
    EXPECT_EQ(m.has_value(), c.map);
    // Guards the access: an unexpected missing map is already reported above and must not be
    // dereferenced.
    if (m) {
      EXPECT_TRUE(m->is_object());
    }
    auto lines = d.TakeMessages();
    EXPECT_EQ(lines.size(), c.errorLine ? 1u : 0u);
    if (c.errorLine && !lines.empty()) {
      EXPECT_EQ(lines[0].rfind("StrToDict Exception: ", 0), 0u);
    }
  }
}

// ---- crash reports ----

class TestDebugProxy : public SDebug::Proxy {
 public:
  explicit TestDebugProxy(std::vector<std::string>* calls) : Proxy(SDKDebug::Mode::Bugly), calls_(calls) {
    Register(this);
  }
  void ReportException(const std::string& n, const std::string& m, const std::string& s) override {
    calls_->push_back(n + "|" + m + "|" + s);
  }
  void ReportSystemException(const std::exception_ptr& e, const std::string& extra) override {
    try {
      // An exception_ptr gives no direct access to its message, so it is thrown again to read
      // what().
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      calls_->push_back(std::string(x.what()) + "|" + extra);
    }
  }

 private:
  std::vector<std::string>* calls_;
};

// In the editor a report leaves no trace, not even a log line; on a device both kinds reach the
// proxy. The proxy does not record Init, which is why just the two reports are listed.
TEST_F(FacadeTest, DebugReportsReachTheProxyOnADeviceOnly) {
  TestDebugProxy proxy(&calls);
  InEditor(true);
  const size_t before = logged.size();
  SDKDebug::ReportException(SDKDebug::Mode::Bugly, "n", "m", "s");
  EXPECT_EQ(logged.size(), before);  // nothing logged
  EXPECT_TRUE(calls.empty());
  InEditor(false);
  SDKDebug::Init(SDKDebug::Mode::Bugly, "app", true);
  SDKDebug::ReportException(SDKDebug::Mode::Bugly, "n", "m", "s");
  // The message has to survive the trip through the exception_ptr, giving "boom|x" at the proxy.
  SDKDebug::ReportSystemException(SDKDebug::Mode::Bugly, std::make_exception_ptr(engine::Error("boom")), "x");
  EXPECT_EQ(calls, (std::vector<std::string>{"n|m|s", "boom|x"}));
  EXPECT_TRUE(WasLogged(LogType::Log, "SDKDebug Init with mode: Bugly debugMode: True"));
}

// The fixture starts the facades with the orders 6, 5, 8, 4, 1, and the list is expected as 1, 4,
// 5, 6, 8, so it has to be sorted by the time SDKInit has run.
TEST_F(FacadeTest, PluginsRegisterWithTheirOrders) {
  ASSERT_TRUE(SDKMgr::Plugins());
  SDKMgr::SDKInit();
  std::vector<std::pair<int32_t, std::string>> got;
  for (const auto& p : *SDKMgr::Plugins()) got.emplace_back(p->Order(), p->IdentifyID());
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{
                     {1, "SDKDebug"}, {4, "SDKHelper"}, {5, "SDKPush"}, {6, "SDKAnalytics"}, {8, "SDKShare"}}));
}

}  // namespace
}  // namespace KXW
