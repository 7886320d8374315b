/*
 * Runs the entrance client against a loopback server and checks what each kind of answer leaves in
 * the info entries, the log and the listeners. Most request tests set an answer on the server, add
 * a listener, drive the routine frame by frame and then read the entries back. Others cover the
 * age limit of stored answers, the Lua export, the component's lifetime and the discovered
 * address. Entrance, its settings and the preferences are static state, which the fixture resets
 * before and after each test.
 */
#include "boot/entrance/Entrance.h"

#include <gtest/gtest.h>

#include "boot/entrance/EntranceTesting.h"
#include "core/log/DebugFlag.h"
#include "core/routine/CoroutineMgr.h"
#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"

namespace KXW::testing {
namespace {

using Keys = Entrance::EntranceInfoKeys;

// Every answer to the entrance request, with what it leaves behind.
class EntranceReqTest : public EntranceTest {
 protected:
  // Runs one entrance request; the outcomes the listeners heard.
  std::vector<bool> Request() {
    // The listener refers to this local vector. That is sound because the request removes all
    // listeners when it ends, before this method returns.
    std::vector<bool> heard;
    Entrance::OnEntrance.Add([&heard](bool ok) { heard.push_back(ok); });
    Run(Entrance::EntranceReq());
    return heard;
  }
  // Searches messages of every level, which suits checks that a text was not logged anywhere.
  bool Logged(const std::string& text) const {
    for (const auto& m : logged)
      if (m.message.find(text) != std::string::npos) return true;
    return false;
  }
};

// Values are stored as text: true becomes "True", null becomes empty and a list becomes compact
// JSON. The number 9007199254740993 is 2^53 + 1, which a double can't hold, so it would come back
// ending in 2 if integers were read as doubles.
TEST_F(EntranceReqTest, AFullAnswerIsStoredUnderItsKeysInMemberOrderAndSaved) {
  // Two leftovers with different fates: cdn_url is absent from the answer and must survive, while
  // the opening time is cleared before sending.
  Entrance::SetEntranceInfo("cdn_url", "https://old-cdn/");
  Entrance::SetEntranceInfo(Keys::serverOpenTime, "12345");
  server.Set("/entrance", {200, R"({"gate_addr": "10.0.0.1:9000", "data_expires": 7200, "open": true, "off": false,
      "ratio": 1.5, "big": 9007199254740993, "gone": null, "list": [1, "a"], "sign": "PUBLIC-KEY-TEXT",
      "client_ip": "203.0.113.7", "res_version": "1.3.0;0123abcd"})"});

  EXPECT_EQ(Request(), std::vector<bool>{true});

  EXPECT_EQ(server.Targets(), std::vector<std::string>{
                                  "/entrance?client_id=v7:1.2.0&bundle_id=com.orvanta.rustconvoys.gplay"});
  const std::pair<const char*, const char*> stored[] = {
      {"gate_addr", "10.0.0.1:9000"}, {"data_expires", "7200"},       {"open", "True"},
      {"off", "False"},               {"ratio", "1.5"},               {"big", "9007199254740993"},
      {"gone", ""},                   {"list", "[1,\"a\"]"},          {"sign", "PUBLIC-KEY-TEXT"},
      {"client_ip", "203.0.113.7"},   {"res_version", "1.3.0;0123abcd"},
      {"cdn_url", "https://old-cdn/"},  // absent from the answer: kept
      {"open_ts", ""},                  // cleared before the request
      {"error_code", ""},
  };
  for (auto [name, value] : stored) EXPECT_EQ(Info(name), value) << name;
  // Entries live in the preferences under their name with the prefix "Entrance_Info_".
  EXPECT_EQ(engine::Preferences::GetString("Entrance_Info_gate_addr"), "10.0.0.1:9000");

  // On disk: a fresh start reads the answer back.
  engine::Preferences::ResetForTests();
  engine::Application::SetPersistentDataPath(data.Path());
  EXPECT_EQ(Info("gate_addr"), "10.0.0.1:9000");
  EXPECT_EQ(Info("sign"), "PUBLIC-KEY-TEXT");

  EXPECT_TRUE(Logged("EntranceReq: " + server.Url("/entrance?client_id=v7:1.2.0&bundle_id=")));
  EXPECT_TRUE(Logged("OnEntranceAck: {\"gate_addr\":\"10.0.0.1:9000\""));
  // The answer is logged without its sign and client_ip members, though both are stored.
  EXPECT_FALSE(Logged("PUBLIC-KEY-TEXT"));
  EXPECT_FALSE(Logged("203.0.113.7"));
}

// Whatever the failure, listeners hear false, the error code is set and values from an earlier
// answer stay usable. An answer without gate_addr counts as failed as a whole, so its cdn_url is
// not stored either.
TEST_F(EntranceReqTest, FailedAnswersSetTheErrorAndKeepEarlierValues) {
  // A hundred thousand nested lists would exhaust the stack of a parser that recurses without a
  // limit; the answer must be refused instead.
  const std::string nesting = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep = R"({"gate_addr": "g", "sign": "KEY", "deep": )" + nesting + "}";
  // The closing brace is missing, so the members kept out of the log must be found in the raw
  // text. The blank before the colon and the escaped quote inside the value are the hard parts:
  // stopping at that quote would leave the end of the value in the log.
  const std::string cut = R"({"gate_addr": "g", "client_ip": "203.0.113.7", "sign" : "KEY\"S", "x": 1)";
  struct Case {
    const char* name;
    TestServer::Answer answer;
    // Transport and status failures carry error text that is not fixed here, so only its start is
    // compared.
    std::string errorCode;  // the exact value, or its start when `prefixOnly`
    bool prefixOnly;
    std::string loggedError;
  } cases[] = {
      {"server error", {500, "oops"}, "error:", true, ", response: oops"},
      {"not found", {404, ""}, "error:", true, "EntranceReq network error: "},
      {"empty body", {200, ""}, "error:", false, "EntranceReq network error: , response: "},
      {"not JSON", {200, "gate_addr"}, "error:No gate_addr info. gate_addr", false, "gate_addr"},
      {"JSON array", {200, "[1,2]"}, "error:No gate_addr info. [1,2]", false, "[1,2]"},
      {"no gate_addr", {200, R"({"cdn_url":"x","sign":"KEY"})"}, R"(error:No gate_addr info. {"cdn_url":"x","sign":"KEY"})",
       false, R"(No gate_addr info. {"cdn_url":"x"})"},
      {"nested past any answer's shape", {200, deep}, "error:No gate_addr info. " + deep, false,
       R"({"gate_addr": "g", "deep": [[[)"},
      {"cut short", {200, cut}, "error:No gate_addr info. " + cut, false, R"({"gate_addr": "g", "x": 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each row, so that a value overwritten by one row can't affect the next.
    Entrance::SetEntranceInfo("gate_addr", "earlier");
    Entrance::SetEntranceInfo("cdn_url", "earlier-cdn");
    server.Set("/entrance", c.answer);
    logged.clear();

    EXPECT_EQ(Request(), std::vector<bool>{false});

    const std::string code = Info(Keys::errorCode);
    if (c.prefixOnly) {
      // Searching backwards from position 0 can only match at the start, which makes this a prefix
      // test.
      EXPECT_EQ(code.rfind(c.errorCode, 0), 0u) << code;
      EXPECT_GT(code.size(), c.errorCode.size()) << "the facility's error text";
    } else {
      EXPECT_EQ(code, c.errorCode);
    }
    EXPECT_EQ(Info("gate_addr"), "earlier");
    EXPECT_EQ(Info("cdn_url"), "earlier-cdn");
    EXPECT_TRUE(WasLogged(engine::LogType::Error, c.loggedError));
    EXPECT_FALSE(Logged("KEY")) << "the key is not logged";
    EXPECT_FALSE(Logged("203.0.113.7")) << "nor the client's address";
  }
}

TEST_F(EntranceReqTest, AServerThatRefusesIsANetworkError) {
  // Starting and then destroying a server gives a port that was just free, so the connection is
  // refused rather than left waiting.
  auto* refused = new TestServer();
  const std::string url = refused->Url("/entrance");
  delete refused;  // the port is closed again
  AppInfosSettings::SetEntranceUrl(AppInfos::EntranceType::Gold, url);
  EXPECT_EQ(Request(), std::vector<bool>{false});
  EXPECT_EQ(Info(Keys::errorCode).rfind("error:", 0), 0u);
  // The prefix "error:" has six characters, so a longer code means that a reason follows it.
  EXPECT_GT(Info(Keys::errorCode).size(), 6u);
}

// The time-out follows game time, not real time: 4.9 seconds leave the request open and 0.2 more
// make 5.1, past the limit of 5. The routine is started by hand because the test must control each
// step of that time.
TEST_F(EntranceReqTest, AReplyThatStallsPastFiveSecondsOfEngineTimeFails) {
  server.Set("/entrance", {200, R"({"gate_addr":"late"})", true});
  std::vector<bool> heard;
  Entrance::OnEntrance.Add([&heard](bool ok) { heard.push_back(ok); });
  auto handle = Entrance::entrance->StartCoroutine(Entrance::EntranceReq());
  std::atomic<bool> arrived{false};
  // Waiting for the stalled request blocks, while this thread has to keep updating the requests
  // for it to be sent at all; hence a second thread and an atomic flag.
  std::thread waiter([&] {
    server.WaitForStalled(1);
    arrived = true;
  });
  for (int i = 0; i < 3000 && !arrived; ++i) engine::WebRequests::Update(10);
  waiter.join();

  player.Step(4.9);
  EXPECT_FALSE(handle->IsDone()) << "still within the time-out";
  player.Step(0.2);
  // One more frame lets the routine resume and handle the failure.
  player.Frame();
  EXPECT_TRUE(handle->IsDone());
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_EQ(Info(Keys::errorCode).rfind("error:", 0), 0u);
  EXPECT_EQ(Info("gate_addr"), "");
  // Lets the held answer go, so the server's handler is not still waiting when the fixture is
  // destroyed.
  server.Release();
}

// The second request adds its own listener and succeeds, yet the first listener's count stays at 1
// because it was removed with the first request.
TEST_F(EntranceReqTest, AListenerHearsOneRequestAtMost) {
  server.Set("/entrance", {200, R"({"gate_addr":"g"})"});
  int first = 0;
  Entrance::OnEntrance.Add([&first](bool) { ++first; });
  EXPECT_EQ(Request(), std::vector<bool>{true});
  EXPECT_EQ(Request(), std::vector<bool>{true});
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(Entrance::OnEntrance.Empty());
}

TEST_F(EntranceReqTest, TheDebugSwitchesReadTheEntranceValues) {
  engine::EngineOptions options;
  options.dataDir = data.Path();
  engine::Engine::Start(options);  // runs the start-up hooks
  server.Set("/entrance", {200, R"({"gate_addr":"g","flag_debug":"dev|dlc_local"})"});
  Request();
  // Cleared after the request, so only the call below can turn them on, from the two names joined
  // by "|" in flag_debug.
  DebugFlag::Dev = false;
  DebugFlag::DlcLocal = false;
  DebugFlag::Initilize();
  EXPECT_TRUE(DebugFlag::Dev);
  EXPECT_TRUE(DebugFlag::DlcLocal);
  // The flags are static and would otherwise carry over into later tests.
  DebugFlag::ResetForTests();
}

TEST_F(EntranceReqTest, ScriptsRequestAndListenThroughTheExportedClient) {
  engine::SceneObject::Create("mgr")->AddComponent<CoroutineMgr>();
  player.Frame();
  server.Set("/entrance", {200, R"({"gate_addr":"from-script"})"});
  // The host's environment: every exported type of the program is there.
  LuaHost::ResetForTests();
  // Supplies only the root script, with an empty main, so the test depends on no other Lua file.
  LuaHost::SetScriptSource([](const std::string& path) -> std::optional<std::string> {
    if (path == "Assets/LuaCode/LuaRoot.lua") return "function main() end";
    return std::nullopt;
  });
  LuaHost::CheckInstance();
  LuaMgr::Init();
  auto& env = *LuaHost::Env();
  EXPECT_TRUE(env.DoString("return AppInfo.GameID == 'v7' and KXW.DevelopTools.E == KXW.DevelopTools.Env.Gold")
                  .at(0)
                  .ToBool());
  // One listener is removed before the request starts, so exactly one entry may appear in heard.
  // The global done stays nil until the wait is over.
  env.DoString(R"(
    local E = KXW.Entrance
    heard = {}
    local function kept(ok) heard[#heard + 1] = "kept " .. tostring(ok) end
    local function dropped(ok) heard[#heard + 1] = "dropped" end
    E.OnEntrance:Add(kept)
    E.OnEntrance:Add(dropped)
    E.OnEntrance:Remove(dropped)
    E.SetEntranceInfo("mine", "v")
    LuaHelper.YieldAndCallback(E.EntranceReq(), function() done = E.GetEntranceInfo("gate_addr") end)
  )");
  // Requests and frames must both advance: the first delivers the answer, the second resumes the
  // routine and the script's callback. The bound keeps a lost callback from hanging the test.
  for (int i = 0; i < 3000 && env.DoString("return done")[0].IsNil(); ++i) {
    engine::WebRequests::Update(10);
    player.Frame();
  }
  auto r = env.DoString(R"(
    local E = KXW.Entrance
    E.EntranceAzoUrl = ""
    local azo1 = E.EntranceAzoUrl
    E.EntranceAzoUrl = "https://found/client/config"
    return done, heard[1], #heard, E.GetEntranceInfo("mine"), E.GetCachedAMFPath(false), azo1, E.EntranceAzoUrl,
           pcall(function() E.OnEntrance:Add(5) end)
  )");
  // Seven plain values plus the two from pcall, its success flag and the error message. The count
  // is asserted first because the checks below index the result.
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0].AsString(), "from-script");
  EXPECT_EQ(r[1].AsString(), "kept true");
  EXPECT_EQ(r[2].AsInteger(), 1);
  EXPECT_EQ(r[3].AsString(), "v");
  // No local version was set, so there is no cached path, and the missing optional reaches the
  // script as nil.
  EXPECT_TRUE(r[4].IsNil());
  // Assigning an empty text from a script is ignored, so the default address is still read.
  EXPECT_EQ(r[5].AsString(), server.Url("/entrance"));
  EXPECT_EQ(r[6].AsString(), "https://found/client/config");
  EXPECT_FALSE(r[7].ToBool());
  EXPECT_NE(r[8].AsString().find("function expected"), std::string::npos) << r[8].AsString();
  CoroutineMgr::ResetForTests();
  LuaHost::ResetForTests();
}

// The stored answer stands in for a failed request while it is young enough.
TEST_F(EntranceTest, CachedEntranceDataIsUsableWithinItsAge) {
  // A fixed clock makes the limits exact. Without an expiry the limit is 3600 seconds inclusive:
  // 3600 is usable, 3601 is not. A stored 7200 replaces it, so an age of 7000 passes.
  const int64_t now = 1'700'000'000;
  engine::Clock::SetUtcTicks(engine::Clock::kUnixEpochTicks + now * engine::Clock::kTicksPerSecond);
  struct Case {
    std::string lastSuccess;
    std::string expires;
    bool usable;
    // Only a text that is no number is logged as an error, whether it is the time or the expiry; a
    // missing or outdated time is an ordinary refusal. The smallest 64-bit value is there because
    // subtracting it from the current time would overflow.
    bool errorLogged;
  } cases[] = {
      {std::to_string(now - 3599), "", true, false},
      {std::to_string(now - 3600), "", true, false},
      {std::to_string(now - 3601), "", false, false},
      {std::to_string(now), "", true, false},
      {std::to_string(now + 1), "", false, false},  // the clock went back
      {std::to_string(now - 7000), "7200", true, false},
      {std::to_string(now - 7201), "7200", false, false},
      {"", "", false, false},
      {"yesterday", "", false, true},
      {std::to_string(now - 10), "soon", false, true},
      {"-9223372036854775808", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastSuccess + " / " + c.expires);
    // Both entries are written for every row, empty ones too, since an expiry kept from the row
    // before would change the limit.
    Entrance::SetEntranceInfo(Keys::lastSuccTime, c.lastSuccess);
    Entrance::SetEntranceInfo(Keys::dataExpires, c.expires);
    logged.clear();
    EXPECT_EQ(IsCachedEntraceDataAvilable(), c.usable);
    EXPECT_EQ(WasLogged(engine::LogType::Error, "entrance last success time error: " + c.lastSuccess), c.errorLogged);
  }
}

// The fixture has already created the component, so the call here is the second one and must
// return without replacing it. Living in the keep-alive scene lets running requests outlast a
// scene change.
TEST_F(EntranceTest, TheComponentIsCreatedOnceAndKeptAlive) {
  Entrance* first = Entrance::entrance.Get();
  ASSERT_TRUE(first);
  Entrance::CheckInstance();
  EXPECT_EQ(Entrance::entrance.Get(), first);
  EXPECT_EQ(first->GetSceneObject()->Name(), "Entrance");
  EXPECT_EQ(first->GetSceneObject()->GetScene(), engine::SceneManager::KeepAliveScene());
}

// Ignoring empty texts means that a reply with a blank address can't wipe out one found earlier.
TEST_F(EntranceTest, TheDiscoveredEntranceAddressDefaultsToTheIdentitysAndIgnoresEmptyTexts) {
  EXPECT_EQ(Entrance::EntranceAzoUrl(), server.Url("/entrance"));
  Entrance::SetEntranceAzoUrl("https://a/client/config");
  Entrance::SetEntranceAzoUrl("");
  EXPECT_EQ(Entrance::EntranceAzoUrl(), "https://a/client/config");
  EXPECT_EQ(engine::Preferences::GetString("Entrance_EntranceAzoURL"), "https://a/client/config");
}

TEST_F(EntranceTest, TryPraseEntranceCallsTheCallbackAndSurvivesItsFailure) {
  Entrance::EntranceDictionary dict;
  dict.Add("gate_addr", "g");
  std::string seen;
  Entrance::TryPraseEntrance([&](const Entrance::EntranceDictionary& d) { seen = d.At("gate_addr"); }, dict);
  EXPECT_EQ(seen, "g");
  // A callback that throws must not take the caller down; the exception is caught and logged.
  Entrance::TryPraseEntrance([](const Entrance::EntranceDictionary&) { throw std::runtime_error("bad entry"); }, dict);
  EXPECT_TRUE(WasLogged(engine::LogType::Exception, "bad entry"));
  // With an empty callback there is nothing to compare: the test passes if the call returns
  // without throwing.
  Entrance::TryPraseEntrance({}, dict);
}

}  // namespace
}  // namespace KXW::testing
