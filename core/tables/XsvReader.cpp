/*
 * Turns tab-separated text into typed rows keyed by their first cell. A path is read from the data
 * folder and wrapped in a stream; the stream is decoded and cut into lines, of which the first
 * fills Titles and the later ones are read through the parsers stored there. Malformed input is
 * thrown and caught in the stream overload, which logs it and returns the rows finished so far.
 * Titles and mPath are static, so two parses must not overlap.
 */
#include "core/tables/XsvReader.h"

#include <exception>
#include <stdexcept>

#include "core/common/Common.h"
#include "core/tables/TextLines.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"

namespace {

class XsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const engine::Dictionary<std::string, XsvReader::FieldParser>& ParseFunctions() {
  // Allocated once and never freed, so the parsers stay usable while other statics are destroyed
  // at exit.
  static const auto* table = [] {
    auto* t = new engine::Dictionary<std::string, XsvReader::FieldParser>();
    t->Add("DEFAULT", &XsvReader::FP_Str);
    t->Add("INT", &XsvReader::FP_Int);
    t->Add("FLT", &XsvReader::FP_Float);
    t->Add("STR", &XsvReader::FP_Str);
    t->Add("ARR", &XsvReader::FP_Array);
    t->Add("MAP", &XsvReader::FP_Json);
    return t;
  }();
  return *table;
}

XsvReader::Value JsonOrNothing(const std::string& cell) {
  // The false turns exceptions off: bad text such as "{" comes back as discarded and becomes null.
  auto v = nlohmann::json::parse(cell, nullptr, false);
  return v.is_discarded() ? XsvReader::Value() : v;
}

}  // namespace

XsvReader::Table XsvReader::Parse(const std::string& path) {
  mPath = path;
  const std::string file = engine::Path::Combine(engine::Application::DataPath(), path);
  std::string text;
  try {
    text = engine::File::ReadAllText(file);
  } catch (const std::exception& e) {
    engine::Log::Warning("XsvReader: cannot open " + file + ": " + e.what());
    // The stream overload, which clears the titles otherwise, is not reached on this path.
    Titles.clear();
    return {};
  }
  return Parse(*KXW::Common::String2Stream(text));
}

XsvReader::Table XsvReader::Parse(KXW::Stream& streamData) {
  Titles.clear();
  Table ret;
  const auto clean = KXW::ReadStreamText(streamData);
  if (!clean) {
    engine::Log::Warning("XsvReader: [" + mPath + "] the stream cannot be read");
    return ret;
  }
  // The lines are views into the decoded text, so it has to live until the loop is done.
  const auto lines = KXW::SplitLines(*clean);
  try {
    if (lines.empty()) return ret;
    ParseTitles(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) ParseLine(ret, lines[i]);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
  return ret;
}

void XsvReader::ParseTitles(std::string_view line) {
  for (const auto& cell : engine::text::Split(line, mChar4ColumnSplit)) {
    const auto parts = engine::text::Split(cell, '_');
    // "INT_max_level" splits into INT, max and level, and the title is max; "name" has a single
    // part and throws.
    if (parts.size() < 2) throw XsvError("[" + mPath + "] header cell \"" + cell + "\" has no type word");
    Titles.push_back(Header{parts[1], GetFieldParser(parts[0])});
  }
}

void XsvReader::ParseLine(Table& ret, std::string_view line) {
  const auto cells = engine::text::Split(line, mChar4ColumnSplit);
  // Keeps Titles[i] in range below; shorter rows pass and simply hold fewer values.
  if (cells.size() > Titles.size()) {
    throw XsvError("[" + mPath + "] a row has " + std::to_string(cells.size()) + " cells, the header " +
                   std::to_string(Titles.size()));
  }
  Row row;
  for (size_t i = 1; i < cells.size(); ++i) {
    const Header& header = Titles[i];
    Value v;
    try {
      v = header.Parser(cells[i]);
    } catch (const std::exception& e) {
      // The cause is logged here and the thrown summary by Parse, so one bad cell gives two
      // errors.
      engine::Log::Error(e.what());
      throw XsvError("[" + mPath + "] " + header.Title + ": \"" + cells[i] + "\" parse error");
    }
    if (!row.TryAdd(header.Title, std::move(v))) {
      throw XsvError("[" + mPath + "] title " + header.Title + " is repeated in a row");
    }
  }
  Value key = Titles[0].Parser(cells[0]);
  // Null comes from an ARR or MAP key column whose text is not JSON. The row is added last, so a
  // failed row leaves nothing in the table.
  if (key.is_null()) throw XsvError("[" + mPath + "] a row has no key: \"" + cells[0] + "\"");
  if (!ret.TryAdd(key, std::move(row))) throw XsvError("[" + mPath + "] key \"" + cells[0] + "\" is repeated");
}

XsvReader::FieldParser XsvReader::GetFieldParser(const std::string& type) {
  const auto& table = ParseFunctions();
  if (const FieldParser* p = table.Find(type)) return *p;
  // Dereferenced unchecked, so "DEFAULT" must stay registered.
  return *table.Find("DEFAULT");
}

XsvReader::Value XsvReader::FP_Str(const std::string& cell) { return cell; }
XsvReader::Value XsvReader::FP_Int(const std::string& cell) { return engine::text::ParseInt32(cell); }
XsvReader::Value XsvReader::FP_Float(const std::string& cell) { return engine::text::ParseFloat(cell); }
XsvReader::Value XsvReader::FP_Array(const std::string& cell) { return JsonOrNothing(cell); }
XsvReader::Value XsvReader::FP_Json(const std::string& cell) { return JsonOrNothing(cell); }
