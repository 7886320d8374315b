#pragma once
// Multicast events for scripts. `obj.onChanged:Add(fn)` adds a script
// function as a handler, `:Remove(fn)` takes out its most recent registration
// (by function identity), `:RemoveAll()` clears the event. Handlers a script
// added are removed when its environment closes.
//
// C++ listener APIs that take a handler and later remove it by the same
// function take a Handler<Sig>: the callback with its identity key.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/collections/Event.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

// The identity of the Lua function at `index` in its environment.
EventKey FunctionKey(lua_State* L, int index);

template <class Sig>
struct Handler {
  std::function<Sig> fn;
  EventKey key;
  explicit operator bool() const { return static_cast<bool>(fn); }
};

template <class R, class... A>
struct Stack<Handler<R(A...)>, void> {
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
  static Handler<R(A...)> Get(lua_State* L, int i) {
    Handler<R(A...)> h;
    h.fn = Stack<std::function<R(A...)>, void>::Get(L, i);
    if (h.fn) h.key = FunctionKey(L, i);
    return h;
  }
};

// An event as scripts see it.
class BoundEvent : public std::enable_shared_from_this<BoundEvent> {
 public:
  virtual ~BoundEvent() = default;
  // The function at `index` of L.
  void Add(lua_State* L, int index);
  bool Remove(lua_State* L, int index);
  void RemoveAll(lua_State* L);
  int Count() const { return Size(); }

  // Removes one registration; false when the event's owner is gone.
  virtual bool RemoveToken(EventToken token) = 0;

 protected:
  virtual EventToken AddFunction(lua_State* L, int index, EventKey key) = 0;
  virtual void Clear() = 0;
  virtual int Size() const = 0;
  virtual const void* Address() const = 0;
};

template <class... A>
class EventBinding final : public BoundEvent {
 public:
  using EventType = Event<A...>;
  // Resolves the event; null once its owner is gone.
  using Resolve = std::function<EventType*()>;
  explicit EventBinding(Resolve resolve) : resolve_(std::move(resolve)) {}

  bool RemoveToken(EventToken token) override {
    EventType* e = resolve_();
    return e && e->Remove(token);
  }

 protected:
  EventToken AddFunction(lua_State* L, int index, EventKey key) override {
    auto fn = Stack<std::function<void(A...)>, void>::Get(L, index);
    return Need()->Add(key, std::move(fn));
  }
  void Clear() override { Need()->RemoveAll(); }
  int Size() const override {
    EventType* e = resolve_();
    return e ? e->Count() : 0;
  }
  const void* Address() const override { return resolve_(); }

 private:
  EventType* Need() const {
    EventType* e = resolve_();
    if (!e) throw std::runtime_error("the event's object has been destroyed");
    return e;
  }
  Resolve resolve_;
};

namespace detail {
// The bound type of event proxies, described once.
void DescribeBoundEvent();
// Closes the registrations an environment made (called when it closes).
void CloseEventRegistrations(EnvCore* core);
}  // namespace detail

}  // namespace engine::lua
