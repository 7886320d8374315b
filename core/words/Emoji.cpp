/*
 * Loads codes with their numbers from a CSV asset and looks texts up by exact match. Init fills
 * the index once; before that Match finds nothing.
 */
#include "core/words/Emoji.h"

#include "core/log/D.h"
#include "core/tables/CsvReader.h"
#include "engine/text/Parse.h"
#include "engine/text/Utf.h"

namespace KXW {

void Emoji::Init(const std::string& cvs) {
  if (EmojiIndex) return;
  // Set before reading, so a missing asset leaves an empty index and later calls return at once.
  auto& index = EmojiIndex.emplace();
  CsvReader reader(cvs);
  for (size_t r = 0; r < reader.Data.size(); ++r) {
    const auto& row = reader.Data[r];
    EmojiInfo info;
    // The size test comes first and guards row[3] to row[5].
    if (row.size() < 6 || !engine::text::TryParseFloat(row[3], info.x) || !engine::text::TryParseFloat(row[4], info.y) ||
        !engine::text::TryParseFloat(row[5], info.size)) {
      // Counts data rows from 1, not lines of the file.
      D::Warning("[Emoji] {0} row {1} is left out: it needs a code and three numbers", cvs, r + 1);
      continue;
    }
    const std::string& code = row[1];
    info.length = static_cast<int32_t>(engine::text::Utf16Length(code));
    if (!index.emplace(code, info).second) D::Warning("[Emoji] {0} lists {1} again; the first row stays", cvs, code);
  }
}

bool Emoji::Match(const std::string& value, EmojiInfo& info) {
  if (EmojiIndex) {
    auto it = EmojiIndex->find(value);
    if (it != EmojiIndex->end()) {
      info = it->second;
      return true;
    }
  }
  info = Empty;
  return false;
}

}  // namespace KXW
