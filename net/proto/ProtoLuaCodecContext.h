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

// Every walk runs inside the codec's closure, one per Lua state (PushCodec):
// called with a CodecCall as light userdata at 1, it runs the call's body.
// Its upvalues keep the table keys as Lua strings: upvalue 1 is the table of
// every key by key number (ProtoDescriptor::KeyIndex), upvalue 2 the
// KeySlots userdata whose slots name the key held in upvalue 3 + slot. So
// pushing a key is, in the common case, a copy of an upvalue instead of a
// table read.
constexpr int kKeySlots = 251;  // Lua allows 255 upvalues
struct KeySlots {
  int ref;                  // the closure's registry number
  int32_t keys[kKeySlots];  // the key number in each slot, or -1
};

struct CodecCall {
  int (*body)(lua_State* L, void* arg, KeySlots* slots);
  void* arg;
};

// Pushes the codec closure of L's state, made on first use. False, with the
// error value pushed instead, when it cannot be made (out of memory).
bool PushCodec(lua_State* L);

// The keys of the running codec closure.
class Keys {
 public:
  Keys(lua_State* L, KeySlots* slots) : L(L), slots(slots) {}

  [[gnu::always_inline]] void Push(int32_t index) {
    const int slot = static_cast<int>(static_cast<uint32_t>(index) % kKeySlots);
    if (slots->keys[slot] == index) [[likely]] {
      lua_pushvalue(L, lua_upvalueindex(3 + slot));
      return;
    }
    Load(index, slot);
  }

 private:
  void Load(int32_t index, int slot);

  lua_State* L;
  KeySlots* slots;
};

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

// Decodes the body of message `id` into a new table pushed onto L; runs in
// the codec closure. On a failure returns false, with the text in
// DecodeFailure() and whatever the decode had pushed still on the stack. A
// Lua error raised inside (out of memory, a finalizer's) passes straight
// through: the working set lives in the decoder's frames, and none of them
// holds anything with a destructor across a Lua call, so the call need not
// be protected for the decoder's sake.
bool DecodeBody(lua_State* L, KeySlots* slots, uint32_t id, const char* data, size_t size);
const std::string& DecodeFailure();

// Runs in the codec closure under lua_pcall, with the call's argument the
// encode's context: reads the table at 2 and pushes the bytes.
int EncodeProtected(lua_State* L, void* context, KeySlots* slots);

}  // namespace Google::Protobuf::detail
