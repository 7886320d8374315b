/*
 * Pushes engine objects as userdata cached by instance id: a cached holder is reused, otherwise a
 * new one is built, given its metatable and cached.
 */
#include "engine/lua/Stack.h"

#include <stdexcept>

namespace engine::lua::detail {

const TypeInfo* DynamicType(Object* o, const TypeInfo* fallback) {
  // typeid gives the run-time class; one that is not exported, or has no cast from Object, yields
  // to the fallback.
  const TypeInfo* t = FindType(typeid(*o));
  return t && t->exportOrder >= 0 && t->fromObject ? t : fallback;
}

void PushObject(lua_State* L, Object* o, const TypeInfo* staticType, std::shared_ptr<Object> owner) {
  const TypeInfo* type = DynamicType(o, staticType);
  lua_Integer id = o->GetInstanceID();
  if (Holder* cached = PushCachedId(L, id, type)) {
    // A later push may bring the owner that an earlier one lacked.
    if (owner) static_cast<ObjectHolder*>(cached)->Adopt(std::move(owner));
    return;
  }
  if (o->weak_from_this().expired()) throw std::logic_error("an engine object that no shared_ptr holds");
  void* typed = type->fromObject(o);
  void* memory = lua_newuserdata(L, sizeof(ObjectHolder));
  auto* holder = new (memory) ObjectHolder(type, o, typed);
  if (owner) holder->Adopt(std::move(owner));
  PushMetatable(L, type);
  lua_setmetatable(L, -2);
  CacheId(L, id);
}

}  // namespace engine::lua::detail
