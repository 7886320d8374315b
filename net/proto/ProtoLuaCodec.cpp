#include "net/proto/ProtoLuaCodec.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/lua/TypeInfo.h"
#include "engine/lua/Userdata.h"
#include "net/connector/NetMsgData.h"
#include "net/proto/ProtoLuaCodecContext.h"

namespace Google::Protobuf {

namespace detail {

namespace {
std::vector<std::unique_ptr<CodecContext>>& FreeContexts() {
  static std::vector<std::unique_ptr<CodecContext>> free;
  return free;
}
// The set a call that re-enters nothing takes and gives back, beside the list.
std::unique_ptr<CodecContext> gIdle;
}  // namespace

CodecContext* CodecPool::Take() {
  if (gIdle) return gIdle.release();
  auto& free = FreeContexts();
  if (free.empty()) return new CodecContext();
  CodecContext* c = free.back().release();
  free.pop_back();
  return c;
}

void CodecPool::Give(CodecContext* c) {
  c->error.clear();
  c->used = 0;
  if (!gIdle) gIdle.reset(c);
  else FreeContexts().emplace_back(c);
}

namespace {

// The codec closure of the last main thread that asked, by its registry
// number: a call on that thread reads the registry's array part instead of
// hashing a pointer. The closure's slots forget it when that state closes,
// before the thread's address can be reused.
struct CodecCache {
  lua_State* main = nullptr;
  int ref = LUA_NOREF;
};
CodecCache gCodec;
const char gCodecAnchor = 0;

int ForgetCodec(lua_State* L) {
  if (gCodec.main == L) gCodec = {};
  return 0;
}

int CodecMain(lua_State* L) {
  const auto* call = static_cast<const CodecCall*>(lua_touserdata(L, 1));
  return call->body(L, call->arg, static_cast<KeySlots*>(lua_touserdata(L, lua_upvalueindex(2))));
}

int MakeCodec(lua_State* L) {
  luaL_checkstack(L, kKeySlots + 4, "the codec's keys");
  lua_createtable(L, 64, 0);
  auto* slots = static_cast<KeySlots*>(lua_newuserdata(L, sizeof(KeySlots)));
  slots->ref = LUA_NOREF;
  std::fill(std::begin(slots->keys), std::end(slots->keys), -1);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, &ForgetCodec);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  for (int i = 0; i < kKeySlots; ++i) lua_pushnil(L);
  lua_pushcclosure(L, &CodecMain, 2 + kKeySlots);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &gCodecAnchor);
  lua_pushvalue(L, -1);
  slots->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return 1;
}

}  // namespace

bool PushCodec(lua_State* L) {
  if (L == gCodec.main) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, gCodec.ref);
    return true;
  }
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &gCodecAnchor) != LUA_TFUNCTION) {
    lua_pop(L, 1);
    // Protected: a C++ caller has no protected call around it.
    lua_pushcfunction(L, &MakeCodec);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) return false;
  }
  if (lua_pushthread(L)) {
    lua_getupvalue(L, -2, 2);
    gCodec = {L, static_cast<const KeySlots*>(lua_touserdata(L, -1))->ref};
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return true;
}

void Keys::Load(int32_t index, int slot) {
  const int table = lua_upvalueindex(1);
  if (lua_rawgeti(L, table, index) != LUA_TSTRING) {
    lua_pop(L, 1);
    const std::string& name = ProtoDescriptor::KeyName(index);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -1);
    lua_rawseti(L, table, index);
  }
  // Nothing below allocates, so no finalizer that uses the slots runs in between.
  lua_pushvalue(L, -1);
  lua_replace(L, lua_upvalueindex(3 + slot));
  slots->keys[slot] = index;
}

}  // namespace detail

namespace {

// The connector's exported record, read in place; anything else by its fields.
bool ReadRecord(lua_State* L, int index, uint32_t& id, const char*& data, size_t& size) {
  if (engine::lua::Holder* h = engine::lua::detail::ToHolder(L, index)) {
    void* p = h->Get();
    if (p) p = engine::lua::detail::CastTo(p, h->Type(), engine::lua::TypeOf<KXW::NetMsgData>());
    if (p) {
      const auto* record = static_cast<const KXW::NetMsgData*>(p);
      id = record->MsgID;
      data = reinterpret_cast<const char*>(record->Buff.data());
      size = record->Buff.size();
      return true;
    }
  }
  return ProtoLuaCodec::ReadRecordFields(L, index, id, data, size);
}

ProtoLuaCodec::RecordReader gRecordReader = &ReadRecord;

// Pushes the codec closure and its call: false, with an error value pushed
// instead, when there is no room or no closure.
bool PushCall(lua_State* L, detail::CodecCall& call) {
  if (!lua_checkstack(L, 4)) {
    lua_pushlstring(L, "Lua stack overflow", 18);
    return false;
  }
  if (!detail::PushCodec(L)) return false;
  lua_pushlightuserdata(L, &call);
  return true;
}

// Runs `body` in the codec closure under lua_pcall with a pooled context
// prepared by `prepare` and the value at `extraArg` as a second argument.
// Leaves one value: the result, or the error value when the status is not
// LUA_OK.
template <class Prepare>
int RunProtected(lua_State* L, decltype(detail::CodecCall::body) body, Prepare prepare, int extraArg = 0) {
  detail::CodecContext* c = detail::CodecPool::Take();
  detail::CodecCall call{body, c};
  if (!PushCall(L, call)) {
    detail::CodecPool::Give(c);
    return LUA_ERRRUN;
  }
  prepare(*c);
  int nargs = 1;
  if (extraArg) {
    lua_pushvalue(L, extraArg);
    ++nargs;
  }
  int status = lua_pcall(L, nargs, 1, 0);
  detail::CodecPool::Give(c);
  return status;
}

int RaiseDecodeFailure(lua_State* L) {
  const std::string& text = detail::DecodeFailure();
  lua_pushlstring(L, text.data(), text.size());
  return lua_error(L);
}

struct DecodeRequest {
  uint32_t id;
  const char* data;
  size_t size;
};

int DecodeInCodec(lua_State* L, void* arg, detail::KeySlots* slots) {
  const auto* r = static_cast<const DecodeRequest*>(arg);
  if (!detail::DecodeBody(L, slots, r->id, r->data, r->size)) return RaiseDecodeFailure(L);
  return 1;
}

int RunEncode(lua_State* L, uint32_t id, int tableIndex, bool withHeader, bool withTrace) {
  tableIndex = lua_absindex(L, tableIndex);
  return RunProtected(
      L, &detail::EncodeProtected,
      [&](detail::CodecContext& c) {
        c.id = id;
        c.withHeader = withHeader;
        c.withTrace = withTrace;
      },
      tableIndex);
}

int EncodeScript(lua_State* L, bool withHeader) {
  const auto id = static_cast<uint32_t>(luaL_checkinteger(L, 1));
  lua_settop(L, 2);
  if (RunEncode(L, id, 2, withHeader, withHeader) != LUA_OK) return lua_error(L);
  return 1;
}

// Pops the error value of a failed run as text.
std::string PopErrorText(lua_State* L) {
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string text = s ? std::string(s, n) : std::string("error object is not a string");
  lua_pop(L, 1);
  return text;
}

}  // namespace

void ProtoLuaCodec::SetRecordReader(RecordReader reader) {
  gRecordReader = reader ? reader : &ReadRecord;
}

bool ProtoLuaCodec::ReadRecordFields(lua_State* L, int index, uint32_t& id, const char*& data, size_t& size) {
  index = lua_absindex(L, index);
  int kind = lua_type(L, index);
  if (kind != LUA_TTABLE && kind != LUA_TUSERDATA) return false;
  lua_getfield(L, index, "MsgID");
  int isInteger = 0;
  lua_Integer value = lua_tointegerx(L, -1, &isInteger);
  lua_pop(L, 1);
  if (!isInteger) return false;
  lua_getfield(L, index, "Buff");  // stays on the stack: it holds the bytes
  if (lua_type(L, -1) != LUA_TSTRING) return false;
  id = static_cast<uint32_t>(value);
  data = lua_tolstring(L, -1, &size);
  return true;
}

int ProtoLuaCodec::DecodeToLua(lua_State* L) {
  uint32_t id = 0;
  const char* data = nullptr;
  size_t size = 0;
  if (!gRecordReader(L, 1, id, data, size))
    return luaL_error(L, "%sDecodeToLua needs a message record with MsgID and Buff", kDecodeTag.data());
  lua_pushinteger(L, id);
  DecodeRequest request{id, data, size};
  detail::CodecCall call{&DecodeInCodec, &request};
  if (!PushCall(L, call)) return lua_error(L);
  // Unprotected: a Lua error inside goes to the script's own protected call.
  lua_call(L, 1, 1);
  return 2;
}

int ProtoLuaCodec::EncodeFromLua(lua_State* L) { return EncodeScript(L, true); }
int ProtoLuaCodec::EncodeFromLuaRaw(lua_State* L) { return EncodeScript(L, false); }

namespace {
std::string EncodeToString(lua_State* L, uint32_t id, int tableIndex, bool withHeader) {
  if (RunEncode(L, id, tableIndex, withHeader, false) != LUA_OK) throw ProtoCodecError(PopErrorText(L));
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string out(s, n);
  lua_pop(L, 1);
  return out;
}
}  // namespace

std::string ProtoLuaCodec::EncodeFromLua(lua_State* L, uint32_t id, int tableIndex) {
  return EncodeToString(L, id, tableIndex, true);
}

std::string ProtoLuaCodec::EncodeFromLuaRaw(lua_State* L, uint32_t id, int tableIndex) {
  return EncodeToString(L, id, tableIndex, false);
}

void ProtoLuaCodec::DecodeToLua(lua_State* L, uint32_t id, std::string_view body) {
  // Protected: a C++ caller has no protected call of its own around it.
  DecodeRequest request{id, body.data(), body.size()};
  detail::CodecCall call{&DecodeInCodec, &request};
  if (!PushCall(L, call) || lua_pcall(L, 1, 1, 0) != LUA_OK) throw ProtoCodecError(PopErrorText(L));
}

}  // namespace Google::Protobuf
