/*
 * Exercises the D facade from the call down to the records that come out of the log fan-out. DTest
 * starts the debugger before each test, and TakeRecords then yields what the calls produced.
 * DLifecycleTest leaves the debugger unstarted so that it can step through Init, Update and
 * Release itself. The switches on D, the debug setting and the engine's line recorder are
 * process-wide, so tests that change them depend on resets between cases.
 */
#include "core/log/D.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/log/LogTesting.h"
#include "engine/runtime/Debug.h"

namespace KXW::Debugger::testing {
namespace {

struct DTest : LogFixture {
  void SetUp() override {
    LogFixture::SetUp();
    StartDebugger();
  }
};

// Values decide whether braces mean anything. "a {0}" alone stays as written, while "{1}{0}{1}"
// with x and y becomes "yxy". An explicitly empty Values list counts as no values, so even the
// unbalanced "{x" passes through.
TEST_F(DTest, FormatsOnlyWithValuesAndRaisesOnBadFormatLoggingNothing) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::optional<std::string> logged;  // nullopt: the call throws engine::text::FormatError
  };
  const Case cases[] = {
      {"one value", [] { D::Log("a {0}", 5); }, "a 5"},
      {"no values keeps braces", [] { D::Log("a {0}"); }, "a {0}"},
      {"empty list keeps braces", [] { D::Log("a {0} {x", D::Values{}); }, "a {0} {x"},
      {"width and escapes", [] { D::Warning("[{0,-3}|{1,3}] {{}}", "ab", 7); }, "[ab |  7] {}"},
      {"bool and double", [] { D::Error("{0} {1}", true, 1.5); }, "True 1.5"},
      {"values reused and reordered", [] { D::Log("{1}{0}{1}", "x", "y"); }, "yxy"},
      {"named placeholder", [] { D::Log("{x}", 1); }, std::nullopt},
      {"index beyond values", [] { D::Log("{1}", 1); }, std::nullopt},
      {"unbalanced open brace", [] { D::Warning("a {0", 1); }, std::nullopt},
      {"unbalanced close brace", [] { D::Error("a } {0}", 1); }, std::nullopt},
      {"battle report format", [] { D::BattleReport("hit {0}", 3); }, "hit 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.logged) {
      c.call();
      auto records = TakeRecords();
      // ASSERT rather than EXPECT, because records[0] is read next and must exist.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].Message, *c.logged);
    } else {
      EXPECT_THROW(c.call(), engine::text::FormatError);
      // Formatting happens before a record is built, so a throw leaves nothing behind in the
      // output.
      EXPECT_TRUE(TakeRecords().empty());
    }
  }
}

// Line breaks are neither added nor trimmed, which is why the errors come both with and without
// one. These calls also carry no stack trace, unlike an assert with an empty message.
TEST_F(DTest, EachCallMakesOneRecordOfItsTypeWithTextUnchanged) {
  D::Log("plain");
  D::Warning("warn\n");
  D::Error("error without break");
  D::Error("error with break\n");
  D::BattleReport("report");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 5u);
  const std::pair<KDBLogType, const char*> expected[] = {
      {KDBLogType::Log, "plain"},
      {KDBLogType::Warning, "warn\n"},
      {KDBLogType::Error, "error without break"},
      {KDBLogType::Error, "error with break\n"},
      {KDBLogType::BattleReport, "report"},
  };
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].Type, expected[i].first);
    EXPECT_EQ(r[i].Message, expected[i].second);
    EXPECT_FALSE(r[i].IsNative);
    EXPECT_EQ(r[i].StackTrace, KDBLogNode::StackTraces{});
    EXPECT_EQ(r[i].Time, kMay1Local);
  }
}

// BattleReport has no switch of its own and follows EnableLog, as Assert follows EnableError. Each
// case closes one switch, makes the call and opens the switch again, so the cases stay
// independent.
TEST_F(DTest, SwitchesGateTheirCallsAndLogThreadIdIsNeverGated) {
  struct Case {
    std::atomic<bool>* sw;
    std::function<void()> call;
  };
  const Case cases[] = {
      {&D::EnableLog, [] { D::Log("x"); }},
      {&D::EnableLog, [] { D::Log("{bad}", 1); }},  // nothing is formatted behind a closed gate
      {&D::EnableLog, [] { D::BattleReport("x"); }},
      {&D::EnableWarning, [] { D::Warning("x", 1); }},
      {&D::EnableError, [] { D::Error("x"); }},
      {&D::EnableError, [] { D::Assert(false, "x"); }},
      {&D::EnableError, [] { D::Assert(false, ""); }},
      {&D::EnableError, [] { D::Assert(false, "{bad}", 1); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    *cases[i].sw = false;
    // The "{bad}" cases would throw FormatError if the text were formatted before the switch was
    // checked.
    EXPECT_NO_THROW(cases[i].call());
    EXPECT_TRUE(TakeRecords().empty());
    *cases[i].sw = true;
  }
  // Each switch closes only its own calls.
  D::EnableLog = false;
  D::Warning("w");
  D::Error("e");
  D::LogThreadID();
  auto r = TakeRecords();
  // With only EnableLog closed, the warning, the error and the thread id remain. The last is
  // written with type Log although Log itself is shut.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2].Type, KDBLogType::Log);
  EXPECT_EQ(r[2].Message, "ThreadID ->" + std::to_string(engine::CurrentThreadId()));
}

TEST_F(DTest, LogThreadIdNamesTheCallingThread) {
  D::LogThreadID();
  // Joining at once ensures that the second record is in place before TakeRecords runs, and fixes
  // the order of the two.
  std::thread([] { D::LogThreadID(); }).join();
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Message.rfind("ThreadID ->", 0), 0u);
  EXPECT_NE(r[0].Message, r[1].Message);
  // "ThreadID ->" is 11 characters long, so substr(11) starts at the number.
  EXPECT_GT(std::stoi(r[1].Message.substr(11)), 0);
}

// Only an empty message asks for the host call stack; a message with text is expected to identify
// the assert by itself. True conditions leave no record, whatever the message.
TEST_F(DTest, AssertTextAndCallStack) {
  D::Assert(true, "x");
  D::Assert(true, "");
  EXPECT_TRUE(TakeRecords().empty());

  D::Assert(false, "");
  D::Assert(false, "n={0}", 3);
  D::Assert(false, "plain {0}");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 3u);
  for (const auto& rec : r) EXPECT_EQ(rec.Type, KDBLogType::Assert);
  EXPECT_EQ(r[0].Message, "Assert Failed: ");
  EXPECT_FALSE(r[0].StackTrace.HostStackTrace.empty());
  EXPECT_EQ(r[0].StackTrace.LuaStackTrace, "");
  EXPECT_EQ(r[1].Message, "Assert Failed: n=3");
  EXPECT_EQ(r[1].StackTrace.HostStackTrace, "");
  // No values were passed, so the placeholder stays literal behind the prefix.
  EXPECT_EQ(r[2].Message, "Assert Failed: plain {0}");
  EXPECT_EQ(r[2].StackTrace.HostStackTrace, "");
}

// Level 0 is the engine's number for Error, so Info (3) and Warning (2) are dropped. Exception
// still passes although its number is 4. The facade hands its record straight to the outputer
// without asking the engine logger, so its plain Log survives as well.
TEST_F(DTest, SetLogLevelFiltersEngineMessagesButNotTheFacade) {
  D::SetLogLevel(0);
  EXPECT_EQ(engine::Log::Level(), 0);
  engine::Log::Info("engine info");
  engine::Log::Warning("engine warning");
  engine::Log::Error("engine error");
  engine::Log::Exception("engine exception");
  D::Log("facade log");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Message, "engine error");
  EXPECT_EQ(r[1].Message, "engine exception");
  EXPECT_EQ(r[2].Message, "facade log");
}

TEST_F(DTest, DrawRectDrawsFourRedLinesInOrderAndMakesNoRecord) {
  engine::Debug::ResetForTests();
  engine::Debug::SetRecording(true);
  // Lines are drawn even with logging switched off, since DrawRect checks no switch.
  D::EnableLog = false;
  const engine::Vector3 lt{0, 1, 0}, lb{0, 0, 0}, rt{1, 1, 0}, rb{1, 0, 0};
  D::DrawRect(lt, lb, rt, rb);
  const auto& lines = engine::Debug::Lines();
  // The order and direction of each line are part of the check: the last one runs from rb to lb,
  // not back.
  const std::pair<engine::Vector3, engine::Vector3> expected[] = {{lt, lb}, {lt, rt}, {rt, rb}, {rb, lb}};
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].from, expected[i].first);
    EXPECT_EQ(lines[i].to, expected[i].second);
    EXPECT_EQ(lines[i].color, engine::Color::Red());
  }
  EXPECT_TRUE(TakeRecords().empty());
  // Turns the process-wide line recording off again for the tests that follow.
  engine::Debug::ResetForTests();
}

struct DLifecycleTest : LogFixture {};

TEST_F(DLifecycleTest, RecordsAreDroppedBeforeInitAndWhileTheSettingIsOff) {
  auto& out = KDBOutputer::GetInstance();
  // The in-process queue gives the test a sink whose message count it can read at each stage.
  out.mEditorShellLocal = std::make_unique<KDBEditorShellLocal>();
  int shellCalls = 0;
  D::RegisterConsoleShell({[&] { ++shellCalls; }, [&] { ++shellCalls; }, [&] { ++shellCalls; }});

  // Turning the setting on is not enough: until D::Init has run, both facade and engine messages
  // are dropped.
  DebugFlag::SetDebugForTests(true);
  D::Log("before init");
  engine::Log::Info("engine before init");
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 0);

  // With the setting off, the whole lifecycle must leave no trace: no initialised outputer, no
  // writer, no shell step and no log directory.
  DebugFlag::SetDebugForTests(false);
  D::Init();
  D::Update();
  D::OnApplicationPause(true);
  D::Log("setting off");
  engine::Log::Error("engine with setting off");
  D::Release();
  EXPECT_FALSE(KDBOutputer::mIsInis);
  EXPECT_EQ(out.mWriter, nullptr);
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 0);
  EXPECT_EQ(shellCalls, 0);
  EXPECT_FALSE(std::filesystem::exists(dataDir / "log"));

  DebugFlag::SetDebugForTests(true);
  D::Init();
  D::Log("after init");
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 1);
  ASSERT_NE(out.mWriter, nullptr);
  EXPECT_TRUE(out.mWriter->IsOpen());
  D::Update();
  D::Release();
  // One call each from Init, Update and Release; the earlier round with the setting off added
  // none.
  EXPECT_EQ(shellCalls, 3);
}

// The expected default follows the same KXW_DEBUG_FLAG macro as the implementation, so the test
// holds in either build. An override wins in both directions until it is reset.
TEST(DebugFlagTest, BuildSettingIsOffUnlessConfiguredAndTestsCanOverride) {
  DebugFlag::ResetDebugForTests();
#ifdef KXW_DEBUG_FLAG
  EXPECT_TRUE(DebugFlag::Debug());
#else
  EXPECT_FALSE(DebugFlag::Debug());
#endif
  DebugFlag::SetDebugForTests(true);
  EXPECT_TRUE(DebugFlag::Debug());
  DebugFlag::SetDebugForTests(false);
  EXPECT_FALSE(DebugFlag::Debug());
  DebugFlag::ResetDebugForTests();
}

}  // namespace
}  // namespace KXW::Debugger::testing
