/*
 * Exercises Lua values held from C++ against a real environment: conversions through the stack,
 * table access, the lifetime of registry references and function calls. Each test builds its own
 * LuaEnv, so globals such as probe and collected do not carry over. In the lifetime tests a
 * table's finalizer sets a global, which shows whether C++ still pins the table. A reference is
 * queued on release and freed at Tick, so the order of release, Tick and collection matters.
 */
#include "engine/lua/LuaRef.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/lua/LuaEnv.h"

namespace engine::lua {
namespace {

// Pushes a C++ value and reads it back through the same conversions.
template <class T>
T RoundTrip(LuaEnv& env, const T& value) {
  lua_State* L = env.State();
  detail::StackGuard guard(L);
  Stack<T>::Push(L, value);
  // The first slot of the value: one that takes three slots and ends at height 3 starts at 3 - 3 +
  // 1 = 1.
  return Stack<T>::Get(L, lua_gettop(L) - SlotsOf<Stack<T>>() + 1);
}

TEST(LuaValuesTest, CppValuesRoundTrip) {
  LuaEnv env;
  // 9007199254740993 is 2^53 + 1, which no double can hold, so it would come back changed if
  // integers travelled as floats.
  for (int64_t v : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                    int64_t{9007199254740993}}) {
    EXPECT_EQ(RoundTrip(env, v), v);
  }
  for (double v : {0.0, -2.5, 1e300, std::numeric_limits<double>::denorm_min()}) EXPECT_EQ(RoundTrip(env, v), v);
  // The explicit length of 8 keeps the embedded zero and the bytes after it; without it both
  // strings would stop at "bytes".
  EXPECT_EQ(RoundTrip(env, std::string("bytes\0\xff\x01", 8)), std::string("bytes\0\xff\x01", 8));
  EXPECT_EQ(RoundTrip(env, true), true);
  EXPECT_EQ(RoundTrip(env, std::vector<int>{3, 1, 2}), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(RoundTrip(env, std::vector<std::string>{}), std::vector<std::string>{});
  std::map<std::string, std::string> m = {{"k", "v"}, {"", "empty key"}};
  EXPECT_EQ(RoundTrip(env, m), m);
  EXPECT_EQ(RoundTrip(env, std::optional<int>()), std::nullopt);
  EXPECT_EQ(RoundTrip(env, std::optional<int>(4)), 4);
  EXPECT_EQ(RoundTrip(env, std::tuple<int, std::string>(1, "a")), (std::tuple<int, std::string>(1, "a")));
}

TEST(LuaValuesTest, ReadsFollowLuaKindsAndRejectOthers) {
  LuaEnv env;
  lua_State* L = env.State();
  // Leaves the probed value on top and returns its absolute index; the values pile up until the
  // final lua_settop.
  auto value = [&](const char* code) {
    env.DoString(std::string("probe = ") + code);
    lua_getglobal(L, "probe");
    return lua_gettop(L);
  };
  EXPECT_EQ(Stack<int>::Get(L, value("7.0")), 7);  // a float that holds an integer exactly
  EXPECT_EQ(Stack<int64_t>::Get(L, value("math.maxinteger")), std::numeric_limits<int64_t>::max());
  EXPECT_THROW(Stack<int64_t>::Get(L, value("1e300")), TypeError);
  // The ^ operator yields a float: 2^63 is one past the largest integer, while -2^63 on the next
  // line is exactly the smallest.
  EXPECT_THROW(Stack<int64_t>::Get(L, value("2^63")), TypeError);
  EXPECT_EQ(Stack<int64_t>::Get(L, value("-2^63")), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(Stack<int>::Get(L, value("'12'")), TypeError);
  EXPECT_EQ(Stack<std::string>::Get(L, value("12")), "12");
  EXPECT_FALSE(Stack<std::string>::Check(L, value("12")));  // overloads: a number is no string
  EXPECT_THROW(Stack<std::string>::Get(L, value("{}")), TypeError);
  EXPECT_FALSE(Stack<bool>::Get(L, value("nil")));
  EXPECT_THROW(Stack<bool>::Get(L, value("0")), TypeError);
  EXPECT_THROW((Stack<std::map<std::string, int>>::Get(L, value("{1, 2}"))), TypeError);
  EXPECT_FALSE(Stack<LuaTable>::Get(L, value("nil")));
  EXPECT_THROW(Stack<LuaFunction>::Get(L, value("{}")), TypeError);
  lua_settop(L, 0);
}

TEST(LuaValuesTest, IntegersOutsideTheParameterOrWithAFractionAreArgumentErrors) {
  LuaEnv env;
  lua_State* L = env.State();
  // The second argument only carries the type to read as. Clearing the stack first puts the probe
  // in slot 1, which is the #1 in each expected error message.
  auto read = [&](const char* code, auto type) -> std::string {
    lua_settop(L, 0);
    env.DoString(std::string("probe = ") + code);
    lua_getglobal(L, "probe");
    try {
      return std::to_string(Stack<decltype(type)>::Get(L, lua_gettop(L)));
    } catch (const TypeError& e) {
      return std::string("#") + std::to_string(e.Index()) + " " + e.what();
    }
  };
  // 4294967301 is 2^32 + 5, so a plain narrowing cast would quietly give 5.
  EXPECT_EQ(read("4294967301", int32_t{}), "#1 value 4294967301 out of range -2147483648..2147483647");
  EXPECT_EQ(read("2147483647", int32_t{}), "2147483647");
  EXPECT_EQ(read("-2147483648", int32_t{}), "-2147483648");
  EXPECT_EQ(read("-1", uint32_t{}), "#1 value -1 out of range 0..4294967295");
  EXPECT_EQ(read("4294967295", uint32_t{}), "4294967295");
  EXPECT_EQ(read("-1", uint64_t{}), "#1 value -1 out of range 0..18446744073709551615");
  EXPECT_EQ(read("256", uint8_t{}), "#1 value 256 out of range 0..255");
  EXPECT_EQ(read("-129", int8_t{}), "#1 value -129 out of range -128..127");
  EXPECT_EQ(read("2.5", int32_t{}), "#1 number has no integer representation");
  EXPECT_EQ(read("-0.5", int64_t{}), "#1 number has no integer representation");
  // A float with an integral value passes the fraction rule first and then fails the range, so the
  // message shows it as an integer.
  EXPECT_EQ(read("2^31 + 0.0", int32_t{}), "#1 value 2147483648 out of range -2147483648..2147483647");
  EXPECT_EQ(read("3.0", uint16_t{}), "3");
  lua_settop(L, 0);
  // A value of a table field keeps the same rule.
  EXPECT_EQ(LuaValue(int64_t{1} << 40).As<int64_t>(), int64_t{1} << 40);
  EXPECT_THROW(LuaValue(int64_t{1} << 40).As<int32_t>(), TypeError);
  EXPECT_THROW(LuaValue(1.5).As<int>(), TypeError);
}

TEST(LuaValuesTest, IntegerAndFloatAreEqualAsLuaComparesThem) {
  LuaEnv env;
  struct Case {
    const char* a;
    const char* b;
  } cases[] = {
      {"(1 << 53) + 1", "2.0^53"},  // different, though equal as doubles
      {"1", "1.0"},
      {"math.maxinteger", "2.0^63"},
      {"math.mininteger", "-2.0^63"},
      {"3", "3.5"},
      {"0", "-0.0"},
      {"1", "0/0"},
      {"1 << 53", "2.0^53"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " == " + c.b);
    // Lua's own a == b is the reference answer. math.tointeger makes a an integer and b is a float
    // in each case, so the C++ comparison faces mixed kinds. Converting both to double would
    // wrongly match math.maxinteger with 2.0^63, since 2^63 - 1 rounds up to 2^63.
    auto r = env.DoString(std::string("local a, b = math.tointeger(") + c.a + ") or (" + c.a + "), " + c.b +
                          "; return a, b, a == b");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0] == r[1], r[2].ToBool());
    EXPECT_EQ(r[1] == r[0], r[2].ToBool());
  }
}

TEST(LuaValuesTest, TablesReadAndWriteFromCpp) {
  LuaEnv env;
  LuaTable t = env.NewTable();
  t.Set(1, "one");
  t.Set("name", 5);
  t.RawSet(2, true);
  EXPECT_EQ(t.Length(), 2);
  EXPECT_EQ(t.Get<std::string>(1), "one");
  EXPECT_EQ(t.Get<int>("name"), 5);
  EXPECT_EQ(t.Pairs().size(), 3u);
  env.SetPath("shared", LuaValue(t));
  EXPECT_EQ(env.DoString("return shared.name + #shared")[0], LuaValue(7));

  // Get and Set honour metamethods (and an error there is a LuaError); the raw forms do not.
  env.DoString("proxy = setmetatable({}, {__index = function(_, k) return k .. '!' end,"
               "  __newindex = function(_, k) error('read-only ' .. k) end})");
  LuaTable proxy = env.GetPath("proxy").AsTable();
  EXPECT_EQ(proxy.Get<std::string>("x"), "x!");
  EXPECT_TRUE(proxy.RawGet("x").IsNil());
  EXPECT_THROW(proxy.Set("y", 1), LuaError);
  // Stored past __newindex, so the key now exists in the table itself and the following Get finds
  // 1 without calling __index.
  proxy.RawSet("y", 1);
  EXPECT_EQ(proxy.Get<int>("y"), 1);
}

// Watches whether Lua has collected a table that C++ references.
struct CollectWatch {
  LuaEnv& env;
  LuaTable MakeWatched() {
    // Lua marks an object for finalization when setmetatable runs, so __gc must already be in the
    // metatable at that point.
    return env.DoString("collected = false\n"
                        "return setmetatable({}, {__gc = function() collected = true end})")[0]
        .AsTable();
  }
  bool Collected() {
    env.DoString("collectgarbage('collect'); collectgarbage('collect')");
    return env.GetPath("collected").ToBool();
  }
};

TEST(LuaRefTest, ReleasedOnAWorkerThreadFreedAtTheNextTick) {
  LuaEnv env;
  CollectWatch watch{env};
  LuaTable held = watch.MakeWatched();
  EXPECT_FALSE(watch.Collected());

  // Moving held into the thread leaves the lambda with the only copy, so the assignment drops the
  // last reference on the worker.
  std::thread worker([t = std::move(held)]() mutable { t = LuaTable(); });
  worker.join();
  EXPECT_EQ(env.PendingReleases(), 1u);
  EXPECT_FALSE(watch.Collected());  // still referenced until the tick

  EXPECT_EQ(env.Tick(), 1u);
  EXPECT_EQ(env.PendingReleases(), 0u);
  EXPECT_TRUE(watch.Collected());
}

TEST(LuaRefTest, CopiesShareOneReference) {
  LuaEnv env;
  CollectWatch watch{env};
  LuaTable a = watch.MakeWatched();
  LuaTable b = a;
  // b still holds the shared slot, so nothing is queued and Tick has nothing to free.
  a = LuaTable();
  env.Tick();
  EXPECT_FALSE(watch.Collected());
  b = LuaTable();
  env.Tick();
  EXPECT_TRUE(watch.Collected());
}

TEST(LuaRefTest, OutlivingTheEnvironmentIsHarmless) {
  LuaTable survivor;
  LuaFunction fn;
  {
    LuaEnv env;
    survivor = env.NewTable();
    fn = env.DoString("return function() return 1 end")[0].AsFunction();
  }
  EXPECT_FALSE(survivor.Ref().Alive());
  EXPECT_THROW(fn.Call<int>(), LuaError);
}

TEST(LuaRefTest, UseOffTheMainThreadIsRefused) {
  LuaEnv env;
  LuaFunction fn = env.DoString("return function() return 1 end")[0].AsFunction();
  bool refused = false;
  std::thread worker([&] {
    // An exception that left the thread function would end the process, so it becomes a flag that
    // is read only after join.
    try {
      fn.Call<int>();
    } catch (const LuaError&) {
      refused = true;
    }
  });
  worker.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(fn.Call<int>(), 1);

  // Refused for its thread even while the environment closes on the main thread.
  std::string message;
  auto closing = std::make_unique<LuaEnv>();
  LuaFunction late = closing->DoString("return function() return 1 end")[0].AsFunction();
  std::thread racer([&message, late] {
    try {
      late.Call<int>();
    } catch (const LuaError& e) {
      message = e.what();
    }
  });
  // Closes the environment while racer may be calling. Whichever gets there first, the expected
  // message is the one about the thread, so the thread check has to come before the check for a
  // closed environment.
  closing.reset();
  racer.join();
  EXPECT_EQ(message, "the Lua environment used off its main thread");
}

TEST(LuaRefTest, FunctionsCompareByIdentity) {
  LuaEnv env;
  auto r = env.DoString("local f = function() end; return f, f, function() end");
  LuaFunction a = r[0].AsFunction(), b = r[1].AsFunction(), c = r[2].AsFunction();
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(r[0] == r[1]);
  EXPECT_FALSE(r[0] == r[2]);
}

TEST(LuaRefTest, CallResultsConvert) {
  LuaEnv env;
  LuaFunction f = env.DoString("return function(a, b) return a + b, a .. b, nil end")[0].AsFunction();
  EXPECT_EQ(f.Call<int>(2, 3), 5);
  auto [sum, text] = f.Call<std::tuple<int, std::string>>(2, 3);
  EXPECT_EQ(sum, 5);
  // Integers concatenate as 23; had the arguments crossed as floats, Lua would give 2.03.0.
  EXPECT_EQ(text, "23");
  // The trailing nil counts as a result, hence three.
  EXPECT_EQ(f.Call<std::vector<LuaValue>>(1, 1).size(), 3u);
  LuaFunction bad = env.DoString("return function() return {} end")[0].AsFunction();
  EXPECT_THROW(bad.Call<int>(), LuaError);
}

}  // namespace
}  // namespace engine::lua
