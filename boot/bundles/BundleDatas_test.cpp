/*
 * Checks the catalogue codec in both directions against one hand-assembled record stream:
 * Serialize has to produce it byte for byte and Deserialize has to read it, so a mistake made
 * alike in reader and writer cannot hide behind a round trip. The other tests build a catalogue or
 * a raw document, pass it through the wrapper and look at which entries survive or whether
 * CatalogueError is raised. OneOfEach and GoldenCatalogueStream describe the same catalogue in two
 * forms and have to change together.
 */
#include "boot/bundles/BundleDatas.h"

#include <gtest/gtest.h>

#include "engine/nrbf/GenericDictionary.h"
#include "engine/nrbf/StreamBytes.h"
#include "engine/nrbf/Writer.h"
#include "engine/runtime/EngineTesting.h"
#include "net/transport/ZLib.h"

namespace AB {
namespace {

constexpr const char* kLib = BundleDatas::kLibrary;
const std::string kString =
    "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kData = std::string("AB.BundleData, ") + kLib;
const std::string kName = std::string("AB.BundleName, ") + kLib;
const std::string kComparer = "System.Collections.Generic.GenericEqualityComparer`1[[" + kString + "]]";
std::string Dict(const std::string& value) {
  return "System.Collections.Generic.Dictionary`2[[" + kString + "],[" + value + "]]";
}
std::string Pair(const std::string& value) {
  return "System.Collections.Generic.KeyValuePair`2[[" + kString + "],[" + value + "]]";
}

// Every field is given a value other than its default, so a field the codec skipped would show up
// in the comparisons.
BundleDatas OneOfEach() {
  BundleDatas d;
  d.Datas.Add("ui.ab", BundleData{"0123456789abcdef0123456789abcdef", true, "ui.ab", std::vector<std::string>{"base.ab"},
                                  1234});
  d.Names.Add("Assets/UI/icon.png", BundleName{true, "ui.ab", "Assets/UI/Main.spriteatlas", "icon"});
  return d;
}

// The stream of OneOfEach, record by record as the format lays it out.
std::vector<uint8_t> GoldenCatalogueStream() {
  // Ids are handed out in the order in which objects are first mentioned: root 1, library 2, the
  // dictionaries 3 and 4, comparer 5, pair arrays 6 and 7, and so on up to the dependency text 18.
  // A record inserted in the middle shifts every later id and each reference to it.
  engine::nrbf::StreamBytes s;
  s.Header(1);
  s.U8(12).I32(2).Str(kLib);                                         // BinaryLibrary 2
  s.U8(5).I32(1).Str("AB.BundleDatas").I32(2).Str("Datas").Str("Names")
      .U8(3).U8(3).Str(Dict(kData)).Str(Dict(kName)).I32(2);         // root class, two system classes
  s.U8(9).I32(3).U8(9).I32(4);                                       // Datas -> 3, Names -> 4
  // Writes only the class description of a dictionary. The caller must append the four member
  // values straight after it, in the order of the names listed here.
  auto dictHeader = [&](int id, const std::string& value) {
    s.U8(4).I32(id).Str(Dict(value)).I32(4)
        .Str("Version").Str("Comparer").Str("HashSize").Str("KeyValuePairs")
        .U8(0).U8(3).U8(0).U8(3)
        .U8(8).Str(kComparer).U8(8).Str(Pair(value) + "[]");
  };
  dictHeader(3, kData);
  s.I32(1).U8(9).I32(5).I32(3).U8(9).I32(6);                         // one pair, shared comparer 5, pairs 6
  dictHeader(4, kName);
  s.I32(1).U8(9).I32(5).I32(3).U8(9).I32(7);
  // Both dictionaries point at id 5, so the comparer is written once; it has no members and
  // therefore no values follow.
  s.U8(4).I32(5).Str(kComparer).I32(0);                              // the comparer
  s.U8(7).I32(6).U8(0).I32(1).I32(1).U8(3).Str(Pair(kData));         // pairs of Datas
  // The pair is a value type stored in place inside its array and nothing refers to it, hence the
  // negative id. Its number still uses up a place in the sequence: -8 stands between 7 and 9.
  s.U8(4).I32(-8).Str(Pair(kData)).I32(2).Str("key").Str("value")
      .U8(1).U8(4).Str("AB.BundleData").I32(2);
  // The key text is defined here as 9. The bundle entry's own name and the asset entry's bundle
  // name hold the same text and appear further down as references to 9, not as second copies.
  s.U8(6).I32(9).Str("ui.ab").U8(9).I32(10);
  s.U8(7).I32(7).U8(0).I32(1).I32(1).U8(3).Str(Pair(kName));         // pairs of Names
  s.U8(4).I32(-11).Str(Pair(kName)).I32(2).Str("key").Str("value")
      .U8(1).U8(4).Str("AB.BundleName").I32(2);
  s.U8(6).I32(12).Str("Assets/UI/icon.png").U8(9).I32(13);
  s.U8(5).I32(10).Str("AB.BundleData").I32(5)                        // the bundle entry
      .Str("bundleHash").Str("bundleInPack").Str("bundleName").Str("bundleDependencies").Str("bundleSize")
      .U8(1).U8(0).U8(1).U8(6).U8(0).U8(1).U8(9).I32(2);
  // Values follow the member names above one for one: the hash text 14, the flag, the name as
  // reference 9, the dependency array as reference 15, and the size in 64 bits.
  s.U8(6).I32(14).Str("0123456789abcdef0123456789abcdef").U8(1).U8(9).I32(9).U8(9).I32(15).I64(1234);
  s.U8(5).I32(13).Str("AB.BundleName").I32(4)                        // the asset entry
      .Str("atlasSprite").Str("bundleName").Str("atlasName").Str("spriteName")
      .U8(0).U8(1).U8(1).U8(1).U8(1).I32(2);
  s.U8(1).U8(9).I32(9).U8(6).I32(16).Str("Assets/UI/Main.spriteatlas").U8(6).I32(17).Str("icon");
  s.U8(17).I32(15).I32(1).U8(6).I32(18).Str("base.ab");              // the dependency names
  s.End();
  return s.bytes;
}

// Lets a test hand Deserialize a stream that Serialize would never write.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& stream) { return Crypto::ZLib::Zip(stream, 0, -1); }

class BundleDatasTest : public engine::testing::EngineTest {};

TEST_F(BundleDatasTest, WritesTheCatalogueAsTheFormatLaysItOut) {
  std::vector<uint8_t> file = BundleDatas::Serialize(OneOfEach());
  // Comparing after unwrapping pins down the record stream but leaves the compressed form free.
  EXPECT_EQ(Crypto::ZLib::UnZip(file.data(), file.size()), GoldenCatalogueStream());
}

TEST_F(BundleDatasTest, ReadsTheHandWrittenCatalogue) {
  BundleDatas d = BundleDatas::Deserialize(Wrap(GoldenCatalogueStream()));
  BundleDatas expected = OneOfEach();
  ASSERT_EQ(d.Datas.Count(), 1);
  EXPECT_EQ(d.Datas.At("ui.ab"), expected.Datas.At("ui.ab"));
  ASSERT_EQ(d.Names.Count(), 1);
  EXPECT_EQ(d.Names.At("Assets/UI/icon.png"), expected.Names.At("Assets/UI/icon.png"));
  EXPECT_EQ(d.Datas.At("ui.ab").bundleHash128().ToString(), "0123456789abcdef0123456789abcdef");
}

TEST_F(BundleDatasTest, RoundTripKeepsOrderAbsentDependenciesAndEmptyMaps) {
  BundleDatas d;
  // The names are added unsorted, so a codec that sorted its keys would fail the order check.
  for (const char* name : {"z.ab", "a.ab", "m.ab"})
    d.Datas.Add(name, BundleData{std::string(32, 'f'), false, name, std::nullopt, -1});
  // An empty list and an absent one are different states and both must survive: a.ab gets the
  // empty list, while z.ab keeps none at all.
  d.Datas.At("a.ab").bundleDependencies = std::vector<std::string>{};
  BundleDatas back = BundleDatas::Deserialize(BundleDatas::Serialize(d));
  std::vector<std::string> order(back.Datas.Keys().begin(), back.Datas.Keys().end());
  EXPECT_EQ(order, (std::vector<std::string>{"z.ab", "a.ab", "m.ab"}));
  EXPECT_FALSE(back.Datas.At("z.ab").bundleDependencies.has_value());
  ASSERT_TRUE(back.Datas.At("a.ab").bundleDependencies.has_value());
  EXPECT_TRUE(back.Datas.At("a.ab").bundleDependencies->empty());
  EXPECT_EQ(back.Datas.At("m.ab").bundleSize, -1);
  EXPECT_EQ(back.Names.Count(), 0);
}

TEST_F(BundleDatasTest, BytesThatAreNoCatalogueRaiseCatalogueError) {
  std::vector<uint8_t> notLz4 = {0, 0, 0, 9, 1, 2, 3};
  // A well-formed, properly wrapped stream whose root is merely another class, so the refusal has
  // to come from the check of the root.
  std::vector<uint8_t> otherRoot = [] {
    engine::nrbf::StreamBytes s;
    s.Header(1).U8(12).I32(2).Str(kLib).U8(5).I32(1).Str("AB.Other").I32(0).I32(2).End();
    return Wrap(s.bytes);
  }();
  // Here the wrapper is intact and the records inside stop half way, which puts the failure in the
  // record reader and not in the unwrapping.
  std::vector<uint8_t> cut = GoldenCatalogueStream();
  cut.resize(cut.size() / 2);
  for (const auto& bytes : {std::vector<uint8_t>{}, notLz4, otherRoot, Wrap(cut)})
    EXPECT_THROW(BundleDatas::Deserialize(bytes), CatalogueError);
}

TEST_F(BundleDatasTest, SizesBeyond64GiBAreRefused) {
  // The limit is 2^36, or 68,719,476,736. The first two sizes lie one past it on either side;
  // INT64_MIN is included because its magnitude does not fit in an int64_t, so a check that
  // negated it would overflow.
  for (int64_t size : {BundleData::kMaxBundleSize + 1, -BundleData::kMaxBundleSize - 1, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(size);
    BundleDatas d;
    d.Datas.Add("big.ab", BundleData{std::string(32, 'f'), false, "big.ab", std::nullopt, size});
    try {
      BundleDatas::Deserialize(BundleDatas::Serialize(d));
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), "catalogue: bundle big.ab has the size " + std::to_string(size) + ", beyond 64 GiB");
    }
  }
  BundleDatas d;
  // The limit itself is still accepted.
  d.Datas.Add("big.ab", BundleData{std::string(32, 'f'), false, "big.ab", std::nullopt, BundleData::kMaxBundleSize});
  EXPECT_EQ(BundleDatas::Deserialize(BundleDatas::Serialize(d)).Datas.At("big.ab").bundleSize, BundleData::kMaxBundleSize);
}

// One entry with long dependency names, filed under many keys: the stream
// holds each text once, its copies would not fit in memory.
std::vector<uint8_t> OneEntryUnderManyKeys(int keys) {
  namespace nrbf = engine::nrbf;
  nrbf::Document doc;
  nrbf::ClassObject* entry = doc.NewClass("AB.BundleData", kLib);
  entry->Add("bundleHash", nrbf::MemberType::String(), std::string(32, 'a'));
  entry->Add("bundleInPack", false);
  entry->Add("bundleName", nrbf::MemberType::String(), "big.ab");
  // One use of this entry stands for 64 names of 1024 letters, 65,536 bytes; 4000 uses come to
  // 262,144,000 bytes.
  entry->Add("bundleDependencies", nrbf::MemberType::StringArray(),
             doc.NewStringArray(std::vector<std::string>(64, std::string(1024, 'd'))));
  entry->Add("bundleSize", int64_t{1});
  std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
  // Each pair holds the same object pointer, so the entry is one shared object with many
  // references to it.
  for (int i = 0; i < keys; ++i) pairs.emplace_back("k" + std::to_string(i) + ".ab", entry);
  nrbf::ClassObject* datas = nrbf::NewDictionary(doc, nrbf::MemberType::String(),
                                                 nrbf::MemberType::ClassType("AB.BundleData", kLib), std::move(pairs));
  nrbf::ClassObject* root = doc.NewClass("AB.BundleDatas", kLib);
  root->Add("Datas", nrbf::MemberType::ClassType(datas->typeName), datas);
  return Wrap(nrbf::Write(root));
}

TEST_F(BundleDatasTest, SharedTextsCountEveryUseAgainstTheStreamsSize) {
  // Four uses, 262,144 bytes of names, still pass: sharing is allowed as such, and only the
  // multiplied total is refused.
  BundleDatas few = BundleDatas::Deserialize(OneEntryUnderManyKeys(4));
  ASSERT_EQ(few.Datas.Count(), 4);
  EXPECT_EQ(few.Datas.At("k3.ab").bundleDependencies->size(), 64u);

  std::vector<uint8_t> many = OneEntryUnderManyKeys(4000);
  EXPECT_LT(many.size(), 200'000u);  // copied out, its texts would take over 250 MB
  EXPECT_THROW(BundleDatas::Deserialize(many), CatalogueError);
}

TEST_F(BundleDatasTest, NamesThatCouldLeaveTheirFolderAreDropped) {
  BundleDatas d;
  auto data = [](const std::string& name, std::vector<std::string> deps) {
    return BundleData{std::string(32, '0'), false, name, std::move(deps), 1};
  };
  d.Datas.Add("ok.ab", data("ok.ab", {"dep.ab", "../evil.ab", "a/b.ab"}));
  d.Datas.Add("../up.ab", data("../up.ab", {}));
  d.Datas.Add("sub/dir.ab", data("sub/dir.ab", {}));
  // The key is harmless and the name inside the entry is not, so checking keys alone would let
  // this one through.
  d.Datas.Add("key.ab", data("/abs.ab", {}));
  d.Names.Add("Assets/ok.txt", BundleName{false, "ok.ab", "", ""});
  d.Names.Add("Assets/../../etc/passwd", BundleName{false, "ok.ab", "", ""});
  // Asset paths may contain folders, but the bundle and atlas an entry points to are checked as
  // well, here and in the next entry.
  d.Names.Add("Assets/bad.txt", BundleName{false, "..", "", ""});
  d.Names.Add("Assets/s.png", BundleName{true, "ok.ab", "/abs/x.spriteatlas", "s"});
  d.Names.Add("C:/x.txt", BundleName{false, "ok.ab", "", ""});

  BundleDatas back = BundleDatas::Deserialize(BundleDatas::Serialize(d));
  std::vector<std::string> bundles(back.Datas.Keys().begin(), back.Datas.Keys().end());
  EXPECT_EQ(bundles, std::vector<std::string>{"ok.ab"});
  EXPECT_EQ(*back.Datas.At("ok.ab").bundleDependencies, std::vector<std::string>{"dep.ab"});
  std::vector<std::string> assets(back.Names.Keys().begin(), back.Names.Keys().end());
  EXPECT_EQ(assets, std::vector<std::string>{"Assets/ok.txt"});
  // The nine are two dependencies of ok.ab, three bundles (../up.ab, sub/dir.ab, key.ab) and four
  // assets.
  EXPECT_EQ(CountLogged(engine::LogType::Error), 9u);  // one per dropped entry or dependency
}

}  // namespace
}  // namespace AB
