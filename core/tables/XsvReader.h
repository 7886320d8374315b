#pragma once
// A tab-separated table whose header cells carry a type word and a title
// (INT_id, STR_name): typed rows keyed by their first cell. One table is read
// at a time; the headers and path of the last one stay in the static state.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/collections/Dictionary.h"

namespace KXW {
class Stream;
}

class XsvReader {
 public:
  // A cell's value: text, 32-bit integer, 32-bit float, or what JSON gives
  // (list, string-keyed map); null is no value.
  using Value = nlohmann::json;
  using FieldParser = std::function<Value(const std::string& cell)>;
  struct Header {
    std::string Title;
    FieldParser Parser;
  };
  using Row = engine::Dictionary<std::string, Value>;
  using Table = engine::Dictionary<Value, Row>;

  static constexpr char mChar4ColumnSplit = '\t';
  static inline std::vector<Header> Titles;
  static inline std::string mPath;

  // The file at `path` under the application data folder. A file that cannot
  // be opened gives an empty table; an error in the table ends the parse and
  // keeps the rows read before it.
  static Table Parse(const std::string& path);
  static Table Parse(KXW::Stream& streamData);

  // Throw on a malformed header or row (the parse logs and stops).
  static void ParseTitles(std::string_view line);
  static void ParseLine(Table& ret, std::string_view line);

  // The parser of the type word; the "DEFAULT" parser for an unregistered one.
  static FieldParser GetFieldParser(const std::string& type);

  static Value FP_Str(const std::string& cell);
  static Value FP_Int(const std::string& cell);    // throws on anything but a 32-bit integer
  static Value FP_Float(const std::string& cell);  // throws on text that is no number
  static Value FP_Array(const std::string& cell);  // null for text that is no JSON
  static Value FP_Json(const std::string& cell);   // null for text that is no JSON
};
