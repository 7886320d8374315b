/*
 * Checks the CSV reader on single lines, on whole assets and on streams, and compares its cell
 * scan with a regular expression. Single lines go through a reader built on an empty path, while
 * the table tests write a real file and let the constructor read it. Tests that look at the log
 * first drain the records already there, so that what they count comes from their own read.
 */
#include "core/tables/CsvReader.h"

#include <gtest/gtest.h>

// Must come before pcre2.h, which uses it to map the unsuffixed names to the 16-bit library;
// subject and pattern are UTF-16 strings for that reason.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <random>

#include "core/common/Common.h"
#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/text/StringUtil.h"
#include "engine/text/Utf.h"

namespace KXW {
namespace {

using Cells = std::vector<std::string>;

struct CsvReaderTest : engine::testing::EngineTest {
  // Serves the files a test writes for as long as the test runs; its destructor empties the text
  // source again.
  testing::AssetFolder assets;
  testing::DRecords records;
};

// The reader is built only to reach ParseLine, and the 1 is a filler, since the line number is not
// used.
Cells CellsOf(std::string_view line) {
  CsvReader reader("");
  return reader.ParseLine(line, 1);
}

TEST_F(CsvReaderTest, CellsOfOneLine) {
  struct Case {
    std::string line;
    Cells cells;
  };
  const Case cases[] = {
      {"a,,c", {"a", "", "c"}},
      {"a,b,", {"a", "b"}},  // nothing after the last comma
      {",a", {"", "a"}},
      {",", {""}},
      {",,", {"", ""}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"a\"\"b\",c", {"a\"b", "c"}},
      {"\"a\"b,c", {"a", "b", "c"}},  // a quoted cell needs no comma after it
      {"x\"y,z", {"x\"y", "z"}},      // a quote inside an unquoted cell is text
      {"\"open,x", {"open", "x"}},    // a quote that never closes is passed over
      {"\"", {}},
      {"é,\"ü,ß\",日本", {"é", "ü,ß", "日本"}},
      // Doubled quotes outside a quoted cell: an empty quoted cell is empty,
      // elsewhere they stay as written.
      {"\"\",x", {"", "x"}},
      {"x,\"\"", {"x", ""}},
      {"a\"\"b", {"a\"\"b"}},
      {std::string("a\x01,b"), {std::string("a\x01"), "b"}},  // no character is taken over as a marker
  };
  for (const auto& c : cases) EXPECT_EQ(CellsOf(c.line), c.cells) << c.line;
}

// The scan against the pattern it implements, run by PCRE2 over the line
// whose doubled quotes were replaced by U+0001.
Cells PatternCells(std::string_view line) {
  // A doubled quote becomes one unit that is no quote, so the quoted branch can run across it:
  // "a""b" is matched as one cell.
  std::string marked = engine::text::Replace(line, "\"\"", "\x01");
  const std::u16string subject = engine::text::ToUtf16(marked);
  // The lookahead picks the branch by the next unit. Anything but a quote takes the text up to a
  // comma, possibly none, and eats that comma; a quote needs at least one unit and a closing
  // quote.
  const std::u16string pattern = u"(?(?=[^\"])([^,]*),?|\"([^\"]+)\",?)";
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error,
                                   &errorOffset, nullptr);
  EXPECT_NE(code, nullptr);
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
  Cells cells;
  PCRE2_SIZE at = 0;
  // The search is not anchored, so an opening quote that never closes is stepped over: "open,x
  // fails at the quote and matches again at the o. The end check keeps "a,b," from giving a third,
  // empty cell.
  while (at < subject.size() &&
         pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), at, 0, match, nullptr) > 0) {
    // Offsets come in pairs: 0 and 1 for the whole match, 2 and 3 for the unquoted cell, 4 and 5
    // for the quoted one. The group of the branch not taken is unset.
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match);
    const bool quoted = ov[4] != PCRE2_UNSET;
    const size_t g = quoted ? 4 : 2;
    std::string cell = engine::text::ToUtf8(subject.substr(ov[g], ov[g + 1] - ov[g]));
    if (quoted) {
      cell = engine::text::Replace(cell, "\x01", "\"");
    } else {
      // A cell that is only the marker was written as an empty quoted cell; in longer text both
      // quotes come back, so a""b stays as it was.
      cell = cell == "\x01" ? "" : engine::text::Replace(cell, "\x01", "\"\"");
    }
    cells.push_back(cell);
    // Moves on by at least one unit, as an empty match would otherwise repeat for ever.
    at = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
  }
  pcre2_match_data_free(match);
  pcre2_code_free(code);
  return cells;
}

TEST_F(CsvReaderTest, ScanAgreesWithThePattern) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(20240501);
  // Few pieces, with comma and quote among them, make doubled, unclosed and adjoining quotes
  // frequent.
  const char* pieces[] = {"a", "b", ",", "\"", "é", " "};
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    for (int len = random() % 12; len > 0; --len) line += pieces[random() % std::size(pieces)];
    ASSERT_EQ(CellsOf(line), PatternCells(line)) << line;
  }
}

TEST_F(CsvReaderTest, TableWithCommentsTypesAndEnd) {
  // Mixes CR LF, a lone CR and LF, so each kind of line end has to separate rows.
  assets.Write("Assets/t.csv",
               "# comment\r\n"
               "\r\n"
               "id,,name\r\n"
               "*int,,string\r\n"
               "1,x,\"one, two\"\r"
               "#2,skipped\n"
               "3\n"
               "## end\n"
               "4,after the end\n");
  records.Take();
  CsvReader reader("Assets/t.csv");
  EXPECT_EQ(reader.Titles, (Cells{"id", "", "name"}));
  ASSERT_EQ(reader.Data.size(), 2u);
  EXPECT_EQ(reader.Data[0], (Cells{"1", "x", "one, two"}));
  EXPECT_EQ(reader.Data[1], (Cells{"3"})) << "rows may be shorter than the titles";
  EXPECT_EQ(reader.GetTitleIndex("name"), 2);
  EXPECT_EQ(reader.GetTitleIndex(""), 1);
  EXPECT_EQ(reader.GetTitleIndex("Name"), -1);
  EXPECT_TRUE(records.Take().empty());
}

TEST_F(CsvReaderTest, StreamsDecodeByTheirByteOrderMark) {
  CsvReader reader("");
  const std::string utf8 = "\xEF\xBB\xBFid,name\n1,\xC3\xA9\n";
  EXPECT_TRUE(reader.Parse(*Common::String2Stream(utf8)));
  // FF FE marks little-endian UTF-16, so each character has its low byte first.
  const std::vector<uint8_t> utf16 = {0xFF, 0xFE, 'k', 0, '\n', 0, 'v', 0};
  MemoryStream stream(utf16, false);
  EXPECT_TRUE(reader.Parse(stream));
  EXPECT_EQ(reader.Titles, (Cells{"id", "name", "k"})) << "each parse reads its own title row, appending";
  EXPECT_EQ(reader.Data, (std::vector<Cells>{{"1", "\u00e9"}, {"v"}}));
  stream.Close();
  EXPECT_FALSE(reader.Parse(stream));
}

TEST_F(CsvReaderTest, EndLineRightAfterTheTitles) {
  assets.Write("Assets/t.csv", "a,b\n##\n1,2\n");
  CsvReader reader("Assets/t.csv");
  EXPECT_EQ(reader.Titles, (Cells{"a", "b"}));
  EXPECT_TRUE(reader.Data.empty());
}

TEST_F(CsvReaderTest, QuoteInTitlesIsAssertedAndParsingGoesOn) {
  assets.Write("Assets/t.csv", "\"a,b\",c\n1,2\n");
  records.Take();
  CsvReader reader("Assets/t.csv");
  EXPECT_EQ(reader.Titles, (Cells{"\"a", "b\"", "c"})) << "titles are split with no quote handling";
  EXPECT_EQ(reader.Data.size(), 1u);
  auto logged = records.Take();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].Message, "Assert Failed: csv 解析错误，列名行存在引号");
}

TEST_F(CsvReaderTest, MissingAssetWarnsAndLeavesTheTableEmpty) {
  records.Take();
  CsvReader reader("Assets/none.csv");
  EXPECT_TRUE(reader.Titles.empty());
  EXPECT_TRUE(reader.Data.empty());
  EXPECT_FALSE(reader.Parse("Assets/none.csv"));
  auto logged = records.Take();
  // Two failed reads leave one record: the constructor warns, while Parse only returns false.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].Message, "Csv 解析失败, res = Assets/none.csv");
  EXPECT_EQ(logged[0].Type, Debugger::KDBLogNode::KDBLogType::Warning);
}

}  // namespace
}  // namespace KXW
