#pragma once
// The game's script host: owns the process-wide Lua environment, installs the
// host table "helper" and the script loader, runs the root script and pumps
// its three per-frame functions.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/script/LuaMgr.h"
#include "engine/collections/Event.h"
#include "engine/lua/LuaEnv.h"

class LuaHost : public LuaMgrBase {
 public:
  static constexpr const char* FixedUpdateFuncName = "FixedUpdate";
  static constexpr const char* RenderingUpdateFuncName = "RenderingUpdate";
  static constexpr const char* LateUpdateFuncName = "LateUpdate";
  static const char* const TabMaxN;

  // The start-up hook: registers a host when none is registered yet.
  static void CheckInstance();

  static engine::lua::LuaEnv* Env() { return sEnv.get(); }

  // Functions that join the "helper" table after "dofile", in registration
  // order (the message codec registers its three here).
  static void RegisterHelperFunction(std::string name, lua_CFunction fn);
  // Where scripts come from: the asset path in, the bytes (or nothing) out.
  using ScriptSource = std::function<std::optional<std::string>(const std::string& assetPath)>;
  static void SetScriptSource(ScriptSource source);
  // Raised before an environment is closed (a second Init replaces it), so
  // holders of its script callbacks let them go.
  static engine::Event<>& EnvClosing();

  // Closes the environment while what its scripts registered with still
  // lives: the runner calls it before the process ends.
  static void Close();

  // The loader over the script source; public for tests.
  static std::optional<std::string> LuaLoader(std::string& filepath);

  static void ResetForTests();

 protected:
  std::string DoVersion() override;
  LuaResult DoDoString(const std::string& text) override;
  void DoFixedUpdate() override;
  void DoInit(const std::string& luaEntry) override;
  void DoLateUpdate() override;
  std::string DoTraceBack() override;
  void DoUpdate() override;

 private:
  void CloseEnv();
  void OpenHelper(lua_State* L);
  void OnLuaInitCompleted(const std::string& luaEntry);
  static int DoFile(lua_State* L);

  static inline std::unique_ptr<engine::lua::LuaEnv> sEnv;
  engine::lua::LuaFunction _luaRenderingUpdateFunc;
  engine::lua::LuaFunction _luaFixedUpdateFunc;
  engine::lua::LuaFunction _luaLateUpdateFunc;
};
