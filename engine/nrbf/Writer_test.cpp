/*
 * Checks the writer in two ways: against byte streams spelled out by hand, and by reading back
 * what was written. The golden builders use StreamBytes, which shares no code with the writer, so
 * a mistake in tags, ids or order shows up as a byte difference. The sample and the log record are
 * both compared as written and parsed from their golden bytes; the other tests look at values,
 * sharing, null runs, dictionary layout and refusals. Ids in the golden streams follow the order
 * in which members are added, so trees and streams must be changed together.
 */
#include "engine/nrbf/Writer.h"

#include <gtest/gtest.h>

#include "engine/nrbf/GenericDictionary.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/StreamBytes.h"

namespace engine::nrbf {
namespace {

constexpr const char* kFramework = "Framework, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr const char* kStringAqn =
    "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr const char* kInt32Aqn =
    "System.Int32, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Each argument has its own brackets because its library part contains commas; without them the
// comma between the two arguments could not be told apart. These names must equal what
// NewDictionary produces, character for character.
std::string DictName() {
  return std::string("System.Collections.Generic.Dictionary`2[[") + kStringAqn + "],[" + kInt32Aqn + "]]";
}
std::string PairName() {
  return std::string("System.Collections.Generic.KeyValuePair`2[[") + kStringAqn + "],[" + kInt32Aqn + "]]";
}
std::string ComparerName() {
  return std::string("System.Collections.Generic.GenericEqualityComparer`1[[") + kStringAqn + "]]";
}

// A class with a string, an enum, an int, a string array and a dictionary, as
// the format lays it out record by record.
std::vector<uint8_t> GoldenSample() {
  // Ids run through one counter in order of first meeting: root 1, library 2, "first" 3, the enum
  // -4, tags 5, scores 6. The queued objects continue with "a" 7, comparer 8, pairs 9, first pair
  // -10, "x" 11, second pair -12, "y" 13. Inserting anything that takes an id shifts all later
  // numbers, including the references.
  StreamBytes s;
  s.Header(1);
  s.U8(12).I32(2).Str(kFramework);                                   // BinaryLibrary 2
  s.U8(5).I32(1).Str("Demo.Sample").I32(5)                           // ClassWithMembersAndTypes 1
      .Str("name").Str("kind").Str("count").Str("tags").Str("scores")
      .U8(1).U8(4).U8(0).U8(6).U8(3)                                 // String, Class, Primitive, StringArray, SystemClass
      .Str("Demo.Sample+Kind").I32(2)                                // kind: class in library 2
      .U8(8)                                                         // count: Int32
      .Str(DictName())                                               // scores
      .I32(2);                                                       // library of Demo.Sample
  s.U8(6).I32(3).Str("first");                                       // name
  // The enum sits between the root's own members because value types are written in place. Its
  // library was already declared for the root, so it just names id 2.
  s.U8(5).I32(-4).Str("Demo.Sample+Kind").I32(1).Str("value__")     // kind, inline value type
      .U8(0).U8(8).I32(2)
      .I32(2);                                                       // value__ = 2
  // Four raw bytes with no tag, as the root's record already declared this member an Int32.
  s.I32(7);                                                          // count
  // Tags and scores leave only references here; their records follow once the root is complete, in
  // the same order.
  s.U8(9).I32(5);                                                    // tags -> 5
  s.U8(9).I32(6);                                                    // scores -> 6
  s.U8(17).I32(5).I32(3);                                            // ArraySingleString 5, three elements
  s.U8(6).I32(7).Str("a");
  s.U8(10);                                                          // null
  s.U8(9).I32(3);                                                    // "first" again, by reference
  // A system class has no library, so this record ends with the member types and, unlike the
  // root's, carries no library id.
  s.U8(4).I32(6).Str(DictName()).I32(4)                              // SystemClassWithMembersAndTypes 6
      .Str("Version").Str("Comparer").Str("HashSize").Str("KeyValuePairs")
      .U8(0).U8(3).U8(0).U8(3)
      .U8(8).Str(ComparerName()).U8(8).Str(PairName() + "[]");
  s.I32(2).U8(9).I32(8).I32(3).U8(9).I32(9);                         // Version 2, Comparer -> 8, HashSize 3, pairs -> 9
  s.U8(4).I32(8).Str(ComparerName()).I32(0);                         // the comparer: no members
  // Pairs are neither primitives, strings nor plain objects, so the array needs the general
  // record, which spells out its shape and element type.
  s.U8(7).I32(9).U8(0).I32(1).I32(2).U8(3).Str(PairName());          // BinaryArray 9: single, rank 1, length 2
  s.U8(4).I32(-10).Str(PairName()).I32(2).Str("key").Str("value")    // first pair, inline
      .U8(1).U8(0).U8(8);
  s.U8(6).I32(11).Str("x").I32(1);
  // The second pair has the layout of the first, so it gives only its own id and the first pair's,
  // both negative, followed directly by its values.
  s.U8(1).I32(-12).I32(-10);                                         // second pair: ClassWithId, metadata -10
  s.U8(6).I32(13).Str("y").I32(2);
  s.End();
  return s.bytes;
}

// Each search resumes one byte after the last hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::vector<uint8_t>& bytes, std::string_view text) {
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t n = 0;
  for (size_t at = all.find(text); at != std::string_view::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

// Members are added in the order the golden stream expects. The second "first" inside tags is
// deliberate: it must come out as a reference to the name's string, and the nullptr as a lone null
// record.
Value BuildSample(Document& doc) {
  ClassObject* root = doc.NewClass("Demo.Sample", kFramework);
  root->Add("name", "first");
  root->Add("kind", doc.NewEnum("Demo.Sample+Kind", kFramework, 2));
  root->Add("count", 7);
  root->Add("tags", doc.NewArray(MemberType::String(), {"a", nullptr, "first"}));
  root->Add("scores", NewDictionary(doc, MemberType::String(), MemberType::Of(PrimitiveType::Int32),
                                    {{"x", 1}, {"y", 2}}));
  return root;
}

TEST(NrbfWriterTest, WritesTheSampleAsTheFormatLaysItOut) {
  Document doc;
  EXPECT_EQ(Write(BuildSample(doc)), GoldenSample());
}

// Reading is checked on the hand-made bytes rather than on the writer's output, so it does not
// depend on the writer being right.
TEST(NrbfWriterTest, ReadsTheHandWrittenSample) {
  std::vector<uint8_t> golden = GoldenSample();
  Document doc = Read(golden);
  const ClassObject& root = doc.Root().AsClass();
  EXPECT_EQ(root.typeName, "Demo.Sample");
  EXPECT_EQ(root.library, kFramework);
  EXPECT_EQ(root.Get("name").AsString(), "first");
  const ClassObject& kind = root.Get("kind").AsClass();
  EXPECT_EQ(kind.typeName, "Demo.Sample+Kind");
  EXPECT_EQ(kind.Get("value__").AsInt32(), 2);
  EXPECT_EQ(root.Get("count").AsInt32(), 7);
  const ArrayObject& tags = root.Get("tags").AsArray();
  ASSERT_EQ(tags.elements.size(), 3u);
  EXPECT_EQ(tags.elements[0].AsString(), "a");
  EXPECT_TRUE(tags.elements[1].IsNull());
  EXPECT_EQ(tags.elements[2].SharedString(), root.Get("name").SharedString());  // one string, two uses
  auto pairs = ReadDictionary(root.Get("scores").AsClass());
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first.AsString(), "x");
  EXPECT_EQ(pairs[0].second.AsInt32(), 1);
  EXPECT_EQ(pairs[1].first.AsString(), "y");
  EXPECT_EQ(pairs[1].second.AsInt32(), 2);
  // Written again, the tree gives the same bytes.
  EXPECT_EQ(Write(doc.Root()), golden);
}

// A log record as the debug console sends it: a local date-time, an enum
// value, a message (UTF-8, Chinese included), a nested class and a flag.
constexpr const char* kNode = "KXW.Debugger.KDBLogNode";
constexpr const char* kNodeType = "KXW.Debugger.KDBLogNode+KDBLogType";
constexpr const char* kTraces = "KXW.Debugger.KDBLogNode+StackTraces";
// Far below 2^62, so the two bits that hold the kind stay free.
constexpr int64_t kLogTicks = 638'400'000'000'000'000;
// The length prefix counts UTF-8 bytes: six Chinese characters of three bytes each plus seven
// ASCII ones make 25, not 13.
constexpr const char* kLogMessage = "资源加载失败: ui.ab";

// Ids here are root 1, library 2, the enum -3, the message 4, the traces 5 and the host trace 6.
// The time, the flag and the null take none.
std::vector<uint8_t> GoldenLogRecord() {
  StreamBytes s;
  s.Header(1);
  s.U8(12).I32(2).Str(kFramework);
  s.U8(5).I32(1).Str(kNode).I32(5)
      .Str("<Time>k__BackingField").Str("<Type>k__BackingField").Str("<Message>k__BackingField")
      .Str("<StackTrace>k__BackingField").Str("<IsNative>k__BackingField")
      .U8(0).U8(4).U8(1).U8(4).U8(0)                                 // Primitive, Class, String, Class, Primitive
      .U8(13).Str(kNodeType).I32(2).Str(kTraces).I32(2).U8(1)        // DateTime, two classes of library 2, Boolean
      .I32(2);
  // Kind 2 shifted by 62 sets the top bit, so the packed value is negative as an int64_t; the
  // shift is done unsigned and cast back.
  s.I64(static_cast<int64_t>(static_cast<uint64_t>(kLogTicks) | (uint64_t{2} << 62)));  // kind Local
  s.U8(5).I32(-3).Str(kNodeType).I32(1).Str("value__").U8(0).U8(8).I32(2)  // the enum, inline
      .I32(1);
  s.U8(6).I32(4).Str(kLogMessage);
  // A forward reference: id 5 is named before its record exists, so a reader has to resolve it
  // later.
  s.U8(9).I32(5);                                                    // the stack traces, later
  s.U8(0);                                                           // not native
  s.U8(5).I32(5).Str(kTraces).I32(2).Str("HostStackTrace").Str("LuaStackTrace").U8(1).U8(1).I32(2);
  s.U8(6).I32(6).Str("at Boot.Start()");
  s.U8(10);                                                          // no Lua trace
  s.End();
  return s.bytes;
}

// Builds the record through the document interface and expects the golden bytes, then parses the
// golden bytes separately. The missing Lua trace is added with an explicit string type, since a
// bare null would not tell the writer which type byte to use.
TEST(NrbfWriterTest, WritesALogRecordAsTheFormatLaysItOut) {
  Document doc;
  ClassObject* node = doc.NewClass(kNode, kFramework);
  ClassObject* traces = doc.NewClass(kTraces, kFramework);
  traces->Add("HostStackTrace", "at Boot.Start()").Add("LuaStackTrace", MemberType::String(), nullptr);
  node->Add("<Time>k__BackingField", DateTime{kLogTicks, DateTimeKind::Local});
  node->Add("<Type>k__BackingField", doc.NewEnum(kNodeType, kFramework, 1));
  node->Add("<Message>k__BackingField", kLogMessage);
  node->Add("<StackTrace>k__BackingField", traces);
  node->Add("<IsNative>k__BackingField", false);
  EXPECT_EQ(Write(node), GoldenLogRecord());

  Document back = Read(GoldenLogRecord());
  const ClassObject& r = back.Root().AsClass();
  EXPECT_EQ(r.Get("<Time>k__BackingField").AsDateTime(), (DateTime{kLogTicks, DateTimeKind::Local}));
  EXPECT_EQ(r.Get("<Type>k__BackingField").AsClass().Get("value__").AsInt32(), 1);
  EXPECT_EQ(r.Get("<Message>k__BackingField").AsString(), kLogMessage);
  const ClassObject& t = r.Get("<StackTrace>k__BackingField").AsClass();
  EXPECT_EQ(t.Get("HostStackTrace").AsString(), "at Boot.Start()");
  EXPECT_TRUE(t.Get("LuaStackTrace").IsNull());
  EXPECT_FALSE(r.Get("<IsNative>k__BackingField").AsBool());
}

// Picks values at the edges of their encodings and expects each back unchanged. The largest tick
// count is paired with Local, so ticks and kind bits spilling into one another would show.
TEST(NrbfWriterTest, PrimitivesAndDatesRoundTrip) {
  const DateTime dates[] = {{0, DateTimeKind::Unspecified},
                            {637'000'000'000'000'000, DateTimeKind::Utc},
                            {DateTime::kMaxTicks, DateTimeKind::Local}};
  Document doc;
  ClassObject* root = doc.NewClass("Demo.All", kFramework);
  for (int i = 0; i < 3; ++i) root->Add("d" + std::to_string(i), dates[i]);
  root->Add("b", true).Add("f", false);
  // Negative and too large for 32 bits, so both the sign and the upper four bytes must survive.
  root->Add("i64", int64_t{-1234567890123});
  // 2.5 and 1.25 are exact in binary, which makes the plain equality checks below sound. The byte
  // 200 would come back negative if it were read as signed.
  root->Add("dbl", 2.5).Add("sgl", Primitive(1.25f)).Add("byte", Primitive(uint8_t{200}));
  root->Add("i32min", INT32_MIN);
  root->Add("boxed", MemberType::AnyObject(), 42);       // an object member holding a primitive
  root->Add("nothing", MemberType::String(), nullptr);
  root->Add("bytes", doc.NewArray(MemberType::Of(PrimitiveType::Byte), {Primitive(uint8_t{1}), Primitive(uint8_t{2})}));

  Document back = Read(Write(root));
  const ClassObject& r = back.Root().AsClass();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Get("d" + std::to_string(i)).AsDateTime(), dates[i]) << i;
  EXPECT_TRUE(r.Get("b").AsBool());
  EXPECT_FALSE(r.Get("f").AsBool());
  EXPECT_EQ(r.Get("i64").AsInt64(), -1234567890123);
  EXPECT_EQ(r.Get("dbl").AsDouble(), 2.5);
  EXPECT_EQ(r.Get("sgl").AsSingle(), 1.25f);
  EXPECT_EQ(r.Get("byte").AsByte(), 200);
  EXPECT_EQ(r.Get("i32min").AsInt32(), INT32_MIN);
  EXPECT_EQ(r.Get("boxed").AsInt32(), 42);
  EXPECT_TRUE(r.Get("nothing").IsNull());
  // The declared type comes from the class record, so it is kept even though the value is null.
  EXPECT_EQ(r.Find("nothing")->type, MemberType::String());
  EXPECT_EQ(r.Get("bytes").AsArray().elements.at(1).AsByte(), 2);
}

// The tree holds one leaf twice, a second leaf of the same class, and the root itself. Identity
// has to survive the trip: a and b come back as the same object, c as another, and the document
// ends up with three objects, not five.
TEST(NrbfWriterTest, SharedObjectsAndRepeatedClassesAreWrittenOnce) {
  Document doc;
  ClassObject* shared = doc.NewClass("Demo.Leaf", kFramework);
  shared->Add("v", 1);
  ClassObject* other = doc.NewClass("Demo.Leaf", kFramework);
  other->Add("v", 2);
  ClassObject* root = doc.NewClass("Demo.Tree", kFramework);
  // Declared as plain objects, so only the records themselves name the class.
  const MemberType any = MemberType::AnyObject();
  root->Add("a", any, shared).Add("b", any, shared).Add("c", any, other).Add("self", any, root);
  std::vector<uint8_t> bytes = Write(root);

  Document back = Read(bytes);
  const ClassObject& r = back.Root().AsClass();
  EXPECT_EQ(r.Get("a").AsObject(), r.Get("b").AsObject());
  EXPECT_NE(r.Get("a").AsObject(), r.Get("c").AsObject());
  EXPECT_EQ(r.Get("self").AsObject(), &r);  // a cycle, held by the document
  EXPECT_EQ(r.Get("c").AsClass().Get("v").AsInt32(), 2);
  EXPECT_EQ(back.ObjectCount(), 3u);
  // The second leaf refers to the first one's metadata: one ClassWithId record.
  EXPECT_EQ(Occurrences(bytes, "Demo.Leaf"), 1u);
  // Three objects name the library, yet its text appears once because later uses give only its id.
  EXPECT_EQ(Occurrences(bytes, "Framework"), 1u);
}

TEST(NrbfWriterTest, NullRunsInArrays) {
  // These lengths cover each null record and its limits: 1 is a single null, 2 and 255 use the
  // one-byte count, 256 and 1000 the four-byte count.
  for (size_t nulls : {1u, 2u, 255u, 256u, 1000u}) {
    Document doc;
    std::vector<Value> elements(nulls);
    // The string after the run shows that the reader consumed exactly as many nulls as were
    // written; a miscount would move it or change the size.
    elements.push_back("end");
    Document back = Read(Write(doc.NewArray(MemberType::AnyObject(), elements)));
    const ArrayObject& a = back.Root().AsArray();
    ASSERT_EQ(a.elements.size(), nulls + 1);
    EXPECT_TRUE(a.elements[nulls - 1].IsNull());
    EXPECT_EQ(a.elements[nulls].AsString(), "end");
  }
}

TEST(NrbfWriterTest, DictionariesKeepOrderAndSizes) {
  struct Case { int32_t count, buckets; };
  // The bucket count depends on the number of entries and grows in steps, each more than double
  // the last: 3 holds up to three entries, the fourth moves to 7, the eighth to 17. Several cases
  // sit on both sides of a step.
  const Case cases[] = {{0, 0}, {1, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 17}, {18, 37}, {38, 89}, {100, 197}};
  for (const Case& c : cases) EXPECT_EQ(DictionaryBucketCount(c.count), c.buckets) << c.count;

  Document doc;
  ClassObject* empty = NewDictionary(doc, MemberType::String(), MemberType::String(), {});
  EXPECT_EQ(empty->Find("KeyValuePairs"), nullptr);  // never held an entry
  EXPECT_TRUE(ReadDictionary(Read(Write(empty)).Root().AsClass()).empty());

  std::vector<std::pair<Value, Value>> pairs;
  // Keys run from k49 down to k0 while values go up from 0, so a dictionary that sorted its keys
  // would fail the order check.
  for (int i = 0; i < 50; ++i) pairs.emplace_back("k" + std::to_string(49 - i), i);
  ClassObject* dict = NewDictionary(doc, MemberType::String(), MemberType::Of(PrimitiveType::Int32), pairs);
  Document back = Read(Write(dict));
  const ClassObject& d = back.Root().AsClass();
  EXPECT_EQ(d.Get("Version").AsInt32(), 50);
  // Fifty entries are too many for 37 buckets, so the next step, 89, applies.
  EXPECT_EQ(d.Get("HashSize").AsInt32(), 89);
  auto read = ReadDictionary(d);
  ASSERT_EQ(read.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(read[i].first.AsString(), "k" + std::to_string(49 - i));
    EXPECT_EQ(read[i].second.AsInt32(), i);
  }
}

TEST(NrbfWriterTest, RejectsValuesThatDoNotFitTheirDeclaredType) {
  Document doc;
  ClassObject* bad = doc.NewClass("Demo.Bad", kFramework);
  bad->Add("n", MemberType::Of(PrimitiveType::Int32), "text");
  EXPECT_THROW(Write(bad), FormatError);
  // The number 1 would fit an Int32, but the writer compares types, not ranges, and refuses it.
  ClassObject* wide = doc.NewClass("Demo.Bad", kFramework);
  wide->Add("n", MemberType::Of(PrimitiveType::Int32), int64_t{1});
  EXPECT_THROW(Write(wide), FormatError);
  // A bare number and a null are refused as roots, while the string below is accepted and written
  // as a single record under the root id.
  EXPECT_THROW(Write(Value(5)), FormatError);
  EXPECT_THROW(Write(Value()), FormatError);
  EXPECT_EQ(Read(Write(Value("just text"))).Root().AsString(), "just text");
}

}  // namespace
}  // namespace engine::nrbf
