// The codec against libprotobuf itself: descriptors built by libprotoc from the
// same sample texts, messages made and read by DynamicMessage.
#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include "engine/text/StringUtil.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoTesting.h"
#include "testing/ProtoFixtures.h"

namespace Google::Protobuf::testing {
namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;


class SilentErrors : public gp::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& file, int line, int column, const std::string& message) override {
    errors += file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message + "\n";
  }
  std::string errors;
};

// The same two names as ProtoDescriptor::IsPositionMessage, repeated here for libprotobuf's
// descriptors; the two must change together.
bool IsPosition(const gp::Descriptor* d) { return d->name() == "Coord" || d->name() == "BuildingVirtualPosition"; }

// Position messages have lower-case field names in the scripts' tables; other names pass
// unchanged.
std::string LuaName(const FD* f) {
  return IsPosition(f->containing_type()) ? engine::text::ToLowerAscii(f->name()) : f->name();
}

// Random values that lean on the edges of each kind.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng(seed) {}

  // Sets fields by kind and calls itself for nested messages. The depth limits end recursive
  // types: repeated messages stop at depth 3 and single ones at 4. Map entries have no limit of
  // their own, but a message value inside one is a single field and falls under the limit of 4.
  void Fill(gp::Message* m, int depth) {
    const gp::Descriptor* d = m->GetDescriptor();
    const gp::Reflection* r = m->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* f = d->field(i);
      if (f->is_map()) {
        int n = Pick(0, 3);
        std::set<std::string> keys;
        for (int k = 0; k < n; ++k) {
          gp::Message* e = r->AddMessage(m, f);
          Fill(e, depth + 1);
          const FD* kf = e->GetDescriptor()->map_key();
          std::string key;
          // Printing the key gives one comparable form for all key types. A key already seen takes
          // back the entry just added, so the first one stays and the count matches what a table
          // with unique keys can hold.
          gp::TextFormat::PrintFieldValueToString(*e, kf, -1, &key);
          if (!keys.insert(key).second) r->RemoveLast(m, f);  // one entry per key
        }
      } else if (f->is_repeated()) {
        if (f->cpp_type() == FD::CPPTYPE_MESSAGE && depth >= 3) continue;
        int n = Pick(0, 5);
        for (int k = 0; k < n; ++k) Add(m, f, depth);
      } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
        if (depth < 4 && Pick(0, 2) > 0) Fill(r->MutableMessage(m, f), depth + 1);
      } else if (!f->has_presence() || Pick(0, 1)) {
        Set(m, f);
      }
    }
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  template <class T>
  T Edge(std::initializer_list<T> edges) {
    if (Pick(0, 2) == 0) return edges.begin()[Pick(0, static_cast<int>(edges.size()) - 1)];
    // The random shift spreads values over all bit lengths, so that varints from one to ten bytes
    // can occur; unshifted 64-bit draws would nearly all be long ones. Narrower types keep the low
    // bits.
    return static_cast<T>(rng() >> Pick(0, 63));
  }
  int32_t I32() { return Edge<int32_t>({0, 1, -1, INT32_MIN, INT32_MAX, 1500, -2500}); }
  int64_t I64() { return Edge<int64_t>({0, 1, -1, INT64_MIN, INT64_MAX, int64_t{1} << 40}); }
  uint32_t U32() { return Edge<uint32_t>({0, 1, UINT32_MAX, 0x80000000u}); }
  uint64_t U64() { return Edge<uint64_t>({0, 1, UINT64_MAX, uint64_t{1} << 63}); }
  double Double() {
    // NaN is not among the edges: MessageDifferencer treats it as unequal to itself by default, so
    // the encoder test would fail on equal messages. The index drawn below must match the number
    // of entries.
    const double edges[] = {0.0, -0.0, 1.5, -2.25, 1e300, -1e-300, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::denorm_min()};
    if (Pick(0, 1)) return edges[Pick(0, 7)];
    return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }
  float Float() { return static_cast<float>(Pick(0, 1) ? Double() : std::uniform_real_distribution<float>(-10, 10)(rng)); }
  std::string Text() {
    const char* words[] = {"", "a", "city", "\xE5\x9F\x8E\xE5\xB8\x82", "\xF0\x9F\x98\x80 ok", "name with spaces"};
    std::string s = words[Pick(0, 5)];
    // One text in four grows by 100 to 300 bytes, since a length above 127 takes a two-byte
    // prefix.
    if (Pick(0, 3) == 0) s += std::string(static_cast<size_t>(Pick(100, 300)), 'x');
    return s;
  }
  std::string Bytes() {
    // Up to 20 bytes covers empty data as well as partial, exact and several 8-byte words, as
    // Expected::Words splits them.
    std::string s(static_cast<size_t>(Pick(0, 20)), '\0');
    for (char& c : s) c = static_cast<char>(Pick(0, 255));
    return s;
  }
  const gp::EnumValueDescriptor* Enum(const FD* f) {
    const gp::EnumDescriptor* e = f->enum_type();
    return e->value(Pick(0, e->value_count() - 1));
  }

  void Set(gp::Message* m, const FD* f) {
    const gp::Reflection* r = m->GetReflection();
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32: r->SetInt32(m, f, I32()); break;
      case FD::CPPTYPE_INT64: r->SetInt64(m, f, I64()); break;
      case FD::CPPTYPE_UINT32: r->SetUInt32(m, f, U32()); break;
      case FD::CPPTYPE_UINT64: r->SetUInt64(m, f, U64()); break;
      case FD::CPPTYPE_DOUBLE: r->SetDouble(m, f, Double()); break;
      case FD::CPPTYPE_FLOAT: r->SetFloat(m, f, Float()); break;
      case FD::CPPTYPE_BOOL: r->SetBool(m, f, Pick(0, 1)); break;
      case FD::CPPTYPE_ENUM:
        // One single enum in five gets a number that may have no declared name, negative ones
        // included; repeated enums take declared values only.
        if (Pick(0, 4) == 0) r->SetEnumValue(m, f, Pick(-3, 100));
        else r->SetEnum(m, f, Enum(f));
        break;
      case FD::CPPTYPE_STRING: r->SetString(m, f, f->type() == FD::TYPE_BYTES ? Bytes() : Text()); break;
      default: break;
    }
  }

  void Add(gp::Message* m, const FD* f, int depth) {
    const gp::Reflection* r = m->GetReflection();
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32: r->AddInt32(m, f, I32()); break;
      case FD::CPPTYPE_INT64: r->AddInt64(m, f, I64()); break;
      case FD::CPPTYPE_UINT32: r->AddUInt32(m, f, U32()); break;
      case FD::CPPTYPE_UINT64: r->AddUInt64(m, f, U64()); break;
      case FD::CPPTYPE_DOUBLE: r->AddDouble(m, f, Double()); break;
      case FD::CPPTYPE_FLOAT: r->AddFloat(m, f, Float()); break;
      case FD::CPPTYPE_BOOL: r->AddBool(m, f, Pick(0, 1)); break;
      case FD::CPPTYPE_ENUM: r->AddEnum(m, f, Enum(f)); break;
      case FD::CPPTYPE_STRING: r->AddString(m, f, f->type() == FD::TYPE_BYTES ? Bytes() : Text()); break;
      case FD::CPPTYPE_MESSAGE: Fill(r->AddMessage(m, f), depth + 1); break;
    }
  }

  // Each draw moves this state on, so a seed repeats its messages only while the order and number
  // of draws stay the same; an added Pick changes everything after it.
  std::mt19937_64 rng;
};

// What the decoder must give for a message, in the form Dump writes.
class Expected {
 public:
  // Maps and lists appear even when empty, a single message only when present, and a scalar
  // always, with its default when unset. Fields are gathered first and sorted by name, so the text
  // doesn't depend on declaration order.
  static std::string Table(const gp::Message& m) {
    const gp::Descriptor* d = m.GetDescriptor();
    const gp::Reflection* r = m.GetReflection();
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < d->field_count(); ++i) {
      const FD* f = d->field(i);
      if (f->is_map()) {
        names.emplace_back(LuaName(f), Map(m, f));
      } else if (f->is_repeated()) {
        std::string list = "{";
        for (int k = 0; k < r->FieldSize(m, f); ++k)
          list += (k ? "," : "") + std::to_string(k + 1) + "=" + Element(m, f, k);
        names.emplace_back(LuaName(f), list + "}");
      } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
        if (r->HasField(m, f)) names.emplace_back(LuaName(f), Table(r->GetMessage(m, f)));
      } else {
        names.emplace_back(LuaName(f), Element(m, f, -1));
      }
    }
    if (IsPosition(d)) names.emplace_back("y", "0.0");
    std::sort(names.begin(), names.end());
    std::string out = "{";
    for (const auto& [k, v] : names) out += (out.size() > 1 ? "," : "") + k + "=" + v;
    return out + "}";
  }

 private:
  static std::string Words(const std::string& b) {
    std::string out = "{";
    // Runs one word past the full ones, so there is always a last word that is partial or zero: no
    // bytes give {1=0}, and eight bytes give two words, the second 0. Bytes fill a word from its
    // low end: 01 02 becomes 1 + 2 * 256 = 513.
    for (size_t k = 0; k <= b.size() / 8; ++k) {
      uint64_t w = 0;
      for (size_t i = 0; i < 8 && k * 8 + i < b.size(); ++i) w |= uint64_t{static_cast<uint8_t>(b[k * 8 + i])} << (8 * i);
      out += (k ? "," : "") + std::to_string(k + 1) + "=" + std::to_string(static_cast<int64_t>(w));
    }
    return out + "}";
  }

  // Field f of m, or its element k when k >= 0.
  static std::string Element(const gp::Message& m, const FD* f, int k) {
    const gp::Reflection* r = m.GetReflection();
    const bool rep = k >= 0;
    auto integer = [](int64_t v) { return std::to_string(v); };
    switch (f->type()) {
      case FD::TYPE_DOUBLE:
        return NumberText(rep ? r->GetRepeatedDouble(m, f, k) : r->GetDouble(m, f));
      case FD::TYPE_FLOAT:
        return NumberText(rep ? r->GetRepeatedFloat(m, f, k) : r->GetFloat(m, f));
      case FD::TYPE_INT32:
      case FD::TYPE_SINT32:
      case FD::TYPE_SFIXED32: {
        int32_t v = rep ? r->GetRepeatedInt32(m, f, k) : r->GetInt32(m, f);
        // The float product is not the same as a division by 1000: 1500 gives about 1.5000001
        // here, where dividing gives 1.5. Another form of this expression can change the expected
        // value.
        if (IsPosition(f->containing_type())) return NumberText(static_cast<float>(v) * 0.001f);
        return integer(v);
      }
      case FD::TYPE_FIXED32:
        // Read as signed, unlike uint32 below: 0x80000000 becomes -2147483648 here but 2147483648
        // there.
        return integer(static_cast<int32_t>(rep ? r->GetRepeatedUInt32(m, f, k) : r->GetUInt32(m, f)));
      case FD::TYPE_UINT32:
        return integer(rep ? r->GetRepeatedUInt32(m, f, k) : r->GetUInt32(m, f));
      case FD::TYPE_INT64:
      case FD::TYPE_SINT64:
      case FD::TYPE_SFIXED64:
        return integer(rep ? r->GetRepeatedInt64(m, f, k) : r->GetInt64(m, f));
      case FD::TYPE_UINT64:
      case FD::TYPE_FIXED64:
        // Values from 2^63 up wrap to negative, as a 64-bit Lua integer holds them: UINT64_MAX
        // becomes -1.
        return integer(static_cast<int64_t>(rep ? r->GetRepeatedUInt64(m, f, k) : r->GetUInt64(m, f)));
      case FD::TYPE_BOOL:
        return (rep ? r->GetRepeatedBool(m, f, k) : r->GetBool(m, f)) ? "true" : "false";
      case FD::TYPE_ENUM:
        return integer(rep ? r->GetRepeatedEnumValue(m, f, k) : r->GetEnumValue(m, f));
      case FD::TYPE_STRING:
        return "\"" + (rep ? r->GetRepeatedString(m, f, k) : r->GetString(m, f)) + "\"";
      case FD::TYPE_BYTES:
        return Words(rep ? r->GetRepeatedString(m, f, k) : r->GetString(m, f));
      case FD::TYPE_MESSAGE:
        return Table(rep ? r->GetRepeatedMessage(m, f, k) : r->GetMessage(m, f));
      default:
        return "?";
    }
  }

  static std::string Map(const gp::Message& m, const FD* f) {
    const gp::Reflection* r = m.GetReflection();
    std::map<int64_t, std::string> ints;
    std::map<std::string, std::string> names;
    for (int k = 0; k < r->FieldSize(m, f); ++k) {
      const gp::Message& e = r->GetRepeatedMessage(m, f, k);
      const FD* kf = e.GetDescriptor()->map_key();
      const FD* vf = e.GetDescriptor()->map_value();
      // An absent message value is read as its default instance, so the key still gets a table.
      std::string value = Element(e, vf, -1);
      const gp::Reflection* er = e.GetReflection();
      switch (kf->type()) {
        case FD::TYPE_STRING: {
          std::string key = er->GetString(e, kf);
          // An empty string key is expected under the integer key -1 and is therefore listed with
          // the integers.
          if (key.empty()) ints[-1] = value;
          else names[key] = value;
          break;
        }
        case FD::TYPE_INT64: ints[er->GetInt64(e, kf)] = value; break;
        // Fits the signed 32-bit key types only; a sample with another key type needs its own
        // case, since a reflection getter must match the field's type.
        default: ints[er->GetInt32(e, kf)] = value; break;
      }
    }
    std::string out = "{";
    for (const auto& [k, v] : ints) out += (out.size() > 1 ? "," : "") + std::to_string(k) + "=" + v;
    for (const auto& [k, v] : names) out += (out.size() > 1 ? "," : "") + k + "=" + v;
    return out + "}";
  }
};

// The table a script would pass to the encoder for a message.
void PushTable(lua_State* L, const gp::Message& m);

// Pushes exactly one value: field f, or its element k when k >= 0. Position numbers go in as raw
// integers, without the 0.001 factor that Expected applies.
void PushValue(lua_State* L, const gp::Message& m, const FD* f, int k) {
  const gp::Reflection* r = m.GetReflection();
  const bool rep = k >= 0;
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: lua_pushinteger(L, rep ? r->GetRepeatedInt32(m, f, k) : r->GetInt32(m, f)); break;
    case FD::CPPTYPE_INT64: lua_pushinteger(L, rep ? r->GetRepeatedInt64(m, f, k) : r->GetInt64(m, f)); break;
    case FD::CPPTYPE_UINT32: lua_pushinteger(L, rep ? r->GetRepeatedUInt32(m, f, k) : r->GetUInt32(m, f)); break;
    case FD::CPPTYPE_UINT64:
      // The cast keeps the bits, so a value above INT64_MAX passes through Lua as a negative
      // integer.
      lua_pushinteger(L, static_cast<lua_Integer>(rep ? r->GetRepeatedUInt64(m, f, k) : r->GetUInt64(m, f)));
      break;
    case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, rep ? r->GetRepeatedDouble(m, f, k) : r->GetDouble(m, f)); break;
    case FD::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(m, f, k) : r->GetFloat(m, f)); break;
    case FD::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(m, f, k) : r->GetBool(m, f)); break;
    case FD::CPPTYPE_ENUM: lua_pushinteger(L, rep ? r->GetRepeatedEnumValue(m, f, k) : r->GetEnumValue(m, f)); break;
    case FD::CPPTYPE_STRING: {
      std::string s = rep ? r->GetRepeatedString(m, f, k) : r->GetString(m, f);
      // The explicit length keeps zero bytes inside the data.
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    case FD::CPPTYPE_MESSAGE: PushTable(L, rep ? r->GetRepeatedMessage(m, f, k) : r->GetMessage(m, f)); break;
  }
}

void PushTable(lua_State* L, const gp::Message& m) {
  // Asked for at each nesting level, because the outer levels still have their tables and keys on
  // the stack.
  luaL_checkstack(L, 8, nullptr);
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  lua_newtable(L);
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    if (f->is_map()) {
      lua_newtable(L);
      for (int k = 0; k < r->FieldSize(m, f); ++k) {
        const gp::Message& e = r->GetRepeatedMessage(m, f, k);
        PushValue(L, e, e.GetDescriptor()->map_key(), -1);
        PushValue(L, e, e.GetDescriptor()->map_value(), -1);
        lua_rawset(L, -3);
      }
    } else if (f->is_repeated()) {
      lua_newtable(L);
      for (int k = 0; k < r->FieldSize(m, f); ++k) {
        PushValue(L, m, f, k);
        lua_rawseti(L, -2, k + 1);
      }
    } else if ((f->has_presence() && !r->HasField(m, f))) {
      // Leaves the key out, so absence reaches the encoder, and skips the setfield below, for
      // which nothing has been pushed.
      continue;
    } else {
      PushValue(L, m, f, -1);
    }
    // Each branch that gets here has left one value on top of the message's table; this pops it.
    lua_setfield(L, -2, LuaName(f).c_str());
  }
}

// Loads the same sample texts twice, into libprotobuf and into the codec. Members are destroyed in
// reverse order, so the factory goes before the importer whose pool it uses, and the importer
// before the tree and the error collector it points to.
struct ProtoDifferentialTest : CodecFixture {
  gp::compiler::DiskSourceTree tree;
  SilentErrors errors;
  std::unique_ptr<gp::compiler::Importer> importer;
  std::unique_ptr<gp::DynamicMessageFactory> factory;

  void SetUp() override {
    CodecFixture::SetUp();
    // Maps the fixture directory to the root, so imports between samples resolve by plain name.
    tree.MapPath("", KXW_PROTO_FIXTURES);
    importer = std::make_unique<gp::compiler::Importer>(&tree, &errors);
    for (const auto& name : testing_fixtures::kProtoFixtureTexts) ASSERT_NE(importer->Import(name), nullptr) << errors.errors;
    factory = std::make_unique<gp::DynamicMessageFactory>(importer->pool());

    testing_fixtures::LoadProtoFixtures("msgid");
    // Loading must log nothing, or the log checks at the end of a test could not be put down to
    // the codec.
    ASSERT_TRUE(LogTexts().empty());
  }

  // A generated message.
  std::unique_ptr<gp::Message> Generated(Generator& gen, const std::string& name) {
    auto m = New(name);
    gen.Fill(m.get(), 0);
    return m;
  }

  std::unique_ptr<gp::Message> New(const std::string& name) {
    const gp::Descriptor* d = importer->pool()->FindMessageTypeByName("game." + name);
    EXPECT_NE(d, nullptr) << name;
    return std::unique_ptr<gp::Message>(factory->GetPrototype(d)->New());
  }
};

// Eight names times 60 rounds make the 480 that two tests below expect; a new name changes both
// counts.
const char* const kMessages[] = {"CityInfo", "AllScalars", "Repeats", "Maps", "TreeNode", "MarchReq", "Coord", "Item"};

// libprotobuf fills and writes, the codec reads, and the dumped table must equal the one that
// Expected derives from the message itself rather than from the bytes.
TEST_F(ProtoDifferentialTest, BodiesThatDynamicMessageWritesDecodeToTheSameTables) {
  Generator gen(20240501);
  int checked = 0;
  for (int round = 0; round < 60; ++round) {
    for (const char* name : kMessages) {
      SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
      auto m = Generated(gen, name);
      std::string body;
      ASSERT_TRUE(m->SerializeToString(&body));
      ASSERT_EQ(Decode(name, body), Expected::Table(*m)) << m->DebugString();
      ++checked;
    }
  }
  EXPECT_EQ(checked, 480);
  EXPECT_TRUE(LogTexts().empty());
}

// The opposite way round: the codec writes and libprotobuf reads. Messages are compared rather
// than bytes, because the order of entries in a Lua table is not defined.
TEST_F(ProtoDifferentialTest, BodiesThatTheEncoderWritesParseToTheSameMessages) {
  Generator gen(7);
  int checked = 0;
  for (int round = 0; round < 60; ++round) {
    for (const char* name : kMessages) {
      SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
      auto m = Generated(gen, name);
      PushTable(L, *m);
      std::string body = ProtoLuaCodec::EncodeFromLuaRaw(L, Id(name), -1);
      lua_pop(L, 1);
      auto parsed = New(name);
      ASSERT_TRUE(parsed->ParseFromString(body)) << Hex(body);
      std::string diff;
      gp::util::MessageDifferencer differ;
      // Must be set before Compare, which fills the text.
      differ.ReportDifferencesToString(&diff);
      ASSERT_TRUE(differ.Compare(*m, *parsed)) << diff;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 480);
  EXPECT_EQ(lua_gettop(L), 0);
}

// A prefix can end between two fields and still be a valid message, so libprotobuf decides which
// cuts must fail and the codec has to agree.
TEST_F(ProtoDifferentialTest, CutBodiesFailExactlyWhenDynamicMessageRejectsThem) {
  Generator gen(99);
  gp::LogSilencer quiet;  // libprotobuf logs each rejected cut
  const std::string wireError = "error: [Proto->Lua] buffer 解析异常,\ne = ";
  int cuts = 0, failures = 0;
  for (int round = 0; round < 8; ++round) {
    for (const char* name : kMessages) {
      auto m = Generated(gen, name);
      const std::string body = m->SerializeAsString();
      // Tries every length for bodies up to 599 bytes and thins out longer ones: 1000 bytes give a
      // step of 3 and 334 cuts.
      const size_t step = body.size() > 300 ? body.size() / 300 : 1;
      for (size_t n = 0; n < body.size(); n += step) {
        SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n) + " of " + std::to_string(body.size()));
        const std::string cut = body.substr(0, n);
        const bool theirs = New(name)->ParseFromString(cut);
        const std::string ours = Decode(name, cut);
        // A text without the error prefix means that the codec accepted the cut.
        EXPECT_EQ(ours.rfind("error: ", 0) != 0, theirs) << ours;
        if (!theirs) {
          EXPECT_EQ(ours.substr(0, wireError.size()), wireError);
          ++failures;
        }
        ++cuts;
      }
    }
  }
  EXPECT_GT(cuts, 1000);
  // Guards against a run in which nearly all cuts happen to parse and the comparison proves
  // little.
  EXPECT_GT(failures, cuts / 4);
}

TEST_F(ProtoDifferentialTest, TagsWithTheFieldNumberZeroFailWhereDynamicMessageRejectsThem) {
  Generator gen(7);
  gp::LogSilencer quiet;
  const std::string wireError = "error: [Proto->Lua] buffer 解析异常,\ne = invalid tag ";
  // Tags below 8 carry the field number 0. Each is followed by the full payload of its wire type,
  // so the tag alone is the ground for rejection. The lengths are given because the first literal
  // contains a zero byte.
  const std::string zeroFields[] = {std::string("\x02\x00", 2), std::string("\x05\x01\x02\x03\x04", 5),
                                    std::string("\x01\x01\x02\x03\x04\x05\x06\x07\x08", 9)};
  for (const char* name : kMessages) {
    const std::string body = Generated(gen, name)->SerializeAsString();
    for (const std::string& zero : zeroFields) {
      // In front, the tag is the first thing read; behind, it follows a whole valid body.
      for (const std::string& bad : {zero + body, body + zero}) {
        SCOPED_TRACE(std::string(name) + " " + Hex(bad));
        EXPECT_FALSE(New(name)->ParseFromString(bad));
        EXPECT_EQ(Decode(name, bad).substr(0, wireError.size()), wireError);
      }
    }
  }
}

}  // namespace
}  // namespace Google::Protobuf::testing
