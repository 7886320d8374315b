
/*
 * Runs short Lua chunks against the exported D table and checks the records, switches and debug
 * lines they leave on the C++ side. Each chunk gets its own Lua environment, but D's state belongs
 * to the process, so it can be inspected after the chunk has ended.
 */
#include <gtest/gtest.h>

#include "core/log/LogTesting.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Debug.h"

namespace KXW::Debugger::testing {
namespace {

// The base set-up resets all log state, so the debugger can only be started after it.
struct LogExportsTest : LogFixture {
  void SetUp() override {
    LogFixture::SetUp();
    StartDebugger();
  }
  // Runs a chunk; the error text when it raised, else "".
  std::string Run(const std::string& code) {
    engine::lua::LuaEnv env;
    try {
      env.DoString(code);
    } catch (const engine::lua::LuaError& e) {
      return e.Message();
    }
    return {};
  }
};

// Nine calls leave eight records, since an assertion that holds logs nothing. A message without
// values is not formatted, so "a {0}" stays as written, a nil value becomes empty text, and a
// number serves as a message.
TEST_F(LogExportsTest, ScriptsLogWithTheSameCallsAndFormats) {
  ASSERT_EQ(Run(R"(
    D.Log("a {0}", 5)
    D.Log("a {0}")
    D.Warning("{0} {1} {2} {3}", 1.5, true, "s", nil)
    D.Error(42)
    D.BattleReport("hit {0:N0}", 12345)
    D.Assert(true, "x")
    D.Assert(false, "n={0}", 3)
    D.Assert(nil)
    D.LogThreadID()
  )"),
            "");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 8u);
  const std::pair<KDBLogType, std::string> expected[] = {
      {KDBLogType::Log, "a 5"},
      {KDBLogType::Log, "a {0}"},
      {KDBLogType::Warning, "1.5 True s "},
      {KDBLogType::Error, "42"},
      {KDBLogType::BattleReport, "hit 12,345"},
      {KDBLogType::Assert, "Assert Failed: n=3"},
      {KDBLogType::Assert, "Assert Failed: "},
      {KDBLogType::Log, "ThreadID ->" + std::to_string(engine::CurrentThreadId())},
  };
  for (size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].Type, expected[i].first);
    EXPECT_EQ(r[i].Message, expected[i].second);
  }
  // Record 6 comes from D.Assert(nil), which shows that an assertion without a message still
  // carries a host trace.
  EXPECT_FALSE(r[6].StackTrace.HostStackTrace.empty());
}

// Errors thrown in C++ must arrive as Lua errors with their text intact: a malformed field, index
// 1 with a single value, and a message that is nil or absent.
TEST_F(LogExportsTest, BadFormatAndNilMessageRaiseToTheScriptWithTheirText) {
  struct Case {
    const char* code;
    const char* errorPart;
  };
  const Case cases[] = {
      {"D.Log('{x}', 1)", "Input string was not in a correct format"},
      {"D.Error('{1}', 1)", "Index (zero based)"},
      {"D.Log(nil)", "D.Log: msg is nil"},
      {"D.Warning()", "D.Warning: msg is nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The streamed Run executes the chunk a second time, but only when the check fails.
    EXPECT_NE(Run(c.code).find(c.errorPart), std::string::npos) << Run(c.code);
  }
  EXPECT_TRUE(TakeRecords().empty());
}

// D.Log(nil) would raise with an open gate, so the empty result proves the gate is tested first.
// BattleReport shares EnableLog and Assert shares EnableError, which leaves "w" as the only
// record.
TEST_F(LogExportsTest, SwitchesAreReadAndWrittenByScripts) {
  ASSERT_EQ(Run(R"(
    assert(D.EnableLog == true and D.ForceOpenLog == false)
    D.EnableLog = false
    D.Log(nil)            -- a closed gate looks at nothing
    D.BattleReport("x")
    D.Warning("w")
    D.EnableWarning = false
    D.Warning("hidden")
    D.EnableError = false
    D.Assert(false, "")
    D.ForceOpenLog = true
  )"),
            "");
  EXPECT_FALSE(D::EnableLog);
  EXPECT_FALSE(D::EnableWarning);
  EXPECT_FALSE(D::EnableError);
  EXPECT_TRUE(D::ForceOpenLog);
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Message, "w");
}

// The twelve numbers are four corners in the order left top, left bottom, right top, right bottom.
// The last of the four lines runs from right bottom (1,0,0) back to left bottom (0,0,0).
TEST_F(LogExportsTest, DrawRectTakesTheCornersAsNumbers) {
  engine::Debug::ResetForTests();
  engine::Debug::SetRecording(true);
  ASSERT_EQ(Run("D.DrawRect(0,1,0, 0,0,0, 1,1,0, 1,0,0)"), "");
  const auto& lines = engine::Debug::Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].from, (engine::Vector3{1, 0, 0}));
  EXPECT_EQ(lines[3].to, (engine::Vector3{0, 0, 0}));
  // The fixture does not reset engine::Debug, so recording and its lines are cleared here for
  // later tests.
  engine::Debug::ResetForTests();
}

}  // namespace
}  // namespace KXW::Debugger::testing
