#pragma once
// A fixture for the scene helpers over the real script host: the engine,
// UI, render, physics and scene exports in a fresh environment, and short
// ways to run a script and read its globals. Include it from tests only.
#include <string>

#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/lua/EngineExports.h"
#include "engine/lua/LuaEnv.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Graphic.h"
#include "scene/helpers/ScriptEntityHelpers.h"

namespace KXW::testing {

class SceneScriptTest : public engine::testing::EngineTest {
 protected:
  SceneScriptTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    RegisterSceneHelperTypes();
    LuaHost::CheckInstance();
    LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
    LuaMgr::Init("");
  }
  ~SceneScriptTest() override {
    LuaHost::ResetForTests();
    engine::Physics::ResetForTests();
  }

  // Frames of one physics step each.
  void StepFixed(int steps = 1) {
    for (int i = 0; i < steps; ++i) player.Step(0.02);
  }
  static engine::lua::LuaEnv& Env() { return *LuaHost::Env(); }
  static void Run(const std::string& code) { LuaMgr::DoString(code); }
  // The results of `return <expression>`.
  static std::vector<engine::lua::LuaValue> Eval(const std::string& expression) {
    return LuaMgr::DoString("return " + expression);
  }
  static double Number(const std::string& expression) { return Eval(expression).at(0).AsNumber(); }
  static std::string Text(const std::string& expression) { return Eval(expression).at(0).AsString(); }
  static bool Bool(const std::string& expression) { return Eval(expression).at(0).ToBool(); }
  // Makes the object a script global.
  template <class T>
  static void Global(const std::string& name, T* object) {
    Env().SetPath(name, object);
  }
  // Runs the code and returns the Lua error text ("" when it ran).
  static std::string ErrorOf(const std::string& code) {
    try {
      LuaMgr::DoString(code);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
};

}  // namespace KXW::testing
