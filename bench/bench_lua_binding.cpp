// Calls from Lua into C++ and back: through the binder (overload dispatch,
// argument conversion, exception trampoline) against a hand-written
// lua_CFunction, and C++ calling a Lua function.
#include <benchmark/benchmark.h>

#include "engine/lua/LuaEnv.h"

namespace {

using engine::lua::LuaEnv;
using engine::lua::LuaFunction;

constexpr int kCallsPerRun = 1000;

int PlainAdd(lua_State* L) {
  lua_pushinteger(L, lua_tointeger(L, 1) + lua_tointeger(L, 2));
  return 1;
}

struct Counter {
  int64_t total = 0;
  int64_t Add(int64_t n) { return total += n; }
  int64_t Add(const std::string& s) { return total += static_cast<int64_t>(s.size()); }
};

void Export() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::lua::Class<Counter>("Bench.Counter")
      .Constructor<>()
      .Method("Add", static_cast<int64_t (Counter::*)(int64_t)>(&Counter::Add))
      .Method("Add", static_cast<int64_t (Counter::*)(const std::string&)>(&Counter::Add))
      .Method("Inc", [](Counter& c, int64_t n) { return c.total += n; })
      .Static("Sum", [](int64_t a, int64_t b) { return a + b; });
}

// Runs `loop` (a Lua function of the call count) once per iteration.
void RunLoop(benchmark::State& state, const char* setup, const char* loop) {
  Export();
  LuaEnv env;
  lua_register(env.State(), "plain_add", &PlainAdd);
  env.DoString(setup);
  LuaFunction run = env.DoString(loop)[0].AsFunction();
  for (auto _ : state) benchmark::DoNotOptimize(run.Call<int64_t>(kCallsPerRun));
  state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_PlainCFunction(benchmark::State& state) {
  RunLoop(state, "", "return function(n) local s = 0; for i = 1, n do s = plain_add(s, i) end; return s end");
}
BENCHMARK(BM_PlainCFunction);

void BM_BoundStatic(benchmark::State& state) {
  RunLoop(state, "Sum = Bench.Counter.Sum",
          "return function(n) local s = 0; for i = 1, n do s = Sum(s, i) end; return s end");
}
BENCHMARK(BM_BoundStatic);

void BM_BoundMethod(benchmark::State& state) {
  RunLoop(state, "c = Bench.Counter.New()",
          "return function(n) local c, s = c, 0; for i = 1, n do s = c:Inc(i) end; return s end");
}
BENCHMARK(BM_BoundMethod);

// Two overloads: the arguments are checked against each before the call.
void BM_BoundOverloadedMethod(benchmark::State& state) {
  RunLoop(state, "c = Bench.Counter.New()",
          "return function(n) local c, s = c, 0; for i = 1, n do s = c:Add(i) end; return s end");
}
BENCHMARK(BM_BoundOverloadedMethod);

// C++ into Lua: a protected call with the traceback handler.
void BM_CallIntoLua(benchmark::State& state) {
  LuaEnv env;
  LuaFunction add = env.DoString("return function(a, b) return a + b end")[0].AsFunction();
  int64_t s = 0;
  for (auto _ : state) {
    s = add.Call<int64_t>(s, int64_t{1});
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallIntoLua);

}  // namespace

BENCHMARK_MAIN();
