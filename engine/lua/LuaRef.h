#pragma once
// Values that C++ holds from a Lua environment. Tables, functions, userdata
// and threads are held through registry references; dropping the last C++
// copy, on any thread, queues the reference, and the environment frees it on
// its main thread at the next Tick.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace engine::lua {

class LuaEnv;
class BoundEvent;

namespace detail {

// A handler that a script added to a C++ event.
struct EventRegistration {
  std::uintptr_t function;
  std::uint64_t token;
  std::shared_ptr<BoundEvent> binding;
};

// What outlives the environment for the references that still point at it.
struct EnvCore : std::enable_shared_from_this<EnvCore> {
  lua_State* L = nullptr;  // main state; null once the environment is closed
  LuaEnv* env = nullptr;
  std::thread::id mainThread;
  std::mutex mutex;
  std::vector<int> pending;  // released references waiting for Tick
  std::vector<EventRegistration> events;  // main thread only
  size_t eventsSweepAt = 64;              // size at which registrations of gone owners are dropped

  void Release(int ref);  // any thread
  size_t Drain();         // main thread: frees the queued references
  static EnvCore* Of(lua_State* L) { return *static_cast<EnvCore**>(lua_getextraspace(L)); }
};

// Calls the value below `nargs` arguments under lua_pcall with the traceback
// handler; a Lua error becomes LuaError. The handler must sit at `handlerIndex`.
void ProtectedCall(lua_State* L, int nargs, int nresults, int handlerIndex);
int MessageHandler(lua_State* L);

// Restores the stack height when a C++ scope ends, thrown or not.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  int Top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

}  // namespace detail

// One registry reference, shared by its copies.
class LuaRef {
 public:
  LuaRef() = default;
  // References the value at `index` of L.
  LuaRef(lua_State* L, int index);

  explicit operator bool() const { return slot_ != nullptr; }
  // Pushes the referenced value (nil when empty) onto L, which must belong to
  // the same environment.
  void Push(lua_State* L) const;
  // The environment's main state, checked to be used from its main thread;
  // throws LuaError when the environment is gone or the thread is wrong.
  lua_State* MainState() const;
  bool Alive() const;
  // Raw identity of the referenced values.
  bool RawEquals(const LuaRef& other) const;

 private:
  struct Slot {
    std::shared_ptr<detail::EnvCore> core;
    int ref = LUA_NOREF;
    ~Slot();
  };
  std::shared_ptr<const Slot> slot_;
};

enum class LuaType : int {
  None = LUA_TNONE,
  Nil = LUA_TNIL,
  Boolean = LUA_TBOOLEAN,
  LightUserdata = LUA_TLIGHTUSERDATA,
  Number = LUA_TNUMBER,
  String = LUA_TSTRING,
  Table = LUA_TTABLE,
  Function = LUA_TFUNCTION,
  Userdata = LUA_TUSERDATA,
  Thread = LUA_TTHREAD,
};

class LuaTable;
class LuaFunction;

// Any Lua value. Integers stay 64-bit integers; strings keep their bytes.
class LuaValue {
 public:
  LuaValue() = default;
  LuaValue(std::nullptr_t) {}
  LuaValue(bool b) : type_(LuaType::Boolean), v_(b) {}
  LuaValue(int i) : LuaValue(static_cast<int64_t>(i)) {}
  LuaValue(int64_t i) : type_(LuaType::Number), v_(i) {}
  LuaValue(double d) : type_(LuaType::Number), v_(d) {}
  LuaValue(std::string s) : type_(LuaType::String), v_(std::move(s)) {}
  LuaValue(const char* s) : LuaValue(std::string(s)) {}
  LuaValue(const LuaTable& t);
  LuaValue(const LuaFunction& f);

  static LuaValue FromStack(lua_State* L, int index);
  void Push(lua_State* L) const;

  LuaType Type() const { return type_; }
  bool IsNil() const { return type_ == LuaType::Nil; }
  bool IsInteger() const { return std::holds_alternative<int64_t>(v_); }
  bool IsNumber() const { return type_ == LuaType::Number; }
  bool IsString() const { return type_ == LuaType::String; }
  // Absent: nil, or a bound object whose engine object is gone.
  bool IsNull() const;

  // Lua truthiness: everything but nil and false.
  bool ToBool() const;
  // Exact accessors; throw TypeError when the value is of another kind.
  int64_t AsInteger() const;
  double AsNumber() const;
  const std::string& AsString() const;
  LuaTable AsTable() const;
  LuaFunction AsFunction() const;
  const LuaRef& Ref() const;  // empty for values held by copy
  // Converts through the binding's C++ conversions (e.g. to a bound type).
  template <class T>
  T As() const;

  friend bool operator==(const LuaValue& a, const LuaValue& b);

 private:
  LuaType type_ = LuaType::Nil;
  std::variant<std::monostate, bool, int64_t, double, std::string, void*, LuaRef> v_;
};

// A Lua table held from C++. Get and Set honour metamethods and run protected;
// the raw forms do not.
class LuaTable {
 public:
  LuaTable() = default;
  explicit LuaTable(LuaRef ref) : ref_(std::move(ref)) {}
  explicit operator bool() const { return static_cast<bool>(ref_); }
  const LuaRef& Ref() const { return ref_; }

  template <class V = LuaValue, class K>
  V Get(const K& key) const;
  template <class K, class V>
  void Set(const K& key, const V& value) const;
  template <class V = LuaValue, class K>
  V RawGet(const K& key) const;
  template <class K, class V>
  void RawSet(const K& key, const V& value) const;
  // Raw length (the border of the array part).
  int64_t Length() const;
  // Every key and value, in Lua's traversal order.
  std::vector<std::pair<LuaValue, LuaValue>> Pairs() const;

 private:
  LuaRef ref_;
};

// A Lua function (or callable value) held from C++. Calls are protected: a Lua
// error becomes LuaError with the Lua text and traceback.
class LuaFunction {
 public:
  LuaFunction() = default;
  explicit LuaFunction(LuaRef ref) : ref_(std::move(ref)) {}
  explicit operator bool() const { return static_cast<bool>(ref_); }
  const LuaRef& Ref() const { return ref_; }

  // R: void, a single type, std::tuple<...> for several results, or
  // std::vector<LuaValue> for all of them.
  template <class R = void, class... A>
  R Call(const A&... args) const;

  // Same function, same Lua value.
  friend bool operator==(const LuaFunction& a, const LuaFunction& b) { return a.ref_.RawEquals(b.ref_); }

 private:
  LuaRef ref_;
};

}  // namespace engine::lua
