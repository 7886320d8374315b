/*
 * Runs hand-built wire bodies through the Lua decoder and compares the resulting tables, printed
 * as text, with literals. The fixture loads the schema texts built at the top and then empties the
 * log, so warnings seen in a test come from that test's own decodes. A typical case goes from a
 * Wire builder through a decode that leaves its table on the Lua stack, then to Dump and a string
 * comparison. The later tests leave that path: they use the script function, other Lua states, an
 * allocator with a budget, finalizers and a replaced record reader. Since the codec's settings,
 * reader and key strings outlast a single decode, several tests decode again at the end to show
 * that it still works.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "engine/lua/LuaEnv.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoTesting.h"
#include "testing/ProtoFixtures.h"

namespace Google::Protobuf::testing {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A message with more fields than the decoder keeps in its own frame: the
// int32 fields f1 to f58, a string, a list of itself and one of itself.
std::string WideText() {
  // The number in each int32 name equals its field number, so a test can write V(30, 30) and
  // expect f30=30.
  std::string text = "message Wide {\n";
  for (int i = 1; i <= 58; ++i) text += "  int32 f" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  return text + "  string s = 59;\n  repeated Wide kids = 60;\n  Wide next = 61;\n}\n";
}

// More distinct field names than the codec keeps at hand: the int32 fields
// k1 to k300, whose key numbers are consecutive, so some share a slot.
std::string ManyNamesText() {
  // Here too the name carries the field number, which lets the script check that t['k' .. i]
  // equals i.
  std::string text = "message ManyNames {\n";
  for (int i = 1; i <= 300; ++i) text += "  int32 k" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  return text + "}\n";
}

// Wide's table as Dump shows it: the given fields set, every other int32 0.
std::string WideDump(std::map<int, int> set, const std::string& s, const std::string& kids, const std::string& next) {
  // The map sorts its keys as text, which is the order the expected dump needs: f1, f10, f11 up to
  // f19, then f2, and after f9 come kids, next and s.
  std::map<std::string, std::string> fields;
  // The set parameter is a copy because operator[] needs a map that is not const; the count test
  // keeps a number that was not given from being looked up.
  for (int i = 1; i <= 58; ++i) fields["f" + std::to_string(i)] = std::to_string(set.count(i) ? set[i] : 0);
  fields["kids"] = kids;
  // A singular message that is absent has no key in the decoded table, unlike a list, which shows
  // as {}. An empty next therefore means that no entry is written.
  if (!next.empty()) fields["next"] = next;
  fields["s"] = "\"" + s + "\"";
  std::string out;
  for (const auto& [k, v] : fields) out += (out.empty() ? "{" : ",") + k + "=" + v;
  return out + "}";
}

// The field numbers here are what the tests' raw bytes and warning texts are computed from. A wire
// tag is the number times 8 plus the wire type, so changing i32 = 5 would break the byte 28 (hex)
// used for it below.
const std::string kTexts = kColorAndSub + R"(message All {
  double d = 1;
  float f = 2;
  int64 i64 = 3;
  uint64 u64 = 4;
  int32 i32 = 5;
  fixed64 fx64 = 6;
  fixed32 fx32 = 7;
  bool b = 8;
  string s = 9;
  Sub sub = 11;
  bytes y = 12;
  uint32 u32 = 13;
  Color c = 14;
  sfixed32 sf32 = 15;
  sfixed64 sf64 = 16;
  sint32 si32 = 17;
  sint64 si64 = 18;
  repeated int32 r = 19;
  repeated Sub subs = 20;
  repeated string names = 21;
  map<int32, string> m = 22;
  repeated fixed32 rf = 23;
  repeated bytes ys = 24;
}
message Maps {
  map<string, int32> byName = 1;
  map<uint32, string> byU = 2;
  map<int64, Sub> subs = 3;
  map<sint32, double> bySint = 4;
  map<int32, Color> colors = 5;
}
)" + kOddShapes + WideText() + ManyNamesText();

// The expected errors are compared whole, including the line break, so this prefix has to match
// the codec's text to the character.
const std::string kWireError = "error: [Proto->Lua] buffer 解析异常,\ne = ";
const std::string kTruncated = "the body ended in the middle of a field (truncated, or a length in it is too large)";

// Adds the schemas of these tests to the common fixture, along with helpers that decode one body
// and look at one field of the result.
struct ProtoLuaDecoderTest : CodecFixture {
  void SetUp() override {
    CodecFixture::SetUp();
    // Coord, the position message, comes from the sample texts.
    auto common = testing_fixtures::ReadTextFile(KXW_PROTO_FIXTURES "/common.proto");
    // The assertion ends SetUp before the optional is dereferenced, should the sample text not be
    // readable.
    ASSERT_TRUE(common);
    InitWith({{"common.proto", *common}, {"a.proto", kTexts}});
    // Drops what loading the schemas logged, so that tests comparing the full list of warnings
    // start from an empty one.
    logs->Take();
  }

  // One field of the decoded table as text.
  std::string DecodeField(const std::string& msg, const Wire& body, const char* field) {
    // The decode pushes the table and lua_getfield pushes the value above it. Both are popped
    // together once the value has been turned into text, so the stack ends where it started.
    ProtoLuaCodec::DecodeToLua(L, Id(msg), body.bytes);
    lua_getfield(L, -1, field);
    std::string out = Dump(L, -1);
    lua_pop(L, 2);
    return out;
  }

  // Puts the codec's prefix before the text, as the captured log lines carry it.
  std::string Warning(const std::string& text) { return "[Proto->Lua] " + text; }

  struct FieldCase {
    const char* name;
    Wire body;
    const char* field;
    const char* value;
  };
  // Decodes a new table for each case, so no value can carry over from one case to the next. The
  // trace names the failing row.
  void ExpectFields(const std::string& msg, std::initializer_list<FieldCase> cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(DecodeField(msg, c.body, c.field), c.value);
    }
  }
};

// Absent scalars, lists and maps get a value, but the absent message sub gets no key at all. Empty
// bytes still become a table with one zero word, hence y={1=0}.
TEST_F(ProtoLuaDecoderTest, EmptyBodyGivesEveryAbsentFieldItsDefault) {
  EXPECT_EQ(Decode("All", Wire()),
            "{b=false,c=0,d=0.0,f=0.0,fx32=0,fx64=0,i32=0,i64=0,m={},names={},r={},rf={},s=\"\",sf32=0,sf64=0,si32=0,"
            "si64=0,subs={},u32=0,u64=0,y={1=0},ys={}}");
  EXPECT_EQ(Decode("Sub", Wire()), "{name=\"\",x=0}");
}

// Bytes are packed into 64-bit integers, low byte first: 01 02 03 gives 1 + 2*256 + 3*65536 =
// 197121. The rows fit a word count of length / 8 + 1, so eight bytes give a second word of 0 and
// an empty value gives one word. The sint rows undo zigzag: an even n stands for n / 2 and an odd
// n for -(n + 1) / 2, so 3 reads as -2.
TEST_F(ProtoLuaDecoderTest, EachFieldTypeReadsItsWireFormIntoItsLuaValue) {
  ExpectFields("All", {
      {"double", Wire().F64(1, std::bit_cast<uint64_t>(1.25)), "d", "1.25"},
      {"float widened", Wire().F32(2, std::bit_cast<uint32_t>(0.1f)), "f", "0.10000000149011612"},
      {"int64 negative", Wire().V(3, Neg(-5)), "i64", "-5"},
      {"uint64 top bit comes out negative", Wire().V(4, uint64_t{1} << 63), "u64", "-9223372036854775808"},
      {"int32 negative in ten bytes", Wire().V(5, Neg(-1)), "i32", "-1"},
      {"int32 keeps the low 32 bits", Wire().V(5, 0x1'0000'0005), "i32", "5"},
      {"int32 2^31 is negative", Wire().V(5, 2147483648u), "i32", "-2147483648"},
      {"fixed64 all bits", Wire().F64(6, ~uint64_t{0}), "fx64", "-1"},
      {"fixed32 taken as signed", Wire().F32(7, 0xFFFFFFFFu), "fx32", "-1"},
      {"uint32 the same bits unsigned", Wire().V(13, 0xFFFFFFFFu), "u32", "4294967295"},
      {"bool not zero is true", Wire().V(8, 2), "b", "true"},
      {"bool reads the low 32 bits", Wire().V(8, uint64_t{1} << 32), "b", "false"},
      {"string", Wire().S(9, "h\xC3\xA9llo"), "s", "\"h\xC3\xA9llo\""},
      {"bytes 01 02 03", Wire().S(12, "\x01\x02\x03"), "y", "{1=197121}"},
      {"bytes 01 to 08", Wire().S(12, "\x01\x02\x03\x04\x05\x06\x07\x08"), "y", "{1=578437695752307201,2=0}"},
      {"bytes nine", Wire().S(12, "\x01\x02\x03\x04\x05\x06\x07\x08\xFF"), "y", "{1=578437695752307201,2=255}"},
      {"bytes empty", Wire().S(12, ""), "y", "{1=0}"},
      {"bytes high word", Wire().S(12, std::string(7, '\0') + "\x80"), "y", "{1=-9223372036854775808,2=0}"},
      {"enum value", Wire().V(14, 2), "c", "2"},
      {"enum value no element names", Wire().V(14, 99), "c", "99"},
      {"enum negative", Wire().V(14, Neg(-3)), "c", "-3"},
      {"sfixed32", Wire().F32(15, 0xFFFFFFFEu), "sf32", "-2"},
      {"sfixed64", Wire().F64(16, Neg(-7)), "sf64", "-7"},
      {"sint32 one is minus one", Wire().V(17, 1), "si32", "-1"},
      {"sint32 largest", Wire().V(17, 4294967294u), "si32", "2147483647"},
      {"sint32 smallest", Wire().V(17, 4294967295u), "si32", "-2147483648"},
      {"sint64", Wire().V(18, 3), "si64", "-2"},
      {"nested message", Wire().M(11, Wire().V(1, 7)), "sub", "{name=\"\",x=7}"},
      {"singular twice keeps the second", Wire().V(5, 1).V(5, 2), "i32", "2"},
      {"message twice is replaced, not merged", Wire().M(11, Wire().V(1, 1)).M(11, Wire().S(2, "n")), "sub",
       "{name=\"n\",x=0}"},
  });
  // None of these values is worth a warning, not even the enum value without a name or the int32
  // whose upper bits are cut off.
  EXPECT_THAT(logs->Take(), IsEmpty());
}

// Lua tells integer 0 from float 0.0, and scripts can see the difference in division results and
// printed text. The defaults therefore have to carry the right subtype, not just the right number.
TEST_F(ProtoLuaDecoderTest, IntegersAndFloatsKeepTheirLuaSubtypes) {
  ProtoLuaCodec::DecodeToLua(L, Id("All"), Wire().bytes);
  for (auto [field, integer] : {std::pair{"i32", true}, {"u64", true}, {"c", true}, {"d", false}, {"f", false}}) {
    lua_getfield(L, -1, field);
    EXPECT_EQ(lua_isinteger(L, -1) != 0, integer) << field;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

TEST_F(ProtoLuaDecoderTest, RepeatedFieldsCollectEveryOccurrenceInWireOrder) {
  // The packed fixed32 row passes a length of 8 to std::string because its bytes contain zeros;
  // without it the string would end after the first 01. The rows with field 5 in between show that
  // a list goes on growing after another field has interrupted it.
  ExpectFields("All", {
      {"message three times", Wire().M(20, Wire().V(1, 1)).M(20, Wire().V(1, 2)).M(20, Wire().V(1, 3)), "subs",
       "{1={name=\"\",x=1},2={name=\"\",x=2},3={name=\"\",x=3}}"},
      {"packed run", Wire().S(19, Wire().Varint(1).Varint(300).Varint(Neg(-1)).bytes), "r", "{1=1,2=300,3=-1}"},
      {"two runs join one list", Wire().S(19, Wire().Varint(1).bytes).V(5, 9).S(19, Wire().Varint(2).bytes), "r",
       "{1=1,2=2}"},
      {"empty run", Wire().S(19, ""), "r", "{}"},
      {"packed fixed32", Wire().S(23, std::string("\x01\0\0\0\xFF\xFF\xFF\xFF", 8)), "rf", "{1=1,2=-1}"},
      {"unpacked varints", Wire().V(19, 5).V(19, Neg(-6)), "r", "{1=5,2=-6}"},
      {"unpacked fixed32", Wire().F32(23, 1).F32(23, 0xFFFFFFFF), "rf", "{1=1,2=-1}"},
      {"packed and unpacked in one list", Wire().S(19, Wire().Varint(1).bytes).V(19, 2).V(5, 9).V(19, 3), "r",
       "{1=1,2=2,3=3}"},
      {"strings", Wire().S(21, "a").S(21, "").S(21, "b"), "names", "{1=\"a\",2=\"\",3=\"b\"}"},
      {"bytes", Wire().S(24, "\x01").S(24, ""), "ys", "{1={1=1},2={1=0}}"},
      {"elements between other fields", Wire().M(20, Wire()).V(5, 1).M(20, Wire().V(1, 5)), "subs",
       "{1={name=\"\",x=0},2={name=\"\",x=5}}"},
  });
}

TEST_F(ProtoLuaDecoderTest, UnknownTagsAreSkippedWithOneWarningEach) {
  // Unpacked elements of the wrong wire type for their list are no elements.
  EXPECT_EQ(DecodeField("All", Wire().F32(19, 5).V(23, 6).V(99, 1).S(5, "x"), "r"), "{}");
  const std::string tail = "\n1. 请检测 Proto 协议是否更新\n2.连接的服务器是否正确";
  // The reported tag is the field number times 8 plus the wire type: 19 * 8 + 5 = 157, 23 * 8 + 0
  // = 184, 99 * 8 + 0 = 792 and 5 * 8 + 2 = 42. The first, second and fourth are known fields with
  // a wire type that does not fit them.
  EXPECT_THAT(LogCapture::Texts(logs->Take()),
              ElementsAre(Warning("字段模板或字段wire错误, msg = All, field_tag = 157" + tail),
                          Warning("字段模板或字段wire错误, msg = All, field_tag = 184" + tail),
                          Warning("字段模板或字段wire错误, msg = All, field_tag = 792" + tail),
                          Warning("字段模板或字段wire错误, msg = All, field_tag = 42" + tail)));
}

// Key and value may come in either order, so an entry can be stored only after its whole body has
// been read. The key stands at -1 until a usable one arrives, which is why a missing, empty or
// unsupported key ends up there and later entries of that kind overwrite earlier ones.
TEST_F(ProtoLuaDecoderTest, MapEntriesStoreUnderTheirKeyWithTheLossyKeyRules) {
  const std::string tail = "\n1. 请检测 Proto 协议是否更新\n2.连接的服务器是否正确";
  struct Case {
    const char* name;
    const char* msg;
    Wire body;
    const char* field;
    const char* value;
    std::vector<std::string> warnings;
  };
  // In the uint32 row both entries land on -1, so "b" replaces "a" and two warnings are logged.
  // The sint32 row sends 5, which zigzag turns into -3. In the last two rows tag 24 is field 3 as
  // a varint, and tag 10 is field 1 sent as a length-delimited value.
  const Case cases[] = {
      {"int32 keys", "All", Wire().M(22, Wire().V(1, 1).S(2, "a")).M(22, Wire().V(1, 2).S(2, "b")), "m",
       "{1=\"a\",2=\"b\"}", {}},
      {"value before key", "All", Wire().M(22, Wire().S(2, "b").V(1, 2)), "m", "{2=\"b\"}", {}},
      {"entry without key goes under -1", "All", Wire().M(22, Wire().S(2, "c")), "m", "{-1=\"c\"}", {}},
      {"entry with only a key gets the value default", "All", Wire().M(22, Wire().V(1, 3)), "m", "{3=\"\"}", {}},
      {"later entry replaces", "All", Wire().M(22, Wire().V(1, 3).S(2, "x")).M(22, Wire().V(1, 3).S(2, "y")), "m",
       "{3=\"y\"}", {}},
      {"second value in one entry replaces", "All", Wire().M(22, Wire().V(1, 4).S(2, "x").S(2, "y")), "m", "{4=\"y\"}",
       {}},
      {"string keys", "Maps", Wire().M(1, Wire().S(1, "k").V(2, 5)), "byName", "{k=5}", {}},
      {"empty string key goes under -1", "Maps", Wire().M(1, Wire().S(1, "").V(2, 6)), "byName", "{-1=6}", {}},
      {"uint32 keys all go under -1", "Maps", Wire().M(2, Wire().V(1, 1).S(2, "a")).M(2, Wire().V(1, 2).S(2, "b")),
       "byU", "{-1=\"b\"}",
       {Warning("不支持的map.key字段类型，FieldType = FT_Uint32"), Warning("不支持的map.key字段类型，FieldType = FT_Uint32")}},
      {"int64 keys and message values", "Maps", Wire().M(3, Wire().V(1, uint64_t{1} << 40).M(2, Wire().V(1, 9))),
       "subs", "{1099511627776={name=\"\",x=9}}", {}},
      {"message value missing leaves no entry", "Maps", Wire().M(3, Wire().V(1, 5)), "subs", "{}", {}},
      {"sint32 keys", "Maps", Wire().M(4, Wire().V(1, 5).F64(2, std::bit_cast<uint64_t>(1.5))), "bySint", "{-3=1.5}",
       {}},
      {"enum values", "Maps", Wire().M(5, Wire().V(1, 7).V(2, 2)), "colors", "{7=2}", {}},
      {"unknown entry field", "All", Wire().M(22, Wire().V(1, 1).V(3, 9).S(2, "a")), "m", "{1=\"a\"}",
       {Warning("map 内嵌字段模板或字段wire错误, msg = map_int32_string, field_tag = 24" + tail)}},
      {"key with another wire type", "All", Wire().M(22, Wire().S(1, "1").S(2, "a")), "m", "{-1=\"a\"}",
       {Warning("map 内嵌字段模板或字段wire错误, msg = map_int32_string, field_tag = 10" + tail)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeField(c.msg, c.body, c.field), c.value);
    // Taking the log empties it, so each row is compared with its own warnings, and rows with an
    // empty list must log nothing.
    EXPECT_EQ(LogCapture::Texts(logs->Take()), c.warnings);
  }
}

// Entry messages that a text declared itself, and a map whose entry name
// names an enum.
TEST_F(ProtoLuaDecoderTest, MapEntriesOfTheWrongShapeAreReportedAndSkipped) {
  // Inside the entry, the extra field 3 and the repeated field 4 stand between the key and the
  // value. That w still becomes {1=9} shows that reading goes on after each of them.
  EXPECT_EQ(Decode("Odd", Wire().M(1, Wire().V(1, 1).V(3, 5).S(4, Wire().Varint(1).bytes).V(2, 9)).V(2, 3)),
            "{e2={},v=0,w={1=9}}");
  EXPECT_THAT(LogCapture::Texts(logs->Take()),
              ElementsAre(Warning("map 解析异常，数据只能有k、v, kvTag = 24"),
                          Warning("map 内嵌字段 label 只支持 single, LabelType = LT_Repeated"),
                          Warning("map字段解析异常, fieldName = e2, fieldType = FT_Enum (expect FT_Message)")));
}

TEST_F(ProtoLuaDecoderTest, PositionMessagesScaleInSinglePrecisionAndGainY) {
  // The 1.5000001192092896 is the mark of a single-precision product: 1500 * 0.001f rounds to the
  // float just above 1.5, while dividing by 1000 would give exactly 1.5. For -2500 and 1000 the
  // same product rounds back to -2.5 and 1.0. The second wire field comes out as z, and y is added
  // as 0.0.
  EXPECT_EQ(Decode("Coord", Wire().V(1, 1500).V(2, Neg(-2500))), "{x=1.5000001192092896,y=0.0,z=-2.5}");
  EXPECT_EQ(Decode("Coord", Wire().V(1, 1000)), "{x=1.0,y=0.0,z=0.0}");
  EXPECT_EQ(Decode("Coord", Wire()), "{x=0.0,y=0.0,z=0.0}");
}

// With the switch on, a message table carries its message name and a map table its entry name,
// even when the map is empty. Plain lists stay unmarked, as the r and subs rows show.
TEST_F(ProtoLuaDecoderTest, TypeTagSwitchMarksMessageAndMapTables) {
  ProtoMgr().SetDecodeMT(true);
  EXPECT_EQ(DecodeField("All", Wire().M(11, Wire()).M(20, Wire()).M(22, Wire().V(1, 1)), "_mt"), "\"All\"");
  EXPECT_EQ(DecodeField("All", Wire().M(11, Wire()), "sub"), "{_mt=\"Sub\",name=\"\",x=0}");
  EXPECT_EQ(DecodeField("All", Wire().M(20, Wire()), "subs"), "{1={_mt=\"Sub\",name=\"\",x=0}}");
  EXPECT_EQ(DecodeField("All", Wire().M(22, Wire().V(1, 1)), "m"), "{1=\"\",_mt=\"map_int32_string\"}");
  EXPECT_EQ(DecodeField("All", Wire(), "m"), "{_mt=\"map_int32_string\"}");
  EXPECT_EQ(DecodeField("All", Wire(), "r"), "{}");
  // The last check shows that the switch acts on the next decode, with no need to load the schemas
  // again.
  ProtoMgr().SetDecodeMT(false);
  EXPECT_EQ(DecodeField("All", Wire(), "_mt"), "nil");
}

TEST_F(ProtoLuaDecoderTest, FailuresEndTheDecodeWithTheirText) {
  struct Case {
    const char* name;
    std::string msg;
    Wire body;
    std::string error;
  };
  // Twenty hex digits are ten FF bytes. With the 01 that follows, the varint is eleven bytes long,
  // one more than allowed.
  const std::string ff10(20, 'F');
  // The raw bytes begin with a tag: 28 is field 5 as a varint, 4A field 9, 5A field 11, B2 01
  // field 22, 9A 01 field 19 and BA 01 field 23, all five of the latter length-delimited. Tags 2
  // and 5 have a wire type but field number 0. WithGroup fails even on an empty body, so the group
  // field does not have to arrive to end the decode.
  const Case cases[] = {
      {"id of no message", "Nothing", Wire(),
       "error: [Proto->Lua] 未定义的消息编号, MsgID = " + std::to_string(ProtoMgr::BKDRHash("Nothing"))},
      {"id of an enum", "Color", Wire(),
       "error: [Proto->Lua] 未定义的消息编号, MsgID = " + std::to_string(ProtoMgr::BKDRHash("Color"))},
      {"group field", "WithGroup", Wire(), "error: [Proto->Lua] DecodeGroup 已废弃"},
      {"group field on the wire", "WithGroup", Wire().Raw("0B 0C"), "error: [Proto->Lua] DecodeGroup 已废弃"},
      {"varint value missing", "All", Wire().Raw("28"), kWireError + kTruncated},
      {"varint value cut", "All", Wire().Raw("28 FF"), kWireError + kTruncated},
      {"varint value too long", "All", Wire().Raw("28 " + ff10 + "01"), kWireError + "malformed varint (longer than 10 bytes)"},
      {"fixed32 cut", "All", Wire().Raw("3D 01 02"), kWireError + kTruncated},
      {"fixed64 cut", "All", Wire().Raw("09 01 02 03"), kWireError + kTruncated},
      {"string longer than the body", "All", Wire().Raw("4A 05 61"), kWireError + kTruncated},
      // 2^32 + 3 as a length: its low 32 bits would read "abc".
      {"string length above 32 bits", "All", Wire().Raw("4A 83 80 80 80 10 61 62 63"),
       kWireError + "malformed length (more than 32 bits)"},
      {"nested length above 32 bits", "All", Wire().Raw("5A 81 80 80 80 10 08 01"),
       kWireError + "malformed length (more than 32 bits)"},
      {"nested length beyond the body", "All", Wire().Raw("5A 05 08 01"), kWireError + kTruncated},
      {"nested body cut inside", "All", Wire().Raw("5A 01 08"), kWireError + kTruncated},
      {"map entry beyond the body", "All", Wire().Raw("B2 01 04 08 01"), kWireError + kTruncated},
      {"packed run beyond the body", "All", Wire().Raw("9A 01 05 01 02"), kWireError + kTruncated},
      {"packed fixed32 run cut", "All", Wire().Raw("BA 01 03 01 02 03"), kWireError + kTruncated},
      {"zero tag", "All", Wire().Raw("00"), kWireError + "invalid tag (zero)"},
      {"zero tag after a field", "All", Wire().Raw("28 01 00 28 02"), kWireError + "invalid tag (zero)"},
      {"zero tag in a nested message", "All", Wire().Raw("5A 01 00"), kWireError + "invalid tag (zero)"},
      {"field number 0, length-delimited", "All", Wire().Raw("02 00"), kWireError + "invalid tag 2 (field number 0)"},
      {"field number 0, fixed32", "All", Wire().Raw("28 01 05 01 02 03 04"),
       kWireError + "invalid tag 5 (field number 0)"},
      {"field number 0 in a map entry", "All", Wire().Raw("B2 01 02 02 00"),
       kWireError + "invalid tag 2 (field number 0)"},
      {"tag cut", "All", Wire().Raw("80"), kWireError + kTruncated},
      {"end-group without start", "Sub", Wire().Raw("0C"), kWireError + "end-group tag 12 without a start-group"},
      {"start-group never ended", "Sub", Wire().Raw("1B 08 01"),
       kWireError + "group 27 without its end-group tag, or nested too deeply"},
      {"wire type 6", "Sub", Wire().Raw("0E"), kWireError + "invalid wire type in tag 14"},
      {"unknown field cut", "Sub", Wire().Raw("F8 07"), kWireError + kTruncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.msg, c.body), c.error);
    // The log is not part of these expectations and is only emptied between the rows.
    logs->Take();
  }
}

// Builds the nesting from the inside out: the innermost body has v = 0, and each pass wraps the
// body so far as field 1 and adds its own v. Nest(2) reads {child={child={v=0},v=1},v=2}, so
// levels counts the children below the top message.
Wire Nest(int levels) {
  Wire w = Wire().V(2, 0);
  for (int i = 1; i <= levels; ++i) w = Wire().M(1, w).V(2, static_cast<uint64_t>(i));
  return w;
}

// Both forms means the direct call from C++ and the script function; they must give the same text
// for a message too wide for the decoder's own frame.
TEST_F(ProtoLuaDecoderTest, WideMessagesDecodeAsNarrowOnesDoInBothForms) {
  // The two kids stand apart, with an outer field between them and more after them. Outer values
  // must survive while a nested message of the same wide type, itself holding another one, is
  // decoded.
  const Wire body = Wire()
                        .V(1, 1)
                        .M(60, Wire().V(30, 30))
                        .V(58, 58)
                        .M(60, Wire().V(31, 31).M(61, Wire().V(2, 2)).S(59, "in"))
                        .S(59, "w")
                        .V(3, 3);
  const std::string inner = WideDump({{2, 2}}, "", "{}", "");
  const std::string want =
      WideDump({{1, 1}, {3, 3}, {58, 58}}, "w",
               "{1=" + WideDump({{30, 30}}, "", "{}", "") + ",2=" + WideDump({{31, 31}}, "in", "{}", inner) + "}", "");
  // The empty body right after the full one would show any value left over from the decode before
  // it.
  EXPECT_EQ(Decode("Wide", body), want);
  EXPECT_EQ(Decode("Wide", Wire()), WideDump({}, "", "{}", ""));

  // The body is binary, so it is pushed with its length; the script then reads it as an ordinary
  // string global.
  lua_pushlstring(L, body.bytes.data(), body.bytes.size());
  lua_setglobal(L, "wide");
  EXPECT_EQ(Run("id, t = helper.DecodeToLua({MsgID = " + std::to_string(Id("Wide")) + ", Buff = wide})"), "");
  EXPECT_EQ(GlobalDump("t"), want);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ProtoLuaDecoderTest, EveryKeyComesOutRightWhenMoreNamesThanSlotsAreInUse) {
  Wire body;
  for (int i = 1; i <= 300; ++i) body.V(static_cast<uint32_t>(i), static_cast<uint64_t>(i));
  lua_pushlstring(L, body.bytes.data(), body.bytes.size());
  lua_setglobal(L, "many");
  const std::string id = std::to_string(Id("ManyNames"));
  // The )" after EncodeFromLuaRaw( closes the raw literal, so the script itself reads
  // EncodeFromLuaRaw(<id>, t). Counting the pairs catches stray keys that the loop over k1 to k300
  // would miss. Encoding the table must give back the same bytes, which works because the body was
  // built in ascending field order.
  const std::string check = "local _, t = helper.DecodeToLua({MsgID = " + id + R"(, Buff = many})
    local wrong = {}
    for i = 1, 300 do if t['k' .. i] ~= i then wrong[#wrong + 1] = i end end
    local n = 0
    for _ in pairs(t) do n = n + 1 end
    result = #wrong .. ' wrong, ' .. n .. ' keys'
    again = helper.EncodeFromLuaRaw()" + id + ", t) == many";
  // The first round meets names that are new to the codec, and the later ones meet whatever the
  // rounds before left in the slots.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Run(check), "");
    EXPECT_EQ(GlobalDump("result"), "\"0 wrong, 300 keys\"");
    EXPECT_EQ(GlobalDump("again"), "true");
    // Another message between rounds takes some of the slots.
    EXPECT_EQ(Decode("Sub", Wire().V(1, 4).S(2, "s")), "{name=\"s\",x=4}");
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

// A state whose allocator refuses every allocation past a budget (Lua
// counts on shrinking a block never failing).
struct Budget {
  // Counts allocator calls, not bytes. A positive value goes down by one for each call that gets
  // or resizes a block; at 0, new and growing blocks are refused.
  long left = -1;  // -1: no limit
};
// Follows Lua's allocator contract: a size of 0 means free and returns null, and any other null
// result means that memory ran out. Freeing does not use up the budget.
void* BudgetAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* b = static_cast<Budget*>(ud);
  if (nsize == 0) {
    std::free(ptr);
    return nullptr;
  }
  // For a new block, osize holds a code for the kind of object and not a size, so a null ptr has
  // to be tested on its own. A shrinking block gets through at 0 and leaves the counter at 0, so
  // it cannot slip to -1 and lift the limit.
  if (b->left == 0 && (!ptr || nsize > osize)) return nullptr;
  if (b->left > 0) --b->left;
  return std::realloc(ptr, nsize);
}

// Out of memory at every allocation of a decode, in both forms: the error
// reaches the caller as Lua's own, and the state decodes again afterwards.
TEST_F(ProtoLuaDecoderTest, RunningOutOfMemoryAnywhereInADecodeFailsItCleanly) {
  // Starts without a limit, so opening the libraries and registering the functions cannot fail.
  // The state keeps a pointer to it, so it has to live until lua_close.
  Budget budget;
  lua_State* S = lua_newstate(&BudgetAlloc, &budget);
  luaL_openlibs(S);
  lua_newtable(S);
  ProtoMgr::RegisterCodecFunctions(S, -1);
  lua_setglobal(S, "helper");
  // Covers scalars, a string, nested messages, a map entry and a list filled both ways: one
  // unpacked 1 followed by the packed run 1, 2, 3. That makes allocations of many kinds for the
  // limit to fall on.
  Wire body = Wire().V(5, 3).S(9, "some text").M(11, Wire().V(1, 7).S(2, "n")).V(19, 1).Raw("9A 01 03 01 02 03");
  for (int i = 0; i < 5; ++i) body.M(20, Wire().V(1, static_cast<uint64_t>(i)).S(2, "sub"));
  body.M(22, Wire().V(1, 4).S(2, "four"));
  lua_pushlstring(S, body.bytes.data(), body.bytes.size());
  lua_setglobal(S, "body");
  // When the call fails, pcall returns false and the message, so the error text ends up in the
  // global id.
  const std::string script = "ok, id, t = pcall(helper.DecodeToLua, {MsgID = " + std::to_string(Id("All")) + ", Buff = body})";
  const std::string want = Decode("All", body);

  auto dumpGlobal = [&](const char* name) {
    lua_getglobal(S, name);
    std::string out = Dump(S, -1);
    lua_pop(S, 1);
    return out;
  };
  int failed = 0;
  // Each limit moves the first refused allocation one call further, from the compiling of the
  // chunk through the decode until nothing is refused any more.
  for (long limit = 0; limit < 600; ++limit) {
    SCOPED_TRACE(limit);
    // Clears the tables of the pass before while there is no limit, so that this garbage does not
    // pile up from one limit to the next.
    lua_gc(S, LUA_GCCOLLECT, 0);
    budget.left = limit;
    const int status = luaL_dostring(S, script.c_str());
    // Lifted before anything is read back, because looking up globals and dumping tables may
    // allocate as well.
    budget.left = -1;
    if (status != LUA_OK) {  // the chunk itself could not be made
      lua_pop(S, 1);
      continue;
    }
    if (dumpGlobal("ok") == "true") {
      EXPECT_EQ(dumpGlobal("t"), want);
    } else {
      ++failed;
      EXPECT_EQ(dumpGlobal("id"), "\"not enough memory\"");
    }

    // The same limit again for the direct call, where the failure has to arrive as a C++
    // exception. Limits too small to compile the script have already left the loop body above.
    budget.left = limit;
    std::string error;
    try {
      ProtoLuaCodec::DecodeToLua(S, Id("All"), body.bytes);
      budget.left = -1;
      EXPECT_EQ(Dump(S, -1), want);
      lua_pop(S, 1);
    } catch (const ProtoCodecError& e) {
      error = e.what();
    }
    // A throw skips the reset inside the try block, so the limit has to be lifted here as well.
    budget.left = -1;
    if (!error.empty()) {
      // Lua's luaL_checkstack reports "stack overflow" whenever the stack cannot grow, even if the
      // cause is a refused allocation, so both texts are accepted.
      EXPECT_THAT(error, AnyOf(Eq("not enough memory"), HasSubstr("stack overflow")));
    }
    // Holds after success and after failure: a decode that fails must not leave half-built tables
    // on the stack.
    EXPECT_EQ(lua_gettop(S), 0);
  }
  // Without this check, the test would pass even if no limit had ever fallen inside a decode.
  EXPECT_GT(failed, 0);
  EXPECT_EQ(dumpGlobal("ok"), "true");  // the last limit let the whole decode through
  EXPECT_EQ(luaL_dostring(S, script.c_str()), LUA_OK);
  EXPECT_EQ(dumpGlobal("t"), want);
  lua_close(S);
}

TEST_F(ProtoLuaDecoderTest, NestingIsBoundedByTheDepthSetting) {
  const std::string tooDeep = kWireError + "message nesting is deeper than 64 levels";
  // Comparing the first 12 characters is enough to tell a table from a text starting with
  // "error:". 64 levels are just allowed, and 65 are one too many.
  EXPECT_EQ(Decode("Node", Nest(64)).substr(0, 12), "{child={chil");
  EXPECT_EQ(Decode("Node", Nest(65)), tooDeep);
  EXPECT_EQ(Decode("Node", Nest(2000)), tooDeep);
  // The setting is read when a decode runs, so the new bound holds for the very next call and also
  // appears in the error text.
  ProtoLuaCodec::MaxDepth = 2;
  EXPECT_EQ(Decode("Node", Nest(2)), "{child={child={v=0},v=1},v=2}");
  EXPECT_EQ(Decode("Node", Nest(3)), kWireError + "message nesting is deeper than 2 levels");
  // Unknown groups nest inside the reader's skip; they are bounded too.
  std::string groups;
  // The byte 2B is 43 = 5 * 8 + 3, a start-group tag for field 5. As no end tag follows, each one
  // opens inside the one before, 100000 deep.
  for (int i = 0; i < 100000; ++i) groups += "\x2B";
  EXPECT_EQ(Decode("Node", groups), kWireError + "group 43 without its end-group tag, or nested too deeply");
}

TEST_F(ProtoLuaDecoderTest, ScriptFunctionReturnsIdAndTableOrRaisesWithNoResults) {
  // The pointer and the length come from two equal temporaries. Both live until the end of the
  // statement, and Lua copies the bytes during the call.
  lua_pushlstring(L, Wire().V(1, 5).S(2, "n").bytes.data(), Wire().V(1, 5).S(2, "n").bytes.size());
  lua_setglobal(L, "body");
  const std::string sub = std::to_string(Id("Sub"));
  EXPECT_EQ(Run("id, t = helper.DecodeToLua({MsgID = " + sub + ", Buff = body})"), "");
  EXPECT_EQ(GlobalDump("id"), sub);
  EXPECT_EQ(GlobalDump("t"), "{name=\"n\",x=5}");
  // A record whose fields come through metamethods, as an exported type's would.
  EXPECT_EQ(Run("local r = setmetatable({}, {__index = function(_, k) if k == 'MsgID' then return " + sub +
                " end return body end}) id, t = helper.DecodeToLua(r)"),
            "");
  EXPECT_EQ(GlobalDump("t"), "{name=\"n\",x=5}");

  // Packing the results of pcall makes their number visible: n=2 means just false and the message.
  // The text is compared whole, so it must come without a script position in front.
  EXPECT_EQ(Run("results = table.pack(pcall(helper.DecodeToLua, {MsgID = 7, Buff = ''}))"), "");
  EXPECT_EQ(GlobalDump("results"), "{1=false,2=\"[Proto->Lua] 未定义的消息编号, MsgID = 7\",n=2}");
  EXPECT_EQ(Run("results = table.pack(pcall(helper.DecodeToLua, 5))"), "");
  EXPECT_EQ(GlobalDump("results"),
            "{1=false,2=\"[Proto->Lua] DecodeToLua needs a message record with MsgID and Buff\",n=2}");
  EXPECT_EQ(lua_gettop(L), 0);
}

// The connector's exported record, as listeners receive it.
TEST_F(ProtoLuaDecoderTest, ConnectorRecordsDecodeInPlace) {
  // Uses the engine's own environment instead of the fixture's state, because the exported KXW
  // types live there; the codec functions have to be registered in it separately.
  engine::lua::LuaEnv env;
  lua_State* S = env.State();
  lua_newtable(S);
  ProtoMgr::RegisterCodecFunctions(S, -1);
  lua_setglobal(S, "helper");
  const uint32_t id = Id("Sub");
  // The framed form is the message id as four bytes in the machine's byte order, followed by the
  // body.
  std::string framed(reinterpret_cast<const char*>(&id), 4);
  framed += Wire().V(1, 6).S(2, "rec").bytes;
  env.Globals().Set("framed", framed);
  auto r = env.DoString("local d = KXW.NetMsgData.FromByte(framed) local i, t = helper.DecodeToLua(d) return i, t.x, t.name");
  // An assertion, because the lines below index into the results.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInteger(), id);
  EXPECT_EQ(r[1].AsInteger(), 6);
  EXPECT_EQ(r[2].AsString(), "rec");
  // Another exported type is no record.
  EXPECT_THROW(env.DoString("helper.DecodeToLua(KXW.NetHttp)"), engine::lua::LuaError);
}

// A record type of the connector's own: the reader is replaceable.
bool ReadPrefixedRecord(lua_State* L, int index, uint32_t& id, const char*& data, size_t& size) {
  // Tests the exact type, because lua_tolstring would turn a number in that slot into a string in
  // place. The data handed back points into the Lua string and is valid while that string is
  // alive.
  if (lua_type(L, index) != LUA_TSTRING) return false;
  data = lua_tolstring(L, index, &size);
  // Guards the id copy and the subtraction below: size is unsigned and would wrap to a huge length
  // for a string of fewer than four bytes.
  if (size < 4) return false;
  std::memcpy(&id, data, 4);
  data += 4;
  size -= 4;
  return true;
}

TEST_F(ProtoLuaDecoderTest, RecordReaderCanBeReplaced) {
  ProtoLuaCodec::SetRecordReader(&ReadPrefixedRecord);
  uint32_t id = Id("Sub");
  std::string record(reinterpret_cast<const char*>(&id), 4);
  record += Wire().V(1, 3).bytes;
  lua_pushlstring(L, record.data(), record.size());
  lua_setglobal(L, "record");
  EXPECT_EQ(Run("id, t = helper.DecodeToLua(record)"), "");
  EXPECT_EQ(GlobalDump("t"), "{name=\"\",x=3}");
  // Once the reader is reset with null, a plain string no longer counts as a record and the same
  // call fails.
  ProtoLuaCodec::SetRecordReader(nullptr);
  EXPECT_NE(Run("helper.DecodeToLua(record)"), "");
}

// Finalizers run inside the decode's allocations; they may call the codec
// again or raise errors, and the decode must survive both.
TEST_F(ProtoLuaDecoderTest, KeyStringsBelongToTheirStateAcrossClosesThreadsAndOtherStates) {
  const Wire body = Wire().V(5, 3).S(9, "x").M(11, Wire().V(1, 7));
  const std::string want = Decode("All", body);
  // Decodes on the given state and pops the table again, so the calls below can switch between
  // states in any order without filling their stacks.
  auto decodeOn = [&](lua_State* s) {
    ProtoLuaCodec::DecodeToLua(s, Id("All"), body.bytes);
    std::string out = Dump(s, -1);
    lua_pop(s, 1);
    return out;
  };
  // A closed state's successor is often at its address, with a registry of its own.
  for (int i = 0; i < 4; ++i) {
    // The first decode on a new state meets key strings that were made for other states, and the
    // second can reuse what the first one left.
    lua_State* next = luaL_newstate();
    EXPECT_EQ(decodeOn(next), want) << i;
    EXPECT_EQ(decodeOn(next), want) << i;
    lua_close(next);
  }
  lua_State* beside = luaL_newstate();
  // A thread shares the registry of L, while the state beside it has its own. Alternating between
  // the three makes the decoder change state on each call. The thread stays on L's stack until the
  // pop below, which keeps it from being collected.
  lua_State* thread = lua_newthread(L);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(decodeOn(thread), want);
    EXPECT_EQ(decodeOn(beside), want);
    EXPECT_EQ(decodeOn(L), want);
  }
  lua_close(beside);
  lua_pop(L, 1);
  EXPECT_EQ(Decode("All", body), want);
}

TEST_F(ProtoLuaDecoderTest, FinalizersThatReenterOrRaiseDuringADecodeAreSafe) {
  Wire big;
  // 3000 messages, each with a table and a new string, allocate enough to make the collector work
  // while the decode is going on.
  for (int i = 0; i < 3000; ++i) big.M(20, Wire().V(1, static_cast<uint64_t>(i)).S(2, "name" + std::to_string(i)));
  lua_pushlstring(L, big.bytes.data(), big.bytes.size());
  lua_setglobal(L, "big");
  lua_pushlstring(L, Wire().V(1, 7).bytes.data(), Wire().V(1, 7).bytes.size());
  lua_setglobal(L, "small");
  const std::string ids = "all = " + std::to_string(Id("All")) + " sub = " + std::to_string(Id("Sub")) + "\n";
  // Collection is stopped while the 300 unreachable objects are made, so they are still waiting
  // when the decode starts. A pause of 0 then begins a new cycle without waiting for memory to
  // grow, and the high step multiplier speeds it along. The %s marks the place for an extra
  // statement inside the finalizer.
  const std::string setup = ids + R"(
    collectgarbage("stop")
    ran, wrong = 0, 0
    for i = 1, 300 do
      setmetatable({}, {__gc = function()
        ran = ran + 1
        local _, t = helper.DecodeToLua({MsgID = sub, Buff = small})
        if t.x ~= 7 then wrong = wrong + 1 end
        %s
      end})
    end
    collectgarbage("setpause", 0)
    collectgarbage("setstepmul", 1000)
    collectgarbage("restart")
  )";
  auto with = [&](const char* extra) {
    std::string s = setup;
    // The 2 is the length of the %s being replaced; an empty extra leaves a finalizer that only
    // decodes and counts.
    s.replace(s.find("%s"), 2, extra);
    return s;
  };

  ASSERT_EQ(Run(with("")), "");
  // The list counts from 1 and the names from 0, so entry 3000 holds name2999.
  EXPECT_EQ(Run("id, t = helper.DecodeToLua({MsgID = all, Buff = big}) n = #t.subs last = t.subs[3000].name"), "");
  EXPECT_EQ(GlobalDump("n"), "3000");
  EXPECT_EQ(GlobalDump("last"), "\"name2999\"");
  // Shows that finalizers really ran; otherwise a count of zero wrong results would mean nothing.
  EXPECT_NE(GlobalDump("ran"), "0");
  EXPECT_EQ(GlobalDump("wrong"), "0");

  ASSERT_EQ(Run(with("error('boom')")), "");
  std::string error = Run("helper.DecodeToLua({MsgID = all, Buff = big})");
  // Lua may wrap the finalizer's message in a text of its own, so the check looks for the word
  // inside it.
  EXPECT_NE(error.find("boom"), std::string::npos) << error;
  // A full collection stops at each raising finalizer; run the rest out.
  int collections = 0;
  while (!Run("collectgarbage('collect')").empty() && collections < 1000) ++collections;
  // At most 300 finalizers raise, once each, so the loop should end well below 1000; the bound
  // keeps a failure from becoming an endless loop.
  EXPECT_LT(collections, 1000);
  // After all the raised errors, the codec still has to decode correctly and the stack has to be
  // empty.
  EXPECT_EQ(Decode("Sub", Wire().V(1, 2)), "{name=\"\",x=2}");
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace Google::Protobuf::testing
