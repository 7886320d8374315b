#pragma once
// The codec's pooled working set and the two walkers that use it. Internal to
// net/proto.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log/D.h"
#include "net/proto/ProtoDescriptor.h"

namespace Google::Protobuf::detail {

// Per field of each message being decoded, the frames of nested messages
// stacked one after another: slot is 0 when the field was not met, -1 when a
// single value was stored, else the stack slot of its list or map table;
// count is the elements appended to that list and hint the elements a look
// ahead found for it (lists of length-delimited values); keyBlock is the
// first stack slot of the element message's keys, or 0.
struct DecodeField {
  int32_t slot;
  int32_t hint;
  int32_t keyBlock;
  lua_Integer count;
};

// One call's working set. Taken from the pool for a call and given back
// before any error is raised, so a re-entrant call (a metamethod or a
// finalizer that calls the codec) gets a set of its own.
struct CodecContext {
  std::string error;
  bool withTrace = false;

  // decode
  uint32_t id = 0;
  const uint8_t* data = nullptr;
  int size = 0;
  std::vector<DecodeField> fields;  // grows only; entries past the innermost frame are stale

  // encode
  bool withHeader = false;
  std::vector<uint8_t> out;
  size_t used = 0;
  std::vector<const void*> path;  // tables of the messages being encoded, by depth

  // Clears the `n` entries of a frame from `at`; entries move when the set grows.
  void ClearFrame(size_t at, size_t n) {
    if (fields.size() < at + n) fields.resize(at + n);
    std::fill_n(fields.begin() + static_cast<std::ptrdiff_t>(at), n, DecodeField{0, 0, 0, 0});
  }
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

inline void PushKey(lua_State* L, int keys, int32_t index) {
  if (lua_rawgeti(L, keys, index) == LUA_TSTRING) return;
  lua_pop(L, 1);
  const std::string& name = ProtoDescriptor::KeyName(index);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -1);
  lua_rawseti(L, keys, index);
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

// lua_CFunctions run under lua_pcall with the context as light userdata at 1.
// Decode pushes the table; encode reads the table at 2 and pushes the bytes.
int DecodeProtected(lua_State* L);
int EncodeProtected(lua_State* L);

}  // namespace Google::Protobuf::detail
