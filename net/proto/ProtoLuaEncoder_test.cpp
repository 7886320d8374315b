/*
 * Pins the exact bytes the codec writes when a Lua value is encoded as a protobuf message. Most
 * tests give a Lua expression to the fixture's Encode, which evaluates it, encodes the result and
 * returns hex or an error text, to be compared with bytes built by hand through Wire. Lossy
 * conversions show up as engine error lines or codec warnings, so the logs are drained between
 * checks. Other tests call the codec directly, for the framed form and for the way from bytes to
 * tables and back. The codec's static switches outlive a single encode and are put back after use.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoTesting.h"

namespace Google::Protobuf::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Enc has a field for each scalar type, plus an enum, a message, a map and several repeated forms,
// so that one message serves the whole table of values. Tree and Graph refer to themselves through
// a repeated field and through a map value, which gives the cycle tests two routes besides a plain
// field.
const std::string kEncTexts = kColorAndSub + R"(message Enc {
  int32 i32 = 1;
  string s = 2;
  bool b = 3;
  bytes y = 4;
  repeated int32 r = 5;
  repeated string rs = 6;
  map<int32, string> m = 7;
  Sub sub = 8;
  double d = 9;
  float f = 10;
  uint32 u32 = 11;
  sint32 si32 = 12;
  fixed32 fx32 = 13;
  sfixed32 sf32 = 14;
  int64 i64 = 15;
  uint64 u64 = 16;
  sint64 si64 = 17;
  fixed64 fx64 = 18;
  sfixed64 sf64 = 19;
  Color e = 20;
  repeated Sub subs = 21;
  repeated bytes ys = 22;
  repeated bool rb = 23;
}
message Ordered {
  uint32 a = 1;
  string s = 2;
  uint32 t = 3;
}
message Coord {
  int32 X = 1;
  int32 Z = 2;
}
message Tree {
  repeated Tree kids = 1;
  int32 v = 2;
}
message Graph {
  map<int32, Graph> next = 1;
  int32 v = 2;
}
)" + kOddShapes;

struct ProtoLuaEncoderTest : CodecFixture {
  void SetUp() override {
    CodecFixture::SetUp();
    InitWith(kEncTexts);
    // Drops whatever loading the schema logged, so that a test sees lines from its own encodes.
    logs->Take();
  }

  // The raw body of the table that `expr` evaluates to, as hex, or "error: "
  // and the failure's text.
  std::string Encode(const std::string& msg, const std::string& expr) {
    const int top = lua_gettop(L);
    // The added "return" makes the expression's value the chunk's result. The expression must give
    // exactly one value, because the encoder reads index -1 and a single pop follows.
    if (luaL_dostring(L, ("return " + expr).c_str()) != LUA_OK) {
      std::string e = lua_tostring(L, -1);
      lua_settop(L, top);
      return "lua: " + e;
    }
    std::string out;
    try {
      // The encoder leaves its input on the stack whether it returns or throws, so the one pop
      // after the catch serves both paths.
      out = Hex(ProtoLuaCodec::EncodeFromLuaRaw(L, Id(msg), -1));
    } catch (const ProtoCodecError& e) {
      out = std::string("error: ") + e.what();
    }
    lua_pop(L, 1);
    // Fails if the encoder leaves a value behind or pops one too many, also when an error stops it
    // inside a nested table.
    EXPECT_EQ(lua_gettop(L), top);
    return out;
  }

  // Taking the engine lines empties that log, and lines of other types are dropped along with it.
  // Each call therefore reports on the encodes since the call before.
  std::vector<std::string> EngineLines() {
    std::vector<std::string> out;
    for (const auto& [type, text] : logs->TakeEngine())
      if (type == engine::LogType::Error) out.push_back(text);
    return out;
  }
};

TEST_F(ProtoLuaEncoderTest, EmptyTableGivesAnEmptyBodyBehindLengthAndId) {
  const uint32_t id = Id("Sub");
  lua_newtable(L);
  std::string framed = ProtoLuaCodec::EncodeFromLua(L, id, -1);
  std::string raw = ProtoLuaCodec::EncodeFromLuaRaw(L, id, -1);
  lua_pop(L, 1);
  // The length counts the id but not itself, so an empty body gives 4. The explicit size keeps the
  // three zero bytes, at which a plain C string would end.
  std::string expected("\x04\0\0\0", 4);
  expected.append(reinterpret_cast<const char*>(&id), 4);
  EXPECT_EQ(Hex(framed), Hex(expected));
  EXPECT_EQ(raw, "");
}

// Single and repeated fields treat bad values differently: {i32 = 'abc'} writes a 0, but in {r =
// {1, 'x', 3}} the bad element is left out and the packed body holds 1 and 3. An empty packed list
// still writes its tag with length 0, whereas an empty list of strings writes nothing. A scalar
// that is present is written even when it is zero or false.
TEST_F(ProtoLuaEncoderTest, EachValueIsWrittenByItsFieldTypeWithTheLossyRules) {
  const std::string int32Error = "[Lua->Proto] EncodeInt32 Error False";
  struct Case {
    const char* table;
    Wire body;
    std::vector<std::string> engineErrors;
  };
  // Integers keep the low bits of their width: for int32, 2147483648 becomes -2147483648 and is
  // sign-extended to a 64-bit varint, and 0x100000005 becomes 5. The sint types are zigzag coded,
  // so -1 gives 1 and -2 gives 3. In an int32 field a fraction such as 1.5 gives 0 silently, while
  // 'abc' or true gives 0 and an error line.
  const Case cases[] = {
      {"{i32 = 5}", Wire().V(1, 5), {}},
      {"{i32 = -1}", Wire().V(1, Neg(-1)), {}},
      {"{i32 = '12'}", Wire().V(1, 12), {}},
      {"{i32 = 'abc'}", Wire().V(1, 0), {int32Error}},
      {"{i32 = true}", Wire().V(1, 0), {int32Error}},
      {"{i32 = 1.5}", Wire().V(1, 0), {}},
      {"{i32 = 2.0}", Wire().V(1, 2), {}},
      {"{i32 = 2147483648}", Wire().V(1, Neg(-2147483648LL)), {}},
      {"{i32 = 0x100000005}", Wire().V(1, 5), {}},
      {"{u32 = -1}", Wire().V(11, 0xFFFFFFFFu), {}},
      {"{u32 = {}}", Wire().V(11, 0), {"[Lua->Proto] EncodeUint32 Error False"}},
      {"{si32 = -1}", Wire().V(12, 1), {}},
      {"{si32 = 'x'}", Wire().V(12, 0), {"[Lua->Proto] EncodeSint32 Error False"}},
      {"{fx32 = 4294967295}", Wire().F32(13, 0xFFFFFFFFu), {}},
      {"{fx32 = -1}", Wire().F32(13, 0xFFFFFFFFu), {}},
      {"{fx32 = 'x'}", Wire().F32(13, 0), {"[Lua->Proto] EncodeFixed32 Error False"}},
      {"{sf32 = 'x'}", Wire().F32(14, 0), {"[Lua->Proto] EncodeSfixed32 Error False"}},
      {"{i64 = -5}", Wire().V(15, Neg(-5)), {}},
      {"{i64 = 'x'}", Wire().V(15, 0), {"[Lua->Proto] EncodeInt64 Error False"}},
      {"{u64 = -1}", Wire().V(16, ~uint64_t{0}), {}},
      {"{u64 = math.mininteger}", Wire().V(16, uint64_t{1} << 63), {}},
      {"{u64 = 'x'}", Wire().V(16, 0), {"[Lua->Proto] EncodeUint64 Error False"}},
      {"{si64 = -2}", Wire().V(17, 3), {}},
      {"{si64 = 'x'}", Wire().V(17, 0), {"[Lua->Proto] EncodeSint64 Error False"}},
      {"{fx64 = -1}", Wire().F64(18, ~uint64_t{0}), {}},
      {"{fx64 = 'x'}", Wire().F64(18, 0), {"[Lua->Proto] EncodeFixed64 Error False"}},
      {"{sf64 = -7}", Wire().F64(19, Neg(-7)), {}},
      {"{sf64 = 'x'}", Wire().F64(19, 0), {"[Lua->Proto] EncodeSfixed64 Error False"}},
      {"{d = 1.25}", Wire().F64(9, std::bit_cast<uint64_t>(1.25)), {}},
      {"{d = 3}", Wire().F64(9, std::bit_cast<uint64_t>(3.0)), {}},
      {"{d = '2.5'}", Wire().F64(9, std::bit_cast<uint64_t>(2.5)), {}},
      {"{d = 'x'}", Wire().F64(9, 0), {}},
      {"{f = 0.1}", Wire().F32(10, std::bit_cast<uint32_t>(0.1f)), {}},
      {"{f = {}}", Wire().F32(10, 0), {}},
      {"{b = true}", Wire().V(3, 1), {}},
      {"{b = false}", Wire().V(3, 0), {}},
      {"{b = 1}", Wire().V(3, 0), {}},
      {"{e = 2}", Wire().V(20, 2), {}},
      {"{e = -1}", Wire().V(20, Neg(-1)), {}},
      {"{e = 'x'}", Wire().V(20, 0), {}},
      {"{s = 'abc'}", Wire().S(2, "abc"), {}},
      {"{s = 12}", Wire().S(2, "12"), {}},
      {"{s = 1.5}", Wire().S(2, "1.5"), {}},
      {"{s = {}}", Wire().S(2, ""), {}},
      {"{s = false}", Wire().S(2, ""), {}},
      {"{y = '\\0\\255'}", Wire().S(4, std::string("\0\xFF", 2)), {}},
      {"{y = {197121}}", Wire().S(4, ""), {}},
      {"{y = 12}", Wire().S(4, ""), {}},
      {"{sub = {x = 3}}", Wire().M(8, Wire().V(1, 3)), {}},
      {"{sub = {}}", Wire().M(8, Wire()), {}},
      {"{sub = {x = 3, unknown = 1}}", Wire().M(8, Wire().V(1, 3)), {}},
      {"{r = {}}", Wire().S(5, ""), {}},
      {"{r = {1, 2, 300}}", Wire().S(5, Wire().Varint(1).Varint(2).Varint(300).bytes), {}},
      {"{r = {1, 'x', 3}}", Wire().S(5, Wire().Varint(1).Varint(3).bytes), {int32Error}},
      {"{r = 5}", Wire().S(5, ""), {}},
      {"{rb = {true, 1, false}}", Wire().S(23, std::string("\x01\x00", 2)), {}},
      {"{rs = {'a', 'b'}}", Wire().S(6, "a").S(6, "b"), {}},
      {"{rs = {'a', 5}}", Wire().S(6, "a").S(6, "5"), {}},
      {"{rs = {}}", Wire(), {}},
      {"{rs = 'ab'}", Wire(), {}},
      {"{ys = {'\\1', 7}}", Wire().S(22, "\x01").S(22, ""), {}},
      {"{subs = {{x = 1}, {}}}", Wire().M(21, Wire().V(1, 1)).M(21, Wire()), {}},
      {"{m = {[1] = 'a'}}", Wire().M(7, Wire().V(1, 1).S(2, "a")), {}},
      {"{m = {[1] = 5}}", Wire().M(7, Wire().V(1, 1).S(2, "5")), {}},
      {"{m = {'a', 'b'}}", Wire().M(7, Wire().V(1, 1).S(2, "a")).M(7, Wire().V(1, 2).S(2, "b")), {}},
      {"{m = {a = 'x'}}", Wire().M(7, Wire().V(1, 0).S(2, "x")), {int32Error}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(Encode("Enc", c.table), Hex(c.body.bytes));
    // An empty list is a check as well: losses such as {i32 = 1.5} or {d = 'x'} must pass without
    // an error line.
    EXPECT_EQ(EngineLines(), c.engineErrors);
  }
}

// The fields a and t share a type and come out together after s, so the field numbers in the body
// run 2, 1, 3. Expected bytes elsewhere depend on field map order too, for example v (2) ahead of
// child (1) in Node.
TEST_F(ProtoLuaEncoderTest, FieldsAreWrittenInFieldMapOrderNotNumberOrder) {
  // "string" was queued (by Sub) before "uint32".
  EXPECT_EQ(Encode("Ordered", "{a = 1, s = 'x', t = 2}"), Hex(Wire().S(2, "x").V(1, 1).V(3, 2).bytes));
}

TEST_F(ProtoLuaEncoderTest, PositionMessagesTakeTheWireValue) {
  // The table keys are lower case although the schema spells the fields X and Z. The key y matches
  // no field and is passed over. Values go out unscaled, with -2500 sign-extended to 64 bits.
  EXPECT_EQ(Encode("Coord", "{x = 1500, z = -2500, y = 0.0}"), Hex(Wire().V(1, 1500).V(2, Neg(-2500)).bytes));
  // 1.5 has no integer form and becomes 0, while the absent z leaves no bytes at all.
  EXPECT_EQ(Encode("Coord", "{x = 1.5}"), Hex(Wire().V(1, 0).bytes));
}

TEST_F(ProtoLuaEncoderTest, MapFieldsThatCannotBeWrittenAreLeftOutWithAWarning) {
  // Nearly all fields of Enc are absent here, yet the single expected warning is about the map:
  // other kinds of field are skipped silently.
  EXPECT_EQ(Encode("Enc", "{i32 = 1}"), Hex(Wire().V(1, 1).bytes));
  EXPECT_THAT(LogTexts(), ElementsAre("[Lua->Proto] 获取 map 字段失败，name = m"));
  EXPECT_EQ(Encode("Enc", "{m = 5}"), "");
  // The same single line again, not two: reading the log texts also removes them.
  EXPECT_THAT(LogTexts(), ElementsAre("[Lua->Proto] 获取 map 字段失败，name = m"));
  // 24 is 3 * 8 + 0, the tag of a varint field numbered 3, where a map entry may hold just its key
  // (1) and value (2). Both odd maps are dropped, and v is still written.
  EXPECT_EQ(Encode("Odd", "{w = {[1] = 2}, e2 = {[1] = 0}, v = 3}"), Hex(Wire().V(3, 3).bytes));
  EXPECT_THAT(LogTexts(), ElementsAre("[Lua->Proto] map 解析异常，数据只能有k、v, kvTag = 24",
                                      "[Lua->Proto] 错误的map嵌套msg模板, name = map_int32_E2"));
}

TEST_F(ProtoLuaEncoderTest, LongNestedBodiesGetTheirFullLength) {
  // The sizes sit around the points where a varint length grows by a byte. With n = 126 the nested
  // body is 1 tag byte + 1 length byte + 126 = 128 bytes, so its own length already takes two
  // bytes. With n = 16383 it is 1 + 2 + 16383 = 16386, which takes three. The second element shows
  // that what follows a long body stays intact.
  for (size_t n : {126u, 127u, 128u, 300u, 16383u, 16384u}) {
    SCOPED_TRACE(n);
    const std::string name(n, 'q');
    // The text goes in through a global, which keeps up to 16384 characters out of the Lua source.
    lua_pushlstring(L, name.data(), name.size());
    lua_setglobal(L, "name");
    EXPECT_EQ(Encode("Enc", "{subs = {{name = name}, {x = 1}}, i32 = 2}"),
              Hex(Wire().V(1, 2).M(21, Wire().S(2, name)).M(21, Wire().V(1, 1)).bytes));
    // The table has no m, so every pass leaves a map warning to be drained.
    logs->Take();
  }
}

TEST_F(ProtoLuaEncoderTest, FailuresEndTheEncodeWithTheirText) {
  struct Case {
    const char* msg;
    const char* table;
    std::string error;
  };
  // Color is registered, but as an enum, so its id finds no message and fails with the same text
  // as the unregistered Nothing. The constructor {{}, nil, {}} makes a table of length 3, so the
  // nil is read as an element instead of ending the list.
  const Case cases[] = {
      {"Nothing", "{}", "[Lua->Proto] 未定义的消息编号, MsgID = " + std::to_string(ProtoMgr::BKDRHash("Nothing"))},
      {"Color", "{}", "[Lua->Proto] 未定义的消息编号, MsgID = " + std::to_string(ProtoMgr::BKDRHash("Color"))},
      {"WithGroup", "{g = 1}", "[Lua->Proto] EncodeGroup 已废弃"},
      {"Enc", "{sub = 5}", "[Lua->Proto] field sub of message Enc needs a table, got number"},
      {"Enc", "{subs = {{}, 'x'}}", "[Lua->Proto] field subs of message Enc needs a table, got string"},
      {"Enc", "{subs = {{}, nil, {}}}", "[Lua->Proto] field subs of message Enc needs a table, got nil"},
      {"Graph", "{next = {[1] = 5}}", "[Lua->Proto] field value of message map_int32_Graph needs a table, got number"},
      {"Enc", "5", "[Lua->Proto] message Enc needs a table, got number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(Encode(c.msg, c.table), "error: " + c.error);
  }
  // A group field fails only when the table has a value for it; the message around it can still be
  // encoded.
  EXPECT_EQ(Encode("WithGroup", "{}"), "");
}

TEST_F(ProtoLuaEncoderTest, NestingIsBoundedAndATableThatContainsItselfFails) {
  // Starts from an innermost {v = 0} and wraps it once per step, so the outermost table carries v
  // = N and has N levels below it.
  const std::string chain = "local t = {v = 0} for i = 1, %d do t = {child = t, v = i} end return t";
  auto nested = [&](int levels) {
    std::string code = chain;
    code.replace(code.find("%d"), 2, std::to_string(levels));
    return "(function() " + code + " end)()";
  };
  // 10 is the tag of v (2 * 8 + 0), 40 is 64 in hex, and 0A is the tag of child (1 * 8 + 2).
  // Sixty-four levels below the root are therefore still accepted, and the next check adds one
  // more.
  EXPECT_THAT(Encode("Node", nested(64)), StartsWith("10 40 0A"));
  EXPECT_EQ(Encode("Node", nested(65)),
            "error: [Lua->Proto] message nesting is deeper than 64 levels at field child of message Node");
  // A bound of 1 allows the root's child but not its grandchild.
  ProtoLuaCodec::MaxDepth = 1;
  EXPECT_EQ(Encode("Node", nested(1)), Hex(Wire().V(2, 1).M(1, Wire().V(2, 0)).bytes));
  EXPECT_EQ(Encode("Node", nested(2)),
            "error: [Lua->Proto] message nesting is deeper than 1 levels at field child of message Node");
  // Must be restored before the cycle cases: with the bound still at 1, the loop over two tables
  // could end in the depth text instead of its own.
  ProtoLuaCodec::MaxDepth = ProtoLuaCodec::kDefaultMaxDepth;

  struct Case {
    const char* msg;
    const char* build;
    std::string error;
  };
  // Cycles have their own text, so they are noticed before the depth bound is reached. The loop
  // over two tables is reported at the child field that leads back to a table still being encoded,
  // and a cycle through a map is reported at the entry's value field.
  const Case cases[] = {
      {"Node", "local t = {} t.child = t return t", "table refers to itself through field child of message Node"},
      {"Node", "local a, b = {}, {} a.child = b b.child = a return a",
       "table refers to itself through field child of message Node"},
      {"Tree", "local t = {kids = {}} t.kids[1] = t return t", "table refers to itself through field kids of message Tree"},
      {"Graph", "local g = {next = {}} g.next[7] = g return g",
       "table refers to itself through field value of message map_int32_Graph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build);
    EXPECT_EQ(Encode(c.msg, std::string("(function() ") + c.build + " end)()"), "error: [Lua->Proto] " + c.error);
  }
  // One table in two places is no cycle.
  EXPECT_EQ(Encode("Tree", "(function() local s = {v = 1} return {kids = {s, s}} end)()"),
            Hex(Wire().M(1, Wire().V(2, 1)).M(1, Wire().V(2, 1)).bytes));
}

TEST_F(ProtoLuaEncoderTest, TableReadsHonourMetamethodsAndTheirErrorsPassUnchanged) {
  // The function answers x and gives nil for other keys, which counts as absent, so one field is
  // written. A raw read would find the table empty.
  EXPECT_EQ(Encode("Sub", "setmetatable({}, {__index = function(_, k) if k == 'x' then return 4 end end})"),
            Hex(Wire().V(1, 4).bytes));
  // In the next check __index runs in the middle of the outer encode, and the inner result, the
  // bytes 08 01, becomes the outer name. Any buffer shared by the two encodes would mix their
  // bytes.
  const std::string sub = std::to_string(Id("Sub"));
  // A metamethod that encodes again while this encode is under way.
  EXPECT_EQ(Encode("Sub", "setmetatable({}, {__index = function(_, k) if k == 'name' then return helper.EncodeFromLuaRaw(" +
                              sub + ", {x = 1}) end end})"),
            Hex(Wire().S(2, Wire().V(1, 1).bytes).bytes));
  // Level 0 keeps Lua from adding a position, so the text must arrive as plain "boom", without the
  // codec's own prefix.
  EXPECT_EQ(Encode("Sub", "setmetatable({}, {__index = function() error('boom', 0) end})"), "error: boom");
  // A plain encode after the failure shows that the broken one left nothing behind.
  EXPECT_EQ(Encode("Sub", "{x = 9}"), Hex(Wire().V(1, 9).bytes));
}

TEST_F(ProtoLuaEncoderTest, ScriptFunctionsReturnTheirBytesOrRaiseWithAndWithoutATrace) {
  const std::string sub = std::to_string(Id("Sub"));
  EXPECT_EQ(Run("framed = helper.EncodeFromLua(" + sub + ", {x = 5}) raw = helper.EncodeFromLuaRaw(" + sub +
                ", {x = 5})"),
            "");
  lua_getglobal(L, "framed");
  size_t n;
  // The length has to be asked for, since the framed bytes contain zeros. The pointer belongs to
  // the Lua string, so the bytes are copied out before the pop.
  const char* framed = lua_tolstring(L, -1, &n);
  uint32_t id = Id("Sub");
  // 4 bytes of id plus the 2 body bytes 08 05 give a length of 6.
  std::string expected("\x06\0\0\0", 4);
  expected.append(reinterpret_cast<const char*>(&id), 4).append("\x08\x05");
  EXPECT_EQ(Hex(std::string(framed, n)), Hex(expected));
  lua_pop(L, 1);
  EXPECT_EQ(GlobalDump("raw"), "\"\x08\x05\"");

  // The raw function raises the bare text, while the framed one checked next adds a stack trace to
  // the same text.
  EXPECT_EQ(Run("ok, err = pcall(helper.EncodeFromLuaRaw, 7, {})"), "");
  EXPECT_EQ(GlobalDump("err"), "\"[Lua->Proto] 未定义的消息编号, MsgID = 7\"");
  EXPECT_EQ(Run("ok, err = pcall(helper.EncodeFromLua, 7, {})"), "");
  lua_getglobal(L, "err");
  std::string traced = lua_tostring(L, -1);
  lua_pop(L, 1);
  EXPECT_THAT(traced, StartsWith("[Lua->Proto] 未定义的消息编号, MsgID = 7\nstack traceback:"));
  // Packing the results shows that the failure yields false and the message and nothing more, as n
  // = 2 records.
  EXPECT_EQ(Run("results = table.pack(pcall(helper.EncodeFromLuaRaw, 7, {}))"), "");
  EXPECT_EQ(GlobalDump("results"), "{1=false,2=\"[Lua->Proto] 未定义的消息编号, MsgID = 7\",n=2}");
  // The id keeps its low 32 bits.
  EXPECT_EQ(Run("raw = helper.EncodeFromLuaRaw(" + std::to_string((uint64_t{5} << 32) + id) + ", {x = 5})"), "");
  EXPECT_EQ(GlobalDump("raw"), "\"\x08\x05\"");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ProtoLuaEncoderTest, DecodedTablesEncodeBackToTheSameBody) {
  // Several values have their top bit set, such as 4000000000 for u32 and 0xFFFFFFF0 (-16) for
  // sf32, so a wrong sign or width on either way would change the dump. Zigzag 5 and 9 stand for
  // -3 and -5.
  const Wire body = Wire()
                        .V(1, Neg(-7))
                        .S(2, "text")
                        .V(3, 1)
                        .S(5, Wire().Varint(1).Varint(2).bytes)
                        .S(6, "a")
                        .M(7, Wire().V(1, 3).S(2, "c"))
                        .M(8, Wire().V(1, 1).S(2, "n"))
                        .F64(9, std::bit_cast<uint64_t>(0.5))
                        .F32(10, std::bit_cast<uint32_t>(2.5f))
                        .V(11, 4000000000u)
                        .V(12, 5)
                        .F32(13, 7)
                        .F32(14, 0xFFFFFFF0u)
                        .V(15, Neg(-1))
                        .V(16, ~uint64_t{0})
                        .V(17, 9)
                        .F64(18, 11)
                        .F64(19, Neg(-11))
                        .V(20, 2)
                        .M(21, Wire().V(1, 2).S(2, ""))
                        .S(23, std::string("\x01\x00", 2));
  // Bytes come back as words, which encode as empty bytes: leave them out.
  auto decodedWithoutBytes = [&](const std::string& bytes) {
    // Leaves the decoded table on the stack for the caller to pop.
    ProtoLuaCodec::DecodeToLua(L, Id("Enc"), bytes);
    lua_pushnil(L);
    lua_setfield(L, -2, "y");
  };
  decodedWithoutBytes(body.bytes);
  // Tables are compared instead of bytes, because the encoder writes in field map order and the
  // body above is in number order.
  const std::string original = Dump(L, -1);
  const std::string again = ProtoLuaCodec::EncodeFromLuaRaw(L, Id("Enc"), -1);
  lua_pop(L, 1);
  decodedWithoutBytes(again);
  EXPECT_EQ(Dump(L, -1), original);
  lua_pop(L, 1);
}

TEST_F(ProtoLuaEncoderTest, TypeTaggedMapTablesEncodeBackWithoutTheirTag) {
  const Wire body = Wire().M(7, Wire().V(1, 3).S(2, "c"));
  auto roundTrip = [&](bool tagged) {
    // The switch is static, so it is turned on for the decode alone and is off again before the
    // encode.
    ProtoLuaCodec::IsOutputMT = tagged;
    ProtoLuaCodec::DecodeToLua(L, Id("Enc"), body.bytes);
    ProtoLuaCodec::IsOutputMT = false;
    lua_getfield(L, -1, "m");
    lua_getfield(L, -1, "_mt");
    EXPECT_EQ(lua_isstring(L, -1), tagged) << "a tagged map carries its entry's name";
    // Removes "_mt" and the map, which leaves the decoded message at -1 for the encoder.
    lua_pop(L, 2);
    std::string out = Hex(ProtoLuaCodec::EncodeFromLuaRaw(L, Id("Enc"), -1));
    lua_pop(L, 1);
    return out;
  };
  const std::string plain = roundTrip(false);
  // 3A is the tag of field 7 (7 * 8 + 2) and 05 the entry's length; 08 03 is the key 3, and 12 01
  // 63 the value "c".
  EXPECT_THAT(plain, HasSubstr("3A 05 08 03 12 01 63"));
  // If the tag were encoded, it would add an entry with key 0, as any text key does that is no
  // number.
  EXPECT_EQ(roundTrip(true), plain);
  // Under any other value "_mt" is an entry like the others.
  EXPECT_THAT(Encode("Enc", "{m = {_mt = 'other'}}"), StartsWith("3A"));
}

}  // namespace
}  // namespace Google::Protobuf::testing
