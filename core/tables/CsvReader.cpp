#include "core/tables/CsvReader.h"

#include "core/common/Common.h"
#include "core/log/D.h"
#include "core/tables/TextLines.h"
#include "core/tables/TextSource.h"
#include "engine/text/StringUtil.h"

namespace KXW {
namespace {

bool StartsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

// A line with every doubled quote taken as one token, as the scan sees it: a
// token is either one byte of the line or a doubled quote, which is neither a
// quote nor a comma. Cell delimiters are ASCII, so bytes of UTF-8 characters
// never stand for them.
struct Tokens {
  std::string_view line;
  std::vector<size_t> start;  // byte offset of each token
  std::vector<bool> pair;

  explicit Tokens(std::string_view l) : line(l) {
    for (size_t i = 0; i < line.size(); ++i) {
      start.push_back(i);
      const bool isPair = line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"';
      pair.push_back(isPair);
      if (isPair) ++i;
    }
  }
  size_t size() const { return start.size(); }
  // The plain character of token i; doubled quotes answer 0.
  char At(size_t i) const { return pair[i] ? '\0' : line[start[i]]; }

  // Tokens [from, to) of a quoted cell: a doubled quote stands for one quote.
  std::string Quoted(size_t from, size_t to) const { return Text(from, to, "\""); }
  // Tokens [from, to) of an unquoted cell. A cell that is one doubled quote
  // alone is an empty quoted cell; elsewhere a doubled quote stays as written.
  std::string Unquoted(size_t from, size_t to) const {
    if (to == from + 1 && pair[from]) return {};
    return Text(from, to, "\"\"");
  }

 private:
  std::string Text(size_t from, size_t to, std::string_view pairText) const {
    std::string out;
    for (size_t i = from; i < to; ++i) {
      if (pair[i]) {
        out += pairText;
      } else {
        out += line[start[i]];
      }
    }
    return out;
  }
};

}  // namespace

CsvReader::CsvReader(const std::string& cvsPath) {
  if (!Parse(cvsPath)) D::Warning("Csv 解析失败, res = {0}", cvsPath);
}

bool CsvReader::Parse(const std::string& cvsPath) {
  auto text = TextSource::LoadText(cvsPath);
  if (!text) return false;
  return Parse(*Common::String2Stream(*text));
}

bool CsvReader::Parse(Stream& streamData) {
  const auto clean = ReadStreamText(streamData);
  if (!clean) return false;
  bool titled = false;
  int lineCount = 0;
  for (std::string_view line : SplitLines(*clean)) {
    ++lineCount;
    if (StartsWith(line, m_FullCommentSymbol)) break;
    if (line.empty() || StartsWith(line, m_LineCommentSymbol) || StartsWith(line, m_TypeSymbol)) continue;
    if (!titled) {
      ParseTitles(line);
      titled = true;
    } else {
      Data.push_back(ParseLine(line, lineCount));
    }
  }
  return true;
}

void CsvReader::ParseTitles(std::string_view line) {
  D::Assert(line.find(mChar4Quote) == std::string_view::npos, "csv 解析错误，列名行存在引号");
  for (auto& title : engine::text::Split(line, mChar4ColumnSplit)) Titles.push_back(std::move(title));
}

std::vector<std::string> CsvReader::ParseLine(std::string_view line, int /*lineCount*/) {
  const Tokens t(line);
  std::vector<std::string> cells;
  size_t p = 0;
  while (p < t.size()) {
    if (t.At(p) != mChar4Quote) {
      // A run up to the next comma, possibly empty, and that comma.
      size_t q = p;
      while (q < t.size() && t.At(q) != mChar4ColumnSplit) ++q;
      cells.push_back(t.Unquoted(p, q));
      p = q < t.size() ? q + 1 : q;
      continue;
    }
    // A quote, at least one character that is no quote, the closing quote, and a comma if present.
    size_t q = p + 1;
    while (q < t.size() && t.At(q) != mChar4Quote) ++q;
    if (q == t.size() || q == p + 1) {
      ++p;  // no cell starts here: try again one character on
      continue;
    }
    cells.push_back(t.Quoted(p + 1, q));
    p = q + 1;
    if (p < t.size() && t.At(p) == mChar4ColumnSplit) ++p;
  }
  return cells;
}

int CsvReader::GetTitleIndex(std::string_view titleName) const {
  for (size_t i = 0; i < Titles.size(); ++i) {
    if (Titles[i] == titleName) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace KXW
