/*
 * Checks the tab-separated reader on typed cells, keys, malformed tables, files and closed
 * streams. Most tests feed text through a stream, which leaves the static path alone, so tests
 * that look for the path in a message set it by hand first. Errors do not reach the caller as
 * exceptions from a whole parse; they show in the captured log and in which rows were kept.
 */
#include "core/tables/XsvReader.h"

#include <gtest/gtest.h>

#include "core/common/Common.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace {

using Value = XsvReader::Value;

struct XsvReaderTest : engine::testing::EngineTest {
  // Path and headers are static and would otherwise carry over from the test before.
  void SetUp() override {
    XsvReader::mPath.clear();
    XsvReader::Titles.clear();
  }
};

XsvReader::Table ParseText(std::string_view text) { return XsvReader::Parse(*KXW::Common::String2Stream(text)); }

// Keeps the order in which the table iterates, so comparing the result also checks row order.
std::vector<Value> Keys(const XsvReader::Table& t) {
  std::vector<Value> keys;
  for (const auto& [k, row] : t) keys.push_back(k);
  return keys;
}

TEST_F(XsvReaderTest, TypedRowsKeyedByTheirFirstCell) {
  // The row of 7 ends with CR LF and has spaces around -3, the row of 8 stops after two cells, and
  // the row of 9 has an empty name and a list cell that is not JSON.
  auto t = ParseText(
      "INT_id\tSTR_name\tFLT_scale\tARR_list\tMAP_map\tINT_max_level\tODD_word\n"
      "7\tsword\t1.5\t[1,\"a\"]\t{\"k\":2}\t -3 \t12\r\n"
      "8\tshield\n"
      "9\t\t-0.25\tnot json\t[1]\t+4\tx y\n");
  ASSERT_EQ(Keys(t), (std::vector<Value>{7, 8, 9}));
  const auto& a = *t.Find(Value(7));
  // Seven columns less the key leave six.
  EXPECT_EQ(a.Count(), 6) << "the key column is not repeated in the row";
  EXPECT_EQ(*a.Find("name"), "sword");
  EXPECT_TRUE(a.Find("name")->is_string());
  // 1.5 has an exact 32-bit float form, so plain equality holds; the same goes for -0.25 below.
  EXPECT_EQ(*a.Find("scale"), 1.5);
  EXPECT_EQ(*a.Find("list"), Value::parse(R"([1,"a"])"));
  EXPECT_EQ(*a.Find("map"), Value::parse(R"({"k":2})"));
  EXPECT_EQ(*a.Find("max"), -3) << "title between the first and second '_'";
  EXPECT_TRUE(a.Find("max")->is_number_integer());
  EXPECT_EQ(*a.Find("word"), "12") << "unregistered type word reads text";
  EXPECT_EQ(t.Find(Value(8))->Count(), 1) << "a short row holds the cells it has";
  const auto& c = *t.Find(Value(9));
  // An empty text cell is a value and stays in the row, unlike the cells a short row lacks.
  EXPECT_EQ(*c.Find("name"), "");
  EXPECT_EQ(*c.Find("scale"), -0.25);
  EXPECT_TRUE(c.Find("list")->is_null()) << "text that is no JSON gives no value";
  EXPECT_EQ(*c.Find("max"), 4);
  ASSERT_EQ(XsvReader::Titles.size(), 7u);
  EXPECT_EQ(XsvReader::Titles[5].Title, "max");
}

TEST_F(XsvReaderTest, TextKeys) {
  auto t = ParseText("STR_code\tINT_n\nab\t1\ncd\t2\n");
  ASSERT_EQ(Keys(t), (std::vector<Value>{"ab", "cd"}));
  EXPECT_EQ(*t.Find(Value("cd"))->Find("n"), 2);
}

TEST_F(XsvReaderTest, AnErrorEndsTheParseAndKeepsEarlierRows) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Value> keys;
    std::string logged;
  };
  // One good row comes first, so a key list of 1 shows that it was kept and that the row after the
  // bad one was not read.
  const std::string head = "INT_id\tINT_n\tSTR_s\n1\t10\tx\n";
  // The logged text need only be part of a message, so the empty one asks for no more than some
  // error. 2147483648 is one above the largest 32-bit integer. STR_a_1 and STR_a_2 both give the
  // title a, which is only noticed when the first row is filled, so no row is left.
  const Case cases[] = {
      {"cell that does not parse", head + "2\tabc\ty\n3\t30\tz\n", {1}, "[t.xsv] n: \"abc\" parse error"},
      {"integer out of range", head + "2\t2147483648\ty\n", {1}, "[t.xsv] n: \"2147483648\" parse error"},
      {"too many cells", head + "2\t20\ty\textra\n", {1}, "a row has 4 cells"},
      {"repeated key", head + "1\t11\ty\n", {1}, "key \"1\" is repeated"},
      {"key that does not parse", head + "two\t20\ty\n", {1}, "two"},
      {"empty line", head + "\n3\t30\tz\n", {1}, ""},
      {"header cell without type", "INT_id\tname\n1\tx\n", {}, "header cell \"name\" has no type word"},
      {"repeated title", "INT_id\tSTR_a_1\tSTR_a_2\n1\tx\ty\n", {}, "title a is repeated"},
  };
  for (const auto& c : cases) {
    // Errors of the case before could otherwise satisfy this one.
    logged.clear();
    XsvReader::mPath = "t.xsv";
    auto t = ParseText(c.text);
    EXPECT_EQ(Keys(t), c.keys) << c.name;
    EXPECT_TRUE(WasLogged(engine::LogType::Error, c.logged)) << c.name;
  }
}

TEST_F(XsvReaderTest, CellErrorLogsItsCauseFirst) {
  XsvReader::mPath = "p";
  ParseText("INT_id\tFLT_f\n1\tx\n");
  // The number parser's own error, then the one naming path, title and cell.
  ASSERT_EQ(CountLogged(engine::LogType::Error), 2u);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "[p] f: \"x\" parse error"));
}

TEST_F(XsvReaderTest, FileUnderTheDataFolder) {
  engine::TempFolder data("kxw-xsv");
  engine::Application::SetDataPath(data.Path());
  engine::File::WriteAllText(data / "items.txt", "INT_id\tSTR_name\n7\tsword\n");
  auto t = XsvReader::Parse("items.txt");
  EXPECT_EQ(XsvReader::mPath, "items.txt");
  ASSERT_EQ(t.Count(), 1);
  EXPECT_EQ(*t.Find(Value(7))->Find("name"), "sword");

  // The read before left two headers, so this failed one also shows that old headers are dropped.
  EXPECT_EQ(XsvReader::Parse("missing.txt").Count(), 0);
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "missing.txt"));
  EXPECT_TRUE(XsvReader::Titles.empty()) << "the headers of the table that was not read are not kept";
}

TEST_F(XsvReaderTest, ClosedStreamGivesAnEmptyTable) {
  auto stream = KXW::Common::String2Stream("INT_id\n1\n");
  stream->Close();
  EXPECT_EQ(XsvReader::Parse(*stream).Count(), 0);
  // An unreadable stream is a warning, not an error, and gives no exception.
  EXPECT_EQ(CountLogged(engine::LogType::Warning), 1u);
}

TEST_F(XsvReaderTest, FieldParsers) {
  EXPECT_EQ(XsvReader::GetFieldParser("INT")(" 12 "), 12);
  // "int" is not registered, so the default text parser answers and 12 stays text.
  EXPECT_EQ(XsvReader::GetFieldParser("int")("12"), "12") << "type words are case-sensitive";
  EXPECT_THROW(XsvReader::FP_Int("1.5"), std::exception);
  EXPECT_THROW(XsvReader::FP_Float("one"), std::exception);
  EXPECT_EQ(XsvReader::FP_Float("2.5e1"), 25.0);
  EXPECT_TRUE(XsvReader::FP_Json("{").is_null());
}

}  // namespace
