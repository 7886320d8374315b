/*
 * Checks the NRBF reader against valid, damaged and oversized streams. Valid ones are built byte
 * by byte with StreamBytes or by the writer, then read and compared value by value. Malformed ones
 * go through ErrorOf, which turns the FormatError into text that the tests search for a phrase.
 * Cut and overwritten copies of written streams check that damage ends in a FormatError or a
 * document, and the limit tests show that a few bytes cannot claim much memory.
 */
#include "engine/nrbf/Reader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/math/Random.h"
#include "engine/nrbf/StreamBytes.h"
#include "engine/nrbf/Writer.h"

namespace engine::nrbf {
namespace {

constexpr const char* kLib = "Framework, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Header, library 2, then one class 1 "T" with a single Int32 member.
StreamBytes OneIntClass(int32_t value = 5) {
  // No end record is added: callers append more records or use the missing end as the error.
  StreamBytes s;
  s.Header(1).U8(12).I32(2).Str(kLib);
  s.U8(5).I32(1).Str("T").I32(1).Str("n").U8(0).U8(8).I32(2).I32(value);
  return s;
}

// An empty result means that the read succeeded. Other exception types are not caught here and
// fail the test that called.
std::string ErrorOf(const std::vector<uint8_t>& bytes, const ReadLimits& limits = {}) {
  try {
    Read(bytes, limits);
  } catch (const FormatError& e) {
    return e.what();
  }
  return "";
}

TEST(NrbfReaderTest, RecordsTheWriterDoesNotUse) {
  // Members without type information, a boxed primitive, a forward reference,
  // a primitive array, a jagged array and an untyped system class.
  StreamBytes s;
  s.Header(1).U8(12).I32(2).Str(kLib);
  // Names without types: each of the three values must then be a record that tells its own type.
  s.U8(3).I32(1).Str("Loose").I32(3).Str("boxed").Str("later").Str("nums").I32(2);  // ClassWithMembers
  s.U8(8).U8(9).I64(-9);                                                            // boxed Int64
  s.U8(9).I32(3);                                                                   // -> 3, defined below
  s.U8(9).I32(4);
  s.U8(2).I32(3).Str("System.Tuple").I32(1).Str("s");                               // SystemClassWithMembers
  s.U8(6).I32(5).Str("inner");
  s.U8(15).I32(4).I32(3).U8(11);                                                    // ArraySinglePrimitive of Single
  for (float f : {1.5f, -2.0f, 0.0f}) s.bytes.insert(s.bytes.end(), reinterpret_cast<const uint8_t*>(&f),
                                                     reinterpret_cast<const uint8_t*>(&f) + 4);
  s.End();
  Document doc = Read(s.bytes);
  const ClassObject& root = doc.Root().AsClass();
  EXPECT_EQ(root.library, kLib);
  EXPECT_EQ(root.Get("boxed").AsInt64(), -9);
  EXPECT_EQ(root.Get("later").AsClass().Get("s").AsString(), "inner");
  EXPECT_TRUE(root.Get("later").AsClass().IsSystemClass());
  const ArrayObject& nums = root.Get("nums").AsArray();
  ASSERT_EQ(nums.elements.size(), 3u);
  EXPECT_EQ(nums.elements[1].AsSingle(), -2.0f);

  StreamBytes jagged;
  jagged.Header(1).U8(7).I32(1).U8(1).I32(1).I32(2).U8(5);  // jagged: two object arrays
  jagged.U8(9).I32(2).U8(10);
  jagged.U8(16).I32(2).I32(1).U8(6).I32(3).Str("deep").End();
  Document j = Read(jagged.bytes);
  EXPECT_EQ(j.Root().AsArray().elements[0].AsArray().elements[0].AsString(), "deep");
  EXPECT_TRUE(j.Root().AsArray().elements[1].IsNull());
}

// The reader needs the message end record, so even a prefix that lacks only the last byte must
// fail. The sample mixes a date, a string, an enum and an array, so that the cuts fall inside
// different kinds of record.
TEST(NrbfReaderTest, EveryTruncationIsAClearError) {
  Document doc;
  ClassObject* root = doc.NewClass("Demo.Log", kLib);
  root->Add("t", DateTime{637'000'000'000'000'000, DateTimeKind::Local});
  root->Add("m", "message");
  root->Add("kind", doc.NewEnum("Demo.Log+Kind", kLib, 3));
  root->Add("list", doc.NewStringArray({"x", "y", "x"}));
  std::vector<uint8_t> bytes = Write(root);
  ASSERT_NO_THROW(Read(bytes));
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    EXPECT_NE(ErrorOf(cut), "") << "prefix of " << n << " bytes";
  }
}

TEST(NrbfReaderTest, CorruptedBytesGiveADocumentOrAFormatError) {
  Document doc;
  ClassObject* root = doc.NewClass("Demo.Log", kLib);
  root->Add("kind", doc.NewEnum("Demo.Log+Kind", kLib, 3));
  root->Add("list", doc.NewArray(MemberType::AnyObject(), {"x", nullptr, nullptr, 7, "x"}));
  root->Add("nested", doc.NewClass("Demo.Empty", kLib));
  const std::vector<uint8_t> bytes = Write(root);
  Random rng(99);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bad = bytes;
    for (int flips = rng.Range(1, 4); flips > 0; --flips)
      bad[static_cast<size_t>(rng.Range(0, static_cast<int>(bad.size())))] = static_cast<uint8_t>(rng.Range(0, 256));
    try {
      Document d = Read(bad);
      // Damage may still leave a readable document, which must then survive being written and read
      // again. FormatError is accepted from any of these calls; another exception would fail the
      // test.
      Read(Write(d.Root()));
    } catch (const FormatError&) {
    }
  }
}

TEST(NrbfReaderTest, MalformedStreams) {
  // message is a phrase the error must contain, not the whole text, so the byte offset at its end
  // does not matter.
  struct Case { const char* what; std::vector<uint8_t> bytes; const char* message; };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "truncated"});
  cases.push_back({"no header", StreamBytes().U8(12).I32(1).Str("x").End().bytes, "serialization header"});
  cases.push_back({"version 2", StreamBytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().bytes, "version"});
  cases.push_back({"no end", OneIntClass().bytes, "truncated"});
  cases.push_back({"missing root", StreamBytes().Header(9).End().bytes, "unknown object 9"});
  {
    StreamBytes s;
    s.Header(1).U8(5).I32(1).Str("T").I32(-1);
    cases.push_back({"negative member count", s.bytes, "negative member count"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(5).I32(1).Str("T").I32(1'000'000'000);
    cases.push_back({"member count beyond the data", s.bytes, "exceeds"});
  }
  {
    StreamBytes s;
    // Four bytes of 127 and a last one of 7 encode 2^31 - 1, the largest length the prefix allows.
    // The string limit refuses it before the data is checked.
    s.Header(1).U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07);
    cases.push_back({"string longer than the data", s.bytes, "exceeds the limit"});
  }
  {
    StreamBytes s;
    // The fifth byte already fails, as its high bit asks for a sixth.
    s.Header(1).U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x01);
    cases.push_back({"length prefix of six bytes", s.bytes, "length prefix"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(5).I32(1).Str("T").I32(1).Str("n").U8(0).U8(8).I32(7).I32(0).End();
    cases.push_back({"unknown library", s.bytes, "unknown library id 7"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(1).I32(1).I32(44).End();
    cases.push_back({"unknown metadata", s.bytes, "unknown metadata id 44"});
  }
  {
    StreamBytes s = OneIntClass();
    // Id 1 is a class object and now also a string; they are held in separate maps, so this covers
    // the check across both.
    s.U8(6).I32(1).Str("again").End();
    cases.push_back({"id used twice", s.bytes, "used twice"});
  }
  {
    StreamBytes s;
    // The member itself reads without error; 77 is missed when references are resolved after the
    // message end.
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("o").U8(2).U8(9).I32(77).End();
    cases.push_back({"dangling reference", s.bytes, "unknown object 77"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("o").U8(2).U8(13).U8(3).End();
    cases.push_back({"null run in a member", s.bytes, "outside an array"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(16).I32(1).I32(2).U8(13).U8(3).End();
    cases.push_back({"null run past the array", s.bytes, "longer than the array"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(16).I32(1).I32(2).U8(14).I32(0).End();
    cases.push_back({"empty null run", s.bytes, "empty run"});
  }
  {
    StreamBytes s;
    // 1,000,000 elements stay under the default limit of 2^22 = 4,194,304, so it is the size
    // check, 4 bytes each against what is left, that refuses them.
    s.Header(1).U8(15).I32(1).I32(1'000'000).U8(8).End();
    cases.push_back({"primitive array beyond the data", s.bytes, "exceed the data"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(15).I32(1).I32(-3).U8(8).End();
    cases.push_back({"negative array length", s.bytes, "negative array length"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("n").U8(0).U8(4).I32(0).End();
    cases.push_back({"invalid primitive type", s.bytes, "invalid primitive type 4"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("n").U8(9).End();
    cases.push_back({"invalid member type", s.bytes, "invalid member type 9"});
  }
  {
    StreamBytes s;
    // Type 3 is accepted as a type byte and fails when its value is read, unlike type 4 above,
    // which is refused at once.
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("c").U8(0).U8(3).U8(0x41).End();
    cases.push_back({"unsupported primitive", s.bytes, "unsupported primitive type Char"});
  }
  {
    StreamBytes s;
    // The top two bits are clear, so the kind is 0 and the ticks are 2^62 - 1, beyond kMaxTicks.
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("d").U8(0).U8(13).I64(INT64_C(0x3FFF'FFFF'FFFF'FFFF)).End();
    cases.push_back({"date beyond year 9999", s.bytes, "ticks out of range"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(21).End();
    cases.push_back({"method call", s.bytes, "cannot stand at the top level"});
  }
  {
    StreamBytes s;
    // The same type 21 as above, now inside a member: ReadRecord refuses it instead of the
    // top-level check.
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("o").U8(2).U8(21).End();
    cases.push_back({"unknown record", s.bytes, "unsupported record type 21"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(7).I32(1).U8(2).I32(2).I32(2).I32(2).U8(1).End();
    cases.push_back({"rectangular array", s.bytes, "unsupported array shape"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(9).I32(1).End();
    cases.push_back({"reference at the top", s.bytes, "top level"});
  }
  {
    StreamBytes s;
    s.Header(1).U8(4).I32(1).Str("T").I32(1).Str("o").U8(2).U8(0).End();
    cases.push_back({"second header", s.bytes, "second serialization header"});
  }
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.bytes);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(NrbfReaderTest, LimitsBoundDepthAndSize) {
  // Inline value types nested 200 deep.
  StreamBytes deep;
  deep.Header(1);
  // Each record's one member is the next record, so record i is read at depth i. With the default
  // maxDepth of 64 the 66th, at depth 65, raises the error.
  for (int i = 0; i < 200; ++i) deep.U8(4).I32(i + 1).Str("N" + std::to_string(i)).I32(1).Str("v").U8(3).Str("N");
  deep.U8(10).End();
  EXPECT_NE(ErrorOf(deep.bytes).find("deeper than the limit"), std::string::npos);

  // A few bytes that claim millions of nulls.
  StreamBytes nulls;
  // The array length is counted against the element limit before the null run is read or any
  // element is stored.
  nulls.Header(1).U8(16).I32(1).I32(100'000'000).U8(14).I32(100'000'000).End();
  EXPECT_NE(ErrorOf(nulls.bytes).find("limit"), std::string::npos);

  ReadLimits small;
  small.maxTotalElements = 10;
  StreamBytes wide;
  wide.Header(1).U8(16).I32(1).I32(20).U8(13).U8(20).End();
  EXPECT_NE(ErrorOf(wide.bytes, small).find("limit"), std::string::npos);
  small = {};
  small.maxObjects = 2;
  StreamBytes many;
  // The array and "a" fill the limit of 2, and "b" is refused. The array's three places are well
  // within the element limit.
  many.Header(1).U8(16).I32(1).I32(3).U8(6).I32(2).Str("a").U8(6).I32(3).Str("b").U8(6).I32(4).Str("c").End();
  EXPECT_NE(ErrorOf(many.bytes, small).find("more objects than the limit"), std::string::npos);
  // The same bytes read under the default limits, which shows that the lowered limit caused the
  // error above.
  EXPECT_EQ(ErrorOf(many.bytes), "");
}

}  // namespace
}  // namespace engine::nrbf
