// Translation through the located "translate" service on loopback.
#include "platform/services/TranslationMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/l10n/LocalizationMgr.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/lua/LuaEnv.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/ServicesTesting.h"

namespace KXW {
namespace {

using KX::testing::Answer;

// Records what a callback delivered; the call count tells a callback that never came from one that
// came twice.
struct Got {
  int calls = 0;
  bool requested = false;
  std::optional<TranslationResults> results;
};

class TranslationTest : public KX::testing::ServicesTest {
 protected:
  // The base constructor has already started the server and the locator, so only translation state
  // is set up here. The static settings are reset first, as an earlier test's map entries would
  // make Init throw.
  TranslationTest() {
    SDKAuth::ResetForTests();
    TranslationMgr::ResetForTests();
    // Languages is global, so the destructor puts the saved list back for later tests.
    savedLanguages = Localization::LocalizationMgr::Languages;
    Localization::LocalizationMgr::Languages = {"en", "cn", "de"};
    KX::Foundation::SetDebugLogEnableWithClassName("TranslationManager", true);
    // Echoes "target:q" from the decoded query, which lets a test match each result to its
    // request. The text goes into the JSON unescaped, so q must hold no quotes or backslashes.
    Serve("/google/translate", [](const httplib::Request& req) {
      const std::string target = req.get_param_value("target");
      std::string body = R"({"data":{"translations":[{"translatedText":")" + target + ":" +
                         req.get_param_value("q") + R"(","detectedSourceLanguage":"en"}]}})";
      return Answer{200, body};
    });
  }
  ~TranslationTest() override {
    Localization::LocalizationMgr::Languages = savedLanguages;
    TranslationMgr::ResetForTests();
    SDKAuth::ResetForTests();
  }
  // The callback keeps a reference, so the Got must outlive the requests it is given to.
  TranslationResponse Into(Got& got) {
    return [&got](bool requested, const std::optional<TranslationResults>& results) {
      ++got.calls;
      got.requested = requested;
      got.results = results;
    };
  }
  std::vector<std::string> savedLanguages;
};

TEST_F(TranslationTest, OneRequestPerDestinationLanguage) {
  TranslationMgr::Init(std::map<std::string, std::string>{{"cn", "zh-CN"}});
  // The mapped code takes the place of cn, and the order of Languages is kept.
  EXPECT_EQ(TranslationMgr::destinationLanguages, (std::vector<std::string>{"en", "zh-CN", "de"}));
  // A second Init adds what is new only.
  TranslationMgr::Init(std::map<std::string, std::string>{{"de", "de-DE"}});
  // The second map has no cn, so plain cn now counts as a new destination beside zh-CN, and de-DE
  // joins de.
  EXPECT_EQ(TranslationMgr::destinationLanguages, (std::vector<std::string>{"en", "zh-CN", "de", "cn", "de-DE"}));
  // The duplicate key throws before any destination is added, which is why the size below is still
  // five.
  EXPECT_THROW(TranslationMgr::Init(std::map<std::string, std::string>{{"cn", "zh-TW"}}), engine::ArgumentError);
  TranslationMgr::Init(std::nullopt);
  EXPECT_EQ(TranslationMgr::destinationLanguages.size(), 5u);

  // The slash makes the escaping of the token visible in the queries.
  TranslationMgr::UpdateAccessToken("tok/1");
  Got got;
  TranslationMgr::Request("a & b", Into(got));
  // Nothing may be reported before frames have been driven.
  EXPECT_EQ(got.calls, 0);
  Drive();
  const auto sent = Requests("/google/translate");
  ASSERT_EQ(sent.size(), 5u);
  std::vector<std::string> queries;
  for (const auto& s : sent) {
    EXPECT_EQ(s.host, "translate.kxw.localhost");
    queries.push_back(s.query);
  }
  // The requests may reach the server in any order, so the queries are compared sorted.
  std::sort(queries.begin(), queries.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"access_token=tok%2F1&q=a+%26+b&target=cn",
                                               "access_token=tok%2F1&q=a+%26+b&target=de",
                                               "access_token=tok%2F1&q=a+%26+b&target=de-DE",
                                               "access_token=tok%2F1&q=a+%26+b&target=en",
                                               "access_token=tok%2F1&q=a+%26+b&target=zh-CN"}));
  ASSERT_EQ(got.calls, 1);
  EXPECT_TRUE(got.requested);
  ASSERT_TRUE(got.results);
  ASSERT_EQ(got.results->size(), 5u);
  for (const auto& item : *got.results) {
    EXPECT_TRUE(item->suceeded);
    EXPECT_EQ(item->soureceText, "a & b");
    // The echo returns the original text, which shows that the escaping survives the round trip.
    EXPECT_EQ(item->destinationText, *item->destinationLanguage + ":a & b");
    EXPECT_EQ(item->sourceLanguage, "en");
  }
  // Both the raw and the escaped form are looked for, since the query carries the latter.
  EXPECT_FALSE(AnyLogHolds("tok/1"));
  EXPECT_FALSE(AnyLogHolds("tok%2F1"));
}

TEST_F(TranslationTest, ResultsInArrivalOrderAndFailedItems) {
  // An empty map still fills the destinations, with en, cn and de under their own codes; nullopt
  // would add none.
  TranslationMgr::Init(std::map<std::string, std::string>{});
  SDKAuth::SetTmpAccessToken("t");
  // en is held until the others have been handed over; de answers without
  // translations; cn fails.
  Serve("/google/translate", [this](const httplib::Request& req) {
    const std::string target = req.get_param_value("target");
    if (target == "de") return Answer{200, R"({"data":{"translations":[]}})"};
    if (target == "cn") return Answer{503, "", "text/plain", {}};
    tls.Stall();
    return Answer{200, R"({"data":{"translations":[{"translatedText":"hi"}]}})"};
  });
  Got got;
  TranslationMgr::Request("hello", Into(got));
  // Until en is held and the others have been handed over.
  std::atomic<bool> held{false};
  // Waiting for the stalled request blocks, so it has its own thread while this one goes on
  // driving frames.
  std::thread waiter([&] {
    tls.WaitForStalled(1);
    held = true;
  });
  // Ends once en is held at the server and is the only request still active.
  for (int i = 0; i < 3000 && (!held || engine::WebRequests::ActiveCount() > 1); ++i) {
    engine::WebRequests::Update(10);
    player.Step(0);
  }
  waiter.join();
  // One more step lets whatever waited on the ended requests go on.
  player.Step(0);
  // Two of three answers are in, so the countdown stands at 1 and the callback must not have run.
  EXPECT_EQ(got.calls, 0);
  tls.Release();
  Drive();
  ASSERT_EQ(got.calls, 1);
  EXPECT_TRUE(got.requested);
  ASSERT_EQ(got.results->size(), 3u);
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < got.results->size(); ++i) position[*(*got.results)[i]->destinationLanguage] = i;
  // Only de against en is compared, because cn and de may arrive in either order.
  EXPECT_LT(position["de"], position["en"]);
  for (const auto& item : *got.results) {
    SCOPED_TRACE(*item->destinationLanguage);
    // de was answered, but with an empty translations list, so it fails just as cn does with its
    // 503.
    EXPECT_EQ(item->suceeded, item->destinationLanguage == "en");
    EXPECT_EQ(item->destinationText.has_value(), item->destinationLanguage == "en");
  }
  // The error line belongs to requests that brought no answer; de's empty list is logged as
  // received instead.
  EXPECT_TRUE(AnyLogHolds("TranslationManager : translation: error in translating cn"));
}

// Each refusal calls back once, at once, with requested false and no results.
TEST_F(TranslationTest, RefusalsSendNothing) {
  TranslationMgr::Init(std::map<std::string, std::string>{});
  struct Case {
    const char* token;  // null: none set
    const char* source;
    bool destinations;
    const char* logged;
  };
  const Case cases[] = {
      {nullptr, "x", true, "translation: access token is empty"},
      {"", "x", true, "translation: access token is empty"},
      {"t", "", true, "translation: not specify source text"},
      {"t", "x", false, "translation: not specify destination languages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // A null token clears the setting while "" sets an empty one; both must be refused alike.
    SDKAuth::SetTmpAccessToken(c.token ? std::optional<std::string>(c.token) : std::nullopt);
    Got got;
    auto request = std::make_shared<TranslationRequest>();
    request->sourceText = c.source;
    if (c.destinations) request->destinationLanguages = {"en"};
    TranslationManager::sharedManager()->Request(request, Into(got));
    EXPECT_EQ(got.calls, 1);
    EXPECT_FALSE(got.requested);
    EXPECT_FALSE(got.results);
    EXPECT_TRUE(AnyLogHolds(c.logged));
  }
  Got got;
  TranslationManager::sharedManager()->Request(nullptr, Into(got));
  EXPECT_TRUE(AnyLogHolds("translation: reqeust is null"));
  // With both arguments null, the callback check comes first and there is nobody to call back.
  TranslationManager::sharedManager()->Request(nullptr, nullptr);
  EXPECT_TRUE(AnyLogHolds("translation: response delegate is null"));
  Drive();
  // Frames are driven first, so a request started by mistake would have reached the server and
  // been recorded.
  EXPECT_TRUE(Requests().empty());
}

TEST_F(TranslationTest, OneDestinationAgainstACompleteUrl) {
  Serve("/broken", Answer{503, "", "text/plain", {}});
  auto list = std::make_shared<TranslationResults>();
  // Set by hand to the number of routines started below, as Request does for its destinations.
  auto waiting = std::make_shared<int32_t>(2);
  Got got;
  auto item = [](const char* language) {
    auto i = std::make_shared<TranslationResponseItem>();
    i->soureceText = "hello";
    i->destinationLanguage = language;
    return i;
  };
  const std::string base = "https://translate.kxw.localhost/";
  CoroutineMgr::StartCoroutine(TranslationManager::WebRequstOnce(
      base + "google/translate?access_token=secret&q=hello&target=de", Into(got), list, item("de"), waiting));
  CoroutineMgr::StartCoroutine(
      TranslationManager::WebRequstOnce(base + "broken?access_token=secret", Into(got), list, item("fr"), waiting));
  // Holds before any frame is driven, since starting the routine runs it up to its first yield.
  EXPECT_TRUE(AnyLogHolds("TranslationManager : translation: send: " + base + "google/translate"));
  // The logged address is cut at the question mark, so the token in the query stays out.
  EXPECT_FALSE(AnyLogHolds("secret"));
  Drive();
  player.Step(0);
  // Both routines share the list and the countdown, so two answers give a single callback.
  ASSERT_EQ(got.calls, 1);
  EXPECT_TRUE(got.requested);
  ASSERT_EQ(got.results->size(), 2u);
  for (const auto& i : *got.results) {
    SCOPED_TRACE(*i->destinationLanguage);
    EXPECT_EQ(i->suceeded, i->destinationLanguage == "de");
    if (i->suceeded) {
      EXPECT_EQ(i->destinationText, "de:hello");
    }
  }
  EXPECT_TRUE(AnyLogHolds("translation: error in translating fr"));
  EXPECT_TRUE(AnyLogHolds("translation: receive: "));
}

// cn has a map entry and gives its service code; de is a known language without one, so the
// default "en" is returned.
TEST_F(TranslationTest, CurrentLanguage) {
  TranslationMgr::Init(std::map<std::string, std::string>{{"cn", "zh-CN"}});
  Localization::LocalizationMgr::SetLocalizationLanguage("cn");
  EXPECT_EQ(TranslationMgr::currentLanguage(), "zh-CN");
  Localization::LocalizationMgr::SetLocalizationLanguage("de");
  EXPECT_EQ(TranslationMgr::currentLanguage(), "en");
}

TEST_F(TranslationTest, ScriptsTranslate) {
  engine::lua::LuaEnv env;
  // The same path from Lua: the table becomes the language map and the function the callback,
  // whose results ipairs can walk.
  env.DoString(R"(
    KXW.TranslationMgr.Init({ cn = "zh-CN" })
    KXW.TranslationMgr.UpdateAccessToken("t")
    got = {}
    KXW.TranslationMgr.Request("a & b", function(requested, results)
      got.requested = requested
      for _, item in ipairs(results) do got[item.destinationLanguage] = item.destinationText end
    end)
  )");
  // The environment must still be alive here, because the Lua callback runs while frames are
  // driven.
  Drive();
  auto r = env.DoString(R"(return got.requested, got["zh-CN"], got.de, KXW.SDKAuth.AccessToken(),
                                  KXW.SDKAuth.GetSDKLoginType(KXW.Login.Platform.Anonymous))");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_TRUE(r[0].ToBool());
  EXPECT_EQ(r[1].AsString(), "zh-CN:a & b");
  // de has no entry in the table, so it is requested under its own code.
  EXPECT_EQ(r[2].AsString(), "de:a & b");
  // The token set through TranslationMgr is the one SDKAuth hands out, as no other was set.
  EXPECT_EQ(r[3].AsString(), "t");
  EXPECT_EQ(r[4].AsString(), "anonymous");
}

}  // namespace
}  // namespace KXW
