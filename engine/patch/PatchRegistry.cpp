/*
 * Keeps Lua source chunks by name in one process-wide state and runs them in whichever environment
 * is attached. Load test-compiles a chunk, stores it, and runs it at once if an environment is
 * attached; ApplyTo attaches one and replays the held list into it. Running chunks call Register
 * through the Lua table, which fills the map that Find, Has and the Run and Call templates read. A
 * chunk that does not compile throws out of Load, while an Error raised by running code is caught
 * and logged.
 */
#include "engine/patch/PatchRegistry.h"

#include <lua.hpp>

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/lua/LuaError.h"

namespace engine::patch {

namespace {

struct Held {
  std::string name;
  std::string code;
};

struct PatchRegistryState {
  std::vector<Held> held;
  // The transparent comparator lets a string_view be looked up without building a string. These
  // functions belong to env, so both are cleared together.
  std::map<std::string, lua::LuaFunction, std::less<>> replacements;
  lua::LuaEnv* env = nullptr;  // the environment the replacements live in
  // Outlives a change of environment, so a replacement registered again in the next one also runs
  // at once.
  std::set<std::string, std::less<>> startHooksRun;
};

PatchRegistryState& ThePatchRegistry() {
  static PatchRegistryState s;
  return s;
}

// Compiles without running, in a state of its own, so bad bytes never reach
// a live environment. Text only: precompiled chunks are not checked by Lua.
void Check(std::string_view bytes, const std::string& name) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
  if (!L) throw PatchError("patch " + name + ": out of memory");
  // The leading "=" makes Lua show the name as it is in messages, not as a quoted piece of source.
  std::string chunk = "=" + name;
  if (luaL_loadbufferx(L.get(), bytes.data(), bytes.size(), chunk.c_str(), "t") != LUA_OK) {
    const char* msg = lua_tostring(L.get(), -1);
    throw PatchError("invalid patch " + name + ": " + (msg ? msg : "unreadable"));
  }
}

}  // namespace

void PatchRegistry::Load(std::istream& in, const std::string& name) {
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw PatchError("patch " + name + ": read failed");
  Load(std::string_view(bytes), name);
}

void PatchRegistry::Load(std::string_view bytes, const std::string& name) {
  // Goes first, so a throw leaves the held list untouched.
  Check(bytes, name);
  auto& held = ThePatchRegistry().held;
  Held patch{name, std::string(bytes)};
  bool replaced = false;
  for (auto& h : held) {
    if (h.name == name) {
      // Overwriting in place keeps the load order: reloading the first of three patches leaves it
      // first.
      h = patch;
      replaced = true;
      break;
    }
  }
  if (!replaced) held.push_back(patch);
  // Passes the local copy, not an element of held, because the running patch may load another and
  // reallocate the vector.
  if (ThePatchRegistry().env) RunHeld(*ThePatchRegistry().env, patch.name, patch.code);
}

size_t PatchRegistry::HeldCount() { return ThePatchRegistry().held.size(); }

void PatchRegistry::ApplyTo(lua::LuaEnv& env) {
  // Must come before env is set, since it also clears env.
  DropReplacements();
  ThePatchRegistry().env = &env;
  lua_State* L = env.State();
  lua::PushFunction(
      L,
      [](std::string id, lua::LuaValue fn) {
        // Any value that is not a function, not just nil, becomes an empty function and so removes
        // the replacement.
        Register(id, fn.Type() == lua::LuaType::Function ? fn.AsFunction() : lua::LuaFunction());
      },
      "Register");
  lua::LuaValue reg = lua::LuaValue::FromStack(L, -1);
  lua_pop(L, 1);
  env.SetPath(std::string(kLuaTable) + ".Register", reg);
  // Copy: a patch may load another while running.
  std::vector<Held> held = ThePatchRegistry().held;
  for (const auto& h : held) RunHeld(env, h.name, h.code);
}

void PatchRegistry::RunHeld(lua::LuaEnv& env, const std::string& name, const std::string& code) {
  try {
    env.DoString(code, "=" + name);
  } catch (const Error& e) {
    Log::Error("hot patch " + name + " failed: " + e.what());
  }
}

void PatchRegistry::DropReplacements(const lua::LuaEnv* env) {
  if (env && env != ThePatchRegistry().env) return;
  ThePatchRegistry().replacements.clear();
  ThePatchRegistry().env = nullptr;
}

void PatchRegistry::Register(const std::string& id, lua::LuaFunction fn) {
  if (!fn) {
    ThePatchRegistry().replacements.erase(id);
    return;
  }
  ThePatchRegistry().replacements[id] = fn;
  if (ThePatchRegistry().startHooksRun.count(id)) {
    try {
      fn.Call<void>();
    } catch (const Error& e) {
      ReportFailure(id, e);
    }
  }
}

bool PatchRegistry::RunStartHook(const std::string& id) {
  // Recorded whether or not a replacement exists, so that a later Register knows it has to catch
  // up.
  ThePatchRegistry().startHooksRun.insert(id);
  return Run(id);
}

bool PatchRegistry::Has(std::string_view id) { return ThePatchRegistry().replacements.find(id) != ThePatchRegistry().replacements.end(); }

lua::LuaFunction PatchRegistry::Find(std::string_view id) {
  auto it = ThePatchRegistry().replacements.find(id);
  // Returns a copy, so a replacement that registers or removes its own id while running does not
  // destroy the object being called.
  return it == ThePatchRegistry().replacements.end() ? lua::LuaFunction() : it->second;
}

void PatchRegistry::ReportFailure(std::string_view id, const Error& e) {
  Log::Exception(std::string("replacement of ") + std::string(id) + " failed: " + e.what(), e.StackTrace());
}

void PatchRegistry::ResetForTests() {
  ThePatchRegistry().held.clear();
  ThePatchRegistry().startHooksRun.clear();
  DropReplacements();
}

}  // namespace engine::patch
