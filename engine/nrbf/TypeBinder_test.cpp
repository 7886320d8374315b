/*
 * Exercises type binding on real streams: WriteRecord builds a small log record and writes it,
 * Read parses the bytes, and the binder from MakeBinder turns the root into a LogRecord. The tests
 * vary the library name, ask for wrong or unbound types, and compare stripped generic names with
 * expected text. Both callbacks must be bound before a LogRecord is read, since its callback asks
 * the binder for the nested Traces.
 */
#include "engine/nrbf/TypeBinder.h"

#include <gtest/gtest.h>

#include "engine/nrbf/GenericDictionary.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"

namespace engine::nrbf {
namespace {

struct Traces {
  std::string host, lua;
};
struct LogRecord {
  DateTime time;
  int32_t type = 0;
  std::string message;
  bool hasMessage = false;
  Traces traces;
};

// The order of the two Bind calls does not matter, because the nested type is looked up only when
// a record is read.
TypeBinder MakeBinder() {
  TypeBinder binder;
  binder.Bind<Traces>("Demo.LogRecord+Traces", [](const ClassObject& c, const TypeBinder&) {
    return Traces{c.Get("Host").AsString(), c.Get("Lua").AsString()};
  });
  binder.Bind<LogRecord>("Demo.LogRecord", [](const ClassObject& c, const TypeBinder& b) {
    LogRecord r;
    r.time = c.Get("Time").AsDateTime();
    // An enum arrives as a class object whose number sits in its value__ member, hence the extra
    // step.
    r.type = c.Get("Type").AsClass().Get("value__").AsInt32();
    // A null message leaves hasMessage false, which keeps it apart from an empty one.
    if (const std::string* m = c.Get("Message").AsStringOrNull()) {
      r.message = *m;
      r.hasMessage = true;
    }
    r.traces = b.Read<Traces>(c.Get("Traces"));
    return r;
  });
  return binder;
}

std::vector<uint8_t> WriteRecord(const std::string& library, const char* message) {
  Document doc;
  ClassObject* traces = doc.NewClass("Demo.LogRecord+Traces", library);
  traces->Add("Host", "at Main()").Add("Lua", "");
  ClassObject* root = doc.NewClass("Demo.LogRecord", library);
  root->Add("Time", DateTime{1000, DateTimeKind::Local});
  root->Add("Type", doc.NewEnum("Demo.LogRecord+Type", library, 4));
  // The declared type is given explicitly because a null value cannot show that the member is a
  // string.
  root->Add("Message", MemberType::String(), message ? Value(message) : Value());
  root->Add("Traces", traces);
  return Write(root);
}

TEST(TypeBinderTest, BindsByTypeNameWhateverTheLibrary) {
  TypeBinder binder = MakeBinder();
  for (const char* library : {"Framework, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                              "SomeTool, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null"}) {
    Document doc = Read(WriteRecord(library, "hello"));
    LogRecord r = binder.Read<LogRecord>(doc.Root());
    EXPECT_EQ(r.time, (DateTime{1000, DateTimeKind::Local}));
    EXPECT_EQ(r.type, 4);
    EXPECT_EQ(r.message, "hello");
    EXPECT_EQ(r.traces.host, "at Main()");
  }
  Document noMessage = Read(WriteRecord("X", nullptr));
  EXPECT_FALSE(binder.Read<LogRecord>(noMessage.Root()).hasMessage);
}

// Three separate refusals: a root bound to another C++ type, a class name with no binding, and a
// value that is no class object at all.
TEST(TypeBinderTest, RefusesUnboundAndMismatchedRoots) {
  TypeBinder binder = MakeBinder();
  Document doc = Read(WriteRecord("X", "m"));
  EXPECT_THROW(binder.Read<Traces>(doc.Root()), FormatError);  // bound, but to another type
  Document other;
  ClassObject* stranger = other.NewClass("Demo.Stranger", "X");
  EXPECT_THROW(binder.Read<LogRecord>(Value(stranger)), FormatError);
  EXPECT_THROW(binder.Read<LogRecord>(Value("text")), FormatError);
}

TEST(TypeBinderTest, GenericArgumentsLoseTheirLibraries) {
  struct Case { const char* in; const char* out; };
  // A comma at depth 1 separates arguments and stays; from depth 2 on it starts a library, which
  // is dropped up to the closing bracket of that level. The last case strips at depth 4 and again
  // at depth 2, and its trailing [] survives.
  const Case cases[] = {
      {"AB.BundleData", "AB.BundleData"},
      {"System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
       "PublicKeyToken=b77a5c561934e089],[AB.BundleData, Framework, Version=0.0.0.0, Culture=neutral, "
       "PublicKeyToken=null]]",
       "System.Collections.Generic.Dictionary`2[[System.String],[AB.BundleData]]"},
      {"System.Collections.Generic.List`1[[System.Collections.Generic.List`1[[X, A]], mscorlib]][]",
       "System.Collections.Generic.List`1[[System.Collections.Generic.List`1[[X]]]][]"},
  };
  for (const Case& c : cases) EXPECT_EQ(TypeBinder::StripLibraries(c.in), c.out);

  TypeBinder binder;
  // Bound with library A while the written dictionary names mscorlib; both strip to the same key,
  // so the lookup succeeds.
  binder.Bind<size_t>(
      "System.Collections.Generic.Dictionary`2[[System.String, A],[System.Int32, A]]",
      [](const ClassObject& c, const TypeBinder&) { return ReadDictionary(c).size(); });
  Document doc;
  ClassObject* dict = NewDictionary(doc, MemberType::String(), MemberType::Of(PrimitiveType::Int32), {{"k", 1}});
  EXPECT_EQ(binder.Read<size_t>(Read(Write(dict)).Root()), 1u);
}

}  // namespace
}  // namespace engine::nrbf
