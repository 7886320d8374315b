/*
 * Drives three consoles that run Lua and checks what each leaves behind: LuaShell and the remote
 * receiver write log records, while GmLuaUIShell passes text and colour to a listener tied to a
 * panel. Lines that call the global mark leave a number that Marked reads back, which shows that a
 * line ran, apart from what was logged. The table-driven tests take the log after each line, so
 * that a record is matched to the line that made it.
 */
#include "devtools/console/LuaShell.h"

#include <gtest/gtest.h>

#include "devtools/console/ConsoleTesting.h"
#include "engine/lua/Stack.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Debugger {
namespace {

using testing::ConsoleFixture;
using Logged = std::vector<std::pair<KDBLogType, std::string>>;

struct LuaShellTest : ConsoleFixture {
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartDebugger();
    LuaMgr::DoString("function mark(v) marked = v end");
    TakeRecords();
  }
  static int64_t Marked() {
    auto r = LuaMgr::DoString("return marked");
    // -1 stands for both no result and nil, so a case that expects its line to run has to mark
    // some other number.
    return r.empty() || r[0].IsNil() ? -1 : r[0].AsInteger();
  }
};

// Whether a record of the type whose message contains `part` is among `logged`.
bool Has(const Logged& logged, KDBLogType type, const std::string& part) {
  for (const auto& [t, m] : logged)
    if (t == type && m.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(LuaShellTest, LinesRunAsLuaAndTheirOutcomeIsLogged) {
  struct Case {
    const char* line;
    int64_t marked;            // the global after the line, -1 when unset
    const char* logPart;       // a Log record containing this, or nullptr for none
    const char* exceptionPart; // an Exception record containing this, or nullptr for none
  };
  const Case cases[] = {
      {"", -1, nullptr, nullptr},
      {"mark(1)", 1, nullptr, nullptr},
      {"return 1 + 1", -1, LuaShell::kResultText, nullptr},
      {"error('boom')", -1, nullptr, "boom"},
      {"`mark(3)", 3, nullptr, nullptr},  // print(mark(3))
      {"this is not lua", -1, nullptr, "syntax error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Without this reset the row "return 1 + 1" would still read the 1 left by "mark(1)" instead
    // of -1.
    LuaMgr::DoString("marked = nil");
    EXPECT_FALSE(LuaShell::OnInputLine(c.line));
    const Logged logged = TakeLogged();
    EXPECT_EQ(Marked(), c.marked);
    // For a null part the search must fail. An empty string would be found in every message, so a
    // control character that the messages do not contain takes its place.
    EXPECT_EQ(Has(logged, KDBLogType::Log, c.logPart ? c.logPart : "\x01"), c.logPart != nullptr);
    EXPECT_EQ(Has(logged, KDBLogType::Exception, c.exceptionPart ? c.exceptionPart : "\x01"),
              c.exceptionPart != nullptr);
  }
}

TEST_F(LuaShellTest, TheRemoteConsoleRunsCommandsUnchangedAndAnswersOnlyTheExactVersionWord) {
  WritePackageFile("build.info", "build 1.2.3 (r456)\n渠道: dev");
  struct Case {
    const char* msg;
    KDBLogType type;       // the one record the command leaves
    const char* part;
  };
  // Only the exact word is answered from build.info. "Version" and "version " go to Lua, where a
  // lone name is a syntax error, and the grave line arrives without the print rewrite, so Lua
  // rejects its first character.
  const Case cases[] = {
      {"version", KDBLogType::Log, "build 1.2.3 (r456)\n渠道: dev"},
      {"Version", KDBLogType::Exception, "syntax error"},
      {"version ", KDBLogType::Exception, "syntax error"},
      {"`mark(3)", KDBLogType::Exception, "unexpected symbol"},
      {"return 'a', 'b'", KDBLogType::Log, LuaShell::kResultText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    KDBEditorShellRemoteReceiver::Parse(c.msg);
    const Logged logged = TakeLogged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, c.type);
    EXPECT_NE(logged[0].second.find(c.part), std::string::npos) << logged[0].second;
  }
  // An empty command leaves no record. The global is still unset because the grave row failed to
  // compile and never reached mark.
  KDBEditorShellRemoteReceiver::Parse("");
  EXPECT_TRUE(TakeLogged().empty());
  EXPECT_EQ(Marked(), -1);

  // With the file gone the version command throws to its caller.
  std::filesystem::remove(packageDir / "build.info");
  EXPECT_ANY_THROW(KDBEditorShellRemoteReceiver::Parse("version"));
}

struct Shown {
  engine::Component* panel;
  std::string msg;
  engine::Color color;
};

TEST_F(LuaShellTest, TheOperatorPanelShowsOutputInItsColoursToItsOneListener) {
  std::vector<Shown> shown;
  // Sent with no listener registered; it is not kept for a later one, since the expected list
  // below starts at "l".
  GmLuaUIShell::Error("before any listener");
  GmLuaUIShell::AddLogListener(nullptr, [&](engine::Component*, const std::string&, engine::Color) { FAIL(); });

  engine::SceneObject* first = engine::SceneObject::Create("panel1");
  engine::SceneObject* second = engine::SceneObject::Create("panel2");
  GmLuaUIShell::AddLogListener(first->GetTransform(), [&](engine::Component* p, const std::string& m, engine::Color c) {
    shown.push_back({p, "first:" + m, c});
  });
  // Replaces the first listener. Anything still sent there would arrive with the "first:" prefix
  // and break the comparison.
  GmLuaUIShell::AddLogListener(second->GetTransform(), [&](engine::Component* p, const std::string& m, engine::Color c) {
    shown.push_back({p, m, c});
  });
  // A null panel is ignored and leaves the listener of panel2 in place.
  GmLuaUIShell::AddLogListener(nullptr, [&](engine::Component*, const std::string&, engine::Color) { FAIL(); });

  GmLuaUIShell::Log("l");
  GmLuaUIShell::Warning("w");
  GmLuaUIShell::Error("e");
  EXPECT_FALSE(GmLuaUIShell::OnInputLine(std::string("return 1")));
  EXPECT_FALSE(GmLuaUIShell::OnInputLine(std::string("error('bad', 0)")));
  EXPECT_FALSE(GmLuaUIShell::OnInputLine(std::string("`mark(7)")));
  // An absent line throws to the caller, whereas a Lua error is shown on the panel.
  EXPECT_THROW(GmLuaUIShell::OnInputLine(std::nullopt), std::invalid_argument);
  EXPECT_EQ(Marked(), 7);

  // The grave line adds no row, as print returns nothing. Level 0 keeps Lua from putting a
  // position before "bad", and that error text comes in white, not in the red of Error.
  const std::vector<std::pair<std::string, engine::Color>> expected = {
      {"l", {1, 1, 1, 1}},
      {"w", {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}},
      {"e", {1, 0, 0, 1}},
      {LuaShell::kResultText, {1, 1, 1, 1}},
      {"bad\n", {1, 1, 1, 1}},
  };
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown[i].panel, second->GetTransform());
    EXPECT_EQ(shown[i].msg, expected[i].first);
    EXPECT_EQ(shown[i].color, expected[i].second);
  }

  engine::Object::DestroyImmediate(second);
  GmLuaUIShell::Log("after the panel is gone");
  EXPECT_EQ(shown.size(), expected.size());
  engine::Object::DestroyImmediate(first);
}

TEST_F(LuaShellTest, ScriptsRegisterAPanelListenerThatEndsWithTheirEnvironment) {
  LuaMgr::Init("");  // an environment that sees the export
  engine::SceneObject* panel = engine::SceneObject::Create("panel");
  auto* env = LuaHost::Env();
  lua_State* L = env->State();
  // Makes the transform a Lua global, so that the script can register with it and later compare
  // output_panel to it.
  engine::lua::Stack<engine::Component*>::Push(L, panel->GetTransform());
  lua_setglobal(L, "panel");
  LuaMgr::DoString(R"(
    shown = {}
    GmLuaUIShell.AddLogListener(panel, function(p, m, r, g, b, a) shown[#shown + 1] = m .. ":" .. g end)
    GmLuaUIShell.Warning("w")
    GmLuaUIShell.OnInputLine("`1")
  )");
  auto r = LuaMgr::DoString("return #shown, shown[1], shown[2], GmLuaUIShell.output_panel == panel");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsInteger(), 1) << "print leaves no result";
  // The green of a warning is 235/255, about 0.92, so the entry starts with "w:0." whatever number
  // of digits Lua prints.
  EXPECT_EQ(r[1].AsString().substr(0, 4), "w:0.");
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_ANY_THROW(LuaMgr::DoString("GmLuaUIShell.OnInputLine(nil)"));

  LuaMgr::Init("");
  EXPECT_FALSE(GmLuaUIShell::Output) << "the listener went with the environment that made it";
  engine::Object::DestroyImmediate(panel);
}

}  // namespace
}  // namespace KXW::Debugger
