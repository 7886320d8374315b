/*
 * Gives scripts an array of 64-bit words backed by C++ memory. Reads, writes and the length go
 * through raw Lua C functions, which find the array with Self and, for an element, check the key
 * with Slot. New and FromTable create shared arrays and report bad input with ArgumentError, while
 * ToTable copies the words out. ExportWordArray registers all of this for scripts.
 */
#include "engine/lua/WordArray.h"

#include <lua.hpp>

#include <mutex>
#include <string>

#include "engine/lua/Class.h"
#include "engine/lua/Userdata.h"
#include "engine/runtime/Errors.h"

namespace engine::lua {

namespace {

// The handlers below run as Lua C functions: Lua errors are long jumps, so
// none of them holds a C++ object with a destructor when it raises one.
WordArray* Self(lua_State* L) {
  Holder* h = detail::ToHolder(L, 1);
  // A foreign value, an absent object and an object of another type all end as null and raise the
  // same argument error, which does not return.
  void* p = h && h->Get() ? detail::CastTo(h->Get(), h->Type(), TypeOf<WordArray>()) : nullptr;
  if (!p) luaL_argerror(L, 1, "engine.WordArray expected");
  return static_cast<WordArray*>(p);
}

size_t Slot(lua_State* L, const WordArray& a) {
  const lua_Integer i = luaL_checkinteger(L, 2);
  const auto n = static_cast<lua_Integer>(a.Count());
  // Checked while still signed, so 0 and negative keys are caught before the conversion. With 3
  // words, keys 1 to 3 become slots 0 to 2.
  if (i < 1 || i > n) luaL_error(L, "engine.WordArray: index %I outside 1 .. %I", i, n);
  return static_cast<size_t>(i - 1);
}

int Index(lua_State* L) {
  WordArray* a = Self(L);
  const size_t i = Slot(L, *a);
  // The bits are kept and only the sign reading differs: a word with all bits set reads as -1.
  lua_pushinteger(L, static_cast<lua_Integer>((*a)[i]));
  return 1;
}

int NewIndex(lua_State* L) {
  WordArray* a = Self(L);
  // The index is checked before the value, and a bad value raises its error before the word is
  // changed.
  const size_t i = Slot(L, *a);
  (*a)[i] = static_cast<uint64_t>(luaL_checkinteger(L, 3));
  return 0;
}

int Length(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(Self(L)->Count()));
  return 1;
}

}  // namespace

std::shared_ptr<WordArray> WordArray::New(int64_t count) {
  // Both bounds are tested before anything is allocated. A negative count would turn into a huge
  // size_t in the cast below; kMaxCount itself is allowed.
  if (count < 0) throw ArgumentError("engine.WordArray.New: a count of " + std::to_string(count));
  if (count > kMaxCount) {
    throw ArgumentError("engine.WordArray.New: a count of " + std::to_string(count) + " is more than " +
                        std::to_string(kMaxCount) + " words");
  }
  return std::make_shared<WordArray>(static_cast<size_t>(count));
}

std::shared_ptr<WordArray> WordArray::FromTable(const LuaTable& table) {
  if (!table) throw ArgumentError("engine.WordArray.FromTable: a table expected");
  const int64_t n = table.Length();
  std::vector<uint64_t> words(static_cast<size_t>(n));
  for (int64_t i = 1; i <= n; ++i) {
    // Raw reads, so no metamethod of the table runs. A nil within the length is refused like any
    // other entry that is not an integer.
    const LuaValue v = table.RawGet(i);
    if (!v.IsInteger()) {
      std::string msg = "engine.WordArray.FromTable: entry ";
      msg += std::to_string(i);
      msg += " is not an integer";
      throw ArgumentError(msg);
    }
    words[static_cast<size_t>(i - 1)] = static_cast<uint64_t>(v.AsInteger());
  }
  return std::make_shared<WordArray>(std::move(words));
}

LuaTable WordArray::ToTable(lua_State* L) const {
  lua_createtable(L, static_cast<int>(words_.size()), 0);
  for (size_t i = 0; i < words_.size(); ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(words_[i]));
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  // The reference is taken while the table is still on the stack, and the pop then restores the
  // stack height.
  LuaTable t{LuaRef(L, -1)};
  lua_pop(L, 1);
  return t;
}

void ExportWordArray() {
  static std::once_flag once;
  // Type descriptions are process-wide, so a repeated call must not add the same signatures again.
  std::call_once(once, [] {
    Class<WordArray>("engine.WordArray")
        .Static("New", &WordArray::New)
        .Static("FromTable", &WordArray::FromTable)
        .Method("ToTable", [](const WordArray& a, lua_State* L) { return a.ToTable(L); })
        .Indexer(&Index, &NewIndex)
        .Length(&Length);
  });
}

}  // namespace engine::lua
