/*
 * Checks the Common helpers through GoogleTest, from angles and text splitting to streams, files,
 * bit rotation and time stamps. Tests with many inputs keep them in a table and loop over it, with
 * SCOPED_TRACE naming the failing row. The base fixture resets Common and captures log records;
 * one derived fixture adds a scratch folder and another puts the engine clock under manual
 * control. Reading the captured log also empties it, so each log check covers just what was
 * recorded since the read before it.
 */
#include "core/common/Common.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <pugixml.hpp>

#include "core/common/DCapture.h"
#include "core/common/Regex.h"
#include "engine/collections/CollectionErrors.h"
#include "engine/io/File.h"
#include "engine/io/IoError.h"
#include "engine/runtime/Clock.h"
#include "engine/text/DateTime.h"
#include "engine/text/TextError.h"

namespace KXW {
namespace {

using Map = Common::StringMap;

// Flattens the map in iteration order, so comparing two results checks the order of the entries as
// well as their content.
std::vector<std::pair<std::string, std::string>> Entries(const Map& m) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [k, v] : m) out.emplace_back(k, v);
  return out;
}

// GoogleTest builds a new fixture object for each test, so the capture starts empty every time. It
// is a member and therefore already in place when SetUp runs.
struct CommonTest : ::testing::Test {
  testing::DCapture log;
  void SetUp() override { Common::ResetForTests(); }
};

TEST_F(CommonTest, AnglesFoldAndStepTheShortWay) {
  struct Fold {
    float in, deg360, deg90;
  };
  // The deg90 column holds the angle between -90 and 90 with the same sine: 100 becomes 180 - 100
  // = 80, 200 becomes 180 - 200 = -20, and 300 becomes 300 - 360 = -60.
  const Fold folds[] = {
      {-30, 330, -30}, {720, 0, 0}, {100, 100, 80}, {200, 200, -20}, {270, 270, -90},
      {300, 300, -60}, {90, 90, 90},  {-450, 270, -90}, {359.5f, 359.5f, -0.5f},
  };
  for (const auto& f : folds) {
    SCOPED_TRACE(f.in);
    EXPECT_FLOAT_EQ(Common::SimplifyDegree_360(f.in), f.deg360);
    EXPECT_FLOAT_EQ(Common::SimplifyDegree_90(f.in), f.deg90);
  }
  struct Step {
    float from, to, delta, expected;
  };
  const Step steps[] = {
      {350, 10, 5, 355},   // across 0 upwards
      {355, 10, 30, 10},   // arrives
      {10, 350, 5, 5},     // across 0 downwards
      {10, 100, 30, 40},   // plain
      {100, 10, 30, 70},   // plain downwards
      {10, 20, 30, 20},    // arrives without wrapping
      {5, 355, 20, 355},   // the short way is 10, within the step
      {-10, 370, 5, 355},  // folded first: 350 towards 10
  };
  // The delta is a limit on the step, not a fixed amount. From 355 to 10 is 15 degrees, so a step
  // of 30 stops at 10 instead of running on to 25. From 350 to 10 the direct way is 340 and the
  // way across 0 is 20, so the angle rises to 355.
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.from << " -> " << s.to << " by " << s.delta);
    EXPECT_FLOAT_EQ(Common::DegreeTowards(s.from, s.to, s.delta), s.expected);
  }
}

// The two bounds of IsClamp may come in either order, and a value equal to a bound counts as
// inside. For FloatEqual the tolerance itself still counts as equal; 1, 1.5 and 0.5 are exact in
// binary, so rounding cannot disturb that edge.
TEST_F(CommonTest, ClampAndFloatEqualTakeBothBoundsInside) {
  EXPECT_TRUE(Common::IsClamp(5, 10, 0));
  EXPECT_TRUE(Common::IsClamp(10, 0, 10));
  EXPECT_TRUE(Common::IsClamp(0, 0, 10));
  EXPECT_FALSE(Common::IsClamp(11, 10, 0));
  EXPECT_FALSE(Common::IsClamp(-1, 0, 10));
  EXPECT_TRUE(Common::FloatEqual(1, 1.5f, 0.5f));
  EXPECT_FALSE(Common::FloatEqual(1, 1.5f, 0.49f));
}

// An empty piece keeps its place between two separators, which is why "a", "", "c" gives "a, , c".
// A single piece never shows the separator.
TEST_F(CommonTest, ConcatJoinsWithTheSeparatorBetween) {
  EXPECT_EQ(Common::Concat({}, ","), "");
  EXPECT_EQ(Common::Concat({"only"}, "anything"), "only");
  EXPECT_EQ(Common::Concat({"a", "", "c"}, ", "), "a, , c");
}

TEST_F(CommonTest, RegularExpressionsCountUtf16UnitsAndKeepGroupOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* input;
    const char* pattern;
    V groups;
  };
  const Case cases[] = {
      {"x=12,y=7", R"(x=(\d+),y=(\d+))", {"12", "7"}},
      {"x=12", R"(y=(\d+))", {}},
      {"ab", "(a)|(z)b?", {"a", ""}},           // the unmatched group gives the empty text
      {"ab", "(?:(a)|x)(?(1)b|c)", {"a"}},      // conditional group
      {"😀", "^(..)$", {"😀"}},                 // one character beyond U+FFFF is two units
      {"名字=张三", R"(^(\w+)=(\w+)$)", {"名字", "张三"}},  // Unicode word characters
      {"a\nb", "(?s)a(.)b", {"\n"}},            // dot-all
  };
  // An empty vector stands for no match at all, while a match yields one entry per capture group
  // even when a group took no part. That is how "x=12" against the y pattern differs from "ab"
  // with its second group unset.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Common::Scanf(c.input, c.pattern), c.groups);
  }
  EXPECT_EQ(Common::StringReplace("a1b22c", R"(\d+)", "#"), "a#b#c");
  EXPECT_EQ(Common::StringReplace("John Smith", R"((\w+) (\w+))", "$2, ${1}"), "Smith, John");
  // The replacement is read from the left: "$$" gives a literal dollar sign, then "$1" gives the
  // captured digit, so the result is "cost $5".
  EXPECT_EQ(Common::StringReplace("cost 5", R"((\d))", "$$$1"), "cost $5");
  EXPECT_EQ(Common::StringReplace("aXbXc", "Y", "-"), "aXbXc");
  // A pattern that does not compile throws, so callers can tell it from a pattern that simply
  // finds nothing.
  EXPECT_THROW(Common::Scanf("x", "(unclosed"), RegexError);
  EXPECT_THROW(Common::StringReplace("x", "[", ""), RegexError);
}

TEST_F(CommonTest, IllegalTextsHoldCharactersBeyondTheBasicPlane) {
  const std::pair<std::string, bool> cases[] = {
      {"普通的中文", false}, {"é", false}, {"", false}, {"smile \xF0\x9F\x98\x80", true},
      {"\xED\xA0\x80 lone surrogate bytes", false},  // invalid UTF-8 decodes as U+FFFD
  };
  // The emoji bytes decode to U+1F600, above U+FFFF, and make the text illegal. The bytes ED A0 80
  // would spell a surrogate half, which UTF-8 forbids; their replacement U+FFFD lies inside the
  // basic plane, so that text passes.
  for (const auto& [text, illegal] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Common::IsStringIllegal(text), illegal);
  }
}

// A key that is merely missing gives the empty text quietly. A null map or an empty key gives the
// same result but also records an assertion, so only the log tells the cases apart.
TEST_F(CommonTest, ValueInDicAssertsOnAbsentMapOrEmptyKey) {
  Map m;
  m.Add("k", "v");
  EXPECT_EQ(Common::GetValueInDic(&m, "k"), "v");
  EXPECT_EQ(Common::GetValueInDic(&m, "missing"), "");
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(Common::GetValueInDic(nullptr, "k"), "");
  EXPECT_EQ(Common::GetValueInDic(&m, ""), "");
  // The earlier Take emptied the queue, so the two records belong to the null map and the empty
  // key.
  auto records = log.Take();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(r.type, Debugger::KDBLogType::Assert);
    EXPECT_EQ(r.message, "Assert Failed: ");
  }
}

// All prefixes share one counter: "timeline" gets 100002 because two "fx" names came before it.
// The exact numbers hold only if the counter stands at its start when the test begins.
TEST_F(CommonTest, UniqueNamesCountFromOneHundredThousand) {
  EXPECT_EQ(Common::GetUniqueName("fx"), "fx_100000");
  EXPECT_EQ(Common::GetUniqueName("fx"), "fx_100001");
  EXPECT_EQ(Common::GetUniqueName("timeline"), "timeline_100002");
}

// Encodes the floats' raw bytes in the host's byte order. cutTo counts bytes rather than floats,
// so a cut of 6 keeps one whole float and half of the next; the default cuts nothing.
std::string Base64OfFloats(std::initializer_list<float> floats, size_t cutTo = SIZE_MAX) {
  std::string bytes;
  for (float f : floats) {
    char b[4];
    std::memcpy(b, &f, 4);
    bytes.append(b, 4);
  }
  if (cutTo < bytes.size()) bytes.resize(cutTo);
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each round packs up to three bytes into 24 bits and writes four characters of six bits each.
  // Bytes missing at the end stay zero in n and show as '='. One float is 4 bytes, so its second
  // group holds a single byte and ends in "==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to uint8_t comes first because char may be signed; a byte such as 0x80 would
    // otherwise widen to a negative number and spill ones over the other bits.
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

TEST_F(CommonTest, Vec3Base64FillsFromTheFrontAndRejectsOverlongData) {
  struct Case {
    std::string text;
    engine::Vector3 expected;
  };
  // The value expected when only the first two bytes of 1.1f arrive. On a little-endian host these
  // are the low bytes of 0x3F8CCCCD, which leaves 0x0000CCCD, a tiny number that is not zero.
  float partial;
  {
    const float cut = 1.1f;
    uint8_t b[4] = {};
    std::memcpy(b, &cut, 4);
    b[2] = b[3] = 0;  // a cut float keeps zero high bytes
    std::memcpy(&partial, b, 4);
  }
  // Missing components stay 0, and empty text is valid input for the zero vector. White space
  // around the data is ignored. None of these rows may leave a log record, which the check after
  // the loop confirms.
  const Case cases[] = {
      {Base64OfFloats({1.0f, 2.0f}), {1, 2, 0}},
      {Base64OfFloats({1.5f, -2.0f, 3.25f}), {1.5f, -2, 3.25f}},
      {Base64OfFloats({0.0f, 1.1f}, 6), {0, partial, 0}},
      {"", {0, 0, 0}},
      {" " + Base64OfFloats({4.0f}) + "\n", {4, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const engine::Vector3 v = Common::DecodeVec3Base64(c.text);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.z, c.expected.z);
  }
  EXPECT_TRUE(log.Take().empty());

  // Malformed text does not throw: it yields the zero vector and exactly one error record quoting
  // the input. The rows cover foreign characters, lengths that are no multiple of four, data after
  // padding, and too much padding.
  for (const char* bad : {"not base64!", "AAA", "AA=A", "A===", "AAAA="}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Common::DecodeVec3Base64(bad), engine::Vector3::Zero());
    auto records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, Debugger::KDBLogType::Error);
    EXPECT_EQ(records[0].message, std::string("Exception: ") + bad);
  }
  // Four floats are well-formed Base64 but hold 16 bytes, more than the 12 of a Vector3. This case
  // throws and logs nothing, unlike malformed text.
  EXPECT_THROW(Common::DecodeVec3Base64(Base64OfFloats({1, 2, 3, 4})), engine::ArgumentError);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(CommonTest, StringMapsSplitInOrderSkippingPiecesWithoutPairs) {
  using E = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* text;
    char16_t sep, kvSep;
    bool trim;
    E entries;
  };
  // A piece without the key separator is dropped, such as "c" or the gap in ";;". A piece that has
  // it is kept even with both sides empty. In "a=b=c" the value is "b" and the rest is lost.
  // Trimming applies to keys and values alike.
  const Case cases[] = {
      {"a=1;b=2;;c", ';', '=', false, {{"a", "1"}, {"b", "2"}}},
      {" a = 1 ;b=2", ';', '=', true, {{"a", "1"}, {"b", "2"}}},
      {" a = 1 ;b=2", ';', '=', false, {{" a ", " 1 "}, {"b", "2"}}},
      {"a=b=c", ';', '=', false, {{"a", "b"}}},
      {"", ';', '=', false, {}},
      {"=;x=", ';', '=', false, {{"", ""}, {"x", ""}}},
      {"z:9|y:8|x:7", '|', ':', false, {{"z", "9"}, {"y", "8"}, {"x", "7"}}},
      {"甲：一；乙：二", u'；', u'：', false, {{"甲", "一"}, {"乙", "二"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Entries(Common::SplitStringStringMap(c.text, c.sep, c.kvSep, c.trim)), c.entries);
  }
  // Duplicates are judged after trimming. The keys " a" and "a " collide when trim is on but
  // remain two separate entries when it is off.
  EXPECT_THROW(Common::SplitStringStringMap("a=1;a=2", ';', '=', false), engine::DuplicateKeyError);
  EXPECT_THROW(Common::SplitStringStringMap(" a=1;a =2", ';', '=', true), engine::DuplicateKeyError);
  EXPECT_NO_THROW(Common::SplitStringStringMap(" a=1;a =2", ';', '=', false));
}

// Keys may carry a sign and surrounding spaces even with trim off, as " -3 " shows. 2147483647 is
// the largest key that fits; one more is a ParseError, as is an empty key.
TEST_F(CommonTest, IntStringMapsNeedThirtyTwoBitKeys) {
  auto m = Common::SplitIntStringMap(" -3 =x;+7=y;2147483647=z", ';', '=', false);
  std::vector<std::pair<int32_t, std::string>> got(m.begin(), m.end());
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{{-3, "x"}, {7, "y"}, {2147483647, "z"}}));
  for (const char* bad : {"x=1", "2147483648=a", "1.5=a", "=a"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Common::SplitIntStringMap(bad, ';', '=', true), engine::text::ParseError);
  }
  // Keys are compared as numbers, so "1" and "01" are the same key although their texts differ.
  EXPECT_THROW(Common::SplitIntStringMap("1=a;01=b", ';', '=', false), engine::DuplicateKeyError);
}

// No separator follows the last pair, and an empty map gives empty text. The round trip holds here
// because no key or value contains a separator; the split takes single UTF-16 units, whereas the
// join accepts longer texts such as ", ".
TEST_F(CommonTest, ConcatStringStringMapRoundTripsTheSplit) {
  Map m;
  EXPECT_EQ(Common::ConcatStringStringMap(m, ";", "="), "");
  m.Add("a", "1");
  m.Add("b", "2");
  EXPECT_EQ(Common::ConcatStringStringMap(m, ";", "="), "a=1;b=2");
  EXPECT_EQ(Common::ConcatStringStringMap(m, ", ", ": "), "a: 1, b: 2");
  EXPECT_EQ(Entries(Common::SplitStringStringMap(Common::ConcatStringStringMap(m, ";", "="), ';', '=', false)),
            Entries(m));
}

enum class Fruit { Apple, Pear };
// The parameter has no name because only its type matters: it selects this overload for Fruit. The
// table is static, so the returned span stays valid after the call.
std::span<const std::pair<std::string_view, Fruit>> EnumNames(Fruit) {
  static constexpr std::pair<std::string_view, Fruit> kNames[] = {{"Apple", Fruit::Apple}, {"Pear", Fruit::Pear}};
  return kNames;
}

// DictionarySet and DictionaryListAdd return true when the key is new. For a known key they return
// false but still act: the first replaces the value, the second appends to the list.
TEST_F(CommonTest, GenericHelpersSetAppendLookUpAndParseNames) {
  engine::Dictionary<std::string, int> d;
  EXPECT_TRUE(Common::DictionarySet(d, std::string("a"), 1));
  EXPECT_FALSE(Common::DictionarySet(d, std::string("a"), 2));
  EXPECT_EQ(d.At("a"), 2);

  engine::Dictionary<std::string, std::vector<int>> lists;
  EXPECT_TRUE(Common::DictionaryListAdd(lists, std::string("k"), 1));
  EXPECT_FALSE(Common::DictionaryListAdd(lists, std::string("k"), 2));
  EXPECT_EQ(lists.At("k"), (std::vector<int>{1, 2}));

  // The message is logged only when the key is absent, so "never" must not appear. Without a
  // message, an absent key returns the default silently.
  EXPECT_EQ(Common::TryGetDictionaryValue(d, std::string("a"), 0, "never"), 2);
  EXPECT_EQ(Common::TryGetDictionaryValue(d, std::string("b"), 9), 9);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(Common::TryGetDictionaryValue(d, std::string("b"), 9, "no b {0}"), 9);
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, Debugger::KDBLogType::Warning);
  // The message reaches the log as it is; the braces are not filled in.
  EXPECT_EQ(records[0].message, "no b {0}");

  std::vector<int> seen;
  Common::ArrayForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));

  Fruit f = Fruit::Pear;
  EXPECT_TRUE(Common::EnumTryParse("Pear", f));
  EXPECT_EQ(f, Fruit::Pear);
  for (const char* bad : {"pear", "1", "", " Pear"}) {
    SCOPED_TRACE(bad);
    // Set back to Pear each round, so that finding Apple afterwards proves the failed parse wrote
    // the enum's zero value and did not leave f alone. Names must match exactly: other letter
    // case, numbers and extra spaces all fail.
    f = Fruit::Pear;
    EXPECT_FALSE(Common::EnumTryParse(bad, f));
    EXPECT_EQ(f, Fruit::Apple);
  }
}

// Offers nothing but ToString, so a dump of it can only get its text from there.
struct Named {
  std::string ToString() const { return "named"; }
};

TEST_F(CommonTest, DumpsIndentOneLinePerItem) {
  EXPECT_EQ(Common::GetIndentByLeven(0), "");
  EXPECT_EQ(Common::GetIndentByLeven(2), "        ");
  EXPECT_EQ(Common::GetIndentByLeven(3, "-"), "---");
  EXPECT_THROW(Common::GetIndentByLeven(-1), engine::ArgumentError);

  // Every item ends in a comma and a line break, the last one included, and an empty collection
  // gives no text at all. Level 1 puts four spaces before each item. Booleans print with a capital
  // letter.
  EXPECT_EQ(Common::LogCollectionString(std::vector<int>{}, 1), "");
  EXPECT_EQ(Common::LogCollectionString(std::vector<int>{1, 2}, 1), "    1,\n    2,\n");
  EXPECT_EQ(Common::LogCollectionString(std::vector<Named>{{}}, 0), "named,\n");
  EXPECT_EQ(Common::LogCollectionString(std::vector<bool>{true}, 0), "True,\n");

  // "b" is added before "a" so that the dump shows insertion order and not sorted keys.
  engine::Dictionary<std::string, int> d;
  d.Add("b", 2);
  d.Add("a", 1);
  EXPECT_EQ(Common::LogDictionaryString(d, 1), "    b = 2,\n    a = 1,\n");
  EXPECT_EQ(Common::LogDictionaryString(d, 0, [](const int& v) { return "<" + std::to_string(v) + ">"; }),
            "b = <2>,\na = <1>,\n");
}

TEST_F(CommonTest, XmlAttributesReadWithDefaultsAndWriteInPairs) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<model id="7" Name="x"><!--c--></model>)"));
  pugi::xml_node model = doc.child("model");
  EXPECT_EQ(Common::ParseXmlNodeAttribute(model, "id", "0"), "7");
  EXPECT_EQ(Common::ParseXmlNodeAttribute(model, "name", "none"), "none");  // exact names
  // The converter runs on the text of an attribute that exists: "7" becomes 14. A default is
  // returned unconverted, as the 5 for the absent "size" shows.
  EXPECT_EQ(Common::ParseXmlNodeAttribute(model, "id", 0, [](const std::string& s) { return std::stoi(s) * 2; }), 14);
  EXPECT_EQ(Common::ParseXmlNodeAttribute(model, "size", 5, [](const std::string& s) { return std::stoi(s); }), 5);
  // Both calls pass a node that is not an element, first the comment inside model and then the
  // document itself. That is an error, not an absent attribute that would give the default.
  EXPECT_THROW(Common::ParseXmlNodeAttribute(model.first_child(), "id", ""), engine::ArgumentError);
  EXPECT_THROW(Common::ParseXmlNodeAttribute(doc, "id", ""), engine::ArgumentError);

  XmlWriter xw;
  xw.WriteStartElement("items");
  // The list alternates names and values. A last name without a partner gets an empty value, and
  // an empty list writes a bare element.
  Common::WriteElementAttribute(xw, "item", {"id", "7", "name"});
  Common::WriteElementAttribute(xw, "item", {});
  xw.WriteEndElement();
  EXPECT_EQ(xw.ToString(), R"(<items><item id="7" name=""/><item/></items>)");
  // The only open element was closed above, so a further end has nothing to match.
  EXPECT_THROW(xw.WriteEndElement(), engine::InvalidOperationError);
}

// A stream whose abilities a test chooses.
struct FakeStream : Stream {
  bool read = true, write = true;
  MemoryStream inner;
  bool CanRead() const override { return read; }
  bool CanWrite() const override { return write; }
  size_t Read(std::span<uint8_t> b) override { return inner.Read(b); }
  void Write(std::span<const uint8_t> b) override { inner.Write(b); }
  // Closing clears both flags. A stream that can neither read nor write is what CopyTo treats as
  // closed, while one missing ability makes it merely unreadable or unwritable.
  void Close() override { read = write = false; }
};

TEST_F(CommonTest, StreamsCopyInBufferSizedPartsAfterTheChecksInOrder) {
  auto src = Common::String2Stream("héllo wörld");
  EXPECT_EQ(src->Position(), 0u);
  EXPECT_EQ(src->ToArray(), (std::vector<uint8_t>{'h', 0xC3, 0xA9, 'l', 'l', 'o', ' ', 'w', 0xC3, 0xB6, 'r', 'l', 'd'}));
  MemoryStream dst;
  // The text is 13 bytes long, and parts of 3 bytes cut the "ö" at bytes 8 and 9 in two. The copy
  // must therefore work on bytes without regard to characters.
  Common::CopyTo(*src, &dst, 3);
  EXPECT_EQ(dst.ToArray(), src->ToArray());

  struct Case {
    const char* name;
    bool srcRead, srcWrite, dstRead, dstWrite, dstAbsent;
    int bufferSize;
    std::function<void(const std::exception&)> check;
  };
  // Returns a checker that runs later, so it captures the name by value. The ASSERT inside leaves
  // the checker before a null d could be used.
  auto disposed = [](std::string objectName) {
    return [objectName](const std::exception& e) {
      auto* d = dynamic_cast<const ObjectDisposedError*>(&e);
      ASSERT_NE(d, nullptr) << e.what();
      EXPECT_STREQ(e.what(), "CopyTo() : ObjectDisposed_StreamClosed");
      EXPECT_EQ(d->ObjectName(), objectName);
    };
  };
  auto notSupported = [](const char* text) {
    return [text](const std::exception& e) {
      EXPECT_NE(dynamic_cast<const engine::NotSupportedError*>(&e), nullptr) << e.what();
      EXPECT_STREQ(e.what(), text);
    };
  };
  auto argument = [](const char* part) {
    return [part](const std::exception& e) {
      EXPECT_NE(dynamic_cast<const engine::ArgumentError*>(&e), nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    };
  };
  // Rows follow the order of the checks: null destination, closed source, closed destination,
  // unreadable source, unwritable destination, buffer size. The first four also pass a buffer size
  // of 0, and the earlier error must still win. The first row has a closed source too, yet the
  // destination is reported.
  const Case cases[] = {
      {"absent destination first", false, false, false, false, true, 0, argument("destination")},
      {"closed source", false, false, false, false, false, 0, disposed("")},
      {"closed destination", true, false, false, false, false, 0, disposed("destination")},
      {"unreadable source", false, true, false, true, false, 0, notSupported("CopyTo() : NotSupported_UnreadableStream")},
      {"unwritable destination", true, false, true, false, false, 4,
       notSupported("CopyTo() : NotSupported_UnwritableStream")},
      {"empty buffer", true, false, true, true, false, 0, argument("bufferSize")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStream s, d;
    s.read = c.srcRead;
    s.write = c.srcWrite;
    d.read = c.dstRead;
    d.write = c.dstWrite;
    try {
      Common::CopyTo(s, c.dstAbsent ? nullptr : &d, c.bufferSize);
      // Reached only when CopyTo returns normally, which is a failure for every row.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      c.check(e);
    }
  }
}

struct CommonFileTest : CommonTest {
  std::filesystem::path dir;
  // Overriding SetUp replaces the base version, so it is called explicitly to keep the reset of
  // Common.
  void SetUp() override {
    CommonTest::SetUp();
    // The test name and process id keep tests running side by side out of each other's folders.
    // Process ids can repeat, so anything left under the same path is removed before the folder is
    // created.
    dir = std::filesystem::temp_directory_path() /
          ("kxw_common_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(CommonFileTest, WriteThenReadTextRoundTripsBehindAByteOrderMark) {
  const std::string path = (dir / "t.txt").string();
  Common::Write(path, "第一行\nline two 😀");
  auto bytes = engine::File::ReadAllBytes(path);
  // Stops the test on a shorter file, since the next check reads three bytes from the start.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3), (std::vector<uint8_t>{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(Common::ReadText(path), "第一行\nline two 😀");
  // The second text is shorter than the first, so any bytes left over from the old content would
  // show up in the read.
  Common::Write(path, "short");
  EXPECT_EQ(Common::ReadText(path), "short");

  const std::string utf16 = (dir / "u16.txt").string();
  // FF FE marks UTF-16 with the low byte first, so the reader must choose the encoding from the
  // mark.
  const std::vector<uint8_t> le = {0xFF, 0xFE, 'h', 0, 'i', 0};
  engine::File::WriteAllBytes(utf16, le);
  EXPECT_EQ(Common::ReadText(utf16), "hi");

  EXPECT_THROW(Common::ReadText((dir / "missing.txt").string()), engine::IoError);
  // Write does not create missing parent folders; it throws instead.
  EXPECT_THROW(Common::Write((dir / "no" / "such" / "dir.txt").string(), "x"), engine::IoError);
}

// "b" is created before "a", yet the result is expected in name order. The nested "inner" and the
// plain file must not appear.
TEST_F(CommonFileTest, SubDirectoryNamesAreLastComponentsOfFoldersOnly) {
  std::filesystem::create_directories(dir / "b" / "inner");
  std::filesystem::create_directories(dir / "a");
  engine::File::WriteAllText((dir / "file.txt").string(), "x");
  EXPECT_EQ(Common::GetSubDirectoryNames(dir.string()), (std::vector<std::string>{"a", "b"}));
  EXPECT_THROW(Common::GetSubDirectoryNames((dir / "missing").string()), engine::IoError);
}

TEST_F(CommonTest, BitsRotateAndSplitMostSignificantFirst) {
  struct Rot8 {
    uint8_t v;
    int bits;
    uint8_t left, right;
  };
  // Bits pushed out at one end return at the other: 0x81 is 10000001, so one step left gives
  // 00000011 and one step right gives 11000000. A full turn of 8 changes nothing.
  const Rot8 rot8[] = {{0x81, 1, 0x03, 0xC0}, {0x81, 0, 0x81, 0x81}, {0x81, 8, 0x81, 0x81}, {0x12, 4, 0x21, 0x21},
                       {0x01, 7, 0x80, 0x02}};
  for (const auto& r : rot8) {
    SCOPED_TRACE(r.bits);
    EXPECT_EQ(Common::RecyclingShiftLeft(r.v, r.bits), r.left);
    EXPECT_EQ(Common::RecyclingShiftRight(r.v, r.bits), r.right);
  }
  // Amounts are taken modulo the width. A plain C++ shift of a 32-bit value by 32 or more is
  // undefined, so whole turns must be reduced first. Below, 36 acts as 4.
  for (int bits : {0, 32, 64}) {
    EXPECT_EQ(Common::RecyclingShiftLeft(0xDEADBEEFu, bits), 0xDEADBEEFu);
    EXPECT_EQ(Common::RecyclingShiftRight(0xDEADBEEFu, bits), 0xDEADBEEFu);
  }
  EXPECT_EQ(Common::RecyclingShiftLeft(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(Common::RecyclingShiftRight(0x80000001u, 1), 0xC0000000u);
  EXPECT_EQ(Common::RecyclingShiftLeft(0x12345678u, 36), 0x23456781u);

  uint32_t v = 0;
  // Only the low 8 bits of each part are used, first part on top: 0x1A5 contributes 0xA5. Without
  // the mask its extra bit would be lost or run into a neighbour.
  Common::Bit4UInt(0x1A5, 0x3C, 0x5E, 0x70, v);
  EXPECT_EQ(v, 0xA53C5E70u);
  Common::Bit4UInt(0x01, 0x1FF, 0x2FF, 0x3FF, v);
  EXPECT_EQ(v, 0x01FFFFFFu);
  uint32_t a, b, c, d;
  Common::UInt4Bit(0xA53C5E70u, a, b, c, d);
  EXPECT_EQ((std::vector<uint32_t>{a, b, c, d}), (std::vector<uint32_t>{0xA5, 0x3C, 0x5E, 0x70}));
}

// The engine clock is shared by the whole process, so it is reset before each test and again in
// TearDown; otherwise later tests would see the manual time.
struct CommonTimeTest : CommonTest {
  void SetUp() override {
    CommonTest::SetUp();
    engine::Clock::ResetForTests();
    engine::Clock::SetManual(true);
  }
  void TearDown() override { engine::Clock::ResetForTests(); }
};

TEST_F(CommonTimeTest, UtcTimesComeFromTheEngineClock) {
  // 2024-03-05 07:08:09.2507319 UTC
  const int64_t ticks = engine::Clock::kUnixEpochTicks + 1709622489LL * engine::Clock::kTicksPerSecond + 2507319;
  engine::Clock::SetUtcTicks(ticks);
  EXPECT_EQ(Common::GetUtcTicks(), ticks);
  // The fraction 2507319 is in ticks of 100 ns. Milliseconds keep 250 and the formatted text keeps
  // six digits, 250731; the final 9 is cut, not rounded up.
  EXPECT_EQ(Common::GetUtcTime(), 1709622489250LL);
  EXPECT_EQ(Common::GetFormatUTCTime(), "2024-03-05 07:08:09.250731");
  // Before 1970 the fraction is cut towards zero, not down.
  engine::Clock::SetUtcTicks(engine::Clock::kUnixEpochTicks - 15'000);
  // 15,000 ticks are 1.5 ms before the epoch, so rounding down would give -2.
  EXPECT_EQ(Common::GetUtcTime(), -1);
}

// The process's time zone for one scope.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    // The old value is copied because the pointer from getenv may no longer hold it once setenv
    // has run. tzset then makes the C library read the new zone.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, in which case the destructor removes the variable instead of
  // setting it to an empty text.
  std::optional<std::string> old_;
};

TEST_F(CommonTimeTest, UnixStampsTakeTheZonesOffsetOf1970NotTodays) {
  struct Case {
    const char* zone;
    int64_t nowUnixSeconds;
    const char* timeOfDay;
  };
  // The result is local midnight of 1970-01-01 expressed in UTC. Berlin was one hour ahead, which
  // gives 23:00 the day before; its summer offset of two hours would give 22:00. Singapore at
  // +7:30 gives 16:30, where today's +8 would give 16:00.
  const Case cases[] = {
      {"Europe/Berlin", 1720000000, "23:00:00"},  // July: summer time now, none in 1970
      {"Europe/Berlin", 1705000000, "23:00:00"},
      {"Asia/Singapore", 1720000000, "16:30:00"},  // +7:30 then, +8 now
      {"America/New_York", 1720000000, "05:00:00"},
      {"UTC", 1720000000, "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.nowUnixSeconds));
    ScopedZone zone(c.zone);
    engine::Clock::SetUtcTicks(engine::Clock::kUnixEpochTicks + c.nowUnixSeconds * engine::Clock::kTicksPerSecond);
    EXPECT_EQ(Common::ConvertUnixTimeStampToDateTime("0"), c.timeOfDay);
  }
}

TEST_F(CommonTimeTest, UnixStampsStartFromLocalMidnightOf1970) {
  struct Case {
    int32_t offsetMinutes;
    const char* stamp;
    const char* timeOfDay;
  };
  // Stamps count milliseconds from that midnight: 3723000 is 1:02:03, and added to 16:00:00 it
  // gives 17:02:03. Spaces around the number are accepted, and a negative stamp goes back into the
  // previous day.
  const Case cases[] = {
      {480, "0", "16:00:00"},   // east of UTC: the epoch falls on 1969-12-31
      {480, "3723000", "17:02:03"},
      {-300, "0", "05:00:00"},
      {0, " -1000 ", "23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    engine::Clock::SetLocalOffsetMinutes(c.offsetMinutes);
    EXPECT_EQ(Common::ConvertUnixTimeStampToDateTime(c.stamp), c.timeOfDay);
  }
  EXPECT_THROW(Common::ConvertUnixTimeStampToDateTime("12.5"), engine::text::ParseError);
  EXPECT_THROW(Common::ConvertUnixTimeStampToDateTime("abc"), engine::text::ParseError);
  // Text that is a valid integer but leads outside the calendar is a RangeError, not a ParseError.
  // The last table row left the offset at 0, so -62135596800000 would land exactly on the start of
  // year 1 and one millisecond less falls before it.
  EXPECT_THROW(Common::ConvertUnixTimeStampToDateTime("9223372036854775807"), engine::text::RangeError);
  EXPECT_THROW(Common::ConvertUnixTimeStampToDateTime("-62135596800001"), engine::text::RangeError);

  // This conversion takes seconds and returns ticks: -86400 is one day back. The largest 32-bit
  // stamp needs 64-bit arithmetic once it is multiplied into ticks.
  EXPECT_EQ(Common::ConvertUtcTimeStampToDateTime(0), engine::Clock::kUnixEpochTicks);
  EXPECT_EQ(Common::ConvertUtcTimeStampToDateTime(-86400), engine::Clock::kUnixEpochTicks - engine::text::kTicksPerDay);
  EXPECT_EQ(Common::ConvertUtcTimeStampToDateTime(2147483647),
            engine::Clock::kUnixEpochTicks + 2147483647LL * engine::Clock::kTicksPerSecond);
}

}  // namespace
}  // namespace KXW
