/*
 * Drives the script helpers through a live Lua environment: each test defines small script
 * functions, triggers the C++ side and reads the result back from Lua globals or returned objects.
 * The fixture registers the component types and starts the script host before each test. Its
 * destructor clears the static state the tests change, so that nothing carries over to the next
 * one.
 */
#include "scene/helpers/ScriptEntityHelpers.h"

#include <gtest/gtest.h>

#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/anim/Animator.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

class ScriptEntityTest : public engine::testing::EngineTest {
 protected:
  ScriptEntityTest() {
    RegisterSceneHelperTypes();
    LuaHost::CheckInstance();
    // The source is set before Init and answers any name with the same empty main, so no script
    // files are needed.
    LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
    LuaMgr::Init("");
  }
  ~ScriptEntityTest() override {
    LuaHost::ResetForTests();
    OnLoadAdditiveScene::executeAction = false;
    DebugHelper::luaObjectInfo.clear();
  }
  // The added "return " turns an expression into a chunk with a result; at(0) throws if there is
  // none.
  static std::string Global(const std::string& code) { return LuaMgr::DoString("return " + code).at(0).AsString(); }
};

TEST_F(ScriptEntityTest, AnimationEventsReachScriptFunctions) {
  LuaMgr::DoString(R"(
    Fx = { calls = {} }
    function Fx.Play(go, p) Fx.calls[#Fx.calls + 1] = go.Name .. ":" .. p end
  )");
  engine::SceneObject* o = engine::SceneObject::Create("Hero");
  o->AddComponent<AnimationEventHandler>();
  // Three of the four events leave a record: the one without a bar passes an empty parameter, the
  // one with two bars passes "a", and the missing function adds nothing.
  for (const char* ev : {"Fx.Play|hit", "Fx.Play", "Fx.Play|a|b", "Fx.Missing|x"})
    engine::AnimationEventReceivers::Dispatch(*o, "OnAnimationEvent", ev);
  EXPECT_EQ(Global("table.concat(Fx.calls, ',')"), "Hero:hit,Hero:,Hero:a");
}

TEST_F(ScriptEntityTest, GetComKeepsItsEntryAndTakesTheLatestChildren) {
  LuaMgr::DoString(R"(
    DebugFunc = { n = 0 }
    function DebugFunc.GetEntityCom(name, com)
      DebugFunc.n = DebugFunc.n + 1
      local c = LuaComponent.New()
      local child = LuaComponent.New()
      child.value = name .. "/" .. com .. "#" .. DebugFunc.n
      c.list = { hp = child }
      return c
    end
  )");
  LuaSceneEntity e;
  e.name = "hero";
  auto first = e.GetCom("Buff");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->list->at("hp")->value, "hero/Buff#1");
  auto second = e.GetCom("Buff");
  EXPECT_EQ(first, second);
  // The counter in the child's value shows that the script was asked again, although the entry is
  // the same object.
  EXPECT_EQ(second->list->at("hp")->value, "hero/Buff#2");
  LuaMgr::DoString("function DebugFunc.GetEntityCom() return nil end");
  // A fresh entity is needed because e already holds the function it found before the
  // redefinition.
  LuaSceneEntity other;
  EXPECT_EQ(other.GetCom("Buff"), nullptr);
}

TEST_F(ScriptEntityTest, OnLoadAdditiveSceneRunsTheHandlerOnlyWhenAsked) {
  LuaMgr::DoString("StaticHandler = { n = 0 }; function StaticHandler.OnLoadAdditiveScene() StaticHandler.n = StaticHandler.n + 1 end");
  engine::SceneObject::Create("a")->AddComponent<OnLoadAdditiveScene>();
  // Object "a" woke while the flag was off; setting the flag later does not run its Awake again,
  // so the count ends at 1.
  EXPECT_EQ(Global("tostring(StaticHandler.n)"), "0");
  OnLoadAdditiveScene::executeAction = true;
  engine::SceneObject::Create("b")->AddComponent<OnLoadAdditiveScene>();
  EXPECT_EQ(Global("tostring(StaticHandler.n)"), "1");
  LuaMgr::DoString("StaticHandler = nil");
  engine::SceneObject::Create("c")->AddComponent<OnLoadAdditiveScene>();  // no handler: nothing
}

TEST_F(ScriptEntityTest, DebugHelperDumpsItsLines) {
  engine::TempFolder root;
  engine::Application::SetPersistentDataPath(root.Path());
  DebugHelper::RecordLuaObj("one");
  DebugHelper::RecordLuaObj("two");
  DebugHelper::SaveLuaObjInfo("");
  EXPECT_EQ(engine::File::ReadAllText(root / "LuaObjInfo.txt"), "one\ntwo\n");
  DebugHelper::ClearLuaObjInfo("ignored");
  EXPECT_TRUE(DebugHelper::luaObjectInfo.empty());
  // An output stream creates no missing folders, so the open fails and the helper throws.
  EXPECT_THROW(DebugHelper::SaveLuaObjInfo(root / "no/such/folder.txt"), std::runtime_error);
}

}  // namespace
}  // namespace KXW
