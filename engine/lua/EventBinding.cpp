/*
 * Connects script functions to C++ events and records each registration in its environment. Add
 * attaches the function and stores the resulting token with the binding; Remove and RemoveAll find
 * those records by function identity and event address. When the environment closes, the remaining
 * tokens are used to take its handlers off.
 */
#include "engine/lua/EventBinding.h"

#include <algorithm>
#include <mutex>

#include "engine/lua/Class.h"
#include "engine/runtime/Log.h"

namespace engine::lua {

// The key stands for the function object, not its code, so Remove needs the very value that was
// given to Add.
EventKey FunctionKey(lua_State* L, int index) {
  return EventKey{detail::EnvCore::Of(L), reinterpret_cast<std::uintptr_t>(lua_topointer(L, index))};
}

void BoundEvent::Add(lua_State* L, int index) {
  if (!lua_isfunction(L, index)) detail::ThrowType(L, index, "function");
  EventKey key = FunctionKey(L, index);
  // Attaching comes first: it throws if the event's owner is gone, and then no record is left
  // behind.
  EventToken token = AddFunction(L, index, key);
  detail::EnvCore* core = detail::EnvCore::Of(L);
  auto& events = core->events;
  // Registrations do not keep their owners; those of owners gone are dropped
  // once the list has doubled, so the cost stays linear in what is added.
  if (events.size() >= core->eventsSweepAt) {
    std::erase_if(events, [](const detail::EventRegistration& r) { return r.binding->Address() == nullptr; });
    // With 100 survivors the next sweep comes at 200 records; with 10 it comes at 64.
    core->eventsSweepAt = std::max<size_t>(64, 2 * events.size());
  }
  events.push_back({key.id, token, shared_from_this()});
}

bool BoundEvent::Remove(lua_State* L, int index) {
  if (!lua_isfunction(L, index)) return false;
  EventKey key = FunctionKey(L, index);
  auto& events = detail::EnvCore::Of(L)->events;
  const void* address = Address();
  // Counting down finds the newest match first, and an empty list skips the loop.
  for (size_t i = events.size(); i-- > 0;) {
    if (events[i].function != key.id || events[i].binding->Address() != address) continue;
    // Copied out because the erase destroys the record.
    EventToken token = events[i].token;
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    return RemoveToken(token);
  }
  return false;
}

void BoundEvent::RemoveAll(lua_State* L) {
  const void* address = Address();
  // Throws when the owner is gone, so the erase below never runs with a null address.
  Clear();
  auto& events = detail::EnvCore::Of(L)->events;
  std::erase_if(events, [&](const detail::EventRegistration& r) { return r.binding->Address() == address; });
}

namespace detail {

void DescribeBoundEvent() {
  static std::once_flag once;
  std::call_once(once, [] {
    TypeInfo* t = InternType(typeid(BoundEvent));
    t->name = "Event";
    // The event itself is argument 1. The unused LuaFunction parameter makes the signature ask for
    // a function, which Add then reads from index 2.
    AddOverload(t->MethodSlot("Add"), "Event:Add", MakeCallable([](BoundEvent& e, lua_State* L, const LuaFunction&) {
                  e.Add(L, 2);
                }));
    AddOverload(t->MethodSlot("Remove"), "Event:Remove",
                MakeCallable([](BoundEvent& e, lua_State* L, const LuaFunction&) { return e.Remove(L, 2); }));
    AddOverload(t->MethodSlot("RemoveAll"), "Event:RemoveAll",
                MakeCallable([](BoundEvent& e, lua_State* L) { e.RemoveAll(L); }));
    AddOverload(t->MethodSlot("Count"), "Event:Count", MakeCallable([](const BoundEvent& e) { return e.Count(); }));
  });
}

void CloseEventRegistrations(EnvCore* core) {
  std::vector<EventRegistration> events;
  // Leaves the environment's list empty before any handler is removed.
  events.swap(core->events);
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    // Caught per record, so one failure does not keep the others attached.
    try {
      it->binding->RemoveToken(it->token);
    } catch (const std::exception& e) {
      Log::Warning(std::string("removing a script's event handler failed: ") + e.what());
    }
  }
}

}  // namespace detail
}  // namespace engine::lua
