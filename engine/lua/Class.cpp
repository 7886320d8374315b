/*
 * Keeps the process-wide queue of export functions and turns an exported type's description into
 * its Lua table. AddExports queues a function, RunExports calls the queued ones, and
 * BuildTypeTable fills a table in one Lua state from the TypeInfo. The queue is shared under a
 * mutex, while type tables and the token table that leads from them back to their TypeInfo belong
 * to a Lua state.
 */
#include "engine/lua/Class.h"

#include <mutex>
#include <vector>

#include "engine/lua/GlobalPath.h"

namespace engine::lua {

namespace {
struct ExportList {
  std::mutex mutex;
  std::vector<ExportFunction> pending;
  std::vector<ExportFunction> done;
};
ExportList& ExportLists() {
  // Built at first use, so Exports objects in other files can add to it during static
  // initialisation, whatever order the files are initialised in.
  static ExportList list;
  return list;
}
}  // namespace

void AddExports(ExportFunction exports) {
  std::lock_guard<std::mutex> lock(ExportLists().mutex);
  auto& list = ExportLists();
  // Functions that have run are searched too, so adding one again later does not run it twice.
  for (ExportFunction f : list.done) {
    if (f == exports) return;
  }
  for (ExportFunction f : list.pending) {
    if (f == exports) return;
  }
  list.pending.push_back(exports);
}

namespace detail {

void RunExports() {
  std::vector<ExportFunction> run;
  {
    std::lock_guard<std::mutex> lock(ExportLists().mutex);
    run.swap(ExportLists().pending);
    ExportLists().done.insert(ExportLists().done.end(), run.begin(), run.end());
  }
  // Called after the lock is released: the mutex is not recursive, so an export function that
  // calls AddExports would otherwise block itself.
  for (ExportFunction f : run) f();
}

namespace {

// __index(table, key) of a type table: upvalue 1 the static getters.
int StaticIndex(lua_State* L) {
  lua_settop(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
    lua_call(L, 0, 1);
    return 1;
  }
  return 0;
}

// __newindex(table, key, value): upvalue 1 the static setters. Other keys are
// stored in the table, so scripts can add their own fields.
int StaticNewIndex(lua_State* L) {
  lua_settop(L, 3);
  // The lookup consumes its key, and the store below still needs the original at index 2.
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  lua_pop(L, 1);
  // A raw store, because an ordinary one would call this same metamethod again.
  lua_rawset(L, 1);
  return 0;
}

// The registry's table from type tables to their types; weak keys, so a
// dropped type table takes its entry with it.
const char kTypeTokens = 0;

void PushTypeTokens(lua_State* L) { PushWeakRegistryTable(L, &kTypeTokens, "k"); }

}  // namespace

const TypeInfo* TypeOfTable(lua_State* L, int i) {
  if (!lua_istable(L, i)) return nullptr;
  // A negative index would point elsewhere after the pushes below.
  i = lua_absindex(L, i);
  StackGuard guard(L);
  PushTypeTokens(L);
  lua_pushvalue(L, i);
  lua_rawget(L, -2);
  // An unknown table yields nil, for which lua_touserdata returns null.
  return static_cast<const TypeInfo*>(lua_touserdata(L, -1));
}

bool BuildTypeTable(lua_State* L, const TypeInfo* type) {
  StackGuard guard(L);
  PushGlobalPath(L, type->name, PathWalk::MakeRaw);
  if (!lua_istable(L, -1)) return false;
  int t = lua_gettop(L);
  PushTypeTokens(L);
  lua_pushvalue(L, t);
  // Only the address is stored, so the TypeInfo must outlive the state's use of it.
  lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
  lua_rawset(L, -3);
  lua_pop(L, 1);
  for (const auto& member : type->statics) {
    PushOverloads(L, member.call);
    lua_setfield(L, t, member.name.c_str());
  }
  for (const auto& constant : type->constants) {
    constant.push(L);
    lua_setfield(L, t, constant.name.c_str());
  }
  if (type->constructor) {
    PushOverloads(L, type->constructor);
    lua_setfield(L, t, "New");
  }
  if (!type->staticProperties.empty()) {
    lua_createtable(L, 0, 2);
    lua_newtable(L);  // getters
    lua_newtable(L);  // setters
    for (const auto& property : type->staticProperties) {
      if (property.get) {
        PushOverloads(L, property.get);
        lua_setfield(L, -3, property.name.c_str());
      }
      if (property.set) {
        PushOverloads(L, property.set);
        lua_setfield(L, -2, property.name.c_str());
      }
    }
    // The setters are on top of the stack, so their closure takes them first and leaves the
    // getters on top for the next one. That is why the metatable is at -3 here and at -2 below.
    lua_pushcclosure(L, &StaticNewIndex, 1);
    lua_setfield(L, -3, "__newindex");
    lua_pushcclosure(L, &StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, t);
  }
  for (const std::string& alias : type->aliases) {
    PushGlobalPath(L, alias, PathWalk::MakeRaw, true);
    if (!lua_istable(L, -1)) return false;
    // For "Shapes.Shape" the table is stored under "Shape" in the table pushed above; a name
    // without a dot is used whole.
    const size_t dot = alias.rfind('.');
    const std::string last = dot == std::string::npos ? alias : alias.substr(dot + 1);
    lua_pushlstring(L, last.data(), last.size());
    lua_pushvalue(L, t);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  return true;
}

}  // namespace detail
}  // namespace engine::lua
