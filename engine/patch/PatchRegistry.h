#pragma once
// Hot patches: Lua source chunks that register replacements for operations by
// id. Patches load before any script environment exists, so they are held and
// run in each environment as it is created (before its root script); a patch
// loaded while an environment is live also runs at once. Only the operations
// that exist to be replaced ask the registry. Main thread only.
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace engine::patch {

// The bytes handed to Load are not a valid patch.
class PatchError : public Error {
 public:
  using Error::Error;
};

class PatchRegistry {
 public:
  // The global table a patch (or a script) registers through:
  // hotfix.Register("KXW.SDKWwiseMgr.InitData", function(...) end); a nil
  // function removes the replacement.
  static constexpr const char* kLuaTable = "hotfix";

  // Reads one patch and holds it under `name`; a patch of the same name is
  // replaced, so reloading after an update does not run both. Bad data throws
  // PatchError and holds nothing.
  static void Load(std::istream& in, const std::string& name);
  static void Load(std::string_view bytes, const std::string& name);
  static size_t HeldCount();

  // Installs the "hotfix" table in `env` and runs every held patch there in
  // load order; one that fails is logged and skipped. Replacements of an
  // earlier environment are dropped first.
  static void ApplyTo(lua::LuaEnv& env);
  // The environment is going away: its replacements go with it.
  static void DropReplacements(const lua::LuaEnv* env = nullptr);

  // Registering a replacement for a start hook that has already run also
  // runs the replacement once, there and then.
  static void Register(const std::string& id, lua::LuaFunction fn);
  // A start hook runs at load time, before any patch can have registered for
  // it: its replacement runs now when there is one (true), else once when it
  // is registered.
  static bool RunStartHook(const std::string& id);
  static bool Has(std::string_view id);

  // Runs the replacement of `id` when there is one: true when it ran (a Lua
  // error in it is logged, the caller goes on as after an empty body).
  template <class... A>
  static bool Run(std::string_view id, const A&... args) {
    lua::LuaFunction fn = Find(id);
    if (!fn) return false;
    try {
      fn.Call<void>(args...);
    } catch (const Error& e) {
      ReportFailure(id, e);
    }
    return true;
  }
  // A replacement with a result: nothing when there is none or it failed.
  template <class R, class... A>
  static std::optional<R> Call(std::string_view id, const A&... args) {
    lua::LuaFunction fn = Find(id);
    if (!fn) return std::nullopt;
    try {
      return fn.Call<R>(args...);
    } catch (const Error& e) {
      ReportFailure(id, e);
    }
    return std::nullopt;
  }

  static void ResetForTests();

 private:
  static lua::LuaFunction Find(std::string_view id);
  static void ReportFailure(std::string_view id, const Error& e);
  static void RunHeld(lua::LuaEnv& env, const std::string& name, const std::string& code);
};

}  // namespace engine::patch
