/*
 * Turns C++ objects into Lua userdata and userdata back into typed pointers. PushMetatable builds
 * a type's metatable once per Lua state, with the members of its bases merged in, and marks it so
 * that ToHolder can tell these userdata from foreign ones. The cache functions keep a weak table
 * from identity to userdata, so that pushing an object again can reuse its userdata. IsObjectOf
 * and ToObject go through ToHolder, then compare types along the declared bases and fall back on
 * fromObject for engine objects.
 */
#include "engine/lua/Userdata.h"

#include "engine/lua/Function.h"
#include "engine/lua/TypeInfo.h"

namespace engine::lua::detail {

namespace {
// Only the addresses of these two matter: used as keys, they cannot clash with those of other
// code.
char typeKey;   // metatable field: the TypeInfo of our userdata
char cacheKey;  // registry field: identity -> userdata, weak values

bool IsA(const TypeInfo* from, const TypeInfo* to) {
  if (from == to) return true;
  for (const auto& base : from->bases) {
    if (IsA(base.type, to)) return true;
  }
  return false;
}

int HolderGc(lua_State* L) {
  // Lua frees the memory block itself, so only the destructor is run. It is virtual, which
  // releases whatever the actual holder owns.
  if (Holder* h = ToHolder(L, 1)) h->~Holder();
  return 0;
}

// Same identity, and not one object that died and another born at its address.
bool SameObject(const Holder& a, const Holder& b) {
  if (a.Identity() != b.Identity()) return false;
  auto la = a.Lifetime();
  auto lb = b.Lifetime();
  if (!la || !lb) return true;  // nothing to tell them apart by
  // Neither ordering before the other means both share one owner, and that can be compared even
  // after the object has died.
  return !la->owner_before(*lb) && !lb->owner_before(*la);
}

// One object can have several userdata, because the cache also distinguishes type and kind. This
// makes them compare equal in scripts.
int HolderEq(lua_State* L) {
  Holder* a = ToHolder(L, 1);
  Holder* b = ToHolder(L, 2);
  lua_pushboolean(L, a && b && SameObject(*a, *b));
  return 1;
}

int HolderToString(lua_State* L) {
  Holder* h = ToHolder(L, 1);
  if (!h) return 0;
  if (!h->Get()) {
    lua_pushliteral(L, "null");
  } else {
    lua_pushfstring(L, "%s: %p", lua_tostring(L, lua_upvalueindex(1)), h->Identity());
  }
  return 1;
}

int HolderIsNull(lua_State* L) {
  Holder* h = ToHolder(L, 1);
  // True for nil and for a userdata whose object is absent, false for other values, foreign
  // userdata included.
  lua_pushboolean(L, lua_isnoneornil(L, 1) || (h && !h->Get()));
  return 1;
}

void PushHandler(lua_State* L, lua_CFunction f) {
  if (f) lua_pushcfunction(L, f);
  else lua_pushnil(L);
}

// __index(obj, key): upvalue 1 methods, upvalue 2 getters, upvalue 3 the number-key handler or nil.
int InstanceIndex(lua_State* L) {
  lua_settop(L, 2);
  // Tests the actual type, so the string "1" is still looked up as a name. Without a handler,
  // number keys go through the name tables too.
  if (lua_type(L, 2) == LUA_TNUMBER && lua_type(L, lua_upvalueindex(3)) == LUA_TFUNCTION) {
    lua_pushvalue(L, lua_upvalueindex(3));
    // Moves the handler below the object and key, which then serve as its arguments.
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
  }
  lua_pushvalue(L, 2);
  // Methods come before getters. The raw lookup consumes the copied key, so after a miss the pop
  // brings the original key back to the top for the getters table.
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  // An unknown name reads as nil, whereas assigning to one raises an error.
  return 0;
}

// __newindex(obj, key, value): upvalue 1 setters, upvalue 2 the type name, upvalue 3 the number-key handler or nil.
int InstanceNewIndex(lua_State* L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) == LUA_TNUMBER && lua_type(L, lua_upvalueindex(3)) == LUA_TFUNCTION) {
    lua_pushvalue(L, lua_upvalueindex(3));
    lua_insert(L, 1);
    lua_call(L, 3, 0);
    return 0;
  }
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  // A property with only a getter ends up here as well. luaL_tolstring makes keys of other types
  // printable.
  return luaL_error(L, "%s has no writable member '%s'", lua_tostring(L, lua_upvalueindex(2)),
                    luaL_tolstring(L, 2, nullptr));
}

// Fills the methods, getters and setters tables (at m, g, s) with the type's
// members after its bases', so that a type's own names win.
void CollectMembers(lua_State* L, const TypeInfo* type, int m, int g, int s) {
  // Getters and setters are overridden separately: a type that redefines only the getter of a
  // property keeps the setter of its base.
  for (const auto& base : type->bases) CollectMembers(L, base.type, m, g, s);
  for (const auto& member : type->methods) {
    PushOverloads(L, member.call);
    lua_setfield(L, m, member.name.c_str());
  }
  for (const auto& property : type->properties) {
    if (property.get) {
      PushOverloads(L, property.get);
      lua_setfield(L, g, property.name.c_str());
    }
    if (property.set) {
      PushOverloads(L, property.set);
      lua_setfield(L, s, property.name.c_str());
    }
  }
}

void BuildMetatable(lua_State* L, const TypeInfo* type) {
  std::string name = type->DisplayName();
  lua_createtable(L, 0, 10);
  int mt = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
  lua_rawsetp(L, mt, &typeKey);
  lua_pushstring(L, name.c_str());
  lua_setfield(L, mt, "__name");

  // Methods, getters and setters land at mt + 1, mt + 2 and mt + 3. Each closure takes its three
  // upvalues off the top, so __newindex has to be built first: it uses up the setters and leaves
  // methods and getters for __index.
  lua_newtable(L);
  lua_newtable(L);
  lua_newtable(L);
  CollectMembers(L, type, mt + 1, mt + 2, mt + 3);
  lua_pushstring(L, name.c_str());
  PushHandler(L, type->newIndexNumber);
  lua_pushcclosure(L, &InstanceNewIndex, 3);  // setters, name, number keys
  lua_setfield(L, mt, "__newindex");
  PushHandler(L, type->indexNumber);
  lua_pushcclosure(L, &InstanceIndex, 3);  // methods, getters, number keys
  lua_setfield(L, mt, "__index");
  if (type->length) {
    lua_pushcfunction(L, type->length);
    lua_setfield(L, mt, "__len");
  }

  lua_pushcfunction(L, &HolderGc);
  lua_setfield(L, mt, "__gc");
  lua_pushcfunction(L, &HolderEq);
  lua_setfield(L, mt, "__eq");
  lua_pushstring(L, name.c_str());
  lua_pushcclosure(L, &HolderToString, 1);
  lua_setfield(L, mt, "__tostring");
  lua_pushcfunction(L, &HolderIsNull);
  lua_setfield(L, mt, "__isnull");
}

void PushCache(lua_State* L) { PushWeakRegistryTable(L, &cacheKey, "v"); }
}  // namespace

// Leaves exactly one table on the stack, found or new. The mode counts only when the table is
// made.
void PushWeakRegistryTable(lua_State* L, const void* key, const char* mode) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

Holder* ToHolder(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  if (!lua_getmetatable(L, index)) return nullptr;
  bool ours = lua_rawgetp(L, -1, &typeKey) == LUA_TLIGHTUSERDATA;
  // Pops before reading the userdata, so that a negative index again means the slot the caller
  // meant.
  lua_pop(L, 2);
  return ours ? static_cast<Holder*>(lua_touserdata(L, index)) : nullptr;
}

void* CastTo(void* p, const TypeInfo* from, const TypeInfo* to) {
  if (from == to) return p;
  for (const auto& base : from->bases) {
    // Each step runs the cast of that base, since the address can change with multiple
    // inheritance. A branch that does not lead to the target returns null, and the next base is
    // tried.
    if (void* q = CastTo(base.cast(p), base.type, to)) return q;
  }
  return nullptr;
}

void PushMetatable(lua_State* L, const TypeInfo* type) {
  // Keyed by the address of the TypeInfo. Once built, the table is not refreshed, so member names
  // added to the type later do not appear in this state.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, type) == LUA_TTABLE) return;
  lua_pop(L, 1);
  BuildMetatable(L, type);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, type);
}

bool PushCached(lua_State* L, const void* identity, const TypeInfo* type, Holder::Kind kind) {
  PushCache(L);
  if (lua_rawgetp(L, -1, identity) == LUA_TUSERDATA) {
    Holder* h = ToHolder(L, -1);
    // The address alone is not enough: it may be cached under another type or kind, or belong to
    // an object that has died. Such an entry counts as a miss, and the next Cache call overwrites
    // it.
    if (h && h->Type() == type && h->HolderKind() == kind && !h->Outlived()) {
      lua_remove(L, -2);
      return true;
    }
  }
  lua_pop(L, 2);
  return false;
}

void Cache(lua_State* L, const void* identity) {
  PushCache(L);
  // The userdata stays on top for the caller. Weak values mean that the cache does not keep it
  // from being collected.
  lua_pushvalue(L, -2);
  lua_rawsetp(L, -2, identity);
  lua_pop(L, 1);
}

Holder* PushCachedId(lua_State* L, lua_Integer id, const TypeInfo* type) {
  PushCache(L);
  // Integer keys share the table with the address keys, which are light userdata and so never
  // equal to them.
  if (lua_rawgeti(L, -1, id) == LUA_TUSERDATA) {
    Holder* h = ToHolder(L, -1);
    if (h && h->Type() == type && h->HolderKind() == Holder::Kind::Object) {
      lua_remove(L, -2);
      return h;
    }
  }
  lua_pop(L, 2);
  return nullptr;
}

void CacheId(lua_State* L, lua_Integer id) {
  PushCache(L);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, id);
  lua_pop(L, 1);
}

bool IsObjectOf(lua_State* L, int index, const TypeInfo* type) {
  Holder* h = ToHolder(L, index);
  if (!h) return false;
  // Compares types only, so a userdata whose object is gone still matches.
  if (IsA(h->Type(), type)) return true;
  return type->fromObject && h->EngineObject() && type->fromObject(h->EngineObject());
}

// Nil and absent objects give null, and callers must expect that. A value that is not one of these
// userdata, or one of an unrelated type, raises a type error.
void* ToObject(lua_State* L, int index, const TypeInfo* type) {
  if (lua_isnoneornil(L, index)) return nullptr;
  Holder* h = ToHolder(L, index);
  if (!h) ThrowType(L, index, type->DisplayName().c_str());
  if (IsA(h->Type(), type)) {
    void* p = h->Get();
    return p ? CastTo(p, h->Type(), type) : nullptr;
  }
  // Engine objects convert by their run-time type, declared bases or not.
  if (type->fromObject && h->EngineObject()) {
    // A destroyed object of the right type gives null, not the type error below.
    if (void* p = type->fromObject(h->EngineObject())) return h->Get() ? p : nullptr;
  }
  throw TypeError(index, type->DisplayName() + " expected, got " + h->Type()->DisplayName());
}

}  // namespace engine::lua::detail
