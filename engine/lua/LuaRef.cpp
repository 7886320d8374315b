/*
 * Holds Lua values on the C++ side and moves them to and from the stack. A LuaRef keeps its value
 * alive through a registry slot; when the last owner goes, the slot number is queued in EnvCore
 * under a mutex, and Drain later gives it back to Lua. LuaValue stores simple kinds directly and
 * the others as a LuaRef, and LuaTable works through one as well. MessageHandler and ProtectedCall
 * are a pair: the first leaves a traceback in the registry, the second turns it and the message
 * into a LuaError.
 */
#include "engine/lua/LuaRef.h"

#include <cmath>

#include "engine/lua/LuaError.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

namespace detail {

namespace {
// The traceback of the last error, left by MessageHandler for ProtectedCall.
char tracebackKey;
}  // namespace

void EnvCore::Release(int ref) {
  if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
  std::lock_guard<std::mutex> lock(mutex);
  // Once the environment has closed, L is null and the slot went with the state, so the number is
  // simply dropped.
  if (L) pending.push_back(ref);
}

size_t EnvCore::Drain() {
  std::vector<int> refs;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Takes the whole queue under the lock and frees it outside, so a thread releasing a reference
    // waits for no more than the swap. Numbers queued after that stay for the next call.
    refs.swap(pending);
  }
  for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
  return refs.size();
}

int MessageHandler(lua_State* L) {
  const char* message = nullptr;
  int type = lua_type(L, 1);
  // A number counts as text: error(5) gives the message "5".
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    message = lua_tostring(L, 1);
  } else if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
    message = lua_tostring(L, -1);
  } else {
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 leaves this handler out of the trace. The trace goes into the registry because a
  // handler hands back a single value; message stays valid since its string is still on the stack.
  luaL_traceback(L, L, nullptr, 1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &tracebackKey);
  lua_pushstring(L, message);
  return 1;
}

void ProtectedCall(lua_State* L, int nargs, int nresults, int handlerIndex) {
  int status = lua_pcall(L, nargs, nresults, handlerIndex);
  if (status == LUA_OK) return;
  std::string message;
  size_t n = 0;
  if (const char* s = lua_tolstring(L, -1, &n)) {
    message.assign(s, n);
  } else {
    message = "(error object is not a string)";
  }
  std::string traceback;
  // Lua skips the handler for some failures, such as running out of memory. There is then no trace
  // and the LuaError carries an empty one.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &tracebackKey) == LUA_TSTRING) {
    const char* s = lua_tolstring(L, -1, &n);
    traceback.assign(s, n);
  }
  // Removes the error object and the trace, both copied by now, since Lua may free a string once
  // it is off the stack.
  lua_pop(L, 2);
  // Clears the entry so that a later error raised without the handler does not pick up this trace.
  lua_pushnil(L);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &tracebackKey);
  throw LuaError(message, traceback);
}

}  // namespace detail

// --- LuaRef ------------------------------------------------------------------

LuaRef::LuaRef(lua_State* L, int index) {
  // nil takes no registry slot: the reference stays empty, and Push turns it back into nil.
  if (lua_isnoneornil(L, index)) return;
  detail::EnvCore* core = detail::EnvCore::Of(L);
  // luaL_ref pops what it stores, so it gets a copy and the caller's stack is left as it was.
  lua_pushvalue(L, index);
  auto slot = std::make_shared<Slot>();
  // Sharing ownership of the core keeps its mutex and queue in existence for references that
  // outlive the environment.
  slot->core = core->shared_from_this();
  slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  slot_ = std::move(slot);
}

// Runs on whichever thread drops the last owner, so it only queues the number and makes no Lua
// call.
LuaRef::Slot::~Slot() {
  if (core) core->Release(ref);
}

void LuaRef::Push(lua_State* L) const {
  if (!slot_) {
    lua_pushnil(L);
    return;
  }
  // A slot number has meaning in its own registry alone; in another state it could name an
  // unrelated value.
  if (detail::EnvCore::Of(L) != slot_->core.get()) throw LuaError("a Lua reference pushed into another environment");
  lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
}

bool LuaRef::Alive() const {
  if (!slot_) return false;
  // The lock lets other threads ask, but to them the answer may be out of date at once, as the
  // main thread can close the environment right after.
  std::lock_guard<std::mutex> lock(slot_->core->mutex);
  return slot_->core->L != nullptr;
}

lua_State* LuaRef::MainState() const {
  if (!slot_) throw LuaError("use of an empty Lua reference");
  detail::EnvCore* core = slot_->core.get();
  // The thread first: only the main thread may read L, which closing changes.
  if (std::this_thread::get_id() != core->mainThread) {
    throw LuaError("the Lua environment used off its main thread");
  }
  if (!core->L) throw LuaError("the Lua environment is closed");
  return core->L;
}

bool LuaRef::RawEquals(const LuaRef& other) const {
  if (!slot_ || !other.slot_) return !slot_ && !other.slot_;
  if (slot_ == other.slot_) return true;
  // Push would throw for a reference from another environment, so such a pair is settled as
  // unequal first.
  if (slot_->core != other.slot_->core) return false;
  lua_State* L = MainState();
  detail::StackGuard guard(L);
  Push(L);
  other.Push(L);
  return lua_rawequal(L, -1, -2) != 0;
}

// --- LuaValue ----------------------------------------------------------------

LuaValue::LuaValue(const LuaTable& t) {
  // An empty table handle leaves the value nil.
  if (t) {
    type_ = LuaType::Table;
    v_ = t.Ref();
  }
}

LuaValue::LuaValue(const LuaFunction& f) {
  if (f) {
    type_ = LuaType::Function;
    v_ = f.Ref();
  }
}

LuaValue LuaValue::FromStack(lua_State* L, int index) {
  LuaValue v;
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      v = LuaValue(lua_toboolean(L, index) != 0);
      break;
    case LUA_TNUMBER:
      // Integers stay int64_t, because a double would lose bits past 2^53.
      if (lua_isinteger(L, index)) {
        v = LuaValue(static_cast<int64_t>(lua_tointeger(L, index)));
      } else {
        v = LuaValue(static_cast<double>(lua_tonumber(L, index)));
      }
      break;
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, index, &n);
      v = LuaValue(std::string(s, n));
      break;
    }
    case LUA_TLIGHTUSERDATA:
      v.type_ = LuaType::LightUserdata;
      v.v_ = lua_touserdata(L, index);
      break;
    default:
      // Tables, functions, full userdata and threads end up here. The cast relies on LuaType using
      // Lua's own type codes.
      v.type_ = static_cast<LuaType>(lua_type(L, index));
      v.v_ = LuaRef(L, index);
      break;
  }
  return v;
}

void LuaValue::Push(lua_State* L) const {
  // The case numbers follow the order of the variant's alternatives: nil, bool, int64_t, double,
  // string, void*, LuaRef. Reordering them would break this switch and the one in operator==.
  switch (v_.index()) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, std::get<bool>(v_));
      break;
    case 2:
      lua_pushinteger(L, std::get<int64_t>(v_));
      break;
    case 3:
      lua_pushnumber(L, std::get<double>(v_));
      break;
    case 4: {
      const std::string& s = std::get<std::string>(v_);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case 5:
      lua_pushlightuserdata(L, std::get<void*>(v_));
      break;
    default:
      std::get<LuaRef>(v_).Push(L);
      break;
  }
}

bool LuaValue::IsNull() const {
  if (IsNil()) return true;
  if (type_ != LuaType::Userdata) return false;
  const LuaRef& ref = std::get<LuaRef>(v_);
  lua_State* L = ref.MainState();
  detail::StackGuard guard(L);
  ref.Push(L);
  Holder* holder = detail::ToHolder(L, -1);
  // Userdata without a Holder is not null; with one, it is null when the Holder no longer gives an
  // object.
  return holder && !holder->Get();
}

bool LuaValue::ToBool() const {
  if (IsNil()) return false;
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  // As in Lua, 0 and the empty string count as true.
  return true;
}

namespace {
const char* KindName(LuaType type) {
  switch (type) {
    case LuaType::None:
    case LuaType::Nil:
      return "nil";
    case LuaType::Boolean:
      return "boolean";
    case LuaType::LightUserdata:
    case LuaType::Userdata:
      return "userdata";
    case LuaType::Number:
      return "number";
    case LuaType::String:
      return "string";
    case LuaType::Table:
      return "table";
    case LuaType::Function:
      return "function";
    case LuaType::Thread:
      return "thread";
  }
  return "?";
}
}  // namespace

int64_t LuaValue::AsInteger() const {
  if (const int64_t* i = std::get_if<int64_t>(&v_)) return *i;
  if (const double* d = std::get_if<double>(&v_)) {
    // The range test comes first because casting a double outside int64_t is undefined. The upper
    // bound is 2^63 and exclusive, as INT64_MAX itself has no exact double. So 2.0 gives 2, while
    // 2.5 and NaN throw.
    if (*d >= -9223372036854775808.0 && *d < 9223372036854775808.0 && static_cast<double>(static_cast<int64_t>(*d)) == *d) {
      return static_cast<int64_t>(*d);
    }
    throw TypeError(0, "number has no integer representation");
  }
  throw TypeError(0, std::string("integer expected, got ") + KindName(type_));
}

double LuaValue::AsNumber() const {
  if (const int64_t* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (const double* d = std::get_if<double>(&v_)) return *d;
  throw TypeError(0, std::string("number expected, got ") + KindName(type_));
}

const std::string& LuaValue::AsString() const {
  if (const std::string* s = std::get_if<std::string>(&v_)) return *s;
  throw TypeError(0, std::string("string expected, got ") + KindName(type_));
}

LuaTable LuaValue::AsTable() const {
  // nil becomes an empty handle and not an error. Using that handle throws in MainState, so
  // callers test it first.
  if (IsNil()) return LuaTable();
  if (type_ != LuaType::Table) throw TypeError(0, std::string("table expected, got ") + KindName(type_));
  return LuaTable(std::get<LuaRef>(v_));
}

LuaFunction LuaValue::AsFunction() const {
  if (IsNil()) return LuaFunction();
  if (type_ != LuaType::Function) throw TypeError(0, std::string("function expected, got ") + KindName(type_));
  return LuaFunction(std::get<LuaRef>(v_));
}

const LuaRef& LuaValue::Ref() const {
  // A static empty reference gives the other kinds something to return that outlives the call.
  static const LuaRef empty;
  const LuaRef* ref = std::get_if<LuaRef>(&v_);
  return ref ? *ref : empty;
}

bool operator==(const LuaValue& a, const LuaValue& b) {
  if (a.type_ != b.type_) return false;
  if (a.type_ == LuaType::Number) {
    const int64_t* ai = std::get_if<int64_t>(&a.v_);
    const int64_t* bi = std::get_if<int64_t>(&b.v_);
    if (ai && bi) return *ai == *bi;
    if (!ai && !bi) return std::get<double>(a.v_) == std::get<double>(b.v_);
    // An integer and a float, as Lua compares them: equal only when the float
    // is exactly that integer (not through a double, which loses bits past 2^53).
    const int64_t i = ai ? *ai : *bi;
    const double d = ai ? std::get<double>(b.v_) : std::get<double>(a.v_);
    // For i = 2^53 + 1 and d = 2^53 the cast gives 2^53, so the two differ, although i as a double
    // would have matched.
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && std::floor(d) == d &&
           static_cast<int64_t>(d) == i;
  }
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.v_.index()) {
    case 0:
      return true;
    case 1:
      return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case 4:
      return std::get<std::string>(a.v_) == std::get<std::string>(b.v_);
    case 5:
      return std::get<void*>(a.v_) == std::get<void*>(b.v_);
    // Numbers were settled above, so a LuaRef is what remains.
    default:
      return std::get<LuaRef>(a.v_).RawEquals(std::get<LuaRef>(b.v_));
  }
}

// --- LuaTable ----------------------------------------------------------------

int64_t LuaTable::Length() const {
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  ref_.Push(L);
  // The raw length runs no __len, so no script code can raise here outside a protected call.
  return static_cast<int64_t>(lua_rawlen(L, -1));
}

std::vector<std::pair<LuaValue, LuaValue>> LuaTable::Pairs() const {
  std::vector<std::pair<LuaValue, LuaValue>> out;
  lua_State* L = ref_.MainState();
  detail::StackGuard guard(L);
  ref_.Push(L);
  int t = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    // FromStack calls lua_tolstring on real strings only. On a number key it would change the key
    // in place and confuse lua_next.
    out.emplace_back(LuaValue::FromStack(L, -2), LuaValue::FromStack(L, -1));
    // Pops the value but leaves the key, from which lua_next finds the following entry.
    lua_pop(L, 1);
  }
  return out;
}

}  // namespace engine::lua
