#pragma once
// One Lua environment: a lua_State with its global table, registry, script
// loaders and the exported C++ types. Main thread only, except that held
// references may be dropped on any thread (they are freed at the next Tick).
#include <lua.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/Class.h"
#include "engine/lua/Function.h"
#include "engine/lua/LuaRef.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

class LuaEnv {
 public:
  // The version of this binding layer.
  static constexpr int kVersion = 1;
  // The binding's own utility module, served by the binding's own loader.
  static constexpr const char* kUtilModule = "luautil";

  // A script loader: gets the module name (and may change it, e.g. to the
  // file it read) and returns the script's bytes, or nothing.
  using Loader = std::function<std::optional<std::string>(std::string& name)>;

  LuaEnv();
  ~LuaEnv();
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  lua_State* State() const { return L_; }
  // The environment a state (or any of its coroutines) belongs to.
  static LuaEnv* From(lua_State* L);

  // Runs `code` as a chunk named `chunkName`; returns every result.
  std::vector<LuaValue> DoString(std::string_view code, const std::string& chunkName = "chunk");

  LuaTable Globals() const;
  LuaTable NewTable() const;
  // "EventMgr.FireEvent": nil when any part is missing.
  LuaValue GetPath(std::string_view path) const;
  // Creates the tables on the way; false (nothing changed) when a part of the
  // path holds a value that is not a table.
  bool SetPath(std::string_view path, const LuaValue& value);
  template <class T>
  bool SetPath(std::string_view path, const T& value) {
    detail::StackGuard guard(L_);
    Stack<Bare<T>>::Push(L_, value);
    return SetPathFromTop(path);
  }
  // The function at a dotted path; empty when it is missing or not a function.
  LuaFunction GetFunction(std::string_view path) const;

  // The standard traceback of the state from `level`, after `message`.
  std::string TraceBack(int level = 0, std::string_view message = {}) const;
  static std::string Version();

  // Loaders are consulted in the order added, then the binding's own.
  void AddLoader(Loader loader);
  // Finds `name` through the loaders and pushes the compiled chunk: LUA_OK
  // with the function pushed, LUA_ERRSYNTAX with the compiler's message
  // pushed, or -1 (nothing pushed) when no loader has it. A loader's C++
  // exception passes to the caller. `name` becomes the name the loader gave.
  // Pushes onto L (a coroutine of this environment), or the main state.
  int LoadScript(std::string& name, lua_State* L = nullptr);

  // The per-step tick: frees the references released since the last one.
  // Returns how many were freed.
  size_t Tick();
  // References released and not yet freed.
  size_t PendingReleases() const;

  // Builds the types exported since this environment was created.
  void ApplyExports();

 private:
  bool SetPathFromTop(std::string_view path);
  void InstallSearcher();

  std::shared_ptr<detail::EnvCore> core_;
  lua_State* L_ = nullptr;
  std::vector<Loader> loaders_;
  size_t appliedTypes_ = 0;
};

}  // namespace engine::lua
