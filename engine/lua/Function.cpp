/*
 * Calls C++ callables for Lua and turns their exceptions into Lua errors. Trampoline takes the
 * overload set from its upvalue and lets Dispatch choose and call; a negative result makes it
 * raise the message left in pendingError.
 */
#include "engine/lua/Function.h"

#include <string>

namespace engine::lua::detail {

namespace {
// The message of the error that Dispatch caught, raised by Trampoline once
// the C++ frames are gone.
thread_local std::string pendingError;

std::string ArgumentKinds(lua_State* L) {
  std::string kinds;
  int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i) {
    if (i > 1) kinds += ", ";
    kinds += luaL_typename(L, i);
  }
  return kinds;
}

// Runs the destructor only, since Lua frees the userdata's memory.
int OwnedOverloadsGc(lua_State* L) {
  static_cast<Overloads*>(lua_touserdata(L, 1))->~Overloads();
  return 0;
}
}  // namespace

// A lone callable skips matching, so a wrong argument is reported by its number. With several, the
// first match in the order added wins. The outer try covers the handlers too: building a message
// can itself throw, and an exception leaving a noexcept function ends the program.
int Dispatch(lua_State* L, const Overloads* set) noexcept {
  try {
    try {
      const auto& list = set->list;
      if (list.size() == 1) return list.front()->Call(L);
      for (const auto& callable : list) {
        if (callable->Matches(L)) return callable->Call(L);
      }
      pendingError = "no overload of '" + set->name + "' takes (" + ArgumentKinds(L) + ")";
      return -1;
    } catch (const TypeError& e) {
      pendingError = "bad argument #" + std::to_string(e.Index()) + " to '" + set->name + "' (" + e.what() + ")";
      return -1;
    } catch (const LuaError& e) {
      // Already carries its position.
      pendingError = e.what();
      return -2;
    } catch (const std::exception& e) {
      pendingError = e.what();
      return -1;
    } catch (...) {
      pendingError = "unknown C++ exception in '" + set->name + "'";
      return -1;
    }
  } catch (...) {
    pendingError = "not enough memory";
    return -2;
  }
}

// A result of -1 gets the calling script's position in front; -2 gets an empty string, so the
// concat has two operands either way. Nothing here needs a destructor, as lua_error does not
// return.
int Trampoline(lua_State* L) {
  const auto* set = static_cast<const Overloads*>(lua_touserdata(L, lua_upvalueindex(1)));
  int n = Dispatch(L, set);
  if (n >= 0) return n;
  if (n == -1) {
    luaL_where(L, 1);
  } else {
    lua_pushliteral(L, "");
  }
  lua_pushlstring(L, pendingError.data(), pendingError.size());
  lua_concat(L, 2);
  return lua_error(L);
}

void PushOverloads(lua_State* L, Overloads* set) {
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, &Trampoline, 1);
}

void PushCallable(lua_State* L, std::unique_ptr<Callable> callable, std::string name) {
  void* memory = lua_newuserdata(L, sizeof(Overloads));
  auto* set = new (memory) Overloads();
  set->name = std::move(name);
  set->list.push_back(std::move(callable));
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, &OwnedOverloadsGc);
  lua_setfield(L, -2, "__gc");
  // Attached once the set is built, so the finalizer never meets raw memory.
  lua_setmetatable(L, -2);
  // The closure's upvalue keeps the userdata, and so the callable, alive.
  lua_pushcclosure(L, &Trampoline, 1);
}

// The first call for a slot creates the set and fixes its name; later ones append.
void AddOverload(Overloads*& slot, const std::string& name, std::unique_ptr<Callable> callable) {
  if (!slot) {
    slot = new Overloads();  // lives with the process-wide description
    slot->name = name;
  }
  slot->list.push_back(std::move(callable));
}

}  // namespace engine::lua::detail
