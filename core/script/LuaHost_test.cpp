/*
 * Tests the script host through the LuaMgr facade, with scripts served from a map in memory in
 * place of asset files. A typical test stores a root script, registers the host with
 * CheckInstance, calls Init and then reads Lua globals back through DoString. The host,
 * environment and script source are static, so the fixture resets them around each test. The later
 * tests cover LuaHelper's waits, which need a CoroutineMgr in the scene and frames stepped by
 * hand, and the id pool, which needs no fixture.
 */
#include "core/script/LuaHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/routine/CoroutineMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/script/IdMultiplexer.h"
#include "core/script/LuaHelper.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::lua::LuaError;

// Serves scripts from `files` and records each request in `asked`, so a test can check both what
// was loaded and under which path.
struct LuaHostTest : engine::testing::EngineTest {
  // Script text by full asset path, folder and extension included.
  std::map<std::string, std::string> files;
  // Requested paths in order, including those that were not found.
  std::vector<std::string> asked;

  void SetUp() override {
    LuaHost::ResetForTests();
    LuaHost::SetScriptSource([this](const std::string& path) -> std::optional<std::string> {
      asked.push_back(path);
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  // Also drops the script source, whose lambda holds a pointer to this fixture and must not
  // outlive it.
  void TearDown() override { LuaHost::ResetForTests(); }

  // The name needs its ".lua" here, because the loader has already added it by the time it asks
  // for the path.
  void Root(const std::string& name, const std::string& code) { files["Assets/LuaCode/" + name] = code; }
  static engine::lua::LuaEnv& Env() { return *LuaHost::Env(); }
};

// The facade has two empty states: no host in the slot, and a host whose environment is not there
// because Init has not run since registration.
TEST_F(LuaHostTest, FacadeSkipsEverythingBeforeRegistration) {
  LuaMgr::Init("x");
  EXPECT_TRUE(LuaMgr::DoString("return 1").empty());
  EXPECT_EQ(LuaMgr::TraceBack(), "");
  LuaMgr::FixedUpdate();
  LuaMgr::Update();
  LuaMgr::LateUpdate();
  EXPECT_TRUE(asked.empty());
  LuaHost::CheckInstance();
  EXPECT_TRUE(LuaMgr::DoString("return 1").empty()) << "registered, no environment yet";
}

// `mains` is a Lua global, so it restarts with each environment; three Inits sharing one
// environment would leave it at 3.
TEST_F(LuaHostTest, RootScriptNamesAndMainOnce) {
  const std::string root = "calls = (calls or 0) + 1 function main() mains = (mains or 0) + 1 end";
  Root("LuaRoot.lua", root);
  Root("Boot.lua", root);
  LuaHost::CheckInstance();
  LuaMgr::Init("");
  EXPECT_EQ(asked.back(), "Assets/LuaCode/LuaRoot.lua");
  EXPECT_EQ(LuaMgr::DoString("return mains")[0].AsInteger(), 1);
  LuaMgr::Init("Boot");
  EXPECT_EQ(asked.back(), "Assets/LuaCode/Boot.lua");
  LuaMgr::Init("Boot.lua");
  EXPECT_EQ(asked.back(), "Assets/LuaCode/Boot.lua") << "no second extension";
  EXPECT_EQ(LuaMgr::DoString("return mains")[0].AsInteger(), 1) << "each Init builds a fresh environment";
}

// The patch is loaded once, before any host exists, and each Init applies it to the new
// environment. The root script copies `patched` while it runs, which proves the order.
TEST_F(LuaHostTest, PatchesLoadedBeforeTheHostRunBeforeTheRootScriptAndReplaceAnEmptyOperation) {
  engine::patch::PatchRegistry::ResetForTests();
  engine::patch::PatchRegistry::Load(
      std::string_view("patched = true hotfix.Register('KXW.SDKWwiseMgr.InitData', function() inits = (inits or 0) + 1 end)"),
      "Game");
  Root("LuaRoot.lua", "rootSawPatch = patched function main() end");
  LuaHost::CheckInstance();
  LuaMgr::Init("");
  EXPECT_TRUE(LuaMgr::DoString("return rootSawPatch")[0].ToBool());
  KXW::SDKWwiseMgr::Init(false, "", "", "");
  EXPECT_EQ(LuaMgr::DoString("return inits")[0].AsInteger(), 1);

  LuaMgr::Init("");
  KXW::SDKWwiseMgr::Init(false, "", "", "");
  // `inits` is 1 again, not 2, because the second environment starts without the first one's
  // globals.
  EXPECT_EQ(LuaMgr::DoString("return inits")[0].AsInteger(), 1) << "the replacement lives in the new environment";
  LuaHost::ResetForTests();
  // Resetting the host drops the replacements bound to its environment, even before the registry
  // itself is reset.
  EXPECT_FALSE(engine::patch::PatchRegistry::Has("KXW.SDKWwiseMgr.InitData"));
  engine::patch::PatchRegistry::ResetForTests();
}

TEST_F(LuaHostTest, PumpsCallCachedGlobalsAndTickWithoutThem) {
  Root("LuaRoot.lua", R"(
    n = {f = 0, r = 0, l = 0}
    function FixedUpdate() n.f = n.f + 1 end
    function RenderingUpdate() n.r = n.r + 1 end
    function main() end
  )");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  LuaMgr::FixedUpdate();
  LuaMgr::Update();
  LuaMgr::Update();
  LuaMgr::LateUpdate();  // no global: nothing called
  // Only the global changes. The cached function adds 1 again, so n.f ends at 2; a lookup on each
  // call would give 101.
  LuaMgr::DoString("function FixedUpdate() n.f = n.f + 100 end");
  LuaMgr::FixedUpdate();
  auto r = LuaMgr::DoString("return n.f, n.r");
  EXPECT_EQ(r[0].AsInteger(), 2) << "the function fetched at start keeps being called";
  EXPECT_EQ(r[1].AsInteger(), 2);
}

// Init throws after the environment is built and the pumps are cached, so FixedUpdate and DoString
// still work afterwards.
TEST_F(LuaHostTest, MissingMainRaisesAfterCachingPumps) {
  Root("LuaRoot.lua", "function FixedUpdate() ticks = (ticks or 0) + 1 end");
  LuaHost::CheckInstance();
  EXPECT_THROW(LuaMgr::Init(), std::exception);
  LuaMgr::FixedUpdate();
  EXPECT_EQ(LuaMgr::DoString("return ticks")[0].AsInteger(), 1);
}

TEST_F(LuaHostTest, DoStringResultsAndErrorsWithChunkName) {
  Root("LuaRoot.lua", "function main() end");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  EXPECT_TRUE(LuaMgr::DoString("x = 1").empty());
  EXPECT_EQ(LuaMgr::DoString("return 1, 2").size(), 2u);
  try {
    LuaMgr::DoString("error('e')");
    FAIL() << "no error";
  } catch (const LuaError& e) {
    // "chunk" is the name DoDoString gives its text, and Lua puts it into the error message.
    EXPECT_NE(std::string(e.what()).find("chunk"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("e"), std::string::npos);
  }
}

TEST_F(LuaHostTest, TableMaxnCountsEveryNumericKey) {
  Root("LuaRoot.lua", "function main() end");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  // Covers a string key that is skipped, a table without numeric keys, negative keys, where a
  // maximum started from 0 would be wrong, and the global alias with a fractional key.
  auto r = LuaMgr::DoString(
      "return table.maxn({[1]=1,[7]=1,a=1}), table.maxn({a=1}), table.maxn({[-3]=1,[-1.5]=1}), table_maxn({[2.5]=1,[1]=1})");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].AsInteger(), 7);
  EXPECT_TRUE(r[1].IsNil());
  EXPECT_DOUBLE_EQ(r[2].AsNumber(), -1.5);
  EXPECT_DOUBLE_EQ(r[3].AsNumber(), 2.5);
}

// Separates three failures: a script that fails while running returns its message as a result,
// whereas a missing script and one that does not compile raise errors, which pcall catches here.
TEST_F(LuaHostTest, HelperDofileResultsErrorsAndMissing) {
  Root("LuaRoot.lua", "function main() end");
  Root("five.lua", "return 5");
  Root("bad.lua", "error('inside')");
  Root("broken.lua", "return +");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  EXPECT_EQ(LuaMgr::DoString("return helper.dofile('five')")[0].AsInteger(), 5);
  auto bad = LuaMgr::DoString("return helper.dofile('bad')");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_NE(bad[0].AsString().find("inside"), std::string::npos);
  auto missing = LuaMgr::DoString("local ok, e = pcall(helper.dofile, 'nope') return ok, e");
  EXPECT_FALSE(missing[0].ToBool());
  EXPECT_EQ(missing[1].AsString(), "Can't find nope");
  auto broken = LuaMgr::DoString("local ok, e = pcall(helper.dofile, 'broken') return ok, e");
  EXPECT_FALSE(broken[0].ToBool());
  EXPECT_NE(broken[1].AsString().find("broken"), std::string::npos);

  // `...` followed by another value is cut to exactly one value, nil when there are no arguments,
  // so the script returns nil and 'b'.
  Root("two.lua", "return ..., 'b'");
  auto two = LuaMgr::DoString("return helper.dofile('two.lua', 'extra')");
  ASSERT_EQ(two.size(), 2u) << "every result of the script, none of dofile's own arguments";
  EXPECT_TRUE(two[0].IsNil()) << "the script gets no arguments";
  EXPECT_EQ(two[1].AsString(), "b");

  // Replaces the fixture's source, so the stored five.lua is no longer reachable and the loader
  // has to report the failure.
  LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { throw std::runtime_error("io"); });
  auto failing = LuaMgr::DoString("local ok, e = pcall(helper.dofile, 'five') return ok, e");
  EXPECT_FALSE(failing[0].ToBool());
  EXPECT_EQ(failing[1].AsString(), "Load File Fail:five.lua/nio") << "a failing source is an error, not a missing script";
}

TEST_F(LuaHostTest, LoaderSkipsUtilModuleAndWrapsSourceErrors) {
  std::string util = engine::lua::LuaEnv::kUtilModule;
  EXPECT_FALSE(LuaHost::LuaLoader(util).has_value());
  // The util module is turned away before the source is asked, so no path was recorded.
  EXPECT_TRUE(asked.empty());
  LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { throw std::runtime_error("io"); });
  std::string name = "m";
  try {
    LuaHost::LuaLoader(name);
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Load File Fail:m.lua/nio");
  }
  EXPECT_EQ(name, "m") << "the caller's name is unchanged";
}

TEST_F(LuaHostTest, SecondInitClosesTheOldEnvironmentFirst) {
  Root("LuaRoot.lua", "function main() end");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  // Shared with the handler, so the counter lives as long as either of them needs it.
  auto closing = std::make_shared<int>(0);
  auto token = LuaHost::EnvClosing().Add([closing] { ++*closing; });
  engine::lua::LuaFunction old = Env().GetFunction("main");
  LuaMgr::Init();
  // The handler was added after the first Init, so the one count comes from the second Init
  // closing the first environment.
  EXPECT_EQ(*closing, 1);
  LuaHost::EnvClosing().Remove(token);
  EXPECT_THROW(old.Call<void>(), LuaError) << "a callback of the old environment is closed, not alive";
}

TEST_F(LuaHostTest, YieldAndCallbackWaitsThenCalls) {
  auto* go = engine::SceneObject::Create("mgr");
  go->AddComponent<CoroutineMgr>();
  player.Frame();
  Root("LuaRoot.lua", R"(
    function main()
      LuaHelper.YieldAndCallback(WaitForSeconds.New(1), function() called = true end)
    end
  )");
  LuaHost::CheckInstance();
  LuaMgr::Init();
  // Five frames of 0.1 s make 0.5 s, short of the 1 s wait; the seven frames below bring the total
  // to 1.2 s.
  player.StepFrames(5, 0.1);
  EXPECT_TRUE(LuaMgr::DoString("return called")[0].IsNil());
  player.StepFrames(7, 0.1);
  EXPECT_TRUE(LuaMgr::DoString("return called")[0].ToBool());
  auto flags = LuaMgr::DoString("return LuaHelper.S_ENGINE_ANDROID, LuaHelper.S_ENGINE_EDITOR, LuaHelper.IsNull(nil)");
  EXPECT_TRUE(flags[0].ToBool());
  EXPECT_FALSE(flags[1].ToBool());
  EXPECT_TRUE(flags[2].ToBool());
  auto* other = engine::SceneObject::Create("other");
  ASSERT_TRUE(Env().SetPath("other", other));
  EXPECT_FALSE(LuaMgr::DoString("return LuaHelper.IsNull(other)")[0].ToBool());
  // The Lua global still holds its reference after this, so IsNull has to notice the destroyed
  // object behind a value that is not nil.
  engine::Object::DestroyImmediate(other);
  EXPECT_TRUE(LuaMgr::DoString("return LuaHelper.IsNull(other)")[0].ToBool()) << "a destroyed engine object";
  CoroutineMgr::ResetForTests();
}

// Logs "step" before each of `frames` yields and "end" after the last. `log` is held by reference,
// so it must outlive the routine.
engine::Routine Steps(int frames, std::vector<std::string>& log) {
  for (int i = 0; i < frames; ++i) {
    log.push_back("step");
    co_yield nullptr;
  }
  log.push_back("end");
}

// Three yields cannot be used up in two frames, so no callback is logged yet. Four more frames are
// enough, and the final log shows "end" before "callback".
TEST_F(LuaHostTest, YieldAndCallbackRunsARoutineToItsEndFirst) {
  auto* go = engine::SceneObject::Create("mgr");
  go->AddComponent<CoroutineMgr>();
  player.Frame();
  std::vector<std::string> log;
  LuaHelper::YieldAndCallback(std::make_shared<engine::Routine>(Steps(3, log)), [&] { log.push_back("callback"); });
  player.StepFrames(2, 0.1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "callback"), 0) << "the routine has not ended yet";
  player.StepFrames(4, 0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"step", "step", "step", "end", "callback"}));
  CoroutineMgr::ResetForTests();
}

TEST(IdMultiplexerTest, FreshIdsThenReturnedInOrder) {
  IdMultiplexer ids(1, 3);
  EXPECT_EQ(ids.Get(), 1);
  EXPECT_EQ(ids.Get(), 2);
  EXPECT_EQ(ids.Get(), 3);
  EXPECT_EQ(ids.Get(), -1);
  // Returned as 2 then 1, so getting 2 first shows that the queue order wins over the lowest id.
  ids.Return(2);
  ids.Return(1);
  EXPECT_EQ(ids.Get(), 2);
  EXPECT_EQ(ids.Get(), 1);
  ids.Return(3);
  ids.Return(3);
  EXPECT_EQ(ids.Get(), 3);
  EXPECT_EQ(ids.Get(), 3) << "returned twice, handed out twice";
}

}  // namespace
