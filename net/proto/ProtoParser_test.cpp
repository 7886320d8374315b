/*
 * Feeds short proto texts to the parser and checks the descriptors, tags and log lines that come
 * out. Parsing puts messages and enums into ProtoMgr's name table and queues their fields; the tag
 * build that follows resolves user types and fills each message's FieldMap, and the tests then
 * look the results up by name. A text the parser refuses is reported in the log, while a tag build
 * that cannot finish throws ProtoBuildError, so the two kinds of failure are checked differently.
 * Parser state is process-wide, so loops that parse one text per case call Reset before the next.
 * The last test needs no text and checks the type tables directly.
 */
#include "net/proto/ProtoParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "net/proto/ProtoTesting.h"

namespace Google::Protobuf::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to ProtoFixture; it only gives these tests a suite name of their own.
struct ProtoParserTest : ProtoFixture {};

// A tag is the field number times 8 plus the wire type, so d = 4 as a double (wire type 1) gives 4
// * 8 + 1 = 33. The numbers are declared out of order to show that the tag depends on the number
// and not on the position.
TEST_F(ProtoParserTest, TagsFollowNumberAndWireTypeWithRepeatedScalarsPacked) {
  InitWith(R"(syntax = "proto3";
package game;
message Item {
  int32 id = 1;
}
message Tags {
  int32 a = 2;
  string s = 1;
  double d = 4;
  float f = 5;
  repeated int32 r = 3;
  repeated int32 rp = 10 [packed = true];
  repeated string rs = 6;
  repeated Item items = 9;
  Item one = 11;
  bool b = 12;
  fixed64 x64 = 13;
  sfixed32 sx32 = 14;
  bytes raw = 15;
  sint64 z = 16;
}
)");
  struct Case {
    const char* field;
    uint32_t tag;
    FieldType type;
    LabelType label;
  };
  // Repeated fields take wire type 2 whatever their element type: r = 3 gives 3 * 8 + 2 = 26,
  // although a single int32 would give 24. The packed option on rp changes nothing, because the
  // parser skips from the bracket to its end without reading it; rp = 10 gives 82 by the same
  // rule.
  const Case cases[] = {
      {"a", 16, FieldType::FT_Int32, LabelType::LT_Single},
      {"s", 10, FieldType::FT_String, LabelType::LT_Single},
      {"d", 33, FieldType::FT_Double, LabelType::LT_Single},
      {"f", 45, FieldType::FT_Float, LabelType::LT_Single},
      {"r", 26, FieldType::FT_Int32, LabelType::LT_Repeated},
      {"rp", 82, FieldType::FT_Int32, LabelType::LT_Repeated},
      {"rs", 50, FieldType::FT_String, LabelType::LT_Repeated},
      {"items", 74, FieldType::FT_Message, LabelType::LT_Repeated},
      {"one", 90, FieldType::FT_Message, LabelType::LT_Single},
      {"b", 96, FieldType::FT_Bool, LabelType::LT_Single},
      {"x64", 105, FieldType::FT_FixeD64, LabelType::LT_Single},
      {"sx32", 117, FieldType::FT_Sfixed32, LabelType::LT_Single},
      {"raw", 122, FieldType::FT_Bytes, LabelType::LT_Single},
      {"z", 128, FieldType::FT_Sint64, LabelType::LT_Single},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const ProtoField& f = Field("Tags", c.field);
    EXPECT_EQ(f.Tag, c.tag);
    EXPECT_EQ(f.FieldType, c.type);
    EXPECT_EQ(f.LabelType, c.label);
    EXPECT_EQ(f.BindMsg, &Msg("Tags"));
    // The map has to hand back the very descriptor that Field found, not an equal copy, since
    // other descriptors refer to fields and messages by address.
    EXPECT_EQ(Msg("Tags").FieldMap.Find(c.tag), &f);
  }
  EXPECT_EQ(Field("Tags", "items").UserDefined, &Msg("Item"));
  // UserDefined is set only for fields whose type word is no built-in type, so a scalar keeps it
  // null.
  EXPECT_EQ(Field("Tags", "a").UserDefined, nullptr);
  EXPECT_THAT(LogTexts(), IsEmpty());
}

// The key and value words are trimmed before the entry name is made, so both spellings of the
// int32 to string map give map_int32_string. The second one finds that name in the table and
// reuses the entry; making another would queue a second key and value for the same name.
TEST_F(ProtoParserTest, MapFieldSharesOneEntryMessagePerKeyAndValueType) {
  InitWith(R"(syntax = "proto3";
message A {
  map<int32, string> names = 7;
  map< int32 ,string > more = 8;
  map<string, B> bs = 9;
}
message B {
  int32 v = 1;
}
)");
  const ProtoMessage& entry = Msg("map_int32_string");
  EXPECT_THAT(FieldOrder("map_int32_string"), ElementsAre("key", "value"));
  // The entry numbers its fields itself, key 1 and value 2. That gives 1 * 8 + 0 = 8 for the int32
  // key and 2 * 8 + 2 = 18 for the string value.
  EXPECT_EQ(Field("map_int32_string", "key").Tag, 8u);
  EXPECT_EQ(Field("map_int32_string", "value").Tag, 18u);
  const ProtoField& names = Field("A", "names");
  // 7 * 8 + 2. The label is LT_Map and not LT_Repeated, so the 2 comes from the field's own type,
  // which the build has turned from FT_Unknown into FT_Message.
  EXPECT_EQ(names.Tag, 58u);
  EXPECT_EQ(names.LabelType, LabelType::LT_Map);
  EXPECT_EQ(names.FieldType, FieldType::FT_Message);
  EXPECT_EQ(names.UserDefined, &entry);
  EXPECT_EQ(Field("A", "more").UserDefined, &entry);
  // B is declared after the map that uses it. This works because type words are looked up in the
  // tag build, when the whole text has been registered.
  EXPECT_EQ(Field("map_string_B", "value").UserDefined, &Msg("B"));
  EXPECT_EQ(Field("A", "bs").UserDefined, &Msg("map_string_B"));
}

// The entry's name contains a dot. Looked up as an ordinary type word, map_string_pkg.Item would
// be cut down to Item and the map field would point at the value message; the pointer kept in
// MapEntry avoids that lookup. The value field does go through it, and there the cut is wanted:
// pkg.Item becomes Item.
TEST_F(ProtoParserTest, MapValueTypeWithPackagePrefixResolvesItsEntryNotTheValueType) {
  InitWith(R"(message Item {
  int32 id = 1;
}
message Bag {
  map<string, pkg.Item> items = 1;
}
)");
  const ProtoField& items = Field("Bag", "items");
  EXPECT_EQ(items.UserDefined, &Msg("map_string_pkg.Item"));
  EXPECT_EQ(Field("map_string_pkg.Item", "value").UserDefined, &Msg("Item"));
}

// In a message marked IsPosition the parser lowers the field names and replaces the declared type
// with FT_Int32ToF, for int32 and sint32 alike. The fields must therefore be looked up by their
// lower-case names.
TEST_F(ProtoParserTest, PositionMessagesGetLowerCaseScaledFields) {
  InitWith(R"(message Coord {
  int32 X = 1;
  int32 Z = 2;
}
message BuildingVirtualPosition {
  sint32 PosX = 1;
}
message Plain {
  int32 X = 1;
}
)");
  for (auto [msg, field, tag] : {std::tuple{"Coord", "x", 8u}, {"Coord", "z", 16u}, {"BuildingVirtualPosition", "posx", 8u}}) {
    SCOPED_TRACE(field);
    const ProtoField& f = Field(msg, field);
    EXPECT_EQ(f.FieldType, FieldType::FT_Int32ToF);
    // FT_Int32ToF has wire type 0, so the change of type leaves the tags of a plain int32: 1 * 8 =
    // 8 and 2 * 8 = 16.
    EXPECT_EQ(f.Tag, tag);
  }
  EXPECT_TRUE(Msg("Coord").IsPosition);
  // The same declaration in a message that is no position keeps both its upper-case name and its
  // type.
  EXPECT_EQ(Field("Plain", "X").FieldType, FieldType::FT_Int32);
}

// A type word loses everything up to its last dot, then is tried as owner name, underscore, word,
// and after that as the bare word. In M, pkg.deep.Top becomes Top, misses as M_Top and is found as
// Top.
TEST_F(ProtoParserTest, UserTypesResolveToOwnNestedEnumThenTopLevelNameWithoutPackage) {
  InitWith(R"(enum Top {
  T0 = 0;
}
message M {
  enum E { A = 0; B = 1; }
  E e = 1;
  pkg.deep.Top t = 2;
  M.E qualified = 3;
}
)");
  // A nested enum is registered under its owner's name and an underscore; nothing is registered
  // under the bare name E.
  const ProtoStructBase* me = ProtoMgr::MessageMap().Find("M_E");
  ASSERT_NE(me, nullptr);
  ASSERT_TRUE(me->IsEnum());
  EXPECT_EQ(me->AsEnum()->EnumElementMap, (std::map<uint32_t, std::string>{{0, "A"}, {1, "B"}}));
  EXPECT_EQ(Msg("M").InnerEnum.at("M_E"), me);
  EXPECT_EQ(Field("M", "e").UserDefined, me);
  EXPECT_EQ(Field("M", "e").FieldType, FieldType::FT_Enum);
  EXPECT_EQ(Field("M", "t").UserDefined, ProtoMgr::MessageMap().Find("Top"));
  // "M.E" drops up to its dot and finds M's own E.
  EXPECT_EQ(Field("M", "qualified").UserDefined, me);
}

// In the first three cases the enum exists, but only as M_E. N looks for N_E and then E, and
// writing M.E does not help because the qualifier is dropped first. A map value belongs to its
// entry message, so the lookup tries map_int32_E_E and then E, not the enum of the message that
// declares the map.
TEST_F(ProtoParserTest, UnresolvedTypesStopTheBuildAfterTheirAssertion) {
  struct Case {
    const char* name;
    const char* text;
    const char* assertion;
  };
  const Case cases[] = {
      {"enum of another message",
       "message M {\n  enum E { A = 0; }\n}\nmessage N {\n  E e = 1;\n}\n",
       "Assert Failed: 字段 FieldType 类型没有定义, type = E, msg = N"},
      {"qualified enum of another message",
       "message M {\n  enum E { A = 0; }\n}\nmessage N {\n  M.E e = 1;\n}\n",
       "Assert Failed: 字段 FieldType 类型没有定义, type = M.E, msg = N"},
      {"map value enum of the same message",
       "message M {\n  enum E { A = 0; }\n  map<int32, E> m = 1;\n}\n",
       "Assert Failed: 字段 FieldType 类型没有定义, type = E, msg = map_int32_E"},
      {"type from an imported text that is not listed",
       "import \"other.proto\";\nmessage M {\n  Other o = 1;\n}\n",
       "Assert Failed: 字段 FieldType 类型没有定义, type = Other, msg = M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text itself parsed, so its name stays in the set of loaded texts and M stays registered.
    // Without a reset the next case's a.proto would not be read at all.
    Reset();
    EXPECT_THROW(InitWith(c.text), ProtoBuildError);
    auto texts = LogTexts();
    EXPECT_TRUE(Logged(texts, c.assertion)) << ::testing::PrintToString(texts);
    // An import statement is read and dropped. The path list proves that it makes the loader fetch
    // nothing.
    EXPECT_EQ(loadedPaths, std::vector<std::string>{"proto/a.proto"});
  }
}

// The first build tags x, then stops at l and removes what it has finished from the queue, leaving
// l as the one pending field. If x stayed queued, the second build would find its tag 8 taken and
// throw again.
TEST_F(ProtoParserTest, AFailedBuildKeepsTheUnresolvedFieldForALaterBuild) {
  EXPECT_THROW(InitWith({{"a.proto", "message A {\n  int32 x = 1;\n  Later l = 2;\n}\n"}}), ProtoBuildError);
  EXPECT_EQ(ProtoParser::PendingFieldCount(), 1u);
  InitWith({{"b.proto", "message Later {\n  int32 y = 1;\n}\n"}});
  EXPECT_EQ(Field("A", "l").UserDefined, &Msg("Later"));
  EXPECT_THAT(FieldOrder("A"), ElementsAre("x", "l"));
  EXPECT_EQ(ProtoParser::PendingFieldCount(), 0u);
}

// Both fields give 1 * 8 + 0 = 8. Unlike a field with a missing type, the one that hits a taken
// tag leaves the queue with its report, since no later text could free the tag; the next build can
// then succeed.
TEST_F(ProtoParserTest, DuplicateTagStopsTheBuildAndIsNotRetried) {
  EXPECT_THROW(InitWith("message A {\n  int32 x = 1;\n  int32 y = 1;\n}\n"), ProtoBuildError);
  EXPECT_TRUE(Logged(LogTexts(), "Assert Failed: [.proto解析]消息A字段id重复，id = 1, tag = 8"));
  EXPECT_EQ(ProtoParser::PendingFieldCount(), 0u);
  EXPECT_NO_THROW(InitWith({{"b.proto", "message B {\n  int32 z = 1;\n}\n"}}));
}

// The build goes group by group, so a field joins the others of its type word however late it is
// declared: t comes before a, and b before m. The map's key and value join the int32 and string
// groups too, but land in the entry's own FieldMap. Field indexes follow this order, not the
// declaration.
TEST_F(ProtoParserTest, FieldMapIsOrderedByTypeWordFirstQueuedThenDeclaration) {
  InitWith(R"(message M {
  string s = 1;
  int32 a = 2;
  map<int32, string> m = 3;
  string t = 4;
  int32 b = 5;
}
)");
  // Type words in first-queue order: string, int32, (map key int32), (map value string), map_int32_string.
  EXPECT_THAT(FieldOrder("M"), ElementsAre("s", "t", "a", "b", "m"));
}

// A field's number ends at a semicolon or an opening bracket, options are skipped to their closing
// bracket, and semicolons count as space before the next word. The reader thus stands at the next
// member without needing a line break.
TEST_F(ProtoParserTest, EveryFieldAndEnumElementOfALineIsDeclared) {
  InitWith(
      "message M {\n  int32 a = 1; int32 b = 2 [deprecated = true]; int32 c = 3;\n  int32 d = 4;\n}\n"
      "message P { int32 x = 1; string y = 2; }\nmessage Q { P p = 1; }\nenum E { X = 0; Y = 1; Z = 2; }\n");
  EXPECT_THAT(LogTexts(), IsEmpty());
  EXPECT_THAT(FieldOrder("M"), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(FieldOrder("P"), ElementsAre("x", "y"));
  EXPECT_EQ(Field("P", "y").Tag, 18u);
  EXPECT_EQ(Field("Q", "p").UserDefined, &Msg("P"));
  const ProtoEnum* e = ProtoMgr::MessageMap().Find("E")->AsEnum();
  EXPECT_EQ(e->EnumElementMap, (std::map<uint32_t, std::string>{{0, "X"}, {1, "Y"}, {2, "Z"}}));
}

// Any line whose first visible character is a slash or a star is skipped whole, and this is all
// the parser knows of block comments. The text's block comment passes because its inner lines
// begin with a star. Members after a comment must still be found, and the log must stay empty.
TEST_F(ProtoParserTest, CommentsTopLevelStatementsAndOptionsAreSkipped) {
  InitWith(R"(// leading comment
syntax = "proto3"; // trailing
/* block comment
 * whose lines begin with a star
 */
package game.world;
import "common.proto";
option java_package = "x.y";
message M {
  // comment in a message
  int32 a = 1 [deprecated = true]; // trailing
  /* another */
  string b = 2;
}
enum E {
  // comment in an enum
  E0 = 0;
  E1 = 1; // trailing
}
)");
  EXPECT_THAT(FieldOrder("M"), ElementsAre("a", "b"));
  EXPECT_EQ(ProtoMgr::MessageMap().Find("E")->AsEnum()->EnumElementMap.size(), 2u);
  EXPECT_THAT(LogTexts(), IsEmpty());
}

// The syntax check reports and lets the parse go on, so the message is still built. The labels
// optional and required are stored as written.
TEST_F(ProtoParserTest, ProtoTwoSyntaxIsAcceptedWithItsAssertion) {
  InitWith("syntax = \"proto2\";\nmessage M {\n  optional int32 a = 1;\n  required string b = 2;\n}\n");
  EXPECT_THAT(LogTexts(), ElementsAre("Assert Failed: [.proto解析]目前只支持 proto3 格式, p = proto2"));
  EXPECT_EQ(Field("M", "a").LabelType, LabelType::LT_Optional);
  EXPECT_EQ(Field("M", "b").LabelType, LabelType::LT_Required);
}

// Texts that fail, with the lines they log in order; the manager adds the
// file failure line last.
TEST_F(ProtoParserTest, FailingTextsLogTheirReasonAndKeepWhatWasRegisteredBefore) {
  const std::string fileFailed = ".proto 文件解析失败, file = a.proto";
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> logged;
  };
  // Put before the message of an exception that ends a text at once, such as a bad number or a
  // duplicate. The exception skips the reports of the enclosing levels, so those cases log one
  // parser line, besides an assertion where a name is defined twice.
  const std::string abortPrefix = "[.proto解析]解析异常, nexception = ";
  const Case cases[] = {
      {"nested message", "message Ok {\n  int32 a = 1;\n}\nmessage M {\n  message N {\n  }\n}\n",
       {"[.proto解析]语法错误，尚未支持的message内嵌关键字 w = message", "[.proto解析]语法错误，msg = M",
        "[.proto解析]语法错误，w = message", fileFailed}},
      {"oneof", "message M {\n  oneof x {\n  }\n}\n",
       {"[.proto解析]语法错误，尚未支持的message内嵌关键字 w = oneof", "[.proto解析]语法错误，msg = M",
        "[.proto解析]语法错误，w = message", fileFailed}},
      {"reserved", "message M {\n  reserved 2;\n}\n",
       {"[.proto解析]语法错误，尚未支持的message内嵌关键字 w = reserved", "[.proto解析]语法错误，msg = M",
        "[.proto解析]语法错误，w = message", fileFailed}},
      {"option in a message", "message M {\n  option deprecated = true;\n}\n",
       {"[.proto解析]语法错误，尚未支持的message内嵌关键字 w = option", "[.proto解析]语法错误，msg = M",
        "[.proto解析]语法错误，w = message", fileFailed}},
      {"text ends inside a message", "message M {\n  int32 a = 1;\n",
       {"[.proto解析]语法错误，msg = M", "[.proto解析]语法错误，w = message", fileFailed}},
      {"message without brace", "message M\n",
       {"[.proto解析]语法错误, 丢失 ‘{’，message = M", "[.proto解析]语法错误，w = message", fileFailed}},
      {"enum without brace", "enum E\n",
       {"[.proto解析]语法错误, 丢失 ‘{’，enum = E", "[.proto解析]语法错误，w = enum", fileFailed}},
      {"text ends inside an enum", "enum E {\n  A = 0;\n",
       {"[.proto解析]语法错误，enum = E", "[.proto解析]语法错误，w = enum", fileFailed}},
      {"service", "service S {\n}\n",
       {"[.proto解析] service 类型字段尚未支持.", "[.proto解析]语法错误，w = service", fileFailed}},
      {"unknown keyword", "messages M {\n}\n",
       {"[.proto解析]语法错误，无法识别的 TopLevel 关键字, w = messages, next = \u0020",
        "[.proto解析]语法错误，w = messages", fileFailed}},
      {"block comment line without a star",
       "/* a block comment\n   whose second line has no star\n*/\nmessage M {\n}\n",
       {"[.proto解析]语法错误，无法识别的 TopLevel 关键字, w = whose, next = \u0020",
        "[.proto解析]语法错误，w = whose", fileFailed}},
      {"field number not a number", "message M {\n  int32 a = one;\n}\n",
       {abortPrefix + "line 2: field a: 'one' is not a field number", fileFailed}},
      {"field without a number reads the next line as its number", "message M {\n  int32 a;\n}\n",
       {abortPrefix + "line 2: field a: '' is not a field number", fileFailed}},
      {"second field of a line without a number", "message M {\n\n  int32 a = 1; int32 b;\n}\n",
       {abortPrefix + "line 3: field b: '' is not a field number", fileFailed}},
      {"field options without their end", "message M {\n  int32 a = 1 [deprecated = true;\n}\n",
       {abortPrefix + "line 2: field a: its options have no closing ']'", fileFailed}},
      {"field cut by the end of the text", "message M {\n  int32 a",
       {"[.proto解析]语法错误，msg = M", "[.proto解析]语法错误，w = message", fileFailed}},
      {"negative enum value", "enum E {\n  A = -1;\n}\n",
       {abortPrefix + "line 2: enum E.A: '-1' is not an enum value", fileFailed}},
      {"hexadecimal enum value", "enum E {\n  A = 0x1;\n}\n",
       {abortPrefix + "line 2: enum E.A: '0x1' is not an enum value", fileFailed}},
      {"option in an enum", "enum E {\n  option allow_alias = true;\n  A = 0;\n}\n",
       {abortPrefix + "line 2: enum E.option: 'true' is not an enum value", fileFailed}},
      {"enum alias", "enum E {\r\n  A = 0;\r\n  B = 0;\r\n}\r\n",
       {abortPrefix + "line 3: enum E: value 0 is used twice", fileFailed}},
      {"message defined twice", "message M {\n}\nmessage M {\n}\n",
       {"Assert Failed: [.proto解析]消息重复定义, msg = M", abortPrefix + "line 4: message M is defined twice",
        fileFailed}},
      {"enum defined twice", "enum E {\n}\nenum E {\n}\n",
       {"Assert Failed: [.proto解析]enum重复定义, enum = E", abortPrefix + "line 4: enum E is defined twice",
        fileFailed}},
      {"stray character at top level", "message Ok {\n}\n}\nmessage Lost {\n}\n",
       {"Assert Failed: [.proto解析]Top level 未知格式， next = }", fileFailed}},
      {"map without brackets", "message M {\n  map int32 m = 1;\n}\n",
       {"[.proto解析]括号读取异常，'<' 之前有异常字符", "[.proto解析]语法错误，msg = M", "[.proto解析]语法错误，w = message",
        fileFailed}},
      {"map with one type", "message M {\n  map<int32> m = 1;\n}\n",
       {"[.proto解析]语法错误，msg = M", "[.proto解析]语法错误，w = message", fileFailed}},
      {"map brackets unbalanced", "message M {\n  map<int32, string m = 1;\n}\n",
       {"[.proto解析]括号读取异常，左右括号数量不匹配，BrecketPair = 1", "[.proto解析]语法错误，msg = M",
        "[.proto解析]语法错误，w = message", fileFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    EXPECT_NO_THROW(InitWith(c.text)) << "a refused text leaves nothing for the tag build";
    EXPECT_EQ(LogTexts(), c.logged);
    // Holds also for the cases where a complete message Ok stands before the error: the name table
    // is cut back to its size before the text.
    EXPECT_EQ(ProtoMgr::MessageMap().size(), 0u) << "a refused text registers nothing";
    EXPECT_EQ(ProtoParser::PendingFieldCount(), 0u);
  }
}

// The size of the name table is noted per text, so refusing a.proto takes away Ok, Bad and the map
// entry but leaves Good from the text before it.
TEST_F(ProtoParserTest, ARefusedTextRegistersNothingAndIsReadAgainByALaterInitialisation) {
  const std::string refused =
      "message Ok {\n  Bad b = 1;\n  map<int32, Bad> m = 2;\n}\nmessage Bad {\n  oneof x {\n  }\n}\n";
  files["proto/good.proto"] = "message Good {\n  int32 a = 1;\n}\n";
  files["proto/a.proto"] = refused;
  EXPECT_NO_THROW(ProtoMgr().Init("proto", "", {"good.proto", "a.proto"}));
  EXPECT_TRUE(Logged(LogTexts(), ".proto 文件解析失败, file = a.proto"));
  EXPECT_THAT(FieldOrder("Good"), ElementsAre("a"));
  for (const char* name : {"Ok", "Bad", "map_int32_Bad"}) EXPECT_EQ(ProtoMgr::MessageMap().Find(name), nullptr) << name;
  EXPECT_NE(ProtoMgr().GetMsgidDef().count("Good"), 0u);

  // Mended, the same name is read again and registers.
  files["proto/a.proto"] = "message Ok {\n  Bad b = 1;\n  map<int32, Bad> m = 2;\n}\nmessage Bad {\n}\n";
  // The refused name was taken out of the loaded set, so a.proto is read again. The name
  // good.proto is still in it and is skipped; parsing it twice would report Good as a duplicate.
  ProtoMgr().Init("proto", "", {"good.proto", "a.proto"});
  EXPECT_THAT(LogTexts(), IsEmpty());
  EXPECT_EQ(Field("Ok", "b").UserDefined, &Msg("Bad"));
  EXPECT_EQ(Field("Ok", "m").UserDefined, &Msg("map_int32_Bad"));

  // A name an earlier text defined keeps that definition.
  files["proto/b.proto"] = "message Good {\n  int32 second = 1;\n}\nmessage New {\n}\n";
  // The text is refused at the closing brace of its Good, before New is read. The field named
  // second had already been queued and is taken back, so it never reaches the first Good.
  ProtoMgr().Init("proto", "", {"b.proto"});
  EXPECT_THAT(FieldOrder("Good"), ElementsAre("a"));
  EXPECT_EQ(ProtoMgr::MessageMap().Find("New"), nullptr);
}

// Stepping over the character is what keeps the member loop from meeting it forever. After the
// equals sign, M reads on normally. Enum elements have no option handling: past the bracket,
// deprecated is read as an element whose value "true]" is no number, and that refuses the text.
// The two bodies are in separate texts so that M survives.
TEST_F(ProtoParserTest, StrayCharacterInABodyIsReportedAndSteppedOver) {
  InitWith({{"m.proto", "message M {\n  = int32 a = 1;\n  int32 b = 2;\n}\n"},
            {"e.proto", "enum E {\n  A = 0 [deprecated = true];\n}\n"}});
  auto texts = LogTexts();
  EXPECT_TRUE(Logged(texts, "Assert Failed: [.proto解析]ParseMessage未知格式， next = ="));
  EXPECT_THAT(FieldOrder("M"), ElementsAre("a", "b"));
  // The enum's bracket is stepped over; what follows it is no element.
  EXPECT_TRUE(Logged(texts, "Assert Failed: [.proto解析]ParseEnum未知格式， next = ["));
  EXPECT_TRUE(Logged(texts, ".proto 文件解析失败, file = e.proto"));
}

// Loaded texts are remembered by the name in the list, without the folder. Neither the repeated
// name nor the second call with a trailing slash leads to another read.
TEST_F(ProtoParserTest, EachTextIsParsedOncePerProcess) {
  files["proto/a.proto"] = "message A {\n  int32 x = 1;\n}\n";
  ProtoMgr().Init("proto", "", {"a.proto", "a.proto"});
  ProtoMgr().Init("proto/", "", {"a.proto"});
  EXPECT_EQ(loadedPaths, std::vector<std::string>{"proto/a.proto"});
  EXPECT_THAT(LogTexts(), IsEmpty());
}

TEST_F(ProtoParserTest, TextThatDoesNotLoadIsReportedAndOthersStillLoad) {
  files["p/b.proto"] = "message B {\n  int32 x = 1;\n}\n";
  ProtoMgr().Init("p", "", {"missing.proto", "b.proto"});
  // The parser's line shows the path with its folder, the manager's line the bare name from the
  // list. A text that fails to load does not stop the ones listed after it.
  EXPECT_THAT(LogTexts(), ElementsAre("[.proto解析]解析异常, file = p/missing.proto\nexception = the text does not load",
                                      ".proto 文件解析失败, file = missing.proto"));
  EXPECT_THAT(FieldOrder("B"), ElementsAre("x"));
}

// A character outside the word set ends the name, and the parser then skips to the opening brace.
// A name with such a character is therefore cut short without an error, and AⅠB registers as A.
TEST_F(ProtoParserTest, WordsAreLettersDecimalDigitsDotsAndUnderscores) {
  struct Case {
    const char* name;
    const char* registered;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"AÉé", "AÉé"},          // Lu, Ll
           {"Aǅ", "Aǅ"},            // Lt
           {"Aʰ", "Aʰ"},            // Lm
           {"A中", "A中"},          // Lo
           {"A٣", "A٣"},            // Nd
           {"A_1", "A_1"},
           {"AⅠB", "A"},            // Nl
           {"A〇B", "A"},           // Nl
           {"A²B", "A"},            // No
           {"A\u0301B", "A"},      // Mn
       }) {
    Reset();
    InitWith(std::string("message ") + c.name + " {\n  int32 x = 1;\n}\n");
    EXPECT_NE(ProtoMgr::MessageMap().Find(c.registered), nullptr) << c.name;
    // Where the name is cut, the full spelling must not be in the table as well. The string_view
    // makes this a comparison of text and not of pointers.
    if (std::string_view(c.name) != c.registered) {
      EXPECT_EQ(ProtoMgr::MessageMap().Find(c.name), nullptr) << c.name;
    }
  }
}

// The stream form has no name, so it passes by the set of loaded texts, and it runs without the
// manager's Init. That is why the test calls BuildTag itself before it looks at any field order.
TEST_F(ProtoParserTest, StreamFormReadsUtf8WithOrWithoutByteOrderMark) {
  std::istringstream withBom("\xEF\xBB\xBF" "message 位置 {\n  int32 名字 = 1;\n}\n");
  EXPECT_TRUE(ProtoParser::ParseFromFile(withBom));
  std::istringstream plain("enum Ē {\n  Ā = 0;\n}\n");
  EXPECT_TRUE(ProtoParser::ParseFromFile(plain));
  EXPECT_TRUE(ProtoParser::BuildTag());
  EXPECT_THAT(FieldOrder("位置"), ElementsAre("名字"));
  EXPECT_NE(ProtoMgr::MessageMap().Find("Ē"), nullptr);
}

TEST(ProtoDescriptorTest, TablesMapTypeWordsAndWireTypes) {
  struct Case {
    const char* word;
    FieldType type;
    uint32_t wire;
  };
  const Case cases[] = {
      {"double", FieldType::FT_Double, 1},     {"float", FieldType::FT_Float, 5},
      {"int64", FieldType::FT_Int64, 0},       {"uint64", FieldType::FT_Uint64, 0},
      {"int32", FieldType::FT_Int32, 0},       {"fixed64", FieldType::FT_FixeD64, 1},
      {"fixed32", FieldType::FT_Fixed32, 5},   {"bool", FieldType::FT_Bool, 0},
      {"string", FieldType::FT_String, 2},     {"group", FieldType::FT_Group, 3},
      {"bytes", FieldType::FT_Bytes, 2},       {"uint32", FieldType::FT_Uint32, 0},
      {"sfixed32", FieldType::FT_Sfixed32, 5}, {"sfixed64", FieldType::FT_Sfixed64, 1},
      {"sint32", FieldType::FT_Sint32, 0},     {"sint64", FieldType::FT_Sint64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    FieldType t;
    EXPECT_TRUE(ProtoDescriptor::TryParseFieldType(c.word, t));
    EXPECT_EQ(t, c.type);
    EXPECT_EQ(ProtoDescriptor::GetWireType(t), c.wire);
    // Wire type 2 is the length-delimited one in the protobuf encoding, so both functions have to
    // agree for every word in the table.
    EXPECT_EQ(ProtoDescriptor::IsLengthDelimited(t), c.wire == 2);
  }
  // Starts as a real type to show that a miss overwrites it. The parser ignores the returned false
  // and relies on FT_Unknown, which tells the tag build to look the word up as a user type.
  // Matching is case-sensitive, so Int32 is such a word.
  FieldType t = FieldType::FT_Int32;
  for (const char* word : {"Int32", "int", "", "Item", "FT_Int32ToF", "message", "enum"}) {
    EXPECT_FALSE(ProtoDescriptor::TryParseFieldType(word, t)) << word;
    EXPECT_EQ(t, FieldType::FT_Unknown);
  }
  EXPECT_EQ(ProtoDescriptor::GetWireType(FieldType::FT_Message), 2u);
  EXPECT_EQ(ProtoDescriptor::GetWireType(FieldType::FT_Enum), 0u);
  EXPECT_EQ(ProtoDescriptor::GetWireType(FieldType::FT_Int32ToF), 0u);
  // An unresolved field has no wire type at all, which the empty optional expresses; 0 would be a
  // valid one.
  EXPECT_FALSE(ProtoDescriptor::FieldWire(FieldType::FT_Unknown).has_value());
  EXPECT_EQ(ProtoDescriptor::GetMapMessageName("int32", "string"), "map_int32_string");
}

}  // namespace
}  // namespace Google::Protobuf::testing
