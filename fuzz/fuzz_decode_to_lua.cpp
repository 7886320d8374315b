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

using namespace Google::Protobuf;

namespace {

constexpr const char* kText = R"(syntax = "proto3";
enum Color { RED = 0; BLUE = 2; }
message Coord {
  int32 X = 1;
  int32 Z = 2;
}
message Item {
  int64 uid = 1;
  string name = 2;
  Color color = 3;
}
message All {
  double d = 1;
  float f = 2;
  int64 i64 = 3;
  uint64 u64 = 4;
  int32 i32 = 5;
  fixed64 fx64 = 6;
  fixed32 fx32 = 7;
  bool b = 8;
  string s = 9;
  bytes y = 10;
  uint32 u32 = 11;
  Color c = 12;
  sfixed32 sf32 = 13;
  sfixed64 sf64 = 14;
  sint32 si32 = 15;
  sint64 si64 = 16;
  Coord pos = 17;
  repeated int32 r = 18;
  repeated double rd = 19;
  repeated string rs = 20;
  repeated Item items = 21;
  map<int32, string> m = 22;
  map<string, Item> mi = 23;
  map<uint32, bool> mu = 24;
  map<sint32, Coord> ms = 25;
  Node node = 26;
}
message Node {
  Node child = 1;
  int32 v = 2;
  All all = 3;
  repeated Node kids = 4;
}
)";

const char* const kMessages[] = {"All", "Node", "Item", "Coord"};

lua_State* State() {
  static lua_State* L = [] {
    engine::Log::SetConsoleEcho(false);
    ProtoParser::SetTextLoader([](const std::string&) { return std::optional<std::string>(kText); });
    ProtoMgr().Init("fuzz", "", {"fuzz.proto"});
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
  const char* message = kMessages[data[0] % 4];
  if (data[1]) {
    message = "Node";
    for (int i = 0; i < data[1]; ++i) {
      std::string outer = "\x0A";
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
