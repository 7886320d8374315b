// The table codec against DynamicMessage on the same bodies of the sample
// protocol texts: a game-sized message (about 60 bytes, mixed fields), a list
// of a thousand records and a packed list of a thousand integers. Ours builds
// or walks the Lua tables as well; DynamicMessage's figures are its wire work alone, into and out of a
// message object that is reused. LuaTablesAlone builds the tables a decode
// gives from a recorded list of Lua API calls, with no wire reading: roughly
// the Lua share of a decode. LuaTableRead reads every value of the table an
// encode is given once, with lua_next, and nothing else: the Lua share of an
// encode. ScriptDecode is the decode through the script function, as the
// scripts' listeners call it.
#include <benchmark/benchmark.h>
#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <vector>
#include <stdexcept>
#include <string>

#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"
#include "testing/ProtoFixtures.h"

namespace {

namespace gp = google::protobuf;
using Google::Protobuf::ProtoLuaCodec;
using Google::Protobuf::ProtoMgr;
using Google::Protobuf::ProtoParser;

// The game-sized message and the two large ones, as scripts build them.
constexpr const char* kTables = R"(
game = {troopId = 880011223344, target = {x = 512250, z = -128500}, speed = 320, flags = 4097,
        heroIds = {1001, 1002, 2017, 3050, 12}, note = "march to capital", urgent = true}
items = {items = {}}
for i = 1, 1000 do
  items.items[i] = {uid = 7000000000 + i, cfgId = 10000 + i % 500, count = i * 3, quality = 2,
                    name = "item" .. i}
end
packed = {i32s = {}}
for i = 1, 1000 do packed.i32s[i] = (i * 7919) % 100000 - 50000 end
)";

struct QuietErrors : gp::compiler::MultiFileErrorCollector {
  void AddError(const std::string&, int, int, const std::string&) override {}
};

struct World {
  lua_State* L = nullptr;
  gp::compiler::DiskSourceTree tree;
  QuietErrors errors;
  gp::compiler::Importer importer{&tree, &errors};
  std::unique_ptr<gp::DynamicMessageFactory> factory;

  World() {
    testing_fixtures::LoadProtoFixtures();
    tree.MapPath("", KXW_PROTO_FIXTURES);
    for (const auto& name : testing_fixtures::kProtoFixtureTexts)
      if (!importer.Import(name)) throw std::runtime_error("libprotoc parse failed: " + name);
    factory = std::make_unique<gp::DynamicMessageFactory>(importer.pool());

    L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kTables) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  }
  ~World() { lua_close(L); }

  static World& Get() {
    static World w;
    return w;
  }
};

struct Case {
  const char* message;
  const char* table;
};
const Case kCases[] = {{"MarchReq", "game"}, {"ItemList", "items"}, {"Repeats", "packed"}};

// The body our encoder writes for the case's table.
std::string Body(const Case& c) {
  lua_State* L = World::Get().L;
  lua_getglobal(L, c.table);
  std::string body = ProtoLuaCodec::EncodeFromLuaRaw(L, ProtoMgr::BKDRHash(c.message), -1);
  lua_pop(L, 1);
  return body;
}

std::unique_ptr<gp::Message> NewMessage(const Case& c) {
  World& w = World::Get();
  const gp::Descriptor* d = w.importer.pool()->FindMessageTypeByName(std::string("game.") + c.message);
  return std::unique_ptr<gp::Message>(w.factory->GetPrototype(d)->New());
}

// Each row starts from a collected heap, so that no row pays for the garbage
// of the rows before it.
void Collect(lua_State* L) { lua_gc(L, LUA_GCCOLLECT, 0); }

void Finish(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["body_bytes"] = static_cast<double>(bytes);
}

void BM_TableEncode(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  lua_State* L = World::Get().L;
  const auto id = static_cast<lua_Integer>(ProtoMgr::BKDRHash(c.message));
  lua_getglobal(L, c.table);
  const int table = lua_gettop(L);
  size_t bytes = 0;
  Collect(L);
  for (auto _ : state) {
    lua_pushcfunction(L, &ProtoMgr::EncodeFromLuaRaw);
    lua_pushinteger(L, id);
    lua_pushvalue(L, table);
    lua_call(L, 2, 1);
    bytes = lua_rawlen(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  state.SetLabel(c.message);
  Finish(state, bytes);
}

void BM_TableDecode(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  lua_State* L = World::Get().L;
  const std::string body = Body(c);
  const uint32_t id = ProtoMgr::BKDRHash(c.message);
  Collect(L);
  for (auto _ : state) {
    ProtoLuaCodec::DecodeToLua(L, id, body);
    lua_pop(L, 1);
  }
  state.SetLabel(c.message);
  Finish(state, body.size());
}

// The same decode as a script's message listener makes it: the script
// function on a record with MsgID and Buff.
void BM_ScriptDecode(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  lua_State* L = World::Get().L;
  const std::string body = Body(c);
  lua_createtable(L, 0, 2);
  lua_pushinteger(L, static_cast<lua_Integer>(ProtoMgr::BKDRHash(c.message)));
  lua_setfield(L, -2, "MsgID");
  lua_pushlstring(L, body.data(), body.size());
  lua_setfield(L, -2, "Buff");
  const int record = lua_gettop(L);
  Collect(L);
  for (auto _ : state) {
    lua_pushcfunction(L, &ProtoMgr::DecodeToLua);
    lua_pushvalue(L, record);
    lua_call(L, 1, 2);
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  state.SetLabel(c.message);
  Finish(state, body.size());
}

void BM_DynamicMessageParse(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::string body = Body(c);
  auto m = NewMessage(c);
  for (auto _ : state) {
    if (!m->ParseFromString(body)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(m.get());
  }
  state.SetLabel(c.message);
  Finish(state, body.size());
}

void BM_DynamicMessageSerialize(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::string body = Body(c);
  auto m = NewMessage(c);
  m->ParseFromString(body);
  std::string out;
  out.reserve(body.size() * 2);
  for (auto _ : state) {
    out.clear();
    m->AppendToString(&out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(c.message);
  Finish(state, out.size());
}

// The Lua API calls that build a table like the one at the top of the stack,
// recorded once and replayed: sized tables, keys copied from the stack.
class TableBuild {
 public:
  explicit TableBuild(lua_State* L) : L(L) { Record(lua_gettop(L)); }

  void Replay(int keyBase) const {
    for (const Op& op : ops_) {
      switch (op.kind) {
        case Op::Table: lua_createtable(L, static_cast<int>(op.a), static_cast<int>(op.b)); break;
        case Op::Key: lua_pushvalue(L, keyBase + static_cast<int>(op.a)); break;
        case Op::Integer: lua_pushinteger(L, op.a); break;
        case Op::Number: lua_pushnumber(L, op.number); break;
        case Op::Boolean: lua_pushboolean(L, static_cast<int>(op.a)); break;
        case Op::String: lua_pushlstring(L, texts_[op.a].data(), texts_[op.a].size()); break;
        case Op::Set: lua_rawset(L, -3); break;
        case Op::SetIndex: lua_rawseti(L, -2, op.a); break;
      }
    }
  }
  // Pushes the keys Replay copies; returns the slot before the first.
  int PushKeys() const {
    const int base = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(keys_.size()) + 8)) throw std::runtime_error("Lua stack overflow");
    for (const std::string& k : keys_) lua_pushlstring(L, k.data(), k.size());
    return base;
  }

 private:
  struct Op {
    enum Kind { Table, Key, Integer, Number, Boolean, String, Set, SetIndex } kind;
    lua_Integer a = 0, b = 0;
    double number = 0;
  };

  void Record(int t) {
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, t));
    lua_Integer fields = 0;
    for (lua_pushnil(L); lua_next(L, t); lua_pop(L, 1)) ++fields;
    ops_.push_back({Op::Table, n, fields - n});
    for (lua_pushnil(L); lua_next(L, t); lua_pop(L, 1)) {
      lua_Integer index = 0;
      if (lua_isinteger(L, -2) && (index = lua_tointeger(L, -2)) >= 1 && index <= n) {
        Value(lua_gettop(L));
        ops_.push_back({Op::SetIndex, index});
      } else {
        ops_.push_back({Op::Key, KeyNumber(-2)});
        Value(lua_gettop(L));
        ops_.push_back({Op::Set});
      }
    }
  }
  lua_Integer KeyNumber(int k) {
    size_t n = 0;
    const char* text = lua_tolstring(L, k, &n);  // the keys here are strings: no conversion under lua_next
    auto [it, added] = keyNumbers_.emplace(std::string(text, n), static_cast<lua_Integer>(keys_.size() + 1));
    if (added) keys_.push_back(it->first);
    return it->second;
  }
  void Value(int v) {
    switch (lua_type(L, v)) {
      case LUA_TTABLE: Record(v); break;
      case LUA_TBOOLEAN: ops_.push_back({Op::Boolean, lua_toboolean(L, v)}); break;
      case LUA_TSTRING: {
        size_t n = 0;
        const char* text = lua_tolstring(L, v, &n);
        texts_.emplace_back(text, n);
        ops_.push_back({Op::String, static_cast<lua_Integer>(texts_.size() - 1)});
        break;
      }
      default:
        if (lua_isinteger(L, v)) ops_.push_back({Op::Integer, lua_tointeger(L, v)});
        else ops_.push_back({Op::Number, 0, 0, lua_tonumber(L, v)});
    }
  }

  lua_State* L;
  std::vector<Op> ops_;
  std::vector<std::string> keys_, texts_;
  std::map<std::string, lua_Integer> keyNumbers_;
};

void BM_LuaTablesAlone(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  lua_State* L = World::Get().L;
  const std::string body = Body(c);
  ProtoLuaCodec::DecodeToLua(L, ProtoMgr::BKDRHash(c.message), body);
  const TableBuild build(L);
  lua_pop(L, 1);
  const int keyBase = build.PushKeys();
  Collect(L);
  for (auto _ : state) {
    build.Replay(keyBase);
    lua_pop(L, 1);
  }
  lua_settop(L, keyBase);
  state.SetLabel(c.message);
  Finish(state, body.size());
}

// Every value of the table at `t`, nested tables in turn, read once.
lua_Integer ReadTable(lua_State* L, int t) {
  lua_Integer sum = 0;
  for (lua_pushnil(L); lua_next(L, t); lua_pop(L, 1)) {
    switch (lua_type(L, -1)) {
      case LUA_TTABLE:
        sum += ReadTable(L, lua_gettop(L));
        break;
      case LUA_TSTRING: {
        size_t n = 0;
        sum += static_cast<lua_Integer>(*lua_tolstring(L, -1, &n)) + static_cast<lua_Integer>(n);
        break;
      }
      case LUA_TBOOLEAN:
        sum += lua_toboolean(L, -1);
        break;
      default:
        sum += lua_isinteger(L, -1) ? lua_tointeger(L, -1) : static_cast<lua_Integer>(lua_tonumber(L, -1));
    }
  }
  return sum;
}

void BM_LuaTableRead(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  lua_State* L = World::Get().L;
  const size_t bytes = Body(c).size();
  lua_getglobal(L, c.table);
  const int table = lua_gettop(L);
  Collect(L);
  for (auto _ : state) benchmark::DoNotOptimize(ReadTable(L, table));
  lua_pop(L, 1);
  state.SetLabel(c.message);
  Finish(state, bytes);
}

BENCHMARK(BM_TableEncode)->DenseRange(0, 2);
BENCHMARK(BM_LuaTableRead)->DenseRange(0, 2);
BENCHMARK(BM_DynamicMessageSerialize)->DenseRange(0, 2);
BENCHMARK(BM_TableDecode)->DenseRange(0, 2);
BENCHMARK(BM_ScriptDecode)->DenseRange(0, 2);
BENCHMARK(BM_DynamicMessageParse)->DenseRange(0, 2);
BENCHMARK(BM_LuaTablesAlone)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
