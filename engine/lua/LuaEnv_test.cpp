/*
 * Runs LuaEnv through its public calls: values and errors crossing between Lua and C++, dotted
 * paths, script loading and shutdown. Each test builds its own environment, so globals and loaders
 * do not carry over from one to the next. The scripts go in through DoString, C++ callbacks are
 * installed with SetPath, and the checks compare the LuaValues or the error texts that come back.
 */
#include "engine/lua/LuaEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>
#include <stdexcept>

namespace engine::lua {
namespace {

// A chunk without a return gives an empty vector; otherwise each result must keep its Lua kind and
// its exact value.
TEST(LuaEnvTest, ChunkResultsComeBackAsValues) {
  LuaEnv env;
  EXPECT_TRUE(env.DoString("x = 1").empty());
  EXPECT_EQ(env.GetPath("x"), LuaValue(1));

  // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold; it would come
  // back ending in 992. The doubled backslash lets Lua itself read the \0 escape.
  auto r = env.DoString("return 1, 2.5, 'a\\0b', true, nil, 9007199254740993, math.mininteger, {}");
  ASSERT_EQ(r.size(), 8u);
  EXPECT_TRUE(r[0].IsInteger());
  EXPECT_EQ(r[0].AsInteger(), 1);
  EXPECT_FALSE(r[1].IsInteger());
  EXPECT_EQ(r[1].AsNumber(), 2.5);
  // The length is given because a plain C string would stop at the zero byte after "a".
  EXPECT_EQ(r[2].AsString(), std::string("a\0b", 3));
  EXPECT_TRUE(r[3].ToBool());
  EXPECT_TRUE(r[4].IsNil());
  EXPECT_EQ(r[5].AsInteger(), 9007199254740993LL);  // not through a double
  EXPECT_EQ(r[6].AsInteger(), INT64_MIN);
  EXPECT_EQ(r[7].Type(), LuaType::Table);
}

TEST(LuaEnvTest, LuaErrorsBecomeExceptionsWithTextAndTraceback) {
  LuaEnv env;
  struct Case {
    const char* code;
    const char* message;
  };
  // In turn: a string error with its position, a runtime error, an error object with __tostring,
  // one without, and a chunk that does not compile and so never runs.
  const Case cases[] = {
      {"error('e')", "[string \"chunk\"]:1: e"},
      {"local t = nil; return t.x", "attempt to index a nil value"},
      {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "custom"},
      {"error({})", "(error object is a table value)"},
      {"return 1 +", "unexpected symbol near <eof>"},
  };
  for (const auto& c : cases) {
    try {
      env.DoString(c.code);
      ADD_FAILURE() << c.code << " did not fail";
    } catch (const LuaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.code << " -> " << e.what();
    }
  }
  try {
    env.DoString("local function inner() error('deep') end\nlocal function outer() inner() end\nouter()",
                 "named");
    FAIL();
  } catch (const LuaError& e) {
    // Position 1 is the line on which inner calls error. The traceback must also name outer, which
    // was still active when the handler ran.
    EXPECT_EQ(e.Message(), "[string \"named\"]:1: deep");
    EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.Traceback().find("outer"), std::string::npos);
  }
  // The state stays usable and its stack balanced.
  int top = lua_gettop(env.State());
  EXPECT_EQ(env.DoString("return 3")[0], LuaValue(3));
  EXPECT_EQ(lua_gettop(env.State()), top);
}

// Counts its own destruction, which shows that a C++ frame was unwound and not jumped over.
struct Guard {
  int* destroyed;
  ~Guard() { ++*destroyed; }
};

TEST(LuaEnvTest, ErrorsCrossBothWaysThroughNestedCalls) {
  LuaEnv env;
  int destroyed = 0;
  // Lua -> C++ -> Lua: the inner Lua error unwinds the C++ frame (its
  // destructors run) and reaches the outermost caller with its text.
  env.SetPath("native.callback", std::function<int(LuaFunction)>([&](LuaFunction f) {
    Guard guard{&destroyed};
    // This text is 52 bytes long, which gives the "inner 52" below and, doubled by the last
    // script, 104.
    std::string local = "a string with a heap buffer, long enough to allocate";
    return f.Call<int>(local);
  }));
  env.SetPath("native.fail", std::function<void(std::string)>([&](std::string why) {
    Guard guard{&destroyed};
    throw std::runtime_error("failed: " + why);
  }));

  try {
    env.DoString("native.callback(function(s) error('inner ' .. #s) end)");
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("inner 52"), std::string::npos) << e.what();
  }
  // One native.callback frame was entered and unwound.
  EXPECT_EQ(destroyed, 1);

  // A C++ exception becomes a Lua error that scripts can catch, with the position of the call.
  auto r = env.DoString("return pcall(function()\n native.fail('x') end)");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FALSE(r[0].ToBool());
  EXPECT_EQ(r[1].AsString(), "[string \"chunk\"]:2: failed: x");
  EXPECT_EQ(destroyed, 2);

  // Lua -> C++ -> Lua -> C++ throwing: the exception's text reaches the top.
  try {
    env.DoString("native.callback(function() native.fail('deepest') end)");
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("failed: deepest"), std::string::npos) << e.what();
  }
  // Both native.fail and native.callback were unwound this time, so the count goes from 2 to 4.
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(env.DoString("return native.callback(function(s) return #s * 2 end)")[0], LuaValue(104));
}

TEST(LuaEnvTest, DottedPathsCreateTablesAndFetchCallables) {
  LuaEnv env;
  env.DoString("log = {}");
  EXPECT_TRUE(env.SetPath("EventMgr.FireEvent",
                          env.DoString("return function(name, n) log[#log + 1] = name .. n; return #log end")[0]));
  LuaFunction fire = env.GetFunction("EventMgr.FireEvent");
  ASSERT_TRUE(fire);
  // The script returns #log, so the first call gives 1 and the second gives 2.
  EXPECT_EQ(fire.Call<int>(std::string("open"), 2), 1);
  EXPECT_EQ(fire.Call<int>("close", 3), 2);
  // Index 1 is the second result, log[2], which is "close" joined with 3.
  EXPECT_EQ(env.DoString("return log[1], log[2]")[1], LuaValue("close3"));

  EXPECT_FALSE(env.GetFunction("EventMgr.Missing"));
  EXPECT_FALSE(env.GetFunction("Nowhere.At.All"));
  EXPECT_TRUE(env.GetPath("EventMgr.FireEvent.x").IsNil());  // a function is no table

  env.DoString("blocked = 5");
  // The walk meets 5 where it needs a table, so nothing is assigned and blocked keeps its value.
  EXPECT_FALSE(env.SetPath("blocked.inner", LuaValue(1)));
  EXPECT_EQ(env.GetPath("blocked"), LuaValue(5));
  // Assignments honour __newindex.
  env.DoString("seen = nil; guarded = setmetatable({}, {__newindex = function(t, k, v) seen = k end})");
  EXPECT_TRUE(env.SetPath("guarded.key", 7));
  EXPECT_EQ(env.GetPath("seen"), LuaValue("key"));
  // The __newindex function only noted the key and stored nothing, so the key is still absent from
  // the table.
  EXPECT_TRUE(env.GetPath("guarded.key").IsNil());
}

TEST(LuaEnvTest, ManyValuesCrossWithoutOverrunningTheStack) {
  // Lua checks none of the C API's pushes: past the room it guarantees (the
  // main stack after a full collection, a fresh coroutine's stack) values
  // would be written beyond the stack and lost when it grows.
  LuaEnv env;
  env.DoString("function count(...) local s = 0 for i = 1, select('#', ...) do s = s + select(i, ...) end "
               "return select('#', ...), s end");
  LuaFunction count = env.GetFunction("count");
  lua_gc(env.State(), LUA_GCCOLLECT, 0);
  auto [n, sum] = count.Call<std::tuple<int, int>>(
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
      26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
      51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
      76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100);
  EXPECT_EQ(n, 100);
  // The numbers 1 to 100 add up to 100 * 101 / 2 = 5050.
  EXPECT_EQ(sum, 5050);

  using Eight = std::tuple<Vector3, Vector3, Vector3, Vector3, Vector3, Vector3, Vector3, Vector3>;
  using Many = std::tuple<Eight, Eight, std::vector<int>>;
  env.SetPath("native.many", std::function<Many()>([] {
    Vector3 v(1, 2, 3);
    Eight e{v, v, v, v, v, v, v, v};
    return Many{e, e, {7}};
  }));
  using Nested = std::map<std::string, std::map<std::string, std::map<std::string, std::vector<int>>>>;
  env.SetPath("native.nested", std::function<Nested()>([] { return Nested{{"a", {{"b", {{"c", {1, 2, 3}}}}}}}; }));
  // Runs in a fresh coroutine. table.pack puts the number of results in t.n, and the last result
  // is the table {7}, whose first element starts the sum.
  auto r = env.DoString(
      "local t = coroutine.wrap(function() return table.pack(native.many()) end)()\n"
      "local s = t[t.n][1] for i = 1, t.n - 1 do s = s + t[i] end\n"
      "return t.n, s, #native.nested().a.b.c");
  ASSERT_EQ(r.size(), 3u);
  // Each Vector3 arrives as three numbers: 2 * 8 * 3 = 48, and the vector adds one table.
  EXPECT_EQ(r[0], LuaValue(49));
  // Sixteen vectors of 1 + 2 + 3 make 96, and the 7 brings it to 103.
  EXPECT_EQ(r[1], LuaValue(103.0));
  EXPECT_EQ(r[2], LuaValue(3));
}

TEST(LuaEnvTest, TracebackAndVersion) {
  LuaEnv env;
  EXPECT_EQ(env.TraceBack(), "\nstack traceback:");  // as luaL_traceback gives it
  EXPECT_EQ(env.TraceBack(0, "here"), "here\nstack traceback:");
  // Level 0 is the running C function itself, so level 1 starts the trace at the script function
  // that called it.
  env.SetPath("probe", std::function<std::string()>([&] { return env.TraceBack(1); }));
  // where is called into a local and not as a tail call, because Lua cannot name a function that
  // was reached by a tail call.
  std::string text = env.DoString("local function where() local s = probe(); return s end\nlocal s = where(); return s")[0].AsString();
  EXPECT_NE(text.find("where"), std::string::npos) << text;
  EXPECT_EQ(LuaEnv::Version(), "1");
}

TEST(LuaEnvTest, RequireConsultsLoadersInOrder) {
  LuaEnv env;
  std::vector<std::string> asked;
  std::map<std::string, std::string> first = {{"a", "return 'a from first'"}};
  std::map<std::string, std::string> second = {
      {"a", "return 'a from second'"},
      {"b", "return 'b from second, ' .. select(2, ...)"},
      {"broken", "return +"},
  };
  // Makes a loader over one of the maps, held by reference. It logs its tag and the name it was
  // asked for before anything else, so the log shows the order even when it throws or finds
  // nothing.
  auto from = [&](std::map<std::string, std::string>& files, std::string tag) {
    return [&files, &asked, tag](std::string& name) -> std::optional<std::string> {
      asked.push_back(tag + ":" + name);
      if (name == "throws") throw std::runtime_error("disk on fire");
      auto it = files.find(name);
      if (it == files.end()) return std::nullopt;
      name = "scripts/" + name + ".lua";  // loaders may rename what they found
      return it->second;
    };
  };
  env.AddLoader(from(first, "1"));
  env.AddLoader(from(second, "2"));

  EXPECT_EQ(env.DoString("return require 'a'")[0], LuaValue("a from first"));
  EXPECT_EQ(env.DoString("return require 'b'")[0], LuaValue("b from second, scripts/b.lua"));
  // The first loader has "a", so the second is asked for "b" alone.
  EXPECT_EQ(asked, (std::vector<std::string>{"1:a", "1:b", "2:b"}));
  // require caches: no loader is asked again.
  env.DoString("require 'a'");
  EXPECT_EQ(asked.size(), 3u);

  struct Failure {
    const char* module;
    const char* text;
  };
  const Failure failures[] = {
      {"missing", "no script 'missing' in the environment's loaders"},
      {"throws", "disk on fire"},
      {"broken", "error loading module 'broken'"},
  };
  // The three failures take different routes through the searcher: no loader answers, a loader
  // throws, and the compiler rejects the bytes.
  for (const auto& f : failures) {
    try {
      env.DoString(std::string("require '") + f.module + "'");
      ADD_FAILURE() << f.module;
    } catch (const LuaError& e) {
      EXPECT_NE(std::string(e.what()).find(f.text), std::string::npos) << e.what();
    }
  }

  // The host's dofile asks the same loaders; the name comes back as found.
  std::string name = "b";
  ASSERT_EQ(env.LoadScript(name), LUA_OK);
  EXPECT_EQ(name, "scripts/b.lua");
  // A loaded chunk is left on the stack, as is the compiler's message further down, so both are
  // popped; a result of -1 pushes nothing.
  lua_pop(env.State(), 1);
  // The call above changed name, so it is set again before each load.
  name = "missing";
  EXPECT_EQ(env.LoadScript(name), -1);
  name = "broken";
  EXPECT_EQ(env.LoadScript(name), LUA_ERRSYNTAX);
  lua_pop(env.State(), 1);
}

TEST(LuaEnvTest, RequireFromAFinaliserWhileClosingFindsNothing) {
  // Declared outside the block because the finaliser may write it while env is being destroyed.
  std::string reported = "not run";
  {
    LuaEnv env;
    // This loader would answer whatever name it is given, so a failed require proves that it was
    // not asked.
    env.AddLoader([](std::string&) -> std::optional<std::string> { return "return 1"; });
    env.SetPath("native.report", std::function<void(bool, std::string)>([&](bool ok, std::string text) {
      reported = (ok ? "loaded: " : "failed: ") + text;
    }));
    // Nothing holds the table, and lua_close runs the finalisers still waiting. The environment
    // pointer is null by then, so the searcher reports the script as not found.
    env.DoString("setmetatable({}, {__gc = function() native.report(pcall(require, 'late')) end})");
  }
  EXPECT_EQ(reported.rfind("failed: ", 0), 0u) << reported;
  EXPECT_NE(reported.find("no script 'late'"), std::string::npos) << reported;
}

TEST(LuaEnvTest, UtilityModuleComesFromTheBindingsOwnLoader) {
  LuaEnv env;
  int asked = 0;
  env.AddLoader([&](std::string&) -> std::optional<std::string> {
    ++asked;
    return std::nullopt;
  });
  auto r = env.DoString(std::string("local util = require '") + LuaEnv::kUtilModule +
                   "'; return util.version, util.isnull(nil), util.isnull(0)");
  EXPECT_EQ(r[0], LuaValue(1));
  EXPECT_TRUE(r[1].ToBool());
  EXPECT_FALSE(r[2].ToBool());
  // The added loader is asked first and declines, and then the built-in source answers.
  EXPECT_EQ(asked, 1);
}

TEST(LuaEnvTest, FileSystemSearchersAreNotConsulted) {
  LuaEnv env;
  try {
    env.DoString("require 'string'");  // preloaded standard libraries still resolve
    env.DoString("require 'io'");
    env.DoString("require 'definitely_not_a_module'");
    FAIL();
  } catch (const LuaError& e) {
    // The stock file searchers list each path they tried as "no file ...", so the text would show
    // that they had run.
    EXPECT_EQ(std::string(e.what()).find("no file"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engine::lua
