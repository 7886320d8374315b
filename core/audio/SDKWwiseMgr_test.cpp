/*
 * Tests the facade against fake managers that take the real one's place in the slot. RecordingMgr
 * turns each call into a line of text, so a test can compare names, arguments and order in one
 * step. CallingBackMgr answers PlayEvent at once, which lets a Lua script check what its callback
 * receives. The slot and the facade's settings are static and outlive a test, so the fixtures
 * reset the ones their tests depend on.
 */
#include "core/audio/SDKWwiseMgr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/log/LogTesting.h"
#include "engine/lua/LuaEnv.h"
#include "engine/assets/TextAsset.h"

namespace KXW {
namespace {

// The quotes keep a text apart from other values, such as "true" from true. Pass a std::string: a
// bare literal would pick the bool overload, since the conversion from pointer to bool ranks ahead
// of building a string.
std::string Text(const std::string& s) { return "\"" + s + "\""; }
std::string Text(bool b) { return b ? "true" : "false"; }
std::string Text(int32_t v) { return std::to_string(v); }
// The prefixes here and below show the argument's type as well as its value: 5u reads u5, while a
// signed 5 reads 5.
std::string Text(uint32_t v) { return "u" + std::to_string(v); }
std::string Text(std::uintptr_t v) { return "p" + std::to_string(v); }
// std::to_string prints six decimals, so 0.5f reads f0.500000.
std::string Text(float v) { return "f" + std::to_string(v); }
std::string Text(double v) { return "d" + std::to_string(v); }
std::string Text(AKWwiseComponent k) { return "kind" + std::to_string(static_cast<int>(k)); }
// Functions cannot be compared, so only the presence of a callback is recorded.
std::string Text(const CustomizeEventCallback& cb) { return cb ? "cb" : "nocb"; }
// An empty Ref reads #0.
template <class T>
std::string Text(const engine::Ref<T>& r) {
  return "#" + std::to_string(r.InstanceID());
}

// Joins the arguments with commas: 5u and true give "u5,true", and no arguments give an empty
// text.
template <class... A>
std::string Join(const A&... a) {
  // An empty result marks the first argument, which gets no comma. This works because each Text
  // form returns at least one character.
  std::string out;
  ((out += (out.empty() ? "" : ",") + Text(a)), ...);
  return out;
}

// What the recording manager answers. The number, bool and string differ from the facade's
// defaults of 100, false and "", so a test can tell a forwarded result from a skipped one.
template <class R>
R Result() {
  if constexpr (std::is_same_v<R, int32_t>) return 7;
  else if constexpr (std::is_same_v<R, bool>) return true;
  else if constexpr (std::is_same_v<R, std::string>) return "bank";
  else return R{};
}

// Records every operation with its arguments, in the order received.
class RecordingMgr : public IWwiseMgr {
 public:
  std::vector<std::string> calls;
  std::string ToString() const override { return "RecordingMgr"; }

 protected:
// Join ARGS uses the row's own parentheses as the call, and #NAME gives the operation's name
// without the Do prefix. StopEvent("ev", go) with an empty object is recorded as
// StopEvent("ev",#0).
#define RECORD(R, NAME, PARAMS, ARGS)     \
  R Do##NAME PARAMS override {            \
    calls.push_back(#NAME "(" + Join ARGS + ")"); \
    return Result<R>();                   \
  }
  // Uses the same list as the interface, so a new row is recorded without a change here, provided
  // its types have a Text form.
  KXW_WWISE_OPERATIONS(RECORD)
#undef RECORD
};

struct AudioFacadeTest : ::testing::Test {
  void SetUp() override {
    // Starts without a manager, so a test that registers none exercises the skipped results.
    IWwiseMgr::SetMgr(nullptr);
    SDKWwiseMgr::PlayAudio = true;
    SDKWwiseMgr::WwiseABPath = "Assets/Res/Audio/";
  }
  // A test's manager is a local variable and is already destroyed here; clearing the slot keeps
  // the next test from reaching it.
  void TearDown() override { IWwiseMgr::SetMgr(nullptr); }

  // Calls every facade operation once, in contract order.
  static void CallAll(const GameObj& go) {
    // The three texts must not show up in the recorded line.
    SDKWwiseMgr::Init(true, "a", "b", "c");
    SDKWwiseMgr::RegisterGameObj(go, "n");
    SDKWwiseMgr::UnregisterGameObj(go);
    // The lambda does nothing but makes the callback non-empty, so it is recorded as cb; 5u is
    // AK_EndOfEvent | AK_Marker.
    SDKWwiseMgr::PlayEvent("ev", go, [](auto, auto&, auto&, auto&) {}, 5u, true, "s1", "s2");
    SDKWwiseMgr::StopEvent("ev", go);
    SDKWwiseMgr::SetObjectPosition(go, {});
    // The two component calls use different kinds, so kind2 and kind1 show that the value is
    // passed on.
    SDKWwiseMgr::AddComponent(go, AKWwiseComponent::AkAudioListener);
    SDKWwiseMgr::RemoveComponent(go, AKWwiseComponent::AkGameObj);
    SDKWwiseMgr::StopAll();
    SDKWwiseMgr::StopAll(go);
    SDKWwiseMgr::SetState("g", "s");
    SDKWwiseMgr::SetRTPCValue("p", 0.5f);
    SDKWwiseMgr::SetRTPCValue("p", 1.5f, go);
    SDKWwiseMgr::SetSwitch("g", "s", go);
    // Differing flags reveal a swap of decodeBank and saveDecodedBank.
    SDKWwiseMgr::AkBankManagerLoadBank("b", true, false);
    SDKWwiseMgr::AkBankManagerUnLoadBank("b");
    SDKWwiseMgr::AkSoundEngineLoadBank("b");
    SDKWwiseMgr::AkSoundEngineUnloadBank("b", std::uintptr_t{64});
    SDKWwiseMgr::AKLoadBankFromBundle("b");
    SDKWwiseMgr::AKUnloadBankFromBundle("b");
    SDKWwiseMgr::ClearBanks();
    SDKWwiseMgr::Suspend();
    SDKWwiseMgr::Suspend(true);
    SDKWwiseMgr::WakeupFromSuspend();
    SDKWwiseMgr::AddAkAudioListener(go);
    SDKWwiseMgr::RemoveAkAudioListener(go);
    SDKWwiseMgr::SetCurrentLanguage("en");
    SDKWwiseMgr::SetBasePath("/p");
    SDKWwiseMgr::AddBasePath("/q");
    SDKWwiseMgr::GetWwiseGlobal();
    SDKWwiseMgr::GetMainAudioListenerObject();
    SDKWwiseMgr::SetWwiseGlobal(go);
    SDKWwiseMgr::SetMainAudioListenerObject(go);
    SDKWwiseMgr::AddWwiseGlobalListener();
    SDKWwiseMgr::RemoveWwiseGlobalListener();
    SDKWwiseMgr::StopWwiseGlobalAudio();
    SDKWwiseMgr::SetMusicVolume(30);
    SDKWwiseMgr::GetMusicVolume();
    SDKWwiseMgr::SetSoundVolume(40);
    SDKWwiseMgr::GetSoundVolume();
    SDKWwiseMgr::SetFreeMemoryHeartBeatIsOpenOrNot(true);
    // Two different numbers again, so exchanged intervals would be noticed.
    SDKWwiseMgr::SetFreeMemoryHeartBeatInterval(1.0, 2.0);
    SDKWwiseMgr::SetDontFreeMemoryBank("x;y", false, "*");
    SDKWwiseMgr::GetBankByEventName("ev", "_");
  }
};

TEST_F(AudioFacadeTest, EveryOperationReachesTheManagerWithItsArguments) {
  RecordingMgr mgr;
  IWwiseMgr::SetMgr(&mgr);
  // Differs from the default path, which shows that Init reads the field when called.
  SDKWwiseMgr::WwiseABPath = "Assets/Other/";
  // An empty object is enough here, since the recorder reads only its id.
  CallAll({});
  // The Init entry shows the facade's flag moved behind the path.
  const std::vector<std::string> expected = {
      "Init(\"Assets/Other/\",true)", "RegisterGameObj(#0,\"n\")", "UnregisterGameObj(#0)",
      "PlayEvent(\"ev\",#0,cb,u5,true,\"s1\",\"s2\")", "StopEvent(\"ev\",#0)", "SetObjectPosition(#0,#0)",
      "AddComponent(#0,kind2)", "RemoveComponent(#0,kind1)", "StopAll()", "StopAll(#0)",
      "SetState(\"g\",\"s\")", "SetRTPCValue(\"p\",f0.500000)", "SetRTPCValue(\"p\",f1.500000,#0)",
      "SetSwitch(\"g\",\"s\",#0)", "AkBankManagerLoadBank(\"b\",true,false)", "AkBankManagerUnLoadBank(\"b\")",
      "AkSoundEngineLoadBank(\"b\")", "AkSoundEngineUnloadBank(\"b\",p64)", "AKLoadBankFromBundle(\"b\")",
      "AKUnloadBankFromBundle(\"b\")", "ClearBanks()", "Suspend()", "Suspend(true)", "WakeupFromSuspend()",
      "AddAkAudioListener(#0)", "RemoveAkAudioListener(#0)", "SetCurrentLanguage(\"en\")",
      "SetBasePath(\"/p\")", "AddBasePath(\"/q\")", "GetWwiseGlobal()", "GetMainAudioListenerObject()",
      "SetWwiseGlobal(#0)", "SetMainAudioListenerObject(#0)", "AddWwiseGlobalListener()",
      "RemoveWwiseGlobalListener()", "StopWwiseGlobalAudio()", "SetMusicVolume(30)", "GetMusicVolume()",
      "SetSoundVolume(40)", "GetSoundVolume()", "SetFreeMemoryHeartBeatIsOpenOrNot(true)",
      "SetFreeMemoryHeartBeatInterval(d1.000000,d2.000000)", "SetDontFreeMemoryBank(\"x;y\",false,\"*\")",
      "GetBankByEventName(\"ev\",\"_\")"};
  // Comparing the whole list also catches a missing, doubled or reordered call.
  EXPECT_EQ(mgr.calls, expected);
  // From here on the manager's answers are checked: 7 in place of the default 100, true for false
  // and "bank" for an empty string.
  EXPECT_EQ(SDKWwiseMgr::GetMusicVolume(), 7);
  EXPECT_TRUE(SDKWwiseMgr::RemoveComponent({}, AKWwiseComponent::AkGameObj));
  EXPECT_EQ(SDKWwiseMgr::GetBankByEventName("e", "_"), "bank");
}

TEST_F(AudioFacadeTest, SkippedResultsWithoutManager) {
  // Each operation must also return normally while the slot is empty.
  CallAll({});
  EXPECT_EQ(SDKWwiseMgr::GetMusicVolume(), 100);
  EXPECT_EQ(SDKWwiseMgr::GetSoundVolume(), 100);
  EXPECT_FALSE(SDKWwiseMgr::RemoveComponent({}, AKWwiseComponent::AkGameObj));
  EXPECT_FALSE(SDKWwiseMgr::AddComponent({}, AKWwiseComponent::AkGameObj).WasSet());
  EXPECT_FALSE(SDKWwiseMgr::GetWwiseGlobal().WasSet());
  EXPECT_FALSE(SDKWwiseMgr::GetMainAudioListenerObject().WasSet());
  EXPECT_EQ(SDKWwiseMgr::GetBankByEventName("e", "_"), "");
  // A manager registered afterwards receives none of the earlier calls.
  RecordingMgr mgr;
  IWwiseMgr::SetMgr(&mgr);
  // Registration itself calls no operation and replays nothing.
  EXPECT_TRUE(mgr.calls.empty());
}

TEST_F(AudioFacadeTest, PlayAudioOffBlocksOnlyPlayAndStopEvent) {
  RecordingMgr mgr;
  IWwiseMgr::SetMgr(&mgr);
  SDKWwiseMgr::PlayAudio = false;
  SDKWwiseMgr::PlayEvent("ev", {});
  SDKWwiseMgr::StopEvent("ev", {});
  SDKWwiseMgr::StopAll();
  SDKWwiseMgr::SetState("g", "s");
  SDKWwiseMgr::AkSoundEngineLoadBank("b");
  // Of the five calls above, the first two are dropped and the other three arrive in order.
  EXPECT_EQ(mgr.calls, (std::vector<std::string>{"StopAll()", "SetState(\"g\",\"s\")", "AkSoundEngineLoadBank(\"b\")"}));
}

// Answers every PlayEvent with two callbacks: one carrying a data object, one without.
class CallingBackMgr : public RecordingMgr {
 public:
  // Set it before the event is played; DoPlayEvent passes it with the first callback.
  engine::Ref<engine::Object> data;

 protected:
  // Replaces the recording version, so PlayEvent leaves no entry in calls.
  void DoPlayEvent(const std::string& eventName, const GameObj&, const CustomizeEventCallback& cb, uint32_t, bool,
                   const std::string&, const std::string&) override {
    // Runs inside the PlayEvent call and without a check, so the caller must give a callback;
    // calling an empty std::function throws.
    cb(CustomizeAkCallbackType::AK_Marker, eventName, "bank", data);
    cb(CustomizeAkCallbackType::AK_EndOfEvent, eventName, "bank", {});
  }
};

TEST_F(AudioFacadeTest, ScriptCallbacksReceiveTheDataObject) {
  // Owns the asset for the whole test, while the manager and the script refer to it.
  auto holder = std::make_shared<engine::TextAsset>("marker data", std::string_view("x"));
  CallingBackMgr mgr;
  mgr.data = engine::Ref<engine::Object>(holder.get());
  IWwiseMgr::SetMgr(&mgr);
  engine::lua::LuaEnv env;
  // Gives the script the same object under the name data, so that it can compare identities.
  ASSERT_TRUE(env.SetPath("data", mgr.data));
  // table.pack stores the argument count in n, which still counts a trailing nil; the length
  // operator would not be reliable for that. The results are collected in heard and returned as
  // nine values.
  auto r = env.DoString(R"(
    local heard = {}
    KXW.SDKWwiseMgr.PlayEvent("ev", nil, function(...) heard[#heard + 1] = table.pack(...) end, 4, false, "", "")
    local a, b = heard[1], heard[2]
    return #heard, a.n, a[1], a[2], a[3], rawequal(a[4], data), b.n, b[1], b[4] == nil
  )");
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0].AsInteger(), 2);
  EXPECT_EQ(r[1].AsInteger(), 4);
  // The type arrives as a plain number, here AK_Marker.
  EXPECT_EQ(r[2].AsInteger(), 0x4);
  EXPECT_EQ(r[3].AsString(), "ev");
  EXPECT_EQ(r[4].AsString(), "bank");
  // rawequal skips metamethods, so this proves that the script got the very same Lua value and not
  // an equal copy.
  EXPECT_TRUE(r[5].ToBool());
  // The second callback also has four arguments although its last one is nil.
  EXPECT_EQ(r[6].AsInteger(), 4);
  EXPECT_EQ(r[7].AsInteger(), 0x1);
  // An empty Ref reaches the script as nil.
  EXPECT_TRUE(r[8].ToBool());
}

// Does not touch PlayAudio, because Init does not read it.
struct AudioInitLogTest : Debugger::testing::LogFixture {
  void SetUp() override {
    LogFixture::SetUp();
    IWwiseMgr::SetMgr(nullptr);
    SDKWwiseMgr::WwiseABPath = "Assets/Res/Audio/";
    // Started after the resets, so the test body begins with logging ready.
    StartDebugger();
  }
  void TearDown() override {
    IWwiseMgr::SetMgr(nullptr);
    SDKWwiseMgr::WwiseABPath = "Assets/Res/Audio/";
    // The audio state is restored first and the base fixture is torn down last, the reverse of
    // SetUp.
    LogFixture::TearDown();
  }
};

TEST_F(AudioInitLogTest, InitLogsItsLineAndForwardsThePathAsLastSet) {
  // Without a manager this call still has to write its log line.
  SDKWwiseMgr::Init(false);
  RecordingMgr mgr;
  IWwiseMgr::SetMgr(&mgr);
  SDKWwiseMgr::WwiseABPath = "Assets/Changed/";
  SDKWwiseMgr::Init(true, "x", "y", "z");
  auto records = TakeRecords();
  // One record for each Init, so the InitData hook adds none of its own here.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Type, Debugger::KDBLogType::Log);
  // The name after "Mgr:" is empty because no manager was registered, and the flag is printed as
  // False.
  EXPECT_EQ(records[0].Message, "SDKWwiseMgr 模块初始化-Mgr:,debugMode:False");
  EXPECT_EQ(records[1].Message, "SDKWwiseMgr 模块初始化-Mgr:RecordingMgr,debugMode:True");
  // Only the second Init arrives: the first came before registration and is not made up for.
  EXPECT_EQ(mgr.calls, (std::vector<std::string>{"Init(\"Assets/Changed/\",true)"}));
}

}  // namespace
}  // namespace KXW
