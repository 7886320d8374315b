#pragma once
// A comma-separated table read from a text asset: one title row, then rows of
// text cells. Comment lines start with "#", column-type lines with "*", and a
// line starting with "##" ends the table.
#include <string>
#include <string_view>
#include <vector>

namespace KXW {

class Stream;

class CsvReader {
 public:
  static constexpr std::string_view m_FullCommentSymbol = "##";
  static constexpr std::string_view m_LineCommentSymbol = "#";
  static constexpr std::string_view m_TypeSymbol = "*";
  static constexpr char mChar4ColumnSplit = ',';
  static constexpr char mChar4Quote = '"';
  static constexpr std::string_view mSign4QuoteMark = "\"\"";

  std::vector<std::string> Titles;
  std::vector<std::vector<std::string>> Data;

  // Reads the asset at once; an asset that cannot be read is a warning and
  // leaves whatever was read.
  explicit CsvReader(const std::string& cvsPath);

  // False when the asset cannot be read.
  bool Parse(const std::string& cvsPath);
  // True once the end of the text or a "##" line is reached; false when the
  // stream cannot be read.
  bool Parse(Stream& streamData);
  // The title row: split at every ',' with no quote handling, empty titles kept.
  void ParseTitles(std::string_view line);
  // The cells of one data line (the line number is not used).
  std::vector<std::string> ParseLine(std::string_view line, int lineCount);
  // The first title equal to the name, -1 when none is.
  int GetTitleIndex(std::string_view titleName) const;
};

}  // namespace KXW
