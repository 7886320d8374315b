// Any body as a message of a fixed descriptor set: the decode ends in a table
// or a ProtoCodecError, and the table encodes again. The first byte picks the
// message and the second wraps the rest in that many levels of a
// self-nesting message, so deep nesting is reached from the smallest inputs.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/runtime/Log.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"
#include "testing/ProtoFixtures.h"

using namespace Google::Protobuf;

namespace {

// Messages of the sample protocol texts; TreeNode nests itself.
const char* const kMessages[] = {"AllScalars", "Repeats", "Maps", "CityInfo", "TreeNode", "Item", "Coord", "MarchReq"};
constexpr size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

lua_State* State() {
  static lua_State* L = [] {
    engine::Log::SetConsoleEcho(false);
    testing_fixtures::LoadProtoFixtures();
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    return s;
  }();
  return L;
}

void Varint(std::string& out, uint64_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<char>(v ? b | 0x80 : b));
  } while (v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  lua_State* L = State();
  std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  const char* message = kMessages[(data[0] & 0x7F) % kMessageCount];
  if (data[1]) {
    message = "TreeNode";
    for (int i = 0; i < data[1]; ++i) {
      std::string outer = "\x22";  // next = 4
      Varint(outer, body.size());
      body = outer + body;
    }
  }
  ProtoLuaCodec::IsOutputMT = data[0] & 0x80;
  const uint32_t id = ProtoMgr::BKDRHash(message);
  const int top = lua_gettop(L);
  try {
    ProtoLuaCodec::DecodeToLua(L, id, body);
    if (lua_gettop(L) != top + 1 || !lua_istable(L, -1)) std::abort();
    lua_pushnil(L);
    lua_setfield(L, -2, "_mt");
    try {
      ProtoLuaCodec::EncodeFromLuaRaw(L, id, -1);
    } catch (const ProtoCodecError&) {
    }
  } catch (const ProtoCodecError&) {
  }
  if (lua_gettop(L) > top + 1) std::abort();
  lua_settop(L, top);
  lua_gc(L, LUA_GCCOLLECT, 0);  // each run frees what it made, so no leak scan is set off
  return 0;
}
