#pragma once
// The encoder's pooled working set, the key strings both walkers push and
// the decoder's entry. Internal to net/proto.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log/D.h"
#include "net/proto/ProtoDescriptor.h"

namespace Google::Protobuf::detail {

// One encode's working set. Taken from the pool for a call and given back
// before any error is raised, so a re-entrant call (a metamethod or a
// finalizer that calls the codec) gets a set of its own.
struct CodecContext {
  std::string error;
  bool withTrace = false;
  uint32_t id = 0;
  bool withHeader = false;
  std::vector<uint8_t> out;
  size_t used = 0;
  std::vector<const void*> path;  // tables of the messages being encoded, by depth
};

class CodecPool {
 public:
  static CodecContext* Take();
  static void Give(CodecContext* c);
};

// The table keys as Lua strings, by key number (ProtoDescriptor::KeyIndex),
// kept in the registry of each Lua state: pushing a key is an array read
// instead of a hash of its text. Pushes the array and returns its index.
int PushKeyTable(lua_State* L);

// Fills the key table's slot of a key on its first use, and pushes the key.
void PushNewKey(lua_State* L, int keys, int32_t index);

[[gnu::always_inline]] inline void PushKey(lua_State* L, int keys, int32_t index) {
  if (lua_rawgeti(L, keys, index) == LUA_TSTRING) [[likely]] return;
  PushNewKey(L, keys, index);
}

inline int32_t TypeTagKey() {
  static const int32_t k = ProtoDescriptor::KeyIndex("_mt");
  return k;
}
inline int32_t PositionExtraKey() {
  static const int32_t k = ProtoDescriptor::KeyIndex(ProtoDescriptor::kPositionExtraField);
  return k;
}

// A warning of one direction: its tag, then the text.
template <class... A>
void CodecWarning(std::string_view tag, std::string_view format, const A&... values) {
  std::string text(tag);
  text += format;
  if constexpr (sizeof...(A) == 0) {
    D::Warning(text);
  } else {
    D::Warning(text, values...);
  }
}

// Runs a walk under lua_pcall and raises its failure as the Lua error, once
// nothing with a destructor is left on the way. Only logging can throw a C++
// exception here, and none may unwind through Lua's frames.
template <class Walk>
int FinishWalk(lua_State* L, CodecContext& c, std::string_view tag, Walk walk) {
  bool ok;
  try {
    ok = walk();
  } catch (const std::exception& e) {
    c.error.assign(tag).append(e.what());
    ok = false;
  }
  if (ok) return 1;
  if (c.withTrace) luaL_traceback(L, L, c.error.c_str(), 1);
  else lua_pushlstring(L, c.error.data(), c.error.size());
  return lua_error(L);
}

// Decodes the body of message `id` into a new table pushed onto L. On a
// failure returns false, with the text in DecodeFailure() and whatever the
// decode had pushed still on the stack. A Lua error raised inside (out of
// memory, a finalizer's) passes straight through: the working set lives in
// the decoder's frames, and none of them holds anything with a destructor
// across a Lua call, so the caller need not protect the call for the
// decoder's sake.
bool DecodeBody(lua_State* L, uint32_t id, const char* data, size_t size);
const std::string& DecodeFailure();

// lua_CFunction run under lua_pcall with the context as light userdata at 1:
// reads the table at 2 and pushes the bytes.
int EncodeProtected(lua_State* L);

}  // namespace Google::Protobuf::detail
